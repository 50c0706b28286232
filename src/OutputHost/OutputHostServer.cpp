#include "OutputHostServer.h"

#include "CommandAssembler.h"
#include "HostCapture.h"
#include "HostWebSnapshots.h"
#include "OutputHostLauncher.h"
#include "SharedFrameLayout.h"

#include <OutputKit/Outputs/SlideOutputView.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace vesperon {

namespace {

Q_LOGGING_CATEGORY(lcHost, "vesperon.outputhost")

using namespace OutputHostProtocol;
using ProtocolError = OutputHostProtocol::Error;

constexpr char kSocketVariable[] = "VESPERON_OUTPUT_HOST_SOCKET";
// Connections that have not said hello yet; more are turned away.
constexpr std::size_t kMaxWaitingConnections = 8;
// A controller that reads nothing for this long (its main thread stopped)
// loses the connection rather than the host its memory: about ten grabbed
// pictures of a full HD display, or many minutes of status.
constexpr qint64 kMaxUnsentBytes = 96 * 1024 * 1024;
// Beyond this many bytes waiting for the controller, a card's picture is held
// back: a few previews' worth, so the card never shows one from seconds ago.
constexpr qint64 kMaxOfferedBacklogBytes = 1024 * 1024;
// How long a dropped peer has to take the bytes written to it before its socket is cut.
constexpr int kCloseWaitMs = 2000;
// How often waiting commands are looked at while a nested loop runs.
constexpr int kRetryMs = 20;

// The folder of the rendezvous exists, belongs to this user and lets no one else in.
bool makePrivateFolder(const QString& folder, QString* error)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot make %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 belongs to another user").arg(folder);
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        *error = QStringLiteral("cannot make %1 private").arg(folder);
        return false;
    }
    return true;
}

} // namespace

struct OutputHostServer::Connection {
    QLocalSocket* socket = nullptr;
    FrameReader reader{maxCommandFrame};
    CommandAssembler commands;
    bool greeted = false;
    bool closed = false;
    qint64 pid = 0;
    QTimer helloTimer;
    // Since the peer last sent anything.
    QElapsedTimer heard;
};

// Which frames of a window were drawn after which apply. The render loop
// counts each synchronisation of the scene (where a new state enters the
// window's picture) on whatever thread it renders, and reports every swapped
// frame with the count of the synchronisation it showed; a frame already in
// flight when a state was applied does not count as showing it.
struct OutputHostServer::WindowWatch {
    QPointer<QQuickWindow> window;
    std::shared_ptr<std::atomic<quint64>> syncs = std::make_shared<std::atomic<quint64>>(0);
    QMetaObject::Connection synchronized;
    QMetaObject::Connection swapped;
    // The window's slide view, told of while a present waits for its picture.
    QPointer<SlideOutputView> view;
    QMetaObject::Connection shown;
};

struct OutputHostServer::PendingPresent {
    struct Window {
        QPointer<QQuickWindow> window;
        // A frame synchronised after this many shows the state.
        quint64 syncs = 0;
        // The slide picture is drawn off this thread: until it is in the
        // view, no frame of the window shows the state.
        bool awaitsPicture = false;
    };
    quint64 serial = 0;
    std::vector<Window> windows;
};

OutputHostServer::OutputHostServer(LiveOutputs ports, Windows windows, Options options, QObject* parent)
    : QObject(parent), m_ports(std::move(ports)), m_windows(std::move(windows)), m_options(std::move(options))
{
    m_path = m_options.socketPath.isEmpty() ? socketPath() : m_options.socketPath;
    connect(&m_server, &QLocalServer::newConnection, this, &OutputHostServer::acceptConnections);

    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        for (const auto& connection : std::vector(m_connections))
            readCommands(connection);
    });

    m_lonely.setSingleShot(true);
    connect(&m_lonely, &QTimer::timeout, this, [this] {
        if (m_controller || m_quitting)
            return;
        qCInfo(lcHost) << "OutputHostServer: no controller came; the host ends";
        emit finished(Ending::lonely);
    });
    startLonelyWait(m_options.firstControllerWait);

    m_statusTimer.setInterval(m_options.statusInterval);
    connect(&m_statusTimer, &QTimer::timeout, this, [this] { publishStatus(StatusCheck::onTimer); });

    installCallbacks();

    const auto publishes = [this](const Event& event) { publish(event); };
    const auto offers = [this](const Event& event) { return offer(event); };
    if (m_windows.capture)
        m_capture = std::make_unique<HostCapture>(*m_windows.capture, publishes, offers);
    if (m_windows.webPageSnapshots) {
        m_webSnapshots = std::make_unique<HostWebSnapshots>(*m_windows.webPageSnapshots, offers);
        connect(this, &OutputHostServer::controllerConnected, m_webSnapshots.get(),
                [this] { m_webSnapshots->controllerArrived(); });
    }
}

