#include "OutputHostClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>

#include <algorithm>
#include <cmath>
#include <type_traits>

Q_LOGGING_CATEGORY(lcOutputHostClient, "vesperon.outputhost.client")

namespace vesperon {

using namespace OutputHostProtocol;

namespace {

template <typename T, typename... Ts> constexpr bool isOneOf = (std::is_same_v<T, Ts> || ...);

// What a command is about, where a later command about the same thing makes
// an earlier one that has not gone out yet pointless: the picture, each
// setting, each display. Actions whose order with others matters (the
// transport's pause, resume and restart, pings, quit) have none.
struct Subject {
    int kind = 0;
    quint64 key = 0;
    bool operator==(const Subject&) const = default;
};

std::optional<Subject> subjectOf(const Command& command)
{
    return std::visit(
        [&command](const auto& message) -> std::optional<Subject> {
            using T = std::decay_t<decltype(message)>;
            if constexpr (isOneOf<T, ConfigureCommand>) {
                // A removal and a configuration of one display leave only the later in force.
                return Subject{-1, message.configuration.displayID};
            } else if constexpr (isOneOf<T, RemoveOutputCommand>) {
                return Subject{-1, message.displayID};
            } else if constexpr (isOneOf<T, StartNDICommand, StopNDICommand>) {
                return Subject{-2, 0};
            } else if constexpr (isOneOf<T, PrewarmCommand>) {
                return Subject{int(command.index()), qHash(message.url)};
            } else if constexpr (isOneOf<T, ApplyCommand, CrossfadeCommand, ThemeCommand, LogoCommand,
                                         RefreshFrameSourceCommand, SeekCommand, MutedCommand, VolumeCommand,
                                         FitCommand, MeasuresPlaybackCommand, AudioDeviceCommand, ShareWindowCommand,
                                         BroadcastWindowCommand, BroadcastStyleCommand, WebPageCommand,
                                         WebPageSnapshottingCommand, ReloadWebPageCommand, StillViewerSizesCommand>) {
                return Subject{int(command.index()), 0};
            } else {
                return std::nullopt;
            }
        },
        command);
}

bool isDisplayCommand(const Command& command)
{
    return std::holds_alternative<ConfigureCommand>(command) || std::holds_alternative<RemoveOutputCommand>(command);
}

} // namespace

OutputHostClient::OutputHostClient(std::unique_ptr<DisplayProvider> displays, QObject* parent)
    : QObject(parent), m_displays(std::move(displays))
{
    if (m_displays)
        m_displays->onChanged = [this] {
            if (onScreensChanged)
                onScreensChanged();
        };
}

OutputHostClient::~OutputHostClient()
{
    if (m_displays)
        m_displays->onChanged = nullptr;
    detach();
}

// MARK: the connection

void OutputHostClient::attach(std::unique_ptr<QLocalSocket> socket)
{
    detach();
    setEarlierPicture(QImage());
    if (!socket)
        return;
    m_socket = std::move(socket);
    m_reader = std::make_unique<FrameReader>(maxEventFrame);
    QLocalSocket* const attached = m_socket.get();
    connect(attached, &QLocalSocket::readyRead, this, [this, attached] {
        if (attached == m_socket.get())
            readEvents();
    });
    connect(attached, &QLocalSocket::bytesWritten, this, [this, attached] {
        if (attached == m_socket.get())
            flushQueue();
    });
    connect(attached, &QLocalSocket::disconnected, this, [this, attached] {
        if (attached != m_socket.get())
            return;
        // What the host said before it went still counts (its last status, a window closed).
        readEvents();
        if (attached == m_socket.get())
            lose(QStringLiteral("closed the connection"), false);
    });
    send(HelloCommand{version, QCoreApplication::applicationPid()});
    // Before the welcome: the host takes commands in order, and the sooner
    // it has the picture, the sooner a restarted host shows it.
    replay();
    // Events may have arrived with the connection.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this,
            [this, attached] {
                if (attached == m_socket.get())
                    readEvents();
            },
            Qt::QueuedConnection);
}

