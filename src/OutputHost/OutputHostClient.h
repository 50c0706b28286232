#pragma once

#include "OutputHostProtocol.h"

#include <LiveKit/Outputs/LiveOutputs.h>
#include <OutputKit/Outputs/DisplayProvider.h>
#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLocalSocket;

Q_DECLARE_LOGGING_CATEGORY(lcOutputHostClient)

namespace vesperon {

// The program's side of the output host: it serves the live controller's four
// output ports by speaking to vesperon-output over one local socket at a time
// (OutputHostLauncher finds or starts the host and hands the socket over).
//
// Guarantees: a port call never waits for the host. Commands are encoded and
// written in the order they were made; while the host does not keep up, the
// commands that a later one makes pointless (the picture, a setting, a
// display's configuration) are dropped in favour of the later one, so the
// backlog a slow or stopped host leaves behind stays small whatever the
// program sends. Every value that makes up the picture is remembered, with or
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
    // client's own queue, where later ones replace those they make pointless.
    static constexpr qint64 writeAheadBytes = 512 * 1024;
    // A queue beyond this (a host that stopped reading, with commands that do
    // not replace each other) is dropped whole; the whole picture is sent
    // again once the host reads.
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

    // MARK: the picture as remembered
    const std::optional<OutputState>& state() const { return m_state; }
    // The serial of the last ApplyCommand; PresentedEvent names it back.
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

    // MARK: OutputStateSink
    void apply(const OutputState& state, bool animated) override;
    void setCrossfadeDuration(double seconds) override;
    void setTheme(const SlideTheme& theme) override;
    void setLogo(const std::optional<QImage>& image) override;

    // MARK: OutputDisplays
    void configure(const OutputConfiguration& configuration) override;
    void removeOutput(quint32 displayID) override;
    void removeAllOutputs() override;
    bool hasOpenOutputs() const override;
    QList<AvailableScreen> availableScreens() const override;

    // MARK: OutputTransport
    std::optional<PlaybackPosition> mediaPlaybackPosition() const override { return m_status.position; }
    bool isMediaPlaying() const override { return m_status.isPlaying; }
    void refreshFrameSource() override;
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
    bool isCapturing() const override { return m_status.isCapturing; }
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

    // The picture a program sends shows nothing on air: no slide, medium,
    // capture, page, logo, clock, notice, caption or black (the next slide
    // of the stage displays does not count).
    static bool showsNothing(const OutputState& state);
    // The host shows the picture an earlier run of the program left, and
    // keeps it until this program has something on air or the operator
    // clears the outputs (clear text, clear all: a cleared state).
    bool keepsAdoptedPicture() const { return m_keepsAdoptedPicture; }
    // That picture as the audience sees it, the size of the mirror, for the
    // program mirror to show meanwhile; null while this program's own shows.
    const QImage& earlierPicture() const { return m_earlierPicture; }

signals:
    void welcomed(qint64 hostPid, bool hasPicture);
    void ponged(quint32 serial);
    // The connection ended: the host closed it, or it broke the protocol
    // (misbehaved: it is not to be trusted any longer).
    void connectionLost(const QString& reason, bool misbehaved);
    void statusChanged();
    void presented(quint64 serial);
    void grabbed(quint64 serial, const QImage& image);
    void sharedFramesChanged();
    void earlierPictureChanged();

private:
    void setEarlierPicture(const QImage& picture);
    void outputsChanged();
    void sendPicture();
    struct Queued {
        OutputHostProtocol::Command command;
        QByteArray bytes;
    };

    void send(const OutputHostProtocol::Command& command);
    void write(const QByteArray& bytes);
    void enqueue(const OutputHostProtocol::Command& command, QByteArray bytes);
    void flushQueue();
    void replay();
    void sendStillViewerSizes();
    QList<double> stillViewerSizes();
    void readEvents();
    void handle(const OutputHostProtocol::Event& event);
    void lose(const QString& reason, bool misbehaved);

    std::unique_ptr<DisplayProvider> m_displays;

    // The connection.
    std::unique_ptr<QLocalSocket> m_socket;
    std::unique_ptr<OutputHostProtocol::FrameReader> m_reader;
    std::deque<Queued> m_queue;
    qint64 m_queuedBytes = 0;
    // The queue overflowed and was dropped: the whole picture goes once the host reads again.
    bool m_replayWhenDrained = false;
    std::optional<OutputHostProtocol::WelcomeEvent> m_welcome;
    quint32 m_lastPing = 0;
    quint64 m_lastGrab = 0;

    // The picture, remembered for the next host.
    std::map<quint32, OutputConfiguration> m_configurations;
    std::optional<OutputState> m_state;
    // Some host has welcomed this program: a later host is a restarted one,
    // which takes the program's picture at once.
    bool m_everWelcomed = false;
    bool m_pictureAwaitsWelcome = false;
    bool m_keepsAdoptedPicture = false;
    QImage m_earlierPicture;
    quint64 m_stateSerial = 0;
    std::optional<double> m_crossfadeSeconds;
    std::optional<SlideTheme> m_theme;
    std::optional<QImage> m_logo;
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
    std::optional<OutputHostProtocol::SharedFramesEvent> m_sharedFrames;
};

} // namespace vesperon