OutputHostServer::~OutputHostServer()
{
    for (const auto& watch : m_watches) {
        disconnect(watch->synchronized);
        disconnect(watch->swapped);
        disconnect(watch->shown);
    }
    for (const auto& connection : m_connections) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        delete connection->socket;
    }
    m_server.close();
}

QString OutputHostServer::socketPath()
{
    // One rendezvous for both sides: the program's launcher knows it.
    return OutputHostLauncher::defaultSocketPath();
}

bool OutputHostServer::acceptsPeer(const std::optional<PeerProcess::Credentials>& peer, quint32 ownUserID)
{
    return peer && peer->uid == ownUserID;
}

OutputHostServer::ListenResult OutputHostServer::listen()
{
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no private runtime folder for the socket");
        return ListenResult::failed;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    // The default folder is ours alone; a folder a test names is made if missing and left as it is.
    if (m_options.socketPath.isEmpty() && qEnvironmentVariableIsEmpty(kSocketVariable)) {
        if (!makePrivateFolder(folder, &m_error))
            return ListenResult::failed;
    } else if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("cannot make %1").arg(folder);
        return ListenResult::failed;
    }
    // The lock decides between two hosts started at once; only its holder
    // may take a socket left behind by a host that died.
    m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    if (!m_lock->tryLock(0)) {
        m_error = m_lock->error() == QLockFile::LockFailedError ? QStringLiteral("another host holds %1").arg(m_path)
                                                                : QStringLiteral("cannot lock %1").arg(m_path);
        const bool served = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        return served ? ListenResult::alreadyServed : ListenResult::failed;
    }
    QLocalServer::removeServer(m_path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_path)) {
        m_error = m_server.errorString();
        return ListenResult::failed;
    }
    qCInfo(lcHost) << "OutputHostServer: listening at" << m_path;
    return ListenResult::listening;
}

// MARK: connections

void OutputHostServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(nullptr);
        const auto peer = PeerProcess::ofSocket(socket->socketDescriptor());
        const std::size_t waiting =
            std::count_if(m_connections.begin(), m_connections.end(), [](const auto& c) { return !c->greeted; });
        if (!acceptsPeer(peer, PeerProcess::ownUserID()) || waiting >= kMaxWaitingConnections) {
            qCWarning(lcHost) << "OutputHostServer: connection refused; peer uid"
                              << (peer ? qint64(peer->uid) : qint64(-1)) << "waiting" << waiting;
            socket->abort();
            delete socket;
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connection->pid = peer->pid;
        connection->heard.start();
        m_connections.push_back(connection);
        std::weak_ptr<Connection> weak = connection;
        connect(socket, &QLocalSocket::readyRead, this, [this, weak] {
            if (auto c = weak.lock())
                readCommands(c);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, weak] {
            if (auto c = weak.lock())
                drop(c, "the peer closed the connection");
        });
        connection->helloTimer.setSingleShot(true);
        connect(&connection->helloTimer, &QTimer::timeout, this, [this, weak] {
            if (auto c = weak.lock(); c && !c->greeted)
                drop(c, "no hello in time");
        });
        connection->helloTimer.start(m_options.helloWait);
        if (socket->bytesAvailable() > 0)
            readCommands(connection);
    }
}

