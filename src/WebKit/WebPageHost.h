#pragma once

#include <OutputKit/WebPages/WebPageOverlay.h>

#include <QObject>
#include <QRect>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <memory>
#include <optional>

class QPropertyAnimation;
class QWebEngineProfile;
class QWebEngineView;

namespace vesperon {

class GuardedWebPage;

// Shows one web page over the audience output: a web view in a frameless
// window of its own that lies exactly over the lowest audience display's
// window, above it, never takes focus or clicks, and fades with the output.
// A window of its own rather than a picture in the output's scene: the web
// engine composes the page (live video included) itself, at the page's own
// frame rate, where copying each frame into the scene would cost a full-size
// read-back per frame. It also keeps a small still picture of the page (640
// pixels wide and at most four times as tall, WebPageProtocol::snapshotSize)
// in WebPageSnapshots, every 5 s, each second while fast snapshots are
// wanted, and 1.5 s after each finished load.
//
// The page's window is on the screen only while the page is placed, meant
// to be seen and has finished its first load (or has loaded for
// fifteen seconds without finishing) and the view holds the page's first
// frame (or a second passed); otherwise it is unmapped and
// the page renders off the screen. Its opacity only fades it where a
// compositing manager runs: a hidden page never relies on it, so nothing of
// it stays over the output on a desktop without one, and the engine's empty
// white document before the first load never reaches the screen.
//
// Guarantees: the page runs in an off-the-record profile of its own; only
// http and https addresses are loaded (another scheme is refused with
// failure set and nothing loaded); the same address again does not reload;
// at most one snapshot is taken at a time. Main thread.
class WebPageHost : public QObject, public WebPageOverlay {
    Q_OBJECT

public:
    explicit WebPageHost(QObject* parent = nullptr);
    ~WebPageHost() override;

    // WebPageOverlay.
    void setURL(const std::optional<QUrl>& url) override;
    void attach(QWindow* window) override;
    void detach() override;
    void setVisible(bool visible, double fadeSeconds) override;
    void setSnapshotting(bool fast) override;
    void reload() override;
    // Lies over that rectangle of the desktop, above `above` when given (in
    // the web page process: the program's output window, known by its number);
    // a second call with the same window only follows the rectangle.
    void attachOver(const QRect& geometry, QWindow* above);

    const std::optional<QUrl>& url() const { return m_url; }
    bool isVisible() const { return m_isVisible; }
    // The text of the last refused address; none after a page was accepted.
    const std::optional<QString>& failure() const { return m_failure; }
    bool wantsSnapshots() const { return m_wantsSnapshots; }
    // The interval of the running snapshot timer in seconds; 0 when none runs.
    double snapshotInterval() const { return m_snapshotInterval; }
    bool snapshotInFlight() const { return m_snapshotInFlight; }
    // How many snapshots were taken (tests and logs).
    int snapshotCount() const { return m_snapshotCount; }

    QWebEngineView* webView() const { return m_webView.get(); }
    GuardedWebPage* page() const;
    // The page's window while it is on the screen, else none; its parent window.
    QWindow* overlay() const;
    QWindow* parentWindow() const { return m_parent; }
    // The overlay's opacity, 0…1.
    double overlayOpacity() const;
    // Takes a snapshot now unless one is in flight (the timer's tick).
    void takeSnapshot();

signals:
    void failureChanged();
    // A load of the page finished (ok: it loaded).
    void loadFinished(bool ok);
    void snapshotTaken();

private:
    void makeWebView();
    void place(const QRect& geometry, QWindow* above);
    void pageLoaded();
    void checkFirstFrame();
    // The view shows more than its plain background colour.
    bool hasDrawn() const;
    bool belongsOnScreen() const;
    // Puts the window on the screen or takes it off as belongsOnScreen says,
    // fading where it may.
    void follow(double fadeSeconds);
    void putOnScreen(double opacity);
    void takeOffScreen();
    void refreshTimer();
    void keepRenderingUnplaced();
    void finishSnapshot();

    std::optional<QUrl> m_url;
    bool m_isVisible = false;
    std::optional<QString> m_failure;
    QWebEngineProfile* m_profile = nullptr;
    std::unique_ptr<QWebEngineView> m_webView;
    QPointer<QWindow> m_parent;
    QRect m_geometry;
    bool m_attached = false;
    // The current page finished a load.
    bool m_loaded = false;
    // The page's window is mapped.
    bool m_onScreen = false;
    std::unique_ptr<QPropertyAnimation> m_fade;
    bool m_wantsSnapshots = false;
    QTimer m_snapshotTimer;
    QTimer m_afterLoad;
    // Bounds the wait for a new page's first load.
    QTimer m_firstLoad;
    // Checks, after the first load, for the page's first frame in the view.
    QTimer m_firstFrame;
    int m_firstFrameChecks = 0;
    bool m_snapshotInFlight = false;
    double m_snapshotInterval = 0;
    int m_snapshotCount = 0;
};

} // namespace vesperon
