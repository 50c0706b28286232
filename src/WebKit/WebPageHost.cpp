#include "WebPageHost.h"

#include "GuardedWebPage.h"
#include "WebKitLog.h"

#include <OutputKit/WebPages/WebPageError.h>
#include <OutputKit/WebPages/WebPageProtocol.h>
#include <OutputKit/WebPages/WebPageSnapshots.h>

#include <QPropertyAnimation>
#include <QQuickWidget>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

#include <cmath>

namespace vesperon {

namespace {

constexpr int kAfterLoadMs = 1500;
// A page whose load never ends (a resource that keeps it loading) is shown
// this long after its load started all the same: by then it has drawn what it will.
constexpr int kLongestFirstLoadMs = 15000;
constexpr QSize kPageSize(1920, 1080);
// A loaded page whose picture is still its plain background after this long
// is taken as drawn: a page can be all one colour.
constexpr int kFirstFrameChecks = 40;
constexpr int kFirstFrameCheckMs = 25;

} // namespace

WebPageHost::WebPageHost(QObject* parent) : QObject(parent)
{
    m_snapshotTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_snapshotTimer, &QTimer::timeout, this, &WebPageHost::takeSnapshot);
    m_afterLoad.setSingleShot(true);
    m_afterLoad.setInterval(kAfterLoadMs);
    connect(&m_afterLoad, &QTimer::timeout, this, &WebPageHost::takeSnapshot);
    m_firstLoad.setSingleShot(true);
    m_firstLoad.setInterval(kLongestFirstLoadMs);
    connect(&m_firstLoad, &QTimer::timeout, this, [this] {
        qCInfo(lcWebKit) << "WebPageHost: the page is still loading; shown as it is";
        pageLoaded();
    });
    m_firstFrame.setInterval(kFirstFrameCheckMs);
    connect(&m_firstFrame, &QTimer::timeout, this, &WebPageHost::checkFirstFrame);
}

WebPageHost::~WebPageHost()
{
    m_fade.reset();
    // The page goes before its profile (a child of this object).
    m_webView.reset();
}

GuardedWebPage* WebPageHost::page() const
{
    return m_webView ? static_cast<GuardedWebPage*>(m_webView->page()) : nullptr;
}

QWindow* WebPageHost::overlay() const
{
    return m_onScreen && m_webView ? m_webView->windowHandle() : nullptr;
}

double WebPageHost::overlayOpacity() const
{
    return m_webView ? m_webView->windowOpacity() : 0;
}

void WebPageHost::makeWebView()
{
    // Made with the first page, so that a program that shows none never starts the web engine.
    if (!m_profile)
        m_profile = GuardedWebPage::makeProfile(this);
    m_webView = std::make_unique<QWebEngineView>();
    m_webView->setPage(new GuardedWebPage(m_profile, m_webView.get()));
    // Frameless, above the output, never taking focus or clicks from anyone.
    // A tool window: on X11 only transient kinds of window name their
    // transient parent to the window manager, which keeps them above it.
    m_webView->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                              Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint);
    m_webView->setAttribute(Qt::WA_ShowWithoutActivating);
    m_webView->setStyleSheet(QStringLiteral("background: black"));
    m_webView->resize(kPageSize);
    connect(m_webView.get(), &QWebEngineView::loadStarted, this, [this] {
        // Counted from the start of the load, not of the engine, which a busy machine starts slowly.
        if (!m_loaded && !m_firstLoad.isActive())
            m_firstLoad.start();
    });
    connect(m_webView.get(), &QWebEngineView::loadFinished, this, [this](bool ok) {
        // The page settles (fonts, first video frame) before its picture is taken.
        m_afterLoad.start();
        pageLoaded();
        emit loadFinished(ok);
    });
}

