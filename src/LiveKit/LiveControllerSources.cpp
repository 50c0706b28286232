/*
 * Forwards window-capture and web-page calls to m_captureAndPage, by two routes. What is live or
 * staged, and showing or removing a page, goes to that object itself; the page list, its
 * selection, adding, renaming and moving go one step further, to the store its webPages() returns.
 */
#include "LiveController.h"

#include "CaptureAndPage.h"
#include "WebPageStore.h"

#include <utility>

namespace vesperon {

// Window capture and the saved web pages: the controller's face, handed to the part that keeps it.

bool LiveController::captureLive() const
{
    return m_captureAndPage->captureLive();
}

bool LiveController::stagedCapture() const
{
    return m_captureAndPage->stagedCapture();
}

bool LiveController::webPageLive() const
{
    return m_captureAndPage->webPageLive();
}

bool LiveController::stagedWebPage() const
{
    return m_captureAndPage->stagedWebPage();
}

void LiveController::showCapture()
{
    m_captureAndPage->showCapture();
}

void LiveController::stopCapture()
{
    m_captureAndPage->stopCapture();
}

const std::optional<QUrl>& LiveController::webPageURL() const
{
    return m_captureAndPage->webPageURL();
}

void LiveController::showWebPageByID(const QUuid& id)
{
    m_captureAndPage->showWebPageByID(id);
}

// Goes to the part and not to the store, unlike add, rename and move; the part is also what
// answers whether a page is on air or staged.
void LiveController::removeWebPage(const QUuid& id)
{
    m_captureAndPage->removeWebPage(id);
}

bool LiveController::isWebPageOnAir(const QUuid& id) const
{
    return m_captureAndPage->isWebPageOnAir(id);
}

bool LiveController::isWebPageStaged(const QUuid& id) const
{
    return m_captureAndPage->isWebPageStaged(id);
}

// A reference to the list, so adding, moving or removing pages while looping over it can
// invalidate the loop; copy it first.
const QList<WebPageStore::Page>& LiveController::webPages() const
{
    return m_captureAndPage->webPages().pages();
}

const std::optional<QUuid>& LiveController::currentWebPageID() const
{
    return m_captureAndPage->webPages().currentID();
}

std::optional<WebPageStore::Page> LiveController::webPage(const QUuid& id) const
{
    return m_captureAndPage->webPages().page(id);
}

bool LiveController::webPagesUnreadable() const
{
    return m_captureAndPage->webPages().isUnreadable();
}

void LiveController::selectWebPage(const std::optional<QUuid>& id)
{
    m_captureAndPage->webPages().select(id);
}

// Holds either a page or the problem with the address, so check which one it is before reading;
// webAddressProblemText() turns a problem into text.
std::variant<WebPageStore::Page, WebPageStore::AddressProblem> LiveController::addWebPage(const QString& address,
                                                                                          const QString& name)
{
    return m_captureAndPage->webPages().add(address, name);
}

void LiveController::renameWebPage(const QUuid& id, const QString& name)
{
    m_captureAndPage->webPages().rename(id, name);
}

void LiveController::moveWebPages(const QSet<int>& sources, int destination)
{
    m_captureAndPage->webPages().move(sources, destination);
}

QString LiveController::webAddressProblemText(WebAddressProblem problem)
{
    return WebPageStore::problemText(problem);
}

} // namespace vesperon
