/*
 * Passes the calls made on the live controller to the part that capturePart() returns, and keeps
 * no value of its own. Calls about what is captured, staged or on air end at that part; calls
 * about the list of saved pages go one step further, through its webPages() to the store. The part
 * is asked for anew on every call, and capturePart() is pure virtual here, so these methods can
 * run only once the derived class has been constructed.
 */
#include "LiveSourcesFace.h"

#include "CaptureAndPage.h"
#include <LiveKit/WebPages/WebPageStore.h>

#include <utility>

namespace vesperon {

bool LiveSourcesFace::captureLive() const
{
    return capturePart().captureLive();
}

bool LiveSourcesFace::stagedCapture() const
{
    return capturePart().stagedCapture();
}

bool LiveSourcesFace::webPageLive() const
{
    return capturePart().webPageLive();
}

bool LiveSourcesFace::stagedWebPage() const
{
    return capturePart().stagedWebPage();
}

void LiveSourcesFace::showCapture()
{
    capturePart().showCapture();
}

void LiveSourcesFace::stopCapture()
{
    capturePart().stopCapture();
}

const std::optional<QUrl>& LiveSourcesFace::webPageURL() const
{
    return capturePart().webPageURL();
}

const std::optional<QString>& LiveSourcesFace::webPageFailure() const
{
    return capturePart().webPageFailure();
}

void LiveSourcesFace::showWebPageByID(const QUuid& id)
{
    capturePart().showWebPageByID(id);
}

void LiveSourcesFace::removeWebPage(const QUuid& id)
{
    capturePart().removeWebPage(id);
}

bool LiveSourcesFace::isWebPageOnAir(const QUuid& id) const
{
    return capturePart().isWebPageOnAir(id);
}

bool LiveSourcesFace::isWebPageStaged(const QUuid& id) const
{
    return capturePart().isWebPageStaged(id);
}

// Hands out a reference, not a copy, so a caller that adds, removes or moves pages while walking
// the list needs a copy of its own.
const QList<WebPageStore::Page>& LiveSourcesFace::webPages() const
{
    return capturePart().webPages().pages();
}

const std::optional<QUuid>& LiveSourcesFace::currentWebPageID() const
{
    return capturePart().webPages().currentID();
}

std::optional<WebPageStore::Page> LiveSourcesFace::webPage(const QUuid& id) const
{
    return capturePart().webPages().page(id);
}

bool LiveSourcesFace::webPagesUnreadable() const
{
    return capturePart().webPages().isUnreadable();
}

// Goes straight to the store, whereas showWebPageByID and removeWebPage go through the part, which
// also looks after what is staged or on air.
void LiveSourcesFace::selectWebPage(const std::optional<QUuid>& id)
{
    capturePart().webPages().select(id);
}

std::variant<WebPageStore::Page, WebPageStore::AddressProblem> LiveSourcesFace::addWebPage(const QString& address,
                                                                                           const QString& name)
{
    return capturePart().webPages().add(address, name);
}

void LiveSourcesFace::renameWebPage(const QUuid& id, const QString& name)
{
    capturePart().webPages().rename(id, name);
}

void LiveSourcesFace::moveWebPages(const QSet<int>& sources, int destination)
{
    capturePart().webPages().move(sources, destination);
}

// Static, so the words can be had without a controller or its part.
QString LiveSourcesFace::webAddressProblemText(WebAddressProblem problem)
{
    return WebPageStore::problemText(problem);
}

} // namespace vesperon
