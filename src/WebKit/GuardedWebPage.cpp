#include "GuardedWebPage.h"

#include "WebKitLog.h"

#include <OutputKit/WebPages/WebPageProtocol.h>

#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

namespace vesperon {

GuardedWebPage::GuardedWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                ++m_refusedPermissions;
                qCInfo(lcWebKit) << "GuardedWebPage: refused permission" << feature << "to" << origin;
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this, [this](QWebEngineFileSystemAccessRequest request) {
        ++m_refusedPermissions;
        request.reject();
    });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [this](QWebEngineRegisterProtocolHandlerRequest request) {
                ++m_refusedPermissions;
                request.reject();
            });
    // Videos on a page play without a click: nobody clicks on the output.
    settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
}

bool GuardedWebPage::isAllowed(const QUrl& url)
{
    return WebPageProtocol::isAllowed(url);
}

bool GuardedWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Frames inside a page may load what the page embeds (data, blobs, about:blank);
    // the page itself goes only to http and https addresses.
    if (isMainFrame && !isAllowed(url)) {
        ++m_refusedNavigations;
        qCInfo(lcWebKit) << "GuardedWebPage: refused to go to" << url.scheme() << "address";
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* GuardedWebPage::createWindow(WebWindowType)
{
    return nullptr;
}

void GuardedWebPage::refuseDialog(const char* kind, const QUrl& securityOrigin)
{
    ++m_refusedDialogs;
    qCInfo(lcWebKit) << "GuardedWebPage: refused a" << kind << "dialog of" << securityOrigin.host();
}

void GuardedWebPage::javaScriptAlert(const QUrl& securityOrigin, const QString&)
{
    refuseDialog("script alert", securityOrigin);
}

bool GuardedWebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& message)
{
    // The engine asks "leave this page?" through the same call; leaving is
    // always allowed, so a page can never hold the next page back.
    static const QString leaving = QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    refuseDialog("script confirm", securityOrigin);
    return message == leaving;
}

bool GuardedWebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString&, const QString&, QString*)
{
    refuseDialog("script prompt", securityOrigin);
    return false;
}

QStringList GuardedWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    refuseDialog("file chooser", url());
    return {};
}

QWebEngineProfile* GuardedWebPage::makeProfile(QObject* parent)
{
    // No storage name: off the record.
    auto* profile = new QWebEngineProfile(parent);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest* download) {
        qCInfo(lcWebKit) << "GuardedWebPage: cancelled a download of" << download->url();
        download->cancel();
    });
    return profile;
}

} // namespace vesperon

#include "moc_GuardedWebPage.cpp"