void WebPageHost::setURL(const std::optional<QUrl>& url)
{
    if (url == m_url)
        return;
    if (url && !GuardedWebPage::isAllowed(*url)) {
        const WebPageError error(WebPageError::Kind::unsupportedScheme, url->scheme());
        qCWarning(lcWebKit) << "WebPageHost: refused" << url->scheme() << "address";
        m_failure = error.description();
        emit failureChanged();
        return;
    }
    m_url = url;
    if (m_failure) {
        m_failure.reset();
        emit failureChanged();
    }
    if (url) {
        if (!m_webView)
            makeWebView();
        // Another page is off the screen until it has loaded.
        m_loaded = false;
        m_firstLoad.stop();
        m_firstFrame.stop();
        follow(0);
        m_webView->load(*url);
        if (!m_onScreen)
            keepRenderingUnplaced();
        refreshTimer();
        return;
    }
    detach();
    m_loaded = false;
    m_firstLoad.stop();
    m_firstFrame.stop();
    m_afterLoad.stop();
    if (m_webView) {
        m_webView->stop();
        m_fade.reset();
        m_webView.reset();
    }
    m_snapshotInFlight = false;
    refreshTimer();
    WebPageSnapshots::shared().setImage(QImage());
}

void WebPageHost::attach(QWindow* window)
{
    if (!window) {
        if (m_attached)
            detach();
        m_parent = nullptr;
        return;
    }
    place(window->geometry(), window);
}

void WebPageHost::attachOver(const QRect& geometry, QWindow* above)
{
    place(geometry, above);
}

void WebPageHost::place(const QRect& geometry, QWindow* above)
{
    if (!m_webView) {
        if (m_attached)
            detach();
        m_parent = nullptr;
        return;
    }
    if (m_attached && above == m_parent) {
        m_geometry = geometry;
        if (m_webView->geometry() != geometry)
            m_webView->setGeometry(geometry);
        return;
    }
    detach();
    m_geometry = geometry;
    m_parent = above;
    m_attached = true;
    // Rendered at the output's size while off the screen, so that its still
    // pictures and its first frame on the screen are the page as shown.
    m_webView->setGeometry(geometry);
    follow(0);
}

void WebPageHost::detach()
{
    if (!m_attached)
        return;
    m_attached = false;
    if (m_fade)
        m_fade->stop();
    if (m_webView)
        takeOffScreen();
    m_parent = nullptr;
}

void WebPageHost::keepRenderingUnplaced()
{
    // A page that is not placed keeps running and rendering (for its still
    // pictures and so that showing it needs no reload), without a window on any screen.
    m_webView->setAttribute(Qt::WA_DontShowOnScreen, true);
    m_webView->show();
}

void WebPageHost::pageLoaded()
{
    // Until its first load ends the page is the engine's empty white
    // document: it reaches the screen only once there is a page to see.
    m_firstLoad.stop();
    if (m_loaded || m_firstFrame.isActive())
        return;
    m_firstFrameChecks = 0;
    m_firstFrame.start();
    checkFirstFrame();
}

void WebPageHost::checkFirstFrame()
{
    // The engine hands the view the loaded page's first frame some tens of
    // milliseconds after the load ends; until then the view is its background
    // colour, white, which a window mapped meanwhile shows on the projector.
    if (!hasDrawn() && ++m_firstFrameChecks < kFirstFrameChecks)
        return;
    m_firstFrame.stop();
    m_loaded = true;
    follow(0);
}

bool WebPageHost::hasDrawn() const
{
    // The engine's view draws the page in a Qt Quick widget of its own.
    auto* view = m_webView ? qobject_cast<QQuickWidget*>(m_webView->focusProxy()) : nullptr;
    if (!view)
        return false;
    const QImage picture = view->grabFramebuffer();
    if (picture.isNull())
        return false;
    const QRgb background = page()->backgroundColor().rgb();
    const int step = qMax(1, qMin(picture.width(), picture.height()) / 32);
    for (int y = 0; y < picture.height(); y += step)
        for (int x = 0; x < picture.width(); x += step)
            if ((picture.pixel(x, y) & RGB_MASK) != (background & RGB_MASK))
                return true;
    return false;
}

bool WebPageHost::belongsOnScreen() const
{
    return m_webView && m_attached && m_isVisible && m_loaded;
}