void OutputHostServer::drop(const std::shared_ptr<Connection>& connection, const char* why)
{
    if (connection->closed)
        return;
    connection->closed = true;
    connection->helloTimer.stop();
    QLocalSocket* socket = connection->socket;
    socket->disconnect(this);
    // What was written still goes out (a welcome that tells the version), then the socket closes.
    socket->disconnectFromServer();
    if (socket->state() == QLocalSocket::UnconnectedState) {
        socket->deleteLater();
    } else {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kCloseWaitMs, socket, [socket] { socket->abort(); });
    }
    std::erase(m_connections, connection);
    if (m_controller != connection.get())
        return;
    qCInfo(lcHost) << "OutputHostServer: controller" << connection->pid << "left:" << why
                   << "; the windows keep their picture";
    m_controller = nullptr;
    m_presents.clear();
    m_statusTimer.stop();
    // A capture belongs to the connection that started it: no one is left to end it.
    if (m_capture)
        m_capture->stop();
    if (!m_quitting)
        startLonelyWait(m_options.lonelyWait);
    emit controllerLeft();
}

void OutputHostServer::startLonelyWait(std::chrono::milliseconds wait)
{
    m_lonely.start(wait);
}

void OutputHostServer::readCommands(const std::shared_ptr<Connection>& connection)
{
    if (connection->closed || m_quitting)
        return;
    const QByteArray bytes = connection->socket->readAll();
    // Heard even while its commands wait: a controller is judged by what it sends, not by how fast this host reads.
    if (!bytes.isEmpty())
        connection->heard.start();
    connection->reader.append(bytes);
    if (mustWait())
        return;
    m_applying = true;
    try {
        while (!connection->closed && !m_quitting) {
            const std::optional<QByteArray> frame = connection->reader.next();
            if (!frame)
                break;
            const std::optional<Command> taken = connection->commands.take(*frame);
            if (!taken) {
                // Only a controller's picture comes in parts.
                if (!connection->greeted)
                    throw ProtocolError(ProtocolError::Kind::badValue, QStringLiteral("a picture's part before hello"));
                continue;
            }
            const Command& command = *taken;
            if (const auto* hello = std::get_if<HelloCommand>(&command)) {
                if (connection->greeted)
                    throw ProtocolError(ProtocolError::Kind::badValue, QStringLiteral("a second hello"));
                greet(connection, *hello);
            } else if (!connection->greeted) {
                throw ProtocolError(ProtocolError::Kind::badValue,
                                    QStringLiteral("%1 before hello").arg(name(command)));
            } else if (connection.get() != m_controller) {
                break;
            } else {
                apply(command);
            }
        }
    } catch (const ProtocolError& error) {
        qCWarning(lcHost) << "OutputHostServer: bad message from" << connection->pid << ":" << error.detail();
        drop(connection, "bad message");
    }
    m_applying = false;
    scheduleStatus();
}

bool OutputHostServer::mustWait()
{
    // A port that runs an event loop of its own (a picker's dialog) must not
    // see the next command before the one it is in has returned; they wait
    // for the loop to give control back.
    if (!m_applying)
        return false;
    m_retry.start();
    return true;
}

void OutputHostServer::greet(const std::shared_ptr<Connection>& connection, const HelloCommand& hello)
{
    connection->greeted = true;
    connection->helloTimer.stop();
    if (hello.version != OutputHostProtocol::version) {
        // Told our version, the program knows why the conversation ends.
        send(*connection, WelcomeEvent{OutputHostProtocol::version, QCoreApplication::applicationPid(), false});
        throw ProtocolError(ProtocolError::Kind::badValue, QStringLiteral("version %1").arg(hello.version));
    }
    // A second program, or anything of this user that says hello, must not
    // take the outputs from a program that still drives them: it is turned
    // away, and that program never sees its connection end.
    if (m_controller && controllerSpeaks()) {
        // Once per process that asks: a program that waits asks every few seconds.
        if (std::exchange(m_lastRefusedPid, connection->pid) != connection->pid)
            qCInfo(lcHost) << "OutputHostServer:" << connection->pid << "(said" << hello.controllerPid
                           << ") refused: controller" << m_controller->pid << "still drives the outputs";
        send(*connection, RefusedEvent{m_controller->pid});
        drop(connection, "refused");
        return;
    }
    // Silent past the bound: a program that stopped without its connection
    // closing. It is told who took its place, should it ever read again.
    if (m_controller) {
        send(*m_controller, RefusedEvent{connection->pid});
        for (const auto& other : std::vector(m_connections))
            if (other.get() == m_controller)
                drop(other, "silent while a new controller said hello");
    }
    m_controller = connection.get();
    m_lonely.stop();
    m_presents.clear();
    qCInfo(lcHost) << "OutputHostServer: controller" << connection->pid << "(said" << hello.controllerPid
                   << ") connected";
    const bool hasPicture = m_hasApplied || m_ports.displays->hasOpenOutputs();
    send(*connection,
         WelcomeEvent{OutputHostProtocol::version, QCoreApplication::applicationPid(), hasPicture, openOutputs()});
    if (hasPicture)
        sendEarlierPicture(*connection);
    // The new controller hears the whole status at once.
    m_sentStatus.reset();
    m_statusTimer.start();
    emit controllerConnected();
}

