#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace vesperon {

// A web page that may show a site on the outputs and nothing more: it asks
// for no camera, microphone, location, notifications or screen, opens no
// windows, downloads nothing and navigates only to http and https addresses.
// Main thread.
class GuardedWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    GuardedWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    static bool isAllowed(const QUrl& url);

    // Refusals so far, for the log and for tests.
    int refusedPermissions() const { return m_refusedPermissions; }
    int refusedNavigations() const { return m_refusedNavigations; }

    // An off-the-record profile of the program's own: nothing the page stores
    // outlives the program; downloads are cancelled.
    static QWebEngineProfile* makeProfile(QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    int m_refusedPermissions = 0;
    int m_refusedNavigations = 0;
};

} // namespace vesperon