void WebPageHost::follow(double fadeSeconds)
{
    if (m_fade)
        m_fade->stop();
    const bool wanted = belongsOnScreen();
    if (wanted && !m_onScreen)
        putOnScreen(fadeSeconds > 0 ? 0.0 : 1.0);
    if (!m_onScreen)
        return;
    const double target = wanted ? 1.0 : 0.0;
    // Without a compositing manager the window's opacity changes nothing on
    // the screen: a page leaves it only by its window leaving it, at the end
    // of the fade.
    if (fadeSeconds <= 0) {
        if (wanted)
            m_webView->setWindowOpacity(target);
        else
            takeOffScreen();
        return;
    }
    m_fade = std::make_unique<QPropertyAnimation>(m_webView.get(), "windowOpacity");
    m_fade->setDuration(int(std::lround(fadeSeconds * 1000)));
    m_fade->setEndValue(target);
    connect(m_fade.get(), &QPropertyAnimation::finished, this, [this] {
        if (m_onScreen && !belongsOnScreen())
            takeOffScreen();
    });
    m_fade->start();
}

void WebPageHost::putOnScreen(double opacity)
{
    m_webView->hide();
    m_webView->setAttribute(Qt::WA_DontShowOnScreen, false);
    m_webView->setGeometry(m_geometry);
    m_webView->setWindowOpacity(opacity);
    m_webView->winId();
    // Above its output window on every desktop that honours transient windows.
    if (m_parent)
        m_webView->windowHandle()->setTransientParent(m_parent);
    m_webView->show();
    m_onScreen = true;
}

void WebPageHost::takeOffScreen()
{
    m_onScreen = false;
    m_webView->hide();
    if (QWindow* handle = m_webView->windowHandle())
        handle->setTransientParent(nullptr);
    keepRenderingUnplaced();
}

void WebPageHost::setVisible(bool visible, double fadeSeconds)
{
    if (visible == m_isVisible)
        return;
    qCDebug(lcWebKit) << "WebPageHost: visible" << visible << "fade" << fadeSeconds << "attached" << m_attached
                      << "loaded" << m_loaded;
    m_isVisible = visible;
    follow(fadeSeconds);
}

void WebPageHost::setSnapshotting(bool fast)
{
    qCDebug(lcWebKit) << "WebPageHost: fast snapshots" << fast;
    m_wantsSnapshots = fast;
    refreshTimer();
}

void WebPageHost::reload()
{
    if (m_webView)
        m_webView->reload();
}

void WebPageHost::refreshTimer()
{
    if (!m_webView) {
        m_snapshotTimer.stop();
        m_snapshotInterval = 0;
        return;
    }
    const double interval = m_wantsSnapshots ? 1.0 : 5.0;
    if (m_snapshotTimer.isActive() && interval == m_snapshotInterval)
        return;
    m_snapshotTimer.stop();
    m_snapshotInterval = interval;
    if (m_wantsSnapshots)
        takeSnapshot();
    m_snapshotTimer.start(int(interval * 1000));
}

void WebPageHost::takeSnapshot()
{
    if (!m_webView || m_snapshotInFlight) {
        qCDebug(lcWebKit) << "WebPageHost: snapshot skipped; in flight" << m_snapshotInFlight;
        return;
    }
    m_snapshotInFlight = true;
    // Taken from the event loop, so that a tick meanwhile finds it in flight.
    QMetaObject::invokeMethod(this, &WebPageHost::finishSnapshot, Qt::QueuedConnection);
}

void WebPageHost::finishSnapshot()
{
    if (!m_snapshotInFlight)
        return;
    m_snapshotInFlight = false;
    if (!m_webView)
        return;
    const QImage picture = m_webView->grab().toImage();
    ++m_snapshotCount;
    qCDebug(lcWebKit) << "WebPageHost: snapshot" << picture.size();
    // A failed snapshot keeps the previous picture. Bounded both ways: the
    // picture of a tall output window stays within what the program accepts.
    const QSize size = WebPageProtocol::snapshotSize(picture.size());
    if (!picture.isNull() && !size.isEmpty())
        WebPageSnapshots::shared().setImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    emit snapshotTaken();
}

} // namespace vesperon

#include "moc_WebPageHost.cpp"