bool OutputHostServer::controllerSpeaks()
{
    const auto held = std::find_if(m_connections.begin(), m_connections.end(),
                                   [this](const auto& c) { return c.get() == m_controller; });
    if (held == m_connections.end())
        return false;
    const std::shared_ptr<Connection> controller = *held;
    // While this host was busy, the controller's pings may wait unread in the
    // kernel, or its end may be unseen: a read here raises readyRead (or
    // disconnected) at once, and is heard or dropped as from the loop.
    if (controller->socket->state() == QLocalSocket::ConnectedState)
        controller->socket->waitForReadyRead(0);
    if (controller->closed || m_controller != controller.get())
        return false;
    return controller->heard.elapsed() < m_options.controllerSilence.count();
}

QList<OutputConfiguration> OutputHostServer::openOutputs() const
{
    QList<OutputConfiguration> open;
    if (m_windows.openOutputs) {
        open = m_windows.openOutputs();
    } else {
        // Without the windows' own word, the configurations applied that
        // open a window: enabled, on an attached display.
        QSet<quint32> attached;
        for (const AvailableScreen& screen : m_ports.displays->availableScreens())
            attached.insert(screen.id);
        for (const auto& [displayID, configuration] : m_configurations)
            if (configuration.isEnabled && attached.contains(displayID))
                open.append(configuration);
    }
    // The welcome carries what its reader accepts; a greeting that could not
    // be sent would cost the program its host.
    QList<OutputConfiguration> named;
    QSet<quint32> displays;
    for (const OutputConfiguration& output : std::as_const(open)) {
        if (!output.isEnabled || displays.contains(output.displayID))
            continue;
        if (named.size() == maxOpenOutputs) {
            qCWarning(lcHost) << "OutputHostServer:" << open.size() << "open windows; the welcome names"
                              << maxOpenOutputs;
            break;
        }
        displays.insert(output.displayID);
        named.append(output);
    }
    return named;
}

void OutputHostServer::sendEarlierPicture(Connection& connection)
{
    const QList<QQuickWindow*> windows =
        m_windows.audienceWindows ? m_windows.audienceWindows() : QList<QQuickWindow*>();
    const auto shown = std::find_if(windows.begin(), windows.end(), [](QQuickWindow* w) { return w->isExposed(); });
    if (shown == windows.end())
        return;
    // Once per controller, the size of the mirror's frames: a frame's worth of work.
    const QImage picture = (*shown)->grabWindow();
    const QSize size = SharedFrameLayout::scaledSize(picture.size());
    if (size.isEmpty())
        return;
    send(connection, EarlierPictureEvent{size == picture.size()
                                             ? picture
                                             : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)});
}

void OutputHostServer::send(Connection& connection, const Event& event)
{
    if (connection.closed || connection.socket->state() != QLocalSocket::ConnectedState)
        return;
    if (connection.socket->bytesToWrite() > kMaxUnsentBytes) {
        qCWarning(lcHost) << "OutputHostServer: the controller reads nothing;" << name(event) << "not sent";
        return;
    }
    try {
        connection.socket->write(encode(event));
    } catch (const ProtocolError& error) {
        qCWarning(lcHost) << "OutputHostServer:" << name(event) << "not sent:" << error.detail();
    }
}

