#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace vesperon {

// A web page that may show a site on the outputs and nothing more: it asks
// for no camera, microphone, location, notifications or screen, opens no
// windows, downloads nothing and navigates only to http and https addresses.
// Its scripts' alert(), confirm() and prompt() and its file choosers show
// nothing and answer at once, as if dismissed: nobody at the output could
// answer them, and the web view would run each in a modal loop of its own.
// Main thread.
class GuardedWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    GuardedWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    static bool isAllowed(const QUrl& url);

    // Refusals so far, for the log and for tests.
    int refusedPermissions() const { return m_refusedPermissions; }
    int refusedNavigations() const { return m_refusedNavigations; }
    int refusedDialogs() const { return m_refusedDialogs; }

    // An off-the-record profile of the program's own: nothing the page stores
    // outlives the program; downloads are cancelled.
    static QWebEngineProfile* makeProfile(QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    void refuseDialog(const char* kind, const QUrl& securityOrigin);

    int m_refusedPermissions = 0;
    int m_refusedNavigations = 0;
    int m_refusedDialogs = 0;
};

} // namespace vesperon
