#include "OutputHostClient.h"

#include "HostCaptureBackend.h"
#include "OutputWire.h"

#include <OutputKit/Capture/WindowCapture.h>
#include <OutputKit/WebPages/WebPageSnapshots.h>
#include <Platform/Desktop/DesktopWindows.h>
#include <SongKit/Model/Slide.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

Q_LOGGING_CATEGORY(lcOutputHostClient, "vesperon.outputhost.client")

namespace vesperon {

using namespace OutputHostProtocol;

namespace {

// Commands that stay when the backlog is dropped for a rebuild: pings and
// quit, and the capture's start and stop, which the rebuilt state does not
// bring back (a capture belongs to the connection, not to the picture).
bool keptThroughRebuild(const Command& command)
{
    return std::holds_alternative<PingCommand>(command) || std::holds_alternative<QuitCommand>(command) ||
           std::holds_alternative<CaptureWindowCommand>(command) || std::holds_alternative<StopCaptureCommand>(command);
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
    // The client goes: its capture ends with the connection, and tells nobody.
    onCaptureEnded = nullptr;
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
    rememberMediaPosition();
    m_queue.clear();
    m_replayWhenDrained = false;
    m_pictureBytesSent = 0;
    m_pictureBytesRead = 0;
    m_picturesBeforePings.clear();
    // The next host starts from nothing this side wrote.
    m_written = OutputHostLedger();
    m_pictureAwaitsWelcome = false;
    m_keepsAdoptedPicture = false;
    m_removedBeforeWelcome.clear();
    m_removedAllBeforeWelcome = false;
    m_welcome.reset();
    m_reader.reset();
    // The chosen window was captured by that host: the capture ended without
    // the operator. The page's snapshot was that host's too.
    if (m_captureBackend && m_captureBackend->connectionEnded() && onCaptureEnded)
        onCaptureEnded();
    WebPageSnapshots::shared().setImage(QImage());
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
    m_picturesBeforePings.emplace_back(m_lastPing, m_pictureBytesSent);
    // Only the latest pings are ever awaited.
    if (m_picturesBeforePings.size() > 64)
        m_picturesBeforePings.pop_front();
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

void OutputHostClient::noteHostFellSilent()
{
    if (!m_state)
        return;
    // The next slide is drawn ahead on the same thread: either may be the one.
    for (const std::shared_ptr<const Slide>& slide : {m_state->slide, m_state->nextSlide})
        if (slide)
            ++m_silencingSlides[slide->uuid];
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
    while (m_socket && (!m_queue.isEmpty() || m_socket->bytesToWrite() > 0)) {
        flushQueue();
        if (!m_socket || deadline.hasExpired())
            break;
        if (m_socket->bytesToWrite() > 0 && !m_socket->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    return m_socket && m_queue.isEmpty() && m_socket->bytesToWrite() == 0;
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
    return (m_socket ? m_socket->bytesToWrite() : 0) + m_queue.bytes();
}

void OutputHostClient::send(const Command& command)
{
    if (!m_socket)
        return;
    const bool isPicture = std::holds_alternative<ApplyCommand>(command);
    QByteArray bytes;
    QStringList cutSlides;
    try {
        if (isPicture && !m_silencingSlides.empty()) {
            // Sent cut; remembered as it is, so that what the host holds compares as the program's picture.
            ApplyCommand apply = std::get<ApplyCommand>(command);
            for (std::shared_ptr<const Slide>* slide : {&apply.state.slide, &apply.state.nextSlide}) {
                const auto silenced = *slide ? m_silencingSlides.find((*slide)->uuid) : m_silencingSlides.end();
                if (silenced == m_silencingSlides.end())
                    continue;
                *slide = OutputWire::cutSlide(**slide, silenced->second);
                cutSlides.append(silenced->first);
            }
            const QStringList alreadyCut = cutSlides;
            bytes = encode(apply, &cutSlides);
            cutSlides += alreadyCut;
        } else {
            bytes = encode(command, &cutSlides);
        }
    } catch (const OutputHostProtocol::Error& error) {
        // Only a value beyond the wire's bounds gets here; the host keeps
        // what it had. The operator must know when that is the picture.
        qCWarning(lcOutputHostClient) << "OutputHostClient: could not send" << name(command) << error.detail();
        if (isPicture)
            tellPictureRefusal(pictureUnsentMessage());
        return;
    }
    if (isPicture)
        tellPictureRefusal(cutSlides.isEmpty() ? QString() : slideCutMessage());
    if (m_replayWhenDrained && !keptThroughRebuild(command)) {
        // The host is to be rebuilt from what the program holds, which this
        // command has already changed; an action's moment has passed with
        // the host's backlog.
        return;
    }
    if (isPicture)
        m_pictureBytesSent += bytes.size();
    if (m_queue.isEmpty() && !m_replayWhenDrained && m_socket->bytesToWrite() < writeAheadBytes) {
        write(command, bytes);
        return;
    }
    enqueue(command, std::move(bytes));
}

QString OutputHostClient::slideCutMessage()
{
    return QStringLiteral(
        "슬라이드가 너무 커서 송출 화면에는 일부만 나갑니다. 슬라이드를 나누거나 도형과 그림을 줄이세요.");
}

QString OutputHostClient::pictureUnsentMessage()
{
    return QStringLiteral("송출 화면에 보낼 수 없는 내용이 있어 화면을 바꾸지 못했습니다.");
}

void OutputHostClient::tellPictureRefusal(const QString& message)
{
    if (message == m_pictureRefusal)
        return;
    m_pictureRefusal = message;
    if (onPictureRefused)
        onPictureRefused(message);
}

void OutputHostClient::write(const Command& command, const QByteArray& bytes)
{
    m_written.record(command);
    m_socket->write(bytes);
}

void OutputHostClient::enqueue(const Command& command, QByteArray bytes)
{
    m_queue.push(command, std::move(bytes));
    if (m_queue.bytes() > maxQueuedBytes && m_queue.size() > 1) {
        // What the dropped commands set is remembered; the host is brought up
        // to it as a whole once it reads.
        qCWarning(lcOutputHostClient) << "OutputHostClient: the host has not read" << m_queue.bytes()
                                      << "bytes of commands; its state is rebuilt once it reads";
        // Pings stay, so the watchdog still learns whether the host reads at all.
        m_queue.keepOnly(keptThroughRebuild);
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
        // Pings, quit and the capture's commands kept from before go behind the rebuilt state.
        OutputHostBacklog kept = std::move(m_queue);
        m_queue.clear();
        rebuild();
        for (const OutputHostBacklog::Entry& entry : kept.entries())
            send(entry.command);
    }
    while (!m_queue.isEmpty() && m_socket && m_socket->bytesToWrite() < writeAheadBytes) {
        const OutputHostBacklog::Entry next = m_queue.takeFirst();
        write(next.command, next.bytes);
    }
}

void OutputHostClient::rebuild()
{
    // Removals first, so a display that changes role or goes is never shown
    // twice; a configuration the host has as it is stays untouched (the host
    // skips it), so its window does not flash.
    std::vector<quint32> gone;
    for (const auto& [displayID, configuration] : m_written.configurations)
        if (!m_configurations.contains(displayID))
            gone.push_back(displayID);
    for (const quint32 displayID : gone)
        send(RemoveOutputCommand{displayID});
    for (const auto& [displayID, configuration] : m_configurations) {
        const auto written = m_written.configurations.find(displayID);
        if (written == m_written.configurations.end() || written->second != configuration)
            send(ConfigureCommand{configuration});
    }
    if (m_theme && m_written.theme != m_theme)
        send(ThemeCommand{*m_theme});
    if (m_logoKnown && m_written.logo != m_logo)
        send(LogoCommand{m_logo});
    if (m_crossfadeSeconds && m_written.crossfadeSeconds != m_crossfadeSeconds)
        send(CrossfadeCommand{*m_crossfadeSeconds});
    if (m_broadcastStyle && m_written.broadcastStyle != m_broadcastStyle)
        send(BroadcastStyleCommand{*m_broadcastStyle});
    if (m_written.shareTheme != m_shareTheme)
        send(ShareWindowCommand{m_shareTheme});
    if (m_written.broadcastWindowStyle != m_broadcastWindowStyle)
        send(BroadcastWindowCommand{m_broadcastWindowStyle});
    if (m_written.ndiStyle != m_ndiStyle) {
        if (m_ndiStyle)
            send(StartNDICommand{++m_ndiSerial, *m_ndiStyle});
        else
            send(StopNDICommand{});
    }
    if (m_written.webPage != m_webPage)
        send(WebPageCommand{m_webPage});
    if (m_written.webPageSnapshotting != m_webPageSnapshotting)
        send(WebPageSnapshottingCommand{m_webPageSnapshotting});
    if (m_written.measuresPlayback != m_measuresPlayback)
        send(MeasuresPlaybackCommand{m_measuresPlayback});
    if (m_written.audioDeviceUID != m_audioDeviceUID)
        send(AudioDeviceCommand{m_audioDeviceUID});
    m_stillViewerSizes = stillViewerSizes();
    if (m_written.stillViewerSizes != m_stillViewerSizes)
        send(StillViewerSizesCommand{m_stillViewerSizes});
    // The picture waits where a new connection's would: for the welcome, or
    // for the operator while the host keeps an earlier run's.
    if (m_pictureAwaitsWelcome || m_keepsAdoptedPicture)
        return;
    if (m_state && m_written.state != m_state) {
        // A picture that loads its medium again comes with what the operator set on it.
        sendPicture();
        return;
    }
    if (m_muted && m_written.muted != m_muted)
        send(MutedCommand{*m_muted});
    if (m_volume && m_written.volume != m_volume)
        send(VolumeCommand{*m_volume});
    if (m_fit && m_written.fit != m_fit)
        send(FitCommand{*m_fit});
}

void OutputHostClient::replay()
{
    // The first host this program meets may be one an earlier run left
    // showing its last picture (that run was killed): whether to show ours
    // waits for the host's welcome, which says so. So does every host met
    // again before the operator put a picture on air: a connection to that
    // same host made anew finds it still showing the earlier run's picture.
    const bool awaitsWelcome = !(m_everWelcomed && m_operatorTookOver);
    for (const auto& [displayID, configuration] : m_configurations)
        send(ConfigureCommand{configuration});
    if (m_theme)
        send(ThemeCommand{*m_theme});
    // Such a host may show that run's logo: until the program has handed its
    // own over, the welcome decides (settleEarlierRun).
    if (m_logoKnown || !awaitsWelcome)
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
    if (awaitsWelcome) {
        m_pictureAwaitsWelcome = true;
    } else {
        sendPicture();
        resumeMedium();
    }
}

void OutputHostClient::resumeMedium()
{
    // After what the operator set on it: the medium goes on where the last host left it.
    const std::optional<MediaCue> medium = m_state ? m_state->transportMedia() : std::nullopt;
    if (m_mediaPosition && medium && medium->url == m_mediaPosition->first && !medium->isStill())
        send(SeekCommand{m_mediaPosition->second});
}

void OutputHostClient::rememberMediaPosition()
{
    // A host gone before it told where its clip was leaves what its predecessor told.
    const std::optional<MediaCue> medium = m_state ? m_state->transportMedia() : std::nullopt;
    if (!m_welcome || !medium || !m_status.position || !m_status.hasPlaybackTarget || !m_statusClock.isValid())
        return;
    // It played on from the host's last status until the host went.
    const OutputTransport::PlaybackPosition& position = *m_status.position;
    double seconds = position.currentSeconds;
    if (m_status.isPlaying)
        seconds += double(m_statusClock.elapsed()) / 1000;
    const double duration = position.durationSeconds;
    if (duration > 0 && seconds >= duration)
        seconds = medium->endBehavior == MediaCue::EndBehavior::loop ? std::fmod(seconds, duration) : duration;
    if (std::isfinite(seconds) && seconds > 0)
        m_mediaPosition = std::pair(medium->url, seconds);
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
                const bool firstWelcome = !std::exchange(m_everWelcomed, true);
                if (m_heldByAnother)
                    setHeldByAnother(false);
                if (m_pictureAwaitsWelcome) {
                    m_pictureAwaitsWelcome = false;
                    settleEarlierRun(message.hasPicture);
                    // A restarted program leaves the projector as the killed
                    // one left it until the operator puts a picture on air:
                    // what it puts back meanwhile (a recovered session) is
                    // no reason to change what the audience sees.
                    m_keepsAdoptedPicture = message.hasPicture && !m_operatorTookOver;
                    if (!m_keepsAdoptedPicture) {
                        sendPicture();
                        resumeMedium();
                    }
                    // Only the first host's windows are an earlier run's;
                    // the roles hold those of a host met again already.
                    if (firstWelcome)
                        adoptOutputs(message.openOutputs);
                    if (m_keepsAdoptedPicture && onEarlierPictureShown)
                        onEarlierPictureShown();
                }
                if (firstWelcome && onEarlierWindowsKnown)
                    onEarlierWindowsKnown();
                emit welcomed(message.hostPid, message.hasPicture);
            } else if constexpr (std::is_same_v<T, PongEvent>) {
                // An answer to a ping never sent is as bad as any other broken message.
                if (message.serial == 0 || message.serial > m_lastPing)
                    return lose(QStringLiteral("answered ping %1, never sent").arg(message.serial), true);
                // The host answers in order: it has read every picture sent before this ping.
                while (!m_picturesBeforePings.empty() && m_picturesBeforePings.front().first != message.serial)
                    m_picturesBeforePings.pop_front();
                if (!m_picturesBeforePings.empty()) {
                    m_pictureBytesRead = std::max(m_pictureBytesRead, m_picturesBeforePings.front().second);
                    m_picturesBeforePings.pop_front();
                }
                emit ponged(message.serial);
            } else if constexpr (std::is_same_v<T, StatusEvent>) {
                m_status = message.status;
                m_statusClock.start();
                emit statusChanged();
            } else if constexpr (std::is_same_v<T, PlaybackReadingEvent>) {
                if (onPlaybackReading)
                    onPlaybackReading(message.reading);
            } else if constexpr (std::is_same_v<T, CaptureEndedEvent>) {
                // Only the end of this side's capture counts: one it replaced
                // (or an earlier program's) may end while the new one starts.
                if (m_captureBackend && m_captureBackend->ended() && onCaptureEnded)
                    onCaptureEnded();
            } else if constexpr (std::is_same_v<T, CaptureStartedEvent>) {
                if (m_captureBackend)
                    m_captureBackend->started(message);
            } else if constexpr (std::is_same_v<T, CapturePreviewEvent>) {
                if (m_captureBackend)
                    m_captureBackend->preview(message);
            } else if constexpr (std::is_same_v<T, WebPageSnapshotEvent>) {
                // The web page card reads this process's snapshots.
                WebPageSnapshots::shared().setImage(message.image);
            } else if constexpr (std::is_same_v<T, WebPageFailedEvent>) {
                if (onWebPageFailed)
                    onWebPageFailed(message.url, message.reason);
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
                m_written.shareTheme.reset();
                if (onShareWindowClosed)
                    onShareWindowClosed();
            } else if constexpr (std::is_same_v<T, BroadcastWindowClosedEvent>) {
                m_broadcastWindowStyle.reset();
                m_written.broadcastWindowStyle.reset();
                if (onBroadcastWindowClosed)
                    onBroadcastWindowClosed();
            } else if constexpr (std::is_same_v<T, NDIFailedEvent>) {
                m_ndiStyle.reset();
                m_written.ndiStyle.reset();
                if (onNDIFailed)
                    onNDIFailed(message.error);
            } else if constexpr (std::is_same_v<T, NDIStartedEvent>) {
                // Only the answer to the latest start counts; an earlier one was overtaken.
                if (message.serial != m_ndiSerial || !message.error || !m_ndiStyle)
                    return;
                m_ndiStyle.reset();
                m_written.ndiStyle.reset();
                if (onNDIFailed)
                    onNDIFailed(*message.error);
            } else if constexpr (std::is_same_v<T, PresentedEvent>) {
                emit presented(message.serial);
            } else if constexpr (std::is_same_v<T, GrabbedEvent>) {
                emit grabbed(message.serial, message.image);
            } else if constexpr (std::is_same_v<T, SharedFramesEvent>) {
                m_sharedFrames = message;
                emit sharedFramesChanged();
            } else if constexpr (std::is_same_v<T, EarlierPictureEvent>) {
                // Too late once this program's own picture went out.
                if (m_keepsAdoptedPicture)
                    setEarlierPicture(message.image);
            } else {
                static_assert(std::is_same_v<T, RefusedEvent>);
                // Said by the launcher, once, not at every attempt.
                qCDebug(lcOutputHostClient)
                    << "OutputHostClient: refused; process" << message.controllerPid << "drives the output host";
                forgetConnection();
                setHeldByAnother(true);
                emit refused(message.controllerPid);
            }
        },
        event);
}

void OutputHostClient::settleEarlierRun(bool hostHasPicture)
{
    if (!hostHasPicture) {
        // A host that never served a program: the program's logo is as right as any.
        if (!m_logoKnown)
            send(LogoCommand{m_logo});
        return;
    }
    // A host an earlier run left may still show that run's share or
    // broadcast window or send its NDI: what this program has off goes off
    // there, so that nothing runs while the output menu shows it off. Its
    // logo stays until the program hands its own over.
    if (!m_shareTheme)
        send(ShareWindowCommand{});
    if (!m_broadcastWindowStyle)
        send(BroadcastWindowCommand{});
    if (!m_ndiStyle)
        send(StopNDICommand{});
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
    forgetConnection();
    emit connectionLost(reason, misbehaved);
}

void OutputHostClient::forgetConnection()
{
    detach();
    // The earlier picture went with the host: the next one shows this program's.
    setEarlierPicture(QImage());
    // What played and was measured in the host ended with it; the next host
    // starts the picture's media afresh. Answers must not stand for a player
    // that is gone, nor a reading for a measurement that ended.
    m_status.position.reset();
    m_status.isPlaying = false;
    m_status.hasPlaybackTarget = false;
    m_status.hasAudienceView = false;
    emit statusChanged();
    if (m_measuresPlayback && onPlaybackReading)
        onPlaybackReading(std::nullopt);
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

// MARK: window capture through the host

WindowCapture& OutputHostClient::windowCapture()
{
    if (!m_windowCapture) {
        auto backend = std::make_unique<HostCaptureBackend>(
            [this](const Command& command) {
                if (!m_socket)
                    return false;
                send(command);
                return true;
            },
            [this] {
                if (m_captureWindowList)
                    return m_captureWindowList();
                // The host's own windows (the outputs, the share window) are no other program's.
                QList<qint64> excluded{QCoreApplication::applicationPid()};
                if (m_welcome)
                    excluded.append(m_welcome->hostPid);
                return DesktopWindows::list(excluded);
            });
        m_captureBackend = backend.get();
        m_windowCapture = std::make_unique<WindowCapture>(std::move(backend));
    }
    return *m_windowCapture;
}

void OutputHostClient::setCaptureWindowList(std::function<QList<DesktopWindow>()> list)
{
    m_captureWindowList = std::move(list);
}

// MARK: OutputStateSink

void OutputHostClient::apply(const OutputState& state, bool animated)
{
    sendStillViewerSizes();
    m_state = state;
    // A clip that left the air starts afresh when it comes back.
    const std::optional<MediaCue> medium = state.transportMedia();
    if (m_mediaPosition && (!medium || medium->url != m_mediaPosition->first))
        m_mediaPosition.reset();
    if (m_pictureAwaitsWelcome || m_keepsAdoptedPicture)
        return;
    send(ApplyCommand{++m_stateSerial, state, animated});
}

void OutputHostClient::operatorTakesOver()
{
    m_operatorTookOver = true;
    if (!m_keepsAdoptedPicture)
        return;
    // The earlier run's picture goes with the operator's first one, which follows.
    qCInfo(lcOutputHostClient) << "OutputHostClient: the operator's picture replaces the one an earlier run left";
    m_keepsAdoptedPicture = false;
    setEarlierPicture(QImage());
}

void OutputHostClient::adoptOutputs(const QList<OutputConfiguration>& windows)
{
    // Displays this program configured or closed itself since it greeted
    // the host are its own: what it sent replaces what the host had.
    QList<OutputConfiguration> adopted;
    if (!m_removedAllBeforeWelcome) {
        for (const OutputConfiguration& window : windows) {
            if (!m_configurations.contains(window.displayID) && !m_removedBeforeWelcome.contains(window.displayID))
                adopted.append(window);
        }
    }
    m_removedBeforeWelcome.clear();
    m_removedAllBeforeWelcome = false;
    if (!adopted.isEmpty() && onOutputsAdopted)
        onOutputsAdopted(adopted);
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
    m_logoKnown = true;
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
    if (m_pictureAwaitsWelcome)
        m_removedBeforeWelcome.insert(displayID);
    m_configurations.erase(displayID);
    send(RemoveOutputCommand{displayID});
    outputsChanged();
}

void OutputHostClient::removeAllOutputs()
{
    if (m_pictureAwaitsWelcome)
        m_removedAllBeforeWelcome = true;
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

void OutputHostClient::setHeldByAnother(bool held)
{
    const bool hadOpenOutputs = hasOpenOutputs();
    m_heldByAnother = held;
    // The roles read the open outputs again, as after a display change.
    if (hasOpenOutputs() != hadOpenOutputs && onScreensChanged)
        onScreensChanged();
}

bool OutputHostClient::hasOpenOutputs() const
{
    // The windows another program drives are not this program's: until the
    // host takes this one, nothing it configured is shown.
    if (m_heldByAnother)
        return false;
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

bool OutputHostClient::isCapturing() const
{
    return m_captureBackend && m_captureBackend->isRunning();
}

void OutputHostClient::pickCaptureWindow()
{
    windowCapture().pick();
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
