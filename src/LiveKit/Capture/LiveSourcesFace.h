#pragma once

#include <LiveKit/WebPages/WebPageStore.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <variant>

namespace vesperon {

class CaptureAndPage;

// The live sources besides slides and media, as the live controller offers
// them: window capture and the saved web pages, on air and staged. Main thread.
// Stateless: the live controller derives from it and hands it the part
// that keeps the feature, so callers see one face and never the part.
class LiveSourcesFace {
public:
    using WebPage = WebPageStore::Page;
    using WebAddressProblem = WebPageStore::AddressProblem;
    // The operator's words for an address that is no web page.
    static QString webAddressProblemText(WebAddressProblem problem);

    // Window capture and the saved web pages, on air and staged.
    bool captureLive() const;
    bool stagedCapture() const;
    bool webPageLive() const;
    bool stagedWebPage() const;
    void showCapture();
    void stopCapture();
    const std::optional<QUrl>& webPageURL() const;
    // Why the last page sent out could not be shown, in the operator's words;
    // none once a page is sent out again.
    const std::optional<QString>& webPageFailure() const;
    void showWebPageByID(const QUuid& id);
    void removeWebPage(const QUuid& id);
    bool isWebPageOnAir(const QUuid& id) const;
    bool isWebPageStaged(const QUuid& id) const;

    // The saved web pages the operator shows (stored under "webPages").
    const QList<WebPage>& webPages() const;
    const std::optional<QUuid>& currentWebPageID() const;
    std::optional<WebPage> webPage(const QUuid& id) const;
    bool webPagesUnreadable() const;
    void selectWebPage(const std::optional<QUuid>& id);
    std::variant<WebPage, WebAddressProblem> addWebPage(const QString& address, const QString& name);
    void renameWebPage(const QUuid& id, const QString& name);
    void moveWebPages(const QSet<int>& sources, int destination);

protected:
    ~LiveSourcesFace() = default;

    // The part that keeps the feature, owned by the live controller.
    virtual CaptureAndPage& capturePart() const = 0;
};

} // namespace vesperon
