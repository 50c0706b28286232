#pragma once

#include "OutputHostBacklog.h"
#include "OutputHostLedger.h"
#include "OutputHostProtocol.h"

#include <LiveKit/Outputs/LiveOutputs.h>
#include <OutputKit/Outputs/DisplayProvider.h>
#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <functional>
#include <utility>
#include <vector>

class QLocalSocket;

namespace vesperon {
class HostCaptureBackend;
class WindowCapture;
struct DesktopWindow;
} // namespace vesperon

Q_DECLARE_LOGGING_CATEGORY(lcOutputHostClient)

namespace vesperon {

// The program's side of the output host: it serves the live controller's four
// output ports by speaking to vesperon-output over one local socket at a time
// (OutputHostLauncher finds or starts the host and hands the socket over).
//
// Guarantees: a port call never waits for the host. Commands are encoded and
// written in the order they were made, and arrive in that order; while the
// host does not keep up, a command that a later one makes pointless (the
// picture, a setting, a display's configuration) is dropped, unless a command
// between them acts on it (a pause on the picture's medium), so the backlog a
// slow or stopped host leaves behind stays small and means what the live
// controller meant. A picture too large for one frame crosses in parts, in its
// place among the others; a slide beyond what the wire carries crosses
// without some of its parts and the operator is told (onPictureRefused), so
// that black, clear and notices still reach the outputs while it is on air.
// Every value that makes up the picture is remembered, with or
// without a host, and a new connection is given all of it at once, ending
// with the last picture without a crossfade, so a restarted host shows what
// the program shows. Queries answer at once, from the host's last status
// where only the host knows (the medium's transport), and from this process
// where it can know better: the displays are read from the same X server, and
// whether outputs are open follows the configurations handed out, so neither
// flickers while a host is restarted. The ports' callbacks are raised on the
// main thread as the host's events arrive.
// Main thread only.
class OutputHostClient : public QObject,
                         public OutputStateSink,
                         public OutputDisplays,
                         public OutputTransport,
                         public OutputFeeds {
    Q_OBJECT

public:
    // displays: where the display menus and the open-output answer come
    // from; none: from the host's status.
    explicit OutputHostClient(std::unique_ptr<DisplayProvider> displays = {}, QObject* parent = nullptr);
    ~OutputHostClient() override;

    // Beyond this many bytes waiting in the socket, commands wait in the
    // client's own queue, in order, where later ones replace those they make
    // pointless (OutputHostBacklog).
    static constexpr qint64 writeAheadBytes = 512 * 1024;
    // A queue beyond this (a host that stopped reading, with commands that do
    // not replace each other) is dropped whole, pings and quit aside; once the
    // host reads again, whatever it holds that differs from the program's
    // picture is sent: displays the program no longer has are removed, the
    // others configured as they are now, every setting, window and the
    // picture brought up to date. What stands is not sent again, so open
    // windows do not flash. Actions made meanwhile (pause, seek, restart, a
    // capture pick) are lost with the host's backlog.
    static constexpr qint64 maxQueuedBytes = 32 * 1024 * 1024;

    // MARK: the connection
    // Takes a connected socket to a host, greets it and sends it the whole
    // picture. Any earlier connection is dropped without a word.
    void attach(std::unique_ptr<QLocalSocket> socket);
    // Drops the connection; what it still held unsent is forgotten (the
    // next connection gets the whole picture).
    void detach();
    bool isAttached() const { return m_socket != nullptr; }
    // The host answered the greeting on this connection.
    bool isWelcomed() const { return m_welcome.has_value(); }
    const std::optional<OutputHostProtocol::WelcomeEvent>& welcome() const { return m_welcome; }
    // Sends a ping behind every command made so far; returns its serial
    // (0 when not attached). ponged() tells when the host has applied them.
    quint32 ping();
    // Handles at once what the host has sent and this side has not read yet
    // (the socket's own notice may still be queued behind a stall).
    void readWaiting();
    // The host fell silent while it held the picture, and is to be replaced:
    // the slides of that picture go to every later host cut as a slide beyond
    // the wire's bound is (OutputWire::cutSlide), a step further each time
    // they are on air when a host falls silent again, and the operator is
    // told (slideCutMessage), so a slide that stalls drawing never costs
    // host after host.
    void noteHostFellSilent();
    // Asks the host to close its windows and end. The caller waits for it.
    void sendQuit();
    // Test mode of the host only.
    void step(int milliseconds);
    quint64 grab(quint32 displayID);
    // Blocks up to msecs until the socket took every queued byte: only at
    // quit, where the host must get its Quit before the program ends.
    bool flush(int msecs);
    // Blocks up to msecs until the host closed the connection (at quit).
    bool waitForDisconnected(int msecs);
    // Bytes not yet taken by the host: the socket's and the client's queue.
    qint64 unsentBytes() const;
    // Commands waiting in the client's own queue.
    int queuedCommands() const { return int(m_queue.size()); }
    // The bytes of the pictures sent on this connection that the host has
    // not yet been seen to read (no answer yet to a ping sent after them).
    // A host reads a large picture's slides for a while before it answers
    // what follows: the watchdog gives it time in proportion.
    qint64 unreadPictureBytes() const { return m_pictureBytesSent - m_pictureBytesRead; }

    // MARK: the picture as remembered
    const std::optional<OutputState>& state() const { return m_state; }
    // The serial of the last ApplyCommand; PresentedEvent names it back
    // (presented()), from a host started with --reports-presents.
    quint64 stateSerial() const { return m_stateSerial; }
    const OutputHostProtocol::HostStatus& status() const { return m_status; }
    bool hasAudienceView() const { return m_status.hasAudienceView; }
    // Where the host publishes the mirror's video frames; none until it says.
    const std::optional<OutputHostProtocol::SharedFramesEvent>& sharedFrames() const { return m_sharedFrames; }

    // A view of this process that shows stills at its own size (the program
    // mirror): the host prewarms stills at that size too, while `owner` lives.
    // Sizes are read again before every prewarm and picture.
    void addStillViewer(QObject* owner, std::function<double()> stillPixelSize);
    void reloadWebPage();

    // MARK: window capture through the host
    // The capture the control window's capture card and picker use: the
    // windows are listed in this process, the one picked is captured in the
    // host, and small previews of its frames come back for the card (see
    // HostCaptureBackend). A capture belongs to one connection: when it ends
    // the capture ends with it. Made on first use; lives as long as the client.
    WindowCapture& windowCapture();
    // Where windowCapture() lists the windows; by default the X server's,
    // without this process's and the host's own.
    void setCaptureWindowList(std::function<QList<DesktopWindow>()> list);

    // MARK: OutputStateSink
    void apply(const OutputState& state, bool animated) override;
    void operatorTakesOver() override;
    bool showsEarlierPicture() const override { return m_keepsAdoptedPicture; }
    void setCrossfadeDuration(double seconds) override;
    void setTheme(const SlideTheme& theme) override;
    void setLogo(const std::optional<QImage>& image) override;

    // MARK: OutputDisplays
    void configure(const OutputConfiguration& configuration) override;
    void removeOutput(quint32 displayID) override;
    void removeAllOutputs() override;
    bool hasOpenOutputs() const override;
    bool awaitsEarlierWindows() const override { return !m_everWelcomed; }
    QList<AvailableScreen> availableScreens() const override;

    // MARK: OutputTransport
    std::optional<PlaybackPosition> mediaPlaybackPosition() const override { return m_status.position; }
    bool isMediaPlaying() const override { return m_status.isPlaying; }
    void prewarm(const QUrl& url) override;
    bool hasPlaybackTarget() const override { return m_status.hasPlaybackTarget; }
    void pauseMedia() override;
    void resumeMedia() override;
    void restartMedia() override;
    void seekMedia(double seconds) override;
    void setMediaMuted(bool muted) override;
    void setMediaVolume(double volume) override;
    void setMediaFit(MediaCue::Fit fit) override;
    bool mediaIsMuted() const override { return m_status.isMuted; }
    double mediaVolume() const override { return m_status.volume; }
    MediaCue::Fit mediaFit() const override { return m_status.fit; }
    // Answered from this side's capture, which the host confirmed and has not ended.
    bool isCapturing() const override;
    // Offers the windows in this process: windowCapture() raises its pickRequested.
    void pickCaptureWindow() override;
    void setMeasuresPlayback(bool measures) override;
    void setAudioOutputDeviceUID(const std::optional<QString>& uid) override;

    // MARK: OutputFeeds
    void showShareWindow(const SlideTheme& theme) override;
    void hideShareWindow() override;
    void showBroadcastWindow(const BroadcastStyle& style) override;
    void hideBroadcastWindow() override;
    void setBroadcastStyle(const BroadcastStyle& style) override;
    std::optional<NDIError> startNDI(const BroadcastStyle& style) override;
    void stopNDI() override;
    void setWebPage(const std::optional<QUrl>& url) override;
    void setWebPageSnapshotting(bool fast) override;

    // The host shows the picture an earlier run of the program left, and
    // keeps it until the operator puts a picture on air (clearing the
    // outputs included); the pictures this program applies before that are
    // remembered, not sent.
    bool keepsAdoptedPicture() const { return m_keepsAdoptedPicture; }
    // That picture as the audience sees it, the size of the mirror, for the
    // program mirror to show meanwhile; null while this program's own shows.
    const QImage& earlierPicture() const { return m_earlierPicture; }

    // What onPictureRefused tells the operator: a slide beyond the wire's
    // bound crossed without some of its parts (OutputWire); a picture could
    // not be sent at all (a value beyond the wire's bounds).
    static QString slideCutMessage();
    static QString pictureUnsentMessage();
    // The refusal told last; empty while the pictures cross whole.
    const QString& pictureRefusal() const { return m_pictureRefusal; }

signals:
    void welcomed(qint64 hostPid, bool hasPicture);
    void ponged(quint32 serial);
    // The connection ended: the host closed it, or it broke the protocol
    // (misbehaved: it is not to be trusted any longer).
    void connectionLost(const QString& reason, bool misbehaved);
    // The host refused this program, or let another take its place: another
    // program (controllerPid) drives it. The connection has ended; nothing is
    // wrong with the host.
    // hasOpenOutputs() answers false from then until a host welcomes this program.
    void refused(qint64 controllerPid);
    void statusChanged();
    void presented(quint64 serial);
    void grabbed(quint64 serial, const QImage& image);
    void sharedFramesChanged();
    void earlierPictureChanged();

private:
    void setEarlierPicture(const QImage& picture);
    // The first host's welcome: what it may hold of an earlier run that this
    // program has otherwise, or does not know yet.
    void settleEarlierRun(bool hostHasPicture);
    // The first host's open windows, but those this program set itself since
    // it greeted the host, go to the roles (onOutputsAdopted).
    void adoptOutputs(const QList<OutputConfiguration>& windows);
    void outputsChanged();
    void setHeldByAnother(bool held);
    void sendPicture();
    void send(const OutputHostProtocol::Command& command);
    void tellPictureRefusal(const QString& message);
    void write(const OutputHostProtocol::Command& command, const QByteArray& bytes);
    void enqueue(const OutputHostProtocol::Command& command, QByteArray bytes);
    void flushQueue();
    void replay();
    // Where the medium on air had played to when its host went, for the next
    // host to go on from there rather than from its first frame.
    void rememberMediaPosition();
    // Sends the seek that takes the medium on air to where the last host left it, if it is the same.
    void resumeMedium();
    // After an overflow: what the host holds is made what the program holds.
    void rebuild();
    void sendStillViewerSizes();
    QList<double> stillViewerSizes();
    void readEvents();
    void handle(const OutputHostProtocol::Event& event);
    void lose(const QString& reason, bool misbehaved);
    // What an ended connection leaves: the host's answers no longer stand.
    void forgetConnection();

    std::unique_ptr<DisplayProvider> m_displays;

    // The connection.
    std::unique_ptr<QLocalSocket> m_socket;
    std::unique_ptr<OutputHostProtocol::FrameReader> m_reader;
    OutputHostBacklog m_queue;
    // The queue overflowed and was dropped: the host's state is rebuilt once it reads again.
    bool m_replayWhenDrained = false;
    // What the host holds once it has read what was written to it.
    OutputHostLedger m_written;
    std::optional<OutputHostProtocol::WelcomeEvent> m_welcome;
    quint32 m_lastPing = 0;
    // Picture bytes sent on this connection, those a pong showed read, and
    // for each ping awaited, how many had been sent before it.
    qint64 m_pictureBytesSent = 0;
    qint64 m_pictureBytesRead = 0;
    std::deque<std::pair<quint32, qint64>> m_picturesBeforePings;
    quint64 m_lastGrab = 0;

    // The picture, remembered for the next host.
    std::map<quint32, OutputConfiguration> m_configurations;
    std::optional<OutputState> m_state;
    // Slides on air when a host fell silent, by uuid, with how many times.
    std::map<QString, int> m_silencingSlides;
    // Some host has welcomed this program: once the operator has put a
    // picture on air, a later host takes the program's picture at once;
    // before that, its welcome says whether it still shows the earlier run's.
    bool m_everWelcomed = false;
    bool m_pictureAwaitsWelcome = false;
    bool m_keepsAdoptedPicture = false;
    // The operator has put a picture of this program's on air.
    bool m_operatorTookOver = false;
    // The host refused this program for another, and has not welcomed it since.
    bool m_heldByAnother = false;
    // Displays removed while the first welcome was awaited: the host closes them.
    QSet<quint32> m_removedBeforeWelcome;
    bool m_removedAllBeforeWelcome = false;
    QImage m_earlierPicture;
    QString m_pictureRefusal;
    quint64 m_stateSerial = 0;
    std::optional<double> m_crossfadeSeconds;
    std::optional<SlideTheme> m_theme;
    std::optional<QImage> m_logo;
    // The program has handed its logo over (none is an answer too).
    bool m_logoKnown = false;
    std::optional<BroadcastStyle> m_broadcastStyle;
    std::optional<SlideTheme> m_shareTheme;
    std::optional<BroadcastStyle> m_broadcastWindowStyle;
    std::optional<BroadcastStyle> m_ndiStyle;
    quint64 m_ndiSerial = 0;
    std::optional<QUrl> m_webPage;
    bool m_webPageSnapshotting = false;
    bool m_measuresPlayback = false;
    std::optional<QString> m_audioDeviceUID;
    std::optional<bool> m_muted;
    std::optional<double> m_volume;
    std::optional<MediaCue::Fit> m_fit;
    QList<double> m_stillViewerSizes;

    struct StillViewer {
        QPointer<QObject> owner;
        std::function<double()> stillPixelSize;
    };
    std::vector<StillViewer> m_stillViewers;

    OutputHostProtocol::HostStatus m_status;
    // Since the host's last status.
    QElapsedTimer m_statusClock;
    // The medium on air and where it had played to when its host went.
    std::optional<std::pair<QUrl, double>> m_mediaPosition;
    std::optional<OutputHostProtocol::SharedFramesEvent> m_sharedFrames;

    std::function<QList<DesktopWindow>()> m_captureWindowList;
    // Owned by m_windowCapture; the host's capture events go to it.
    HostCaptureBackend* m_captureBackend = nullptr;
    std::unique_ptr<WindowCapture> m_windowCapture;
};

} // namespace vesperon
