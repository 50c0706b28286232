#pragma once

#include "WebPageError.h"
#include "WebPageOverlay.h"
#include "WebPageProtocol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <memory>
#include <optional>

class QLocalSocket;
class QProcess;

namespace vesperon {

// The web page over the audience output, shown by a process of its own
// (vesperon-web) that runs the web engine, so that the program neither loads
// the engine nor creates the shared OpenGL context the engine needs. The
// process is started with the first page, not at start-up, from beside the
// program's own executable (never found through PATH), and spoken to over a
// private socket pair (WebPageProtocol).
//
// Guarantees: only http and https addresses within the protocol's size cap
// are sent (another is refused with failure set, as the engine's own host
// refuses another scheme); the same address
// again sends nothing; the process's window is placed over the output window
// by its rectangle, kept above it on X11, and told only what changed. The
// live output never waits for the process and never fails with it: when it
// exits, crashes, stops reading or sends a frame that breaks the protocol,
// it is stopped, its page disappears with it, the still picture is dropped,
// failure says so, onFailed is raised from the event loop with the page's
// address and the reason, and the next page (or a reload) starts a new process.
// The same happens to a process that hangs: it is pinged each second and
// must answer within answerMs, and within pageOffAnswerMs after it was told
// to hide its page, take it off or leave the output window, so that a hung
// process's window never stays over the output. Until its first answer
// (the web engine starting) it has startAnswerMs.
// Still pictures arrive in WebPageSnapshots. Main thread.
class WebPageProcess : public QObject, public WebPageOverlay {
    Q_OBJECT

public:
    // helperPath: the web page program; by default vesperon-web beside this program.
    explicit WebPageProcess(QString helperPath = defaultHelperPath(), QObject* parent = nullptr);
    ~WebPageProcess() override;

    static QString defaultHelperPath();

    static constexpr int pingIntervalMs = 1000;
    static constexpr int answerMs = 15000;
    static constexpr int pageOffAnswerMs = 3000;
    static constexpr int startAnswerMs = 120000;

    // WebPageOverlay.
    void setURL(const std::optional<QUrl>& url) override;
    void attach(QWindow* window) override;
    void detach() override;
    void setVisible(bool visible, double fadeSeconds) override;
    void setSnapshotting(bool fast) override;
    void reload() override;

    const QString& helperPath() const { return m_helperPath; }
    const std::optional<QUrl>& url() const { return m_url; }
    bool isVisible() const { return m_isVisible; }
    bool wantsSnapshots() const { return m_wantsSnapshots; }
    // The text of the last refused address or of the process that stopped;
    // none once a page was accepted.
    const std::optional<QString>& failure() const { return m_failure; }
    // The window the page lies over; none when not placed.
    QWindow* parentWindow() const { return m_window; }
    // The rectangle the process was last told to cover; none when not placed.
    std::optional<QRect> placedGeometry() const;
    // A process runs (or is starting) for the page.
    bool isRunning() const { return m_helper != nullptr; }
    // The running process's id; 0 when none runs.
    qint64 processId() const;
    // How many processes were started so far.
    int startCount() const { return m_startCount; }
    // The running process has answered a ping: its web engine is up, and the
    // shorter bounds apply from now on.
    bool hasAnswered() const;

signals:
    void failureChanged();
    // A load of the current page finished in the process (ok: it loaded).
    void loadFinished(bool ok);
    // A new still picture of the current page is in WebPageSnapshots.
    void snapshotReceived();
    // The process ended without being asked to; failure tells why.
    void helperStopped();

private:
    struct Helper;

    bool start();
    void sendURL();
    void place();
    void send(const WebPageProtocol::Command& command);
    void ping(int boundMs);
    void armAnswerTimer();
    void checkAnswers();
    void readEvents(Helper* helper);
    void handle(const WebPageProtocol::Event& event);
    bool answered(Helper* helper, quint32 serial);
    void helperEnded(Helper* helper, const QString& reason,
                     WebPageError::Kind kind = WebPageError::Kind::helperStopped);
    void setFailure(const std::optional<QString>& failure);
    // Raises onFailed for that address with the failure's text.
    void tellFailed(const std::optional<QUrl>& url);

    QString m_helperPath;
    std::optional<QUrl> m_url;
    bool m_isVisible = false;
    bool m_wantsSnapshots = false;
    std::optional<QString> m_failure;
    QPointer<QWindow> m_window;
    // What the process was last told to lie over; none while not placed.
    std::optional<WebPageProtocol::AttachCommand> m_placed;
    std::unique_ptr<Helper> m_helper;
    // URL commands sent to the running process: the page its events must name.
    quint32 m_pagesSent = 0;
    int m_startCount = 0;
    QTimer m_pingTimer;
    // Fires at the earliest deadline of an unanswered ping.
    QTimer m_answerTimer;
};

} // namespace vesperon