void OutputHostClient::detach()
{
    m_queue.clear();
    m_queuedBytes = 0;
    m_replayWhenDrained = false;
    m_pictureAwaitsWelcome = false;
    m_keepsAdoptedPicture = false;
    m_welcome.reset();
    m_reader.reset();
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    // This may run inside one of the socket's own signals.
    m_socket.release()->deleteLater();
}

quint32 OutputHostClient::ping()
{
    if (!m_socket)
        return 0;
    if (++m_lastPing == 0)
        m_lastPing = 1;
    send(PingCommand{m_lastPing});
    return m_lastPing;
}

void OutputHostClient::readWaiting()
{
    if (!m_socket)
        return;
    readEvents();
    // Takes in what the kernel holds; a read emits readyRead (and an ended
    // connection disconnected) here, which run as they would from the loop.
    if (m_socket && m_socket->state() == QLocalSocket::ConnectedState)
        m_socket->waitForReadyRead(0);
}

void OutputHostClient::sendQuit()
{
    send(QuitCommand{});
}

void OutputHostClient::step(int milliseconds)
{
    send(StepCommand{milliseconds});
}

quint64 OutputHostClient::grab(quint32 displayID)
{
    send(GrabCommand{++m_lastGrab, displayID});
    return m_lastGrab;
}

