#pragma once

#include "OutputHostProtocol.h"

#include <LiveKit/Outputs/LiveOutputs.h>
#include <Platform/Processes/PeerProcess.h>

#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLocalSocket;
class QQuickWindow;

namespace vesperon {

class HostCapture;
class HostWebSnapshots;
class SlideOutputView;
class WebPageSnapshots;
class WindowCapture;

// The output host's side of the conversation with the program: listens at the
// rendezvous, lets in only processes of this user, and drives the four output
// ports with the commands of one controller at a time (the program); the
// ports' callbacks go back as events.
//
// Guarantees: commands are applied in the order they were sent, so a pong
// tells the controller that everything before its ping was applied; and that
// the host can still draw: while a slide has been drawing for longer than
// drawingLimit, pings go unanswered and the program replaces the host. A
// controller that goes away (closed, killed, or cut off for a bad frame)
// takes nothing with it: every window keeps its picture, and a new controller
// takes its place without a window being touched. A controller that still
// speaks (it pings twice a second) keeps the host: any other that says hello
// meanwhile is refused (RefusedEvent naming it, then the connection ends), so
// a second program cannot take the outputs from a live one. A newcomer is
// taken once the controller's connection has closed (the program ended or
// was killed), or once it has been silent for controllerSilence (stopped
// without its connection closing); the one replaced is told so. Settings it sends
// again unchanged (configurations, theme, logo, crossfade, page, sound device,
// broadcast style) are not applied again, so a reconnect shows no refresh.
// Without a controller the host ends after a while (lonely), and on Quit.
// Test-mode commands (step, grab) are refused unless the host was started in
// test mode. Main thread.
class OutputHostServer : public QObject {
    Q_OBJECT

public:
    // What the host needs of its windows beyond the four ports. An empty
    // function stands for a host without that part (tests).
    struct Windows {
        // The open display windows in the audience role.
        std::function<QList<QQuickWindow*>()> audienceWindows;
        // The view that draws the slide picture of such a window; null without one.
        std::function<SlideOutputView*(QQuickWindow* window)> slideView;
        // Whether any view plays media for the audience (a display or the share window).
        std::function<bool()> hasAudienceView;
        // The composed picture of the display's window; a null image without one.
        std::function<QImage(quint32 displayID)> grab;
        std::function<void()> reloadWebPage;
        // The program mirror's still sizes, for prewarming.
        std::function<void(const QList<double>& pixelSizes)> setStillViewerSizes;
        // Test mode: moves the animation clock on by that many milliseconds.
        std::function<void(int milliseconds)> step;
        // The display windows open now, each with its configuration and the
        // role its window shows; none: the configurations applied stand for them.
        std::function<QList<OutputConfiguration>()> openOutputs;
        // The capture the outputs show, which CaptureWindowCommand starts;
        // null: the host captures nothing and says so to every start.
        WindowCapture* capture = nullptr;
        // Where the web page's snapshots arrive, for the program's web page
        // card; null: none are sent.
        WebPageSnapshots* webPageSnapshots = nullptr;
        // How long the slide picture being drawn has been drawing (zero while
        // none is); none: this host draws no slides.
        std::function<std::chrono::milliseconds()> drawingFor;
    };

    struct Options {
        // Empty: socketPath().
        QString socketPath;
        // Without any controller since the start, and after the last one left.
        std::chrono::milliseconds firstControllerWait{std::chrono::seconds(60)};
        std::chrono::milliseconds lonelyWait{std::chrono::minutes(10)};
        // Accept step and grab.
        bool testMode = false;
        // Answer each ApplyCommand with PresentedEvent once every audience
        // window drew it (benchmarks and tests): it watches every frame of
        // those windows, which a host serving a service has no use for.
        bool reportsPresents = false;
        // How often playback and screens are looked at while a controller listens.
        std::chrono::milliseconds statusInterval{100};
        // A connection that has not said hello by then is closed.
        std::chrono::milliseconds helloWait{std::chrono::seconds(10)};
        // A controller silent for this long gives way to a newcomer; one that
        // spoke more recently keeps the host. The program's watchdog gives
        // its host as long to answer.
        std::chrono::milliseconds controllerSilence{std::chrono::seconds(3)};
        // A slide still drawing after this long means the host can no longer
        // draw: its pings go unanswered, so the program's watchdog replaces it
        // (after its own answer time on top). A slide slow once is drawn.
        std::chrono::milliseconds drawingLimit{std::chrono::seconds(5)};
    };

    enum class Ending { quit, lonely };
    Q_ENUM(Ending)
    enum class ListenResult { listening, alreadyServed, failed };
    Q_ENUM(ListenResult)

    OutputHostServer(LiveOutputs ports, Windows windows, Options options, QObject* parent = nullptr);
    ~OutputHostServer() override;