void OutputHostServer::publish(const Event& event)
{
    if (m_controller)
        send(*m_controller, event);
}

bool OutputHostServer::offer(const Event& event)
{
    if (!m_controller)
        return true;
    // A controller busy elsewhere (its main thread stalled) finds the latest
    // picture when it reads again, not every picture it missed.
    if (m_controller->socket->bytesToWrite() > kMaxOfferedBacklogBytes)
        return false;
    send(*m_controller, event);
    return true;
}

// MARK: commands

void OutputHostServer::apply(const Command& command)
{
    const bool testOnly = std::holds_alternative<StepCommand>(command) || std::holds_alternative<GrabCommand>(command);
    if (testOnly && !m_options.testMode)
        throw ProtocolError(ProtocolError::Kind::unknownMessage,
                            QStringLiteral("%1 outside test mode").arg(name(command)));
    applyProper(command);
}

void OutputHostServer::applyProper(const Command& command)
{
    OutputStateSink& picture = *m_ports.picture;
    OutputDisplays& displays = *m_ports.displays;
    OutputTransport& transport = *m_ports.transport;
    OutputFeeds& feeds = *m_ports.feeds;
    std::visit(
        [&](const auto& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, HelloCommand>) {
                // Handled by readCommands.
            } else if constexpr (std::is_same_v<T, ApplyCommand>) {
                picture.apply(message.state, message.animated);
                m_hasApplied = true;
                if (m_options.reportsPresents)
                    trackPresent(message.serial);
            } else if constexpr (std::is_same_v<T, CrossfadeCommand>) {
                if (m_crossfadeSeconds != message.seconds) {
                    m_crossfadeSeconds = message.seconds;
                    picture.setCrossfadeDuration(message.seconds);
                }
            } else if constexpr (std::is_same_v<T, ThemeCommand>) {
                if (m_theme != message.theme) {
                    m_theme = message.theme;
                    // The controller writes the theme into the stored
                    // configurations of its audience displays; so do we, so
                    // that ours keep telling what it holds.
                    updateKnownConfigurations(OutputRole::audience,
                                              [&](OutputConfiguration& known) { known.theme = message.theme; });
                    picture.setTheme(message.theme);
                }
            } else if constexpr (std::is_same_v<T, LogoCommand>) {
                if (!m_logo || *m_logo != message.image) {
                    m_logo = message.image;
                    picture.setLogo(message.image);
                }
            } else if constexpr (std::is_same_v<T, ConfigureCommand>) {
                const auto known = m_configurations.find(message.configuration.displayID);
                if (known == m_configurations.end() || known->second != message.configuration) {
                    m_configurations[message.configuration.displayID] = message.configuration;
                    displays.configure(message.configuration);
                }
            } else if constexpr (std::is_same_v<T, RemoveOutputCommand>) {
                m_configurations.erase(message.displayID);
                displays.removeOutput(message.displayID);
            } else if constexpr (std::is_same_v<T, RemoveAllOutputsCommand>) {
                m_configurations.clear();
                displays.removeAllOutputs();
            } else if constexpr (std::is_same_v<T, PrewarmCommand>) {
                transport.prewarm(message.url);
            } else if constexpr (std::is_same_v<T, TransportCommand>) {
                switch (message.action) {
                case TransportCommand::Action::pause:
                    transport.pauseMedia();
                    break;
                case TransportCommand::Action::resume:
                    transport.resumeMedia();
                    break;
                case TransportCommand::Action::restart:
                    transport.restartMedia();
                    break;
                }
            } else if constexpr (std::is_same_v<T, SeekCommand>) {
                transport.seekMedia(message.seconds);
            } else if constexpr (std::is_same_v<T, MutedCommand>) {
                transport.setMediaMuted(message.muted);
            } else if constexpr (std::is_same_v<T, VolumeCommand>) {
                transport.setMediaVolume(message.volume);
            } else if constexpr (std::is_same_v<T, FitCommand>) {
                transport.setMediaFit(message.fit);
            } else if constexpr (std::is_same_v<T, MeasuresPlaybackCommand>) {
                transport.setMeasuresPlayback(message.measures);
            } else if constexpr (std::is_same_v<T, AudioDeviceCommand>) {
                if (!m_audioDevice || *m_audioDevice != message.uid) {
                    m_audioDevice = message.uid;
                    transport.setAudioOutputDeviceUID(message.uid);
                }
            } else if constexpr (std::is_same_v<T, ShareWindowCommand>) {
                if (message.theme)
                    feeds.showShareWindow(*message.theme);
                else
                    feeds.hideShareWindow();
            } else if constexpr (std::is_same_v<T, BroadcastWindowCommand>) {
                if (message.style)
                    feeds.showBroadcastWindow(*message.style);
                else
                    feeds.hideBroadcastWindow();
            } else if constexpr (std::is_same_v<T, BroadcastStyleCommand>) {
                if (m_broadcastStyle != message.style) {
                    m_broadcastStyle = message.style;
                    // Written into the stored configurations of broadcast displays, as the theme is.
                    updateKnownConfigurations(OutputRole::broadcast, [&](OutputConfiguration& known) {
                        known.broadcastStyle = message.style;
                    });
                    feeds.setBroadcastStyle(message.style);
                }
            } else if constexpr (std::is_same_v<T, StartNDICommand>) {
                const std::optional<NDIError> error = feeds.startNDI(message.style);
                publish(NDIStartedEvent{message.serial, error});
            } else if constexpr (std::is_same_v<T, StopNDICommand>) {
                feeds.stopNDI();
            } else if constexpr (std::is_same_v<T, WebPageCommand>) {
                if (!m_webPage || *m_webPage != message.url) {
                    m_webPage = message.url;
                    feeds.setWebPage(message.url);
                }
            } else if constexpr (std::is_same_v<T, WebPageSnapshottingCommand>) {
                feeds.setWebPageSnapshotting(message.fast);
            } else if constexpr (std::is_same_v<T, ReloadWebPageCommand>) {
                if (m_windows.reloadWebPage)
                    m_windows.reloadWebPage();
            } else if constexpr (std::is_same_v<T, StillViewerSizesCommand>) {
                if (m_windows.setStillViewerSizes)
                    m_windows.setStillViewerSizes(message.pixelSizes);
            } else if constexpr (std::is_same_v<T, PingCommand>) {
                if (canDraw())
                    publish(PongEvent{message.serial});
            } else if constexpr (std::is_same_v<T, QuitCommand>) {
                quit(QStringLiteral("the program asked the host to quit"));
            } else if constexpr (std::is_same_v<T, StepCommand>) {
                if (m_windows.step)
                    m_windows.step(message.milliseconds);
            } else if constexpr (std::is_same_v<T, CaptureWindowCommand>) {
                if (m_capture)
                    m_capture->start(message);
                else
                    publish(CaptureStartedEvent{message.serial, QStringLiteral("창을 가져올 수 없습니다")});
            } else if constexpr (std::is_same_v<T, StopCaptureCommand>) {
                if (m_capture)
                    m_capture->stop();
            } else {
                static_assert(std::is_same_v<T, GrabCommand>);
                publish(GrabbedEvent{message.serial, m_windows.grab ? m_windows.grab(message.displayID) : QImage()});
            }
        },
        command);
}