bool OutputHostClient::flush(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (m_socket && (!m_queue.empty() || m_socket->bytesToWrite() > 0)) {
        flushQueue();
        if (!m_socket || deadline.hasExpired())
            break;
        if (m_socket->bytesToWrite() > 0 && !m_socket->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    return m_socket && m_queue.empty() && m_socket->bytesToWrite() == 0;
}

bool OutputHostClient::waitForDisconnected(int msecs)
{
    if (!m_socket || m_socket->state() == QLocalSocket::UnconnectedState)
        return true;
    QLocalSocket* const socket = m_socket.get();
    // Its end detaches the socket (deleted from the event loop, so it is still alive here).
    return socket->waitForDisconnected(msecs) || m_socket.get() != socket;
}

qint64 OutputHostClient::unsentBytes() const
{
    return (m_socket ? m_socket->bytesToWrite() : 0) + m_queuedBytes;
}

void OutputHostClient::send(const Command& command)
{
    if (!m_socket)
        return;
    QByteArray bytes;
    try {
        bytes = encode(command);
    } catch (const OutputHostProtocol::Error& error) {
        // Only a value beyond the wire's bounds gets here (a logo larger than
        // any display); the host keeps what it had.
        qCWarning(lcOutputHostClient) << "OutputHostClient: could not send" << name(command) << error.detail();
        return;
    }
    if (m_queue.empty() && !m_replayWhenDrained && m_socket->bytesToWrite() < writeAheadBytes) {
        write(bytes);
        return;
    }
    enqueue(command, std::move(bytes));
}

void OutputHostClient::write(const QByteArray& bytes)
{
    m_socket->write(bytes);
}

void OutputHostClient::enqueue(const Command& command, QByteArray bytes)
{
    const std::optional<Subject> subject = subjectOf(command);
    const bool removesAll = std::holds_alternative<RemoveAllOutputsCommand>(command);
    if (subject || removesAll) {
        const auto superseded = [&](const Queued& queued) {
            return removesAll ? isDisplayCommand(queued.command) : subjectOf(queued.command) == subject;
        };
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (superseded(*it)) {
                m_queuedBytes -= it->bytes.size();
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
    }
    m_queuedBytes += bytes.size();
    m_queue.push_back({command, std::move(bytes)});
    if (m_queuedBytes > maxQueuedBytes && m_queue.size() > 1) {
        // What the dropped commands set is remembered; only their order is
        // lost, and the whole picture in order replaces it.
        qCWarning(lcOutputHostClient) << "OutputHostClient: the host has not read" << m_queuedBytes
                                      << "bytes of commands; the whole picture follows once it reads";
        std::deque<Queued> kept;
        qint64 keptBytes = 0;
        for (Queued& queued : m_queue) {
            // Pings stay, so the watchdog still learns whether the host reads at all.
            if (std::holds_alternative<PingCommand>(queued.command) ||
                std::holds_alternative<QuitCommand>(queued.command)) {
                keptBytes += queued.bytes.size();
                kept.push_back(std::move(queued));
            }
        }
        m_queue = std::move(kept);
        m_queuedBytes = keptBytes;
        m_replayWhenDrained = true;
    }
}

void OutputHostClient::flushQueue()
{
    if (!m_socket)
        return;
    if (m_replayWhenDrained) {
        if (m_socket->bytesToWrite() >= writeAheadBytes)
            return;
        m_replayWhenDrained = false;
        // Pings and quit kept from before go behind the picture.
        std::deque<Queued> kept = std::move(m_queue);
        m_queue.clear();
        m_queuedBytes = 0;
        replay();
        for (Queued& queued : kept) {
            m_queuedBytes += queued.bytes.size();
            m_queue.push_back(std::move(queued));
        }
    }
    while (!m_queue.empty() && m_socket && m_socket->bytesToWrite() < writeAheadBytes) {
        Queued next = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= next.bytes.size();
        write(next.bytes);
    }
}

void OutputHostClient::replay()
{
    for (const auto& [displayID, configuration] : m_configurations)
        send(ConfigureCommand{configuration});
    if (m_theme)
        send(ThemeCommand{*m_theme});
    send(LogoCommand{m_logo});
    if (m_crossfadeSeconds)
        send(CrossfadeCommand{*m_crossfadeSeconds});
    if (m_broadcastStyle)
        send(BroadcastStyleCommand{*m_broadcastStyle});
    if (m_shareTheme)
        send(ShareWindowCommand{m_shareTheme});
    if (m_broadcastWindowStyle)
        send(BroadcastWindowCommand{m_broadcastWindowStyle});
    if (m_ndiStyle)
        send(StartNDICommand{++m_ndiSerial, *m_ndiStyle});
    if (m_webPage)
        send(WebPageCommand{m_webPage});
    if (m_webPageSnapshotting)
        send(WebPageSnapshottingCommand{true});
    if (m_measuresPlayback)
        send(MeasuresPlaybackCommand{true});
    if (m_audioDeviceUID)
        send(AudioDeviceCommand{m_audioDeviceUID});
    m_stillViewerSizes = stillViewerSizes();
    if (!m_stillViewerSizes.isEmpty())
        send(StillViewerSizesCommand{m_stillViewerSizes});
    // The first host this program meets may be one an earlier run left
    // showing its last picture (that run was killed): whether to show ours
    // waits for the host's welcome, which says so.
    if (m_everWelcomed)
        sendPicture();
    else
        m_pictureAwaitsWelcome = true;
}

void OutputHostClient::sendPicture()
{
    if (m_state)
        send(ApplyCommand{++m_stateSerial, *m_state, false});
    // The medium on air was loaded by the picture: what the operator set on it comes after.
    if (m_muted)
        send(MutedCommand{*m_muted});
    if (m_volume)
        send(VolumeCommand{*m_volume});
    if (m_fit)
        send(FitCommand{*m_fit});
}

bool OutputHostClient::showsNothing(const OutputState& state)
{
    return !state.slide && !state.backgroundMedia && !state.foregroundMedia && !state.showsCapture &&
           !state.showsWebPage && !state.isBlack && !state.showsLogo && !state.clock.showsClock &&
           !state.clock.showsCountdown && !state.drawsMessage() && state.stageMessage().isEmpty() &&
           state.liveCaption.isEmpty();
}

void OutputHostClient::readEvents()
{
    if (!m_socket || !m_reader)
        return;
    QLocalSocket* const socket = m_socket.get();
    m_reader->append(socket->readAll());
    try {
        while (socket == m_socket.get()) {
            const std::optional<QByteArray> frame = m_reader->next();
            if (!frame)
                break;
            handle(decodeEvent(*frame));
        }
    } catch (const OutputHostProtocol::Error& error) {
        if (socket == m_socket.get())
            lose(QStringLiteral("sent a bad message: ") + error.detail(), true);
    }
}

void OutputHostClient::handle(const Event& event)
{
    std::visit(
        [this](const auto& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, WelcomeEvent>) {
                if (m_welcome)
                    return lose(QStringLiteral("welcomed twice"), true);
                if (message.version != version)
                    return lose(QStringLiteral("speaks version %1, not %2").arg(message.version).arg(version), true);
                m_welcome = message;
                m_everWelcomed = true;
                if (m_pictureAwaitsWelcome) {
                    m_pictureAwaitsWelcome = false;
                    // A restarted program that has nothing on air yet leaves
                    // the projector as the killed one left it, until it puts
                    // something on air itself.
                    m_keepsAdoptedPicture = message.hasPicture && (!m_state || showsNothing(*m_state));
                    if (!m_keepsAdoptedPicture)
                        sendPicture();
                }
                emit welcomed(message.hostPid, message.hasPicture);
            } else if constexpr (std::is_same_v<T, PongEvent>) {
                // An answer to a ping never sent is as bad as any other broken message.
                if (message.serial == 0 || message.serial > m_lastPing)
                    return lose(QStringLiteral("answered ping %1, never sent").arg(message.serial), true);
                emit ponged(message.serial);
            } else if constexpr (std::is_same_v<T, StatusEvent>) {
                m_status = message.status;
                emit statusChanged();
            } else if constexpr (std::is_same_v<T, PlaybackReadingEvent>) {
                if (onPlaybackReading)
                    onPlaybackReading(message.reading);
            } else if constexpr (std::is_same_v<T, CaptureEndedEvent>) {
                if (onCaptureEnded)
                    onCaptureEnded();
            } else if constexpr (std::is_same_v<T, MediaEndedEvent>) {
                if (onMediaEndedRequestingBlack)
                    onMediaEndedRequestingBlack();
            } else if constexpr (std::is_same_v<T, MediaRefusedEvent>) {
                if (onMediaRefused)
                    onMediaRefused(message.message);
            } else if constexpr (std::is_same_v<T, MainThreadRecoveredEvent>) {
                if (onMainThreadRecovered)
                    onMainThreadRecovered();
            } else if constexpr (std::is_same_v<T, RequestStopEvent>) {
                if (onRequestStop)
                    onRequestStop(message.displayID);
            } else if constexpr (std::is_same_v<T, WindowClosedEvent>) {
                if (onWindowClosed)
                    onWindowClosed(message.displayID);
            } else if constexpr (std::is_same_v<T, ScreensChangedEvent>) {
                // Where this process reads the displays itself, it hears of their changes itself.
                if (!m_displays && onScreensChanged)
                    onScreensChanged();
            } else if constexpr (std::is_same_v<T, ShareWindowClosedEvent>) {
                // Closed by the operator: a restarted host must not open it again.
                m_shareTheme.reset();
                if (onShareWindowClosed)
                    onShareWindowClosed();
            } else if constexpr (std::is_same_v<T, BroadcastWindowClosedEvent>) {
                m_broadcastWindowStyle.reset();
                if (onBroadcastWindowClosed)
                    onBroadcastWindowClosed();
            } else if constexpr (std::is_same_v<T, NDIFailedEvent>) {
                m_ndiStyle.reset();
                if (onNDIFailed)
                    onNDIFailed(message.error);
            } else if constexpr (std::is_same_v<T, NDIStartedEvent>) {
                // Only the answer to the latest start counts; an earlier one was overtaken.
                if (message.serial != m_ndiSerial || !message.error || !m_ndiStyle)
                    return;
                m_ndiStyle.reset();
                if (onNDIFailed)
                    onNDIFailed(*message.error);
            } else if constexpr (std::is_same_v<T, PresentedEvent>) {
                emit presented(message.serial);
            } else if constexpr (std::is_same_v<T, GrabbedEvent>) {
                emit grabbed(message.serial, message.image);
            } else if constexpr (std::is_same_v<T, SharedFramesEvent>) {
                m_sharedFrames = message;
                emit sharedFramesChanged();
            } else {
                static_assert(std::is_same_v<T, EarlierPictureEvent>);
                // Too late once this program's own picture went out.
                if (m_keepsAdoptedPicture)
                    setEarlierPicture(message.image);
            }
        },
        event);
}

void OutputHostClient::setEarlierPicture(const QImage& picture)
{
    if (picture.isNull() && m_earlierPicture.isNull())
        return;
    m_earlierPicture = picture;
    emit earlierPictureChanged();
}

void OutputHostClient::lose(const QString& reason, bool misbehaved)
{
    qCWarning(lcOutputHostClient) << "OutputHostClient: the output host" << reason;
    detach();
    // The earlier picture went with the host: the next one shows this program's.
    setEarlierPicture(QImage());
    // What played and was measured in the host ended with it; the next host
    // starts the picture's media afresh. Answers must not stand for a player
    // that is gone, nor a reading for a measurement that ended.
    const bool wasCapturing = m_status.isCapturing;
    m_status.position.reset();
    m_status.isPlaying = false;
    m_status.hasPlaybackTarget = false;
    m_status.isCapturing = false;
    m_status.hasAudienceView = false;
    emit statusChanged();
    if (m_measuresPlayback && onPlaybackReading)
        onPlaybackReading(std::nullopt);
    // The chosen window went with the host: the capture ended without the operator.
    if (wasCapturing && onCaptureEnded)
        onCaptureEnded();
    emit connectionLost(reason, misbehaved);
}

// MARK: still viewers

void OutputHostClient::addStillViewer(QObject* owner, std::function<double()> stillPixelSize)
{
    m_stillViewers.push_back({owner, std::move(stillPixelSize)});
    sendStillViewerSizes();
}

QList<double> OutputHostClient::stillViewerSizes()
{
    std::erase_if(m_stillViewers, [](const StillViewer& viewer) { return !viewer.owner; });
    QList<double> sizes;
    for (const StillViewer& viewer : m_stillViewers) {
        const double size = viewer.stillPixelSize ? viewer.stillPixelSize() : 0;
        if (std::isfinite(size) && size > 0 && !sizes.contains(size))
            sizes.append(size);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

void OutputHostClient::sendStillViewerSizes()
{
    QList<double> sizes = stillViewerSizes();
    if (sizes == m_stillViewerSizes)
        return;
    m_stillViewerSizes = std::move(sizes);
    send(StillViewerSizesCommand{m_stillViewerSizes});
}

void OutputHostClient::reloadWebPage()
{
    send(ReloadWebPageCommand{});
}

// MARK: OutputStateSink

void OutputHostClient::apply(const OutputState& state, bool animated)
{
    sendStillViewerSizes();
    m_state = state;
    if (m_pictureAwaitsWelcome)
        return;
    if (m_keepsAdoptedPicture) {
        // Start-up publishes empty pictures that are nobody's choice; a
        // cleared one is the operator's, and the earlier run's picture goes.
        if (showsNothing(state) && !state.isCleared)
            return;
        m_keepsAdoptedPicture = false;
        setEarlierPicture(QImage());
    }
    send(ApplyCommand{++m_stateSerial, state, animated});
}

void OutputHostClient::setCrossfadeDuration(double seconds)
{
    m_crossfadeSeconds = seconds;
    send(CrossfadeCommand{seconds});
}

void OutputHostClient::setTheme(const SlideTheme& theme)
{
    m_theme = theme;
    send(ThemeCommand{theme});
}

void OutputHostClient::setLogo(const std::optional<QImage>& image)
{
    m_logo = image;
    send(LogoCommand{image});
}

// MARK: OutputDisplays

void OutputHostClient::configure(const OutputConfiguration& configuration)
{
    m_configurations[configuration.displayID] = configuration;
    send(ConfigureCommand{configuration});
    outputsChanged();
}

void OutputHostClient::removeOutput(quint32 displayID)
{
    m_configurations.erase(displayID);
    send(RemoveOutputCommand{displayID});
    outputsChanged();
}

void OutputHostClient::removeAllOutputs()
{
    m_configurations.clear();
    send(RemoveAllOutputsCommand{});
    outputsChanged();
}

void OutputHostClient::outputsChanged()
{
    // Where the open outputs are answered here, a configuration changes the
    // answer at once; the roles read it when they hear of a display change,
    // as the outputs in the program raise one after every configuration.
    if (m_displays && onScreensChanged)
        onScreensChanged();
}

bool OutputHostClient::hasOpenOutputs() const
{
    if (!m_displays)
        return m_status.hasOpenOutputs;
    // The host opens a window for each enabled configuration of an attached
    // display; answered from what it was told, the answer does not wait for
    // the host, nor drop while a crashed host is replaced.
    const QList<DisplayScreen> screens = m_displays->screens();
    return std::any_of(m_configurations.begin(), m_configurations.end(), [&screens](const auto& entry) {
        return entry.second.isEnabled && std::any_of(screens.begin(), screens.end(),
                                                     [&entry](const DisplayScreen& s) { return s.id == entry.first; });
    });
}

QList<AvailableScreen> OutputHostClient::availableScreens() const
{
    // The host runs on the same X server: the displays read here are the
    // ones it opens windows on, and the menus stay right while it restarts.
    return m_displays ? Displays::available(m_displays->screens()) : m_status.screens;
}

// MARK: OutputTransport

void OutputHostClient::refreshFrameSource()
{
    send(RefreshFrameSourceCommand{});
}

void OutputHostClient::prewarm(const QUrl& url)
{
    sendStillViewerSizes();
    send(PrewarmCommand{url});
}

void OutputHostClient::pauseMedia()
{
    // Until the host's next status, answers reflect what was asked, so a
    // control that reads back at once does not show the old value.
    m_status.isPlaying = false;
    send(TransportCommand{TransportCommand::Action::pause});
}

void OutputHostClient::resumeMedia()
{
    m_status.isPlaying = m_status.hasPlaybackTarget;
    send(TransportCommand{TransportCommand::Action::resume});
}

void OutputHostClient::restartMedia()
{
    send(TransportCommand{TransportCommand::Action::restart});
}

void OutputHostClient::seekMedia(double seconds)
{
    send(SeekCommand{seconds});
}

void OutputHostClient::setMediaMuted(bool muted)
{
    m_muted = muted;
    m_status.isMuted = muted;
    send(MutedCommand{muted});
}

void OutputHostClient::setMediaVolume(double volume)
{
    m_volume = volume;
    m_status.volume = volume;
    send(VolumeCommand{volume});
}

void OutputHostClient::setMediaFit(MediaCue::Fit fit)
{
    m_fit = fit;
    m_status.fit = fit;
    send(FitCommand{fit});
}

void OutputHostClient::pickCaptureWindow()
{
    send(PickCaptureWindowCommand{});
}

void OutputHostClient::setMeasuresPlayback(bool measures)
{
    m_measuresPlayback = measures;
    send(MeasuresPlaybackCommand{measures});
}

void OutputHostClient::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    m_audioDeviceUID = uid;
    send(AudioDeviceCommand{uid});
}

// MARK: OutputFeeds

void OutputHostClient::showShareWindow(const SlideTheme& theme)
{
    m_shareTheme = theme;
    send(ShareWindowCommand{theme});
}

void OutputHostClient::hideShareWindow()
{
    m_shareTheme.reset();
    send(ShareWindowCommand{});
}

void OutputHostClient::showBroadcastWindow(const BroadcastStyle& style)
{
    m_broadcastWindowStyle = style;
    send(BroadcastWindowCommand{style});
}

void OutputHostClient::hideBroadcastWindow()
{
    m_broadcastWindowStyle.reset();
    send(BroadcastWindowCommand{});
}

void OutputHostClient::setBroadcastStyle(const BroadcastStyle& style)
{
    m_broadcastStyle = style;
    send(BroadcastStyleCommand{style});
}

std::optional<NDIError> OutputHostClient::startNDI(const BroadcastStyle& style)
{
    // The host loads the NDI runtime in its own time; waiting here for its
    // answer would hold the control window (and, with a hung host, for good).
    // So the start is taken as made, and a runtime that fails to load comes
    // back in NDIStartedEvent, raised through onNDIFailed, which the live
    // controller handles as it handles a sender failing later: sending off,
    // the problem shown.
    m_ndiStyle = style;
    send(StartNDICommand{++m_ndiSerial, style});
    return std::nullopt;
}

void OutputHostClient::stopNDI()
{
    m_ndiStyle.reset();
    send(StopNDICommand{});
}

void OutputHostClient::setWebPage(const std::optional<QUrl>& url)
{
    m_webPage = url;
    send(WebPageCommand{url});
}

void OutputHostClient::setWebPageSnapshotting(bool fast)
{
    m_webPageSnapshotting = fast;
    send(WebPageSnapshottingCommand{fast});
}

} // namespace vesperon

#include "moc_OutputHostClient.cpp"
