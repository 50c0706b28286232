#include "GuardedWebPage.h"

#include "WebKitLog.h"

#include <OutputKit/WebPageProtocol.h>

#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

namespace vesperon {

GuardedWebPage::GuardedWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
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