bool OutputHostServer::canDraw()
{
    const std::chrono::milliseconds drawing =
        m_windows.drawingFor ? m_windows.drawingFor() : std::chrono::milliseconds(0);
    const bool stuck = drawing >= m_options.drawingLimit;
    if (stuck != std::exchange(m_stuckDrawing, stuck)) {
        if (stuck)
            qCWarning(lcHost) << "OutputHostServer: a slide has been drawing for" << drawing.count()
                              << "ms; pings go unanswered until it is drawn";
        else
            qCInfo(lcHost) << "OutputHostServer: the slide is drawn; pings are answered again";
    }
    return !stuck;
}

void OutputHostServer::updateKnownConfigurations(OutputRole role,
                                                 const std::function<void(OutputConfiguration&)>& change)
{
    // The controller changes the stored configuration only of a display
    // whose window is open; one without (unplugged, disabled) keeps what it
    // had, and is forgotten here, so that the next configuration for it is applied.
    QSet<quint32> attached;
    for (const AvailableScreen& screen : m_ports.displays->availableScreens())
        attached.insert(screen.id);
    for (auto known = m_configurations.begin(); known != m_configurations.end();) {
        OutputConfiguration& configuration = known->second;
        if (configuration.role != role) {
            ++known;
        } else if (configuration.isEnabled && attached.contains(configuration.displayID)) {
            change(configuration);
            ++known;
        } else {
            known = m_configurations.erase(known);
        }
    }
}

