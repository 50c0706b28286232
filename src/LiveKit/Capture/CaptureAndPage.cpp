/*
 * Keeps two picture sources, a captured window and a web page, each with a flag for on air and one
 * for staged. Showing a source either stages it or puts it live, as a hook decides, and a later
 * take moves the staged one on air. Staging and going live set both sources' flags together, so
 * choosing one drops the other. The hooks reach the rest of the live controller, and the feeds
 * load the page and are told when someone is looking at it.
 */
#include "CaptureAndPage.h"

#include <LiveKit/Outputs/OutputFeeds.h>
#include <LiveKit/Outputs/OutputTransport.h>
#include <LiveKit/WebPages/WebPageStore.h>

#include <Platform/Log/Assert.h>

namespace vesperon {

CaptureAndPage::CaptureAndPage(OutputTransport& transport, OutputFeeds& feeds, LiveChanges& changes, Hooks hooks)
    : m_transport(transport), m_feeds(feeds), m_changes(changes), m_hooks(std::move(hooks))
{
    // Later calls use the hooks without testing them, so all six must be set.
    VESPERON_ASSERT(m_hooks.refusedByLock && m_hooks.stagesFirst && m_hooks.batch && m_hooks.dropOtherStaged &&
                    m_hooks.clearForSource && m_hooks.hidesSource);
    // The transport reads its callback when the capture ends, so taking it
    // back in the destructor is enough to keep a late end from reaching here.
    m_transport.onCaptureEnded = [this] { stopCapture(); };
    m_feeds.onWebPageFailed = [this](const std::optional<QUrl>& url, const QString& reason) {
        webPageFailed(url, reason);
    };
    m_webPages = std::make_unique<WebPageStore>();
    // Brings back the store's current page: its address is loaded, but it is neither staged nor
    // put on air. An address that fails strict parsing is left out.
    if (const std::optional<WebPageStore::Page> page = m_webPages->current()) {
        const QUrl url(page->address, QUrl::StrictMode);
        if (url.isValid())
            setWebPageURL(url);
    }
}

CaptureAndPage::~CaptureAndPage()
{
    m_transport.onCaptureEnded = nullptr;
    m_feeds.onWebPageFailed = nullptr;
}

// MARK: fields

void CaptureAndPage::setCaptureLive(bool live)
{
    m_changes.assign(m_captureLive, live, onAirGroup);
}

void CaptureAndPage::setStagedCapture(bool staged)
{
    m_changes.assign(m_stagedCapture, staged, stagingGroup);
}

void CaptureAndPage::setWebPageLive(bool live)
{
    // Read before the assignment, because followSnapshotting() needs the state from before to see
    // a change.
    const bool wasShowing = m_webPageLive || m_stagedWebPage;
    m_changes.assign(m_webPageLive, live, onAirGroup);
    followSnapshotting(wasShowing);
}

void CaptureAndPage::setStagedWebPage(bool staged)
{
    const bool wasShowing = m_webPageLive || m_stagedWebPage;
    m_changes.assign(m_stagedWebPage, staged, stagingGroup);
    followSnapshotting(wasShowing);
}

void CaptureAndPage::followSnapshotting(bool wasShowing)
{
    // Quick snapshots cost a render of the page every few frames; only a page
    // someone looks at is worth them.
    const bool showing = m_webPageLive || m_stagedWebPage;
    // A page both staged and on air that loses one of the two is still showing, so the feeds hear
    // nothing.
    if (showing != wasShowing)
        m_feeds.setWebPageSnapshotting(showing);
}

// MARK: capture

void CaptureAndPage::showCapture()
{
    // With no capture running, this only opens the window picker; nothing is staged or shown by
    // this call.
    if (!m_transport.isCapturing()) {
        m_transport.pickCaptureWindow();
        return;
    }
    if (m_hooks.stagesFirst())
        stageCapture();
    else
        showCaptureLive();
}

void CaptureAndPage::stageCapture()
{
    stage(Source::capture);
}

void CaptureAndPage::showCaptureLive()
{
    const LiveChanges::Settle settle(m_changes);
    // Asked before the batch starts, so a refusal leaves what is on air as it was.
    if (m_hooks.refusedByLock())
        return;
    m_hooks.batch([this] { commit(Source::capture); });
}

// Also runs when the transport reports the end of the capture. The batch is opened only if the
// capture was on air.
void CaptureAndPage::stopCapture()
{
    const LiveChanges::Settle settle(m_changes);
    setStagedCapture(false);
    if (m_captureLive)
        m_hooks.batch([this] { setCaptureLive(false); });
}

// MARK: web page

void CaptureAndPage::setWebPageURL(const std::optional<QUrl>& url)
{
    const LiveChanges::Settle settle(m_changes);
    const std::optional<QUrl> old = m_webPageURL;
    m_changes.assign(m_webPageURL, url, webPageGroup);
    // The same address again does not reload the page.
    if (old == url)
        return;
    // Only a new address clears the failure. Clearing the address keeps it, which lets the reason
    // set in webPageFailed() outlive the call that takes the page away.
    if (url)
        m_changes.assign(m_webPageFailure, std::optional<QString>(), webPageGroup);
    if (!url) {
        setStagedWebPage(false);
        if (m_webPageLive)
            m_hooks.batch([this] { setWebPageLive(false); });
    }
    // Comes after the flags are down, so a removed page is no longer staged or live when the feeds
    // drop it.
    m_feeds.setWebPage(url);
}

void CaptureAndPage::webPageFailed(const std::optional<QUrl>& url, const QString& reason)
{
    // News of a page since replaced changes nothing.
    if (!url || url != m_webPageURL)
        return;
    const LiveChanges::Settle settle(m_changes);
    m_changes.assign(m_webPageFailure, std::optional<QString>(reason), webPageGroup);
    // Nothing is shown: it is not on air, and choosing the page again loads it anew.
    setWebPageURL(std::nullopt);
}

void CaptureAndPage::showWebPageByID(const QUuid& id)
{
    const std::optional<WebPageStore::Page> page = m_webPages->page(id);
    if (!page)
        return;
    const QUrl url(page->address, QUrl::StrictMode);
    if (!url.isValid())
        return;
    // Selected only once the page is found and its address parses, so a bad one leaves the current
    // choice alone.
    m_webPages->select(id);
    setWebPageURL(url);
    showWebPage();
}

void CaptureAndPage::removeWebPage(const QUuid& id)
{
    // Asked before the removal, which may change the store's current page.
    const bool wasCurrent = m_webPages->currentID() == id;
    m_webPages->remove(id);
    if (wasCurrent)
        setWebPageURL(std::nullopt);
}

bool CaptureAndPage::isWebPageOnAir(const QUuid& id) const
{
    // The live flag alone is not enough: a source the hook reports as hidden does not count as on
    // air.
    return m_webPages->currentID() == id && m_webPageLive && !m_hooks.hidesSource();
}

bool CaptureAndPage::isWebPageStaged(const QUuid& id) const
{
    return m_webPages->currentID() == id && m_stagedWebPage;
}

void CaptureAndPage::showWebPage()
{
    if (!m_webPageURL)
        return;
    if (m_hooks.stagesFirst())
        stageWebPage();
    else
        showWebPageLive();
}

void CaptureAndPage::stageWebPage()
{
    stage(Source::webPage);
}

void CaptureAndPage::showWebPageLive()
{
    const LiveChanges::Settle settle(m_changes);
    if (m_hooks.refusedByLock())
        return;
    m_hooks.batch([this] { commit(Source::webPage); });
}

// MARK: staging and TAKE

void CaptureAndPage::stage(Source source)
{
    // Guards the direct stage calls too, which do nothing while staging first is off.
    if (!m_hooks.stagesFirst())
        return;
    const LiveChanges::Settle settle(m_changes);
    m_hooks.dropOtherStaged();
    // Both flags follow from the one source: for the web page, capture becomes false and page
    // true.
    setStagedCapture(source == Source::capture);
    setStagedWebPage(source == Source::webPage);
}

void CaptureAndPage::commit(Source source)
{
    const LiveChanges::Settle settle(m_changes);
    setWebPageLive(source == Source::webPage);
    setCaptureLive(source == Source::capture);
    m_hooks.clearForSource();
}

// Returns false when neither source was staged, so the caller can tell that nothing was taken
// here.
bool CaptureAndPage::takeStaged()
{
    const LiveChanges::Settle settle(m_changes);
    if (m_stagedCapture) {
        setStagedCapture(false);
        commit(Source::capture);
        return true;
    }
    if (m_stagedWebPage) {
        // On air before it leaves the preview, so the page never drops its quick snapshots between the two.
        commit(Source::webPage);
        setStagedWebPage(false);
        return true;
    }
    return false;
}

void CaptureAndPage::dropStaged()
{
    const LiveChanges::Settle settle(m_changes);
    setStagedCapture(false);
    setStagedWebPage(false);
}

// Clears the live flags alone; a staged source stays staged.
void CaptureAndPage::takeOffAir()
{
    const LiveChanges::Settle settle(m_changes);
    setCaptureLive(false);
    setWebPageLive(false);
}

} // namespace vesperon