    // Takes the rendezvous: its folder is made private to this user, a socket
    // left behind by a host that died is removed. alreadyServed: another
    // host of this user holds it.
    ListenResult listen();
    QString errorString() const { return m_error; }
    QString listeningPath() const { return m_path; }

    bool hasController() const { return m_controller != nullptr; }
    // Closes every output and the rendezvous and says finished(quit): the
    // program's Quit, or the system's SIGTERM (`why` goes to the log).
    void quit(const QString& why);
    // Sends the event to the controller; without one it is dropped.
    void publish(const OutputHostProtocol::Event& event);
    // Sends an event the controller may do without (a card's picture), unless
    // a few such pictures still wait in its socket: false then, to be offered
    // again later. Without a controller it is dropped, and true.
    bool offer(const OutputHostProtocol::Event& event);

    // $VESPERON_OUTPUT_HOST_SOCKET when set, else vesperon/output-host in the
    // user's private runtime folder; empty without one (listen() then fails).
    static QString socketPath();
    // Only a peer the kernel vouches for as this user may speak to the outputs.
    static bool acceptsPeer(const std::optional<PeerProcess::Credentials>& peer, quint32 ownUserID);

signals:
    // A controller said hello (the first, or one that replaced another).
    void controllerConnected();
    void controllerLeft();
    // The host should end: the program asked to quit, or no controller came back in time.
    void finished(OutputHostServer::Ending ending);

private:
    struct Connection;
    struct WindowWatch;
    struct PendingPresent;

    void acceptConnections();
    void readCommands(const std::shared_ptr<Connection>& connection);
    bool mustWait();
    void greet(const std::shared_ptr<Connection>& connection, const OutputHostProtocol::HelloCommand& hello);
    // The controller has spoken within controllerSilence; what it sent while
    // this host was busy is read first, and a connection it closed is dropped.
    bool controllerSpeaks();
    void apply(const OutputHostProtocol::Command& command);
    void applyProper(const OutputHostProtocol::Command& command);
    // Whether a ping is answered: not while a slide has been drawing past the limit.
    bool canDraw();
    // After a theme or broadcast style: what the controller now holds for the displays of that role.
    void updateKnownConfigurations(OutputRole role, const std::function<void(OutputConfiguration&)>& change);
    void drop(const std::shared_ptr<Connection>& connection, const char* why);
    void send(Connection& connection, const OutputHostProtocol::Event& event);
    // What the audience sees now, for a controller that finds it kept.
    void sendEarlierPicture(Connection& connection);
    // The windows a welcome names, within what the welcome may carry.
    QList<OutputConfiguration> openOutputs() const;
    void installCallbacks();

    OutputHostProtocol::HostStatus currentStatus() const;
    enum class StatusCheck { afterCommands, onTimer };
    void publishStatus(StatusCheck check);
    void scheduleStatus();

    void trackPresent(quint64 serial);
    WindowWatch& watch(QQuickWindow* window);
    void framePresented(QQuickWindow* window, quint64 syncNumber);
    void pictureShown(QQuickWindow* window);
    void settlePresents();

    void startLonelyWait(std::chrono::milliseconds wait);

    LiveOutputs m_ports;
    Windows m_windows;
    Options m_options;
    QString m_path;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;

    std::vector<std::shared_ptr<Connection>> m_connections;
    // One of m_connections: the one whose hello was taken last.
    Connection* m_controller = nullptr;
    // The process refused last: one that keeps asking is logged once.
    qint64 m_lastRefusedPid = 0;
    bool m_quitting = false;
    bool m_hasApplied = false;
    // Pings go unanswered: a slide has been drawing past the limit.
    bool m_stuckDrawing = false;

    // Commands are being applied; a look again while a nested loop (a
    // dialog of a capture picker) holds them.
    bool m_applying = false;
    QTimer m_retry;

    QTimer m_lonely;
    QTimer m_statusTimer;
    bool m_statusScheduled = false;
    std::optional<OutputHostProtocol::HostStatus> m_sentStatus;

    // What was last applied of the settings a reconnecting controller sends again.
    std::map<quint32, OutputConfiguration> m_configurations;
    std::optional<SlideTheme> m_theme;
    std::optional<double> m_crossfadeSeconds;
    std::optional<std::optional<QImage>> m_logo;
    std::optional<std::optional<QUrl>> m_webPage;
    std::optional<std::optional<QString>> m_audioDevice;
    std::optional<BroadcastStyle> m_broadcastStyle;

    std::vector<std::unique_ptr<WindowWatch>> m_watches;
    std::vector<PendingPresent> m_presents;

    // Window capture and the web page's snapshots for the program's cards.
    std::unique_ptr<HostCapture> m_capture;
    std::unique_ptr<HostWebSnapshots> m_webSnapshots;
};

} // namespace vesperon