void OutputHostServer::quit(const QString& why)
{
    if (m_quitting)
        return;
    qCInfo(lcHost).noquote() << "OutputHostServer:" << why;
    m_quitting = true;
    m_lonely.stop();
    m_statusTimer.stop();
    m_ports.feeds->stopNDI();
    m_ports.feeds->hideBroadcastWindow();
    m_ports.feeds->hideShareWindow();
    m_ports.feeds->setWebPage(std::nullopt);
    m_ports.displays->removeAllOutputs();
    m_configurations.clear();
    // The program waits for the connection to close as the sign that the host has gone.
    m_server.close();
    emit finished(Ending::quit);
}

// MARK: events

void OutputHostServer::installCallbacks()
{
    OutputDisplays& displays = *m_ports.displays;
    displays.onMainThreadRecovered = [this] { publish(MainThreadRecoveredEvent{}); };
    displays.onRequestStop = [this](quint32 displayID) { publish(RequestStopEvent{displayID}); };
    displays.onWindowClosed = [this](quint32 displayID) { publish(WindowClosedEvent{displayID}); };
    displays.onScreensChanged = [this] {
        publish(ScreensChangedEvent{});
        scheduleStatus();
    };
    OutputTransport& transport = *m_ports.transport;
    transport.onCaptureEnded = [this] { publish(CaptureEndedEvent{}); };
    transport.onPlaybackReading = [this](const std::optional<PlaybackReading>& reading) {
        publish(PlaybackReadingEvent{reading});
    };
    transport.onMediaEndedRequestingBlack = [this] { publish(MediaEndedEvent{}); };
    transport.onMediaRefused = [this](const QString& message) { publish(MediaRefusedEvent{message}); };
    OutputFeeds& feeds = *m_ports.feeds;
    feeds.onShareWindowClosed = [this] { publish(ShareWindowClosedEvent{}); };
    feeds.onBroadcastWindowClosed = [this] { publish(BroadcastWindowClosedEvent{}); };
    feeds.onNDIFailed = [this](const NDIError& error) { publish(NDIFailedEvent{error}); };
    feeds.onWebPageFailed = [this](const std::optional<QUrl>& url, const QString& reason) {
        publish(WebPageFailedEvent{url, reason.left(OutputHostProtocol::maxReasonBytes / 4)});
    };
}

HostStatus OutputHostServer::currentStatus() const
{
    const OutputTransport& transport = *m_ports.transport;
    HostStatus status;
    status.position = transport.mediaPlaybackPosition();
    status.isPlaying = transport.isMediaPlaying();
    status.hasPlaybackTarget = transport.hasPlaybackTarget();
    status.isMuted = transport.mediaIsMuted();
    status.volume = transport.mediaVolume();
    status.fit = transport.mediaFit();
    status.hasOpenOutputs = m_ports.displays->hasOpenOutputs();
    status.hasAudienceView = m_windows.hasAudienceView && m_windows.hasAudienceView();
    status.screens = m_ports.displays->availableScreens();
    return status;
}

void OutputHostServer::scheduleStatus()
{
    if (!m_controller || m_statusScheduled)
        return;
    // Once after a run of commands, not after each of them.
    m_statusScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_statusScheduled = false;
            publishStatus(StatusCheck::afterCommands);
        },
        Qt::QueuedConnection);
}

