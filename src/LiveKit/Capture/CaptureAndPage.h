#pragma once

#include <LiveKit/Control/LiveChanges.h>

#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class OutputFeeds;
class OutputTransport;
class WebPageStore;

// The captured window and the web page, on air and staged. Each takes the
// whole picture: staging one drops every other staged thing, putting one on
// air takes the slide, the foreground medium and the other source off and
// lifts black and clear, in one output update. The page's address is kept
// here and handed to the outputs, which load it once per new address and
// take quick snapshots exactly while the page is on air or staged. A page
// the outputs could not show (its address refused, the process that shows
// it stopped or refused to run) is off air and out of the preview at once,
// its address dropped, and the reason kept for the operator until a page is
// given again.
// A part of the live controller, on the main thread.
class CaptureAndPage {
public:
    // What the part needs of the live controller that composes it.
    struct Hooks {
        // True, after recording the refusal, when the output lock forbids the operation.
        std::function<bool()> refusedByLock;
        // The preview/program mode: shown things wait for TAKE.
        std::function<bool()> stagesFirst;
        // Runs changes so that the outputs get one update, animated, at the end.
        std::function<void(const std::function<void()>& changes)> batch;
        // Drops the staged slide, blank and medium.
        std::function<void()> dropOtherStaged;
        // Takes the slide and the foreground medium off air and lifts black and clear.
        std::function<void()> clearForSource;
        // Black or cleared: a source on air is not seen.
        std::function<bool()> hidesSource;
    };

    // Reads the saved web pages and hands the current page's address to the
    // outputs; takes the transport's end-of-capture callback, and gives it
    // back when it goes.
    CaptureAndPage(OutputTransport& transport, OutputFeeds& feeds, LiveChanges& changes, Hooks hooks);
    ~CaptureAndPage();
    CaptureAndPage(const CaptureAndPage&) = delete;
    CaptureAndPage& operator=(const CaptureAndPage&) = delete;

    bool captureLive() const { return m_captureLive; }
    bool stagedCapture() const { return m_stagedCapture; }
    bool webPageLive() const { return m_webPageLive; }
    bool stagedWebPage() const { return m_stagedWebPage; }
    bool hasStaged() const { return m_stagedCapture || m_stagedWebPage; }

    // The capture card: without a running capture asks the operator to pick a
    // window; with one, stages it (preview/program) or puts it on air (direct).
    void showCapture();
    // Only in preview/program.
    void stageCapture();
    void showCaptureLive();
    // The capture ended: it is neither staged nor on air any more.
    void stopCapture();

    const std::optional<QUrl>& webPageURL() const { return m_webPageURL; }
    // Why the last page given could not be shown, in the operator's words;
    // none once an address is given again.
    const std::optional<QString>& webPageFailure() const { return m_webPageFailure; }
    // A new address loads; none also takes the page off air and out of the preview.
    void setWebPageURL(const std::optional<QUrl>& url);
    // The current page: staged (preview/program) or on air (direct); nothing without an address.
    void showWebPage();
    // Only in preview/program.
    void stageWebPage();
    void showWebPageLive();

    // The saved web pages.
    WebPageStore& webPages() const { return *m_webPages; }
    // Makes the page current and its address the outputs' (also under the
    // lock), then stages it or puts it on air; nothing for an unknown page or
    // an address that does not parse.
    void showWebPageByID(const QUuid& id);
    // Removing the current page takes the web page off air and out of the preview.
    void removeWebPage(const QUuid& id);
    // The current page, on air and neither black nor cleared.
    bool isWebPageOnAir(const QUuid& id) const;
    bool isWebPageStaged(const QUuid& id) const;

    // TAKE: the staged source goes on air, without an output update of its
    // own (TAKE updates once for everything staged); false when none was staged.
    bool takeStaged();
    // Something else was staged or went on air; no output update of their own.
    void dropStaged();
    void takeOffAir();

private:
    enum class Source { capture, webPage };
    void stage(Source source);
    void commit(Source source);
    void setCaptureLive(bool live);
    void setStagedCapture(bool staged);
    void setWebPageLive(bool live);
    void setStagedWebPage(bool staged);
    void followSnapshotting(bool wasShowing);
    void webPageFailed(const std::optional<QUrl>& url, const QString& reason);

    OutputTransport& m_transport;
    OutputFeeds& m_feeds;
    LiveChanges& m_changes;
    Hooks m_hooks;
    bool m_captureLive = false;
    bool m_stagedCapture = false;
    std::optional<QUrl> m_webPageURL;
    std::optional<QString> m_webPageFailure;
    bool m_webPageLive = false;
    bool m_stagedWebPage = false;
    std::unique_ptr<WebPageStore> m_webPages;
};

} // namespace vesperon