void OutputHostServer::publishStatus(StatusCheck check)
{
    if (!m_controller)
        return;
    HostStatus status = currentStatus();
    if (m_sentStatus && status == *m_sentStatus)
        return;
    if (check == StatusCheck::afterCommands && m_sentStatus) {
        // A moving position alone waits for the timer, so a playing medium
        // costs at most one status per interval.
        HostStatus withoutPosition = status;
        withoutPosition.position = m_sentStatus->position;
        if (withoutPosition == *m_sentStatus)
            return;
    }
    m_sentStatus = status;
    publish(StatusEvent{std::move(status)});
}

// MARK: presented

OutputHostServer::WindowWatch& OutputHostServer::watch(QQuickWindow* window)
{
    std::erase_if(m_watches, [](const auto& watch) {
        if (watch->window)
            return false;
        disconnect(watch->shown);
        return true;
    });
    for (const auto& watch : m_watches)
        if (watch->window == window)
            return *watch;
    auto watch = std::make_unique<WindowWatch>();
    watch->window = window;
    // Both signals come from the thread that renders the window; the count
    // travels with the swap back to this one.
    auto syncs = watch->syncs;
    watch->synchronized = connect(
        window, &QQuickWindow::afterSynchronizing, window, [syncs] { ++*syncs; }, Qt::DirectConnection);
    QPointer<QQuickWindow> guarded = window;
    watch->swapped = connect(
        window, &QQuickWindow::frameSwapped, window,
        [this, syncs, guarded] {
            const quint64 frame = syncs->load();
            QMetaObject::invokeMethod(
                this, [this, guarded, frame] { framePresented(guarded.data(), frame); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(window, &QObject::destroyed, this, &OutputHostServer::settlePresents, Qt::QueuedConnection);
    m_watches.push_back(std::move(watch));
    return *m_watches.back();
}

void OutputHostServer::trackPresent(quint64 serial)
{
    PendingPresent pending{serial, {}};
    const QList<QQuickWindow*> windows =
        m_windows.audienceWindows ? m_windows.audienceWindows() : QList<QQuickWindow*>();
    for (QQuickWindow* window : windows) {
        if (!window || !window->isVisible())
            continue;
        WindowWatch& watched = watch(window);
        SlideOutputView* view = m_windows.slideView ? m_windows.slideView(window) : nullptr;
        if (view != watched.view) {
            disconnect(watched.shown);
            watched.view = view;
            if (view)
                watched.shown = connect(view, &SlideOutputView::contentRendered, this,
                                        [this, guarded = QPointer<QQuickWindow>(window)] { pictureShown(guarded); });
        }
        pending.windows.push_back({window, watched.syncs->load(), view && view->awaitsPicture()});
        // A state that changes nothing on screen still gets a frame, so the answer comes.
        window->update();
    }
    m_presents.push_back(std::move(pending));
    settlePresents();
}

void OutputHostServer::pictureShown(QQuickWindow* window)
{
    if (!window)
        return;
    // Read on this thread while the window's renderer is not synchronising:
    // the next synchronisation takes the picture the view was just given.
    const quint64 syncs = watch(window).syncs->load();
    for (PendingPresent& pending : m_presents)
        for (PendingPresent::Window& entry : pending.windows)
            if (entry.window == window && entry.awaitsPicture) {
                entry.awaitsPicture = false;
                entry.syncs = syncs;
            }
}

void OutputHostServer::framePresented(QQuickWindow* window, quint64 syncNumber)
{
    if (!window)
        return;
    // A view gone before its picture came (the display changed role) leaves
    // the frames that follow to count.
    const bool viewGone = !watch(window).view;
    for (PendingPresent& pending : m_presents)
        std::erase_if(pending.windows, [&](const PendingPresent::Window& entry) {
            return entry.window == window && (!entry.awaitsPicture || viewGone) && syncNumber > entry.syncs;
        });
    settlePresents();
}

void OutputHostServer::settlePresents()
{
    for (PendingPresent& pending : m_presents)
        std::erase_if(pending.windows,
                      [](const PendingPresent::Window& entry) { return !entry.window || !entry.window->isVisible(); });
    while (!m_presents.empty() && m_presents.front().windows.empty()) {
        publish(PresentedEvent{m_presents.front().serial});
        m_presents.erase(m_presents.begin());
    }
}

} // namespace vesperon

#include "moc_OutputHostServer.cpp"
