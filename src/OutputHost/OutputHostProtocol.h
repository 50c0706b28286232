#pragma once

#include <LiveKit/Outputs/OutputConfiguration.h>
#include <LiveKit/Outputs/OutputTransport.h>
#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Broadcast/NDIError.h>
#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Outputs/PlaybackReading.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Values/MediaCue.h>

#include <Platform/Wire/WireError.h>
#include <Platform/Wire/WireFrameReader.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <limits>
#include <optional>
#include <variant>

namespace vesperon {

// The messages between the program and its output host (vesperon-output),
// the process that owns every output window, so that a stall or a crash of
// the control window never reaches the projector. Each message is one frame:
// a 4-byte big-endian length, then that many bytes: a 1-byte message type and
// its fields in the compact binary form of OutputWire (big-endian integers,
// IEEE doubles, length-prefixed UTF-8). Commands go from the program to the
// host, events come back. A picture too large for one frame is the one
// message that takes several (see maxPartBytes).
//
// Each side treats the other as a peer it does not trust: a frame is read only
// up to the size its direction allows, only the known messages with exactly
// their fields are accepted, and every value is range-checked. The first bad
// frame ends the conversation (decoding throws OutputHostProtocol::Error).
// Values, any thread.
namespace OutputHostProtocol {

// Bumped whenever a message or a value changes its form; Hello and Welcome
// carry it, and a side that hears another version ends the conversation.
constexpr quint32 version = 4;

// Pictures (the logo, grabbed pictures) are at most 8K UHD.
constexpr int maxImageWidth = 7680;
constexpr int maxImageHeight = 4320;
constexpr qsizetype maxImageBytes = qsizetype(maxImageWidth) * maxImageHeight * 4;
// One slide in the song codec's stored form: as large as the song file it
// comes from may be (the song store reads files up to this size), so that
// every slide the operator can open reaches the projector whole.
constexpr qsizetype maxSlideBytes = 64 * 1024 * 1024;
// Any other text: captions, notices, names, device ids.
constexpr qsizetype maxTextBytes = 256 * 1024;
// Media on disk with long Korean folder names, percent-encoded, stays far below.
constexpr qsizetype maxURLBytes = 32 * 1024;
// Lists: displays, widgets of a stage layout, still viewer sizes.
constexpr qsizetype maxListCount = 4096;
// Display windows a host has open: one per display, and no machine drives more.
constexpr qsizetype maxOpenOutputs = 64;
// Seconds of a medium, a seek or a crossfade beyond this are no service's.
constexpr double maxSeconds = 1.0e7;
constexpr double maxCrossfadeSeconds = 60.0;
constexpr int maxStepMilliseconds = 60000;
// The pictures the control window's cards show of the captured window and of
// the web page: fitted within this size, twice the cards' thumbnails with room.
constexpr int maxPreviewWidth = 320;
constexpr int maxPreviewHeight = 180;
// X resource ids, window ids among them, have 29 bits; 0 is none.
constexpr quint32 maxWindowID = 0x1fffffff;
// The sides of an X window are 16-bit.
constexpr int maxWindowExtent = 65535;
// Why a capture could not start: a line for the operator.
constexpr qsizetype maxReasonBytes = 4096;

// The largest frame (type byte and fields, without the length) of each
// direction: a picture of the largest size with room for its message's other
// fields.
constexpr qsizetype maxCommandFrame = maxImageBytes + 64 * 1024;
constexpr qsizetype maxEventFrame = maxImageBytes + 64 * 1024;

// An ApplyCommand whose frame is larger than this crosses in parts: ApplyPart
// frames of at most this many of its bytes each, written one right after the
// other with no other frame between them, which the host puts back together
// (CommandAssembler) and decodes as if the command had come whole. Two
// slides as large as song files may be would not fit the largest frame; in
// parts they cross, while the host holds at most maxApplyBytes of them.
constexpr qsizetype maxPartBytes = 4 * 1024 * 1024;
// The largest ApplyCommand frame, whole or put together: two slides of the
// largest size with room for the rest of the state. What a host holds of a
// picture in parts never exceeds it.
constexpr qsizetype maxApplyBytes = 2 * maxSlideBytes + 16 * maxTextBytes + 16 * maxURLBytes;
// A part's frame: its type, the two sizes, the bytes' length and the bytes.
constexpr qsizetype maxPartFrame = 1 + 4 + 4 + 4 + maxPartBytes;
static_assert(maxPartFrame < maxCommandFrame);
static_assert(maxApplyBytes < std::numeric_limits<qint32>::max());

enum class Type : quint8 {
    // Commands.
    hello = 1,
    apply = 2,
    crossfade = 3,
    theme = 4,
    logo = 5,
    configure = 6,
    removeOutput = 7,
    removeAllOutputs = 8,
    prewarm = 9,
    // 10 is retired (the frame source refresh, which a host now does itself):
    // never given again, and refused.
    transport = 11,
    seek = 12,
    muted = 13,
    volume = 14,
    fit = 15,
    // 16 is retired (the host's own window picker, which the program's replaced):
    // never given again, and refused.
    measuresPlayback = 17,
    audioDevice = 18,
    shareWindow = 19,
    broadcastWindow = 20,
    broadcastStyle = 21,
    startNDI = 22,
    stopNDI = 23,
    webPage = 24,
    webPageSnapshotting = 25,
    reloadWebPage = 26,
    stillViewerSizes = 27,
    ping = 28,
    quit = 29,
    step = 30,
    grab = 31,
    // Window capture in the host (numbered apart from the commands above).
    captureWindow = 40,
    stopCapture = 41,
    // A piece of an ApplyCommand's frame (see maxPartBytes): not a command of
    // its own, so never one of Command's alternatives.
    applyPart = 42,
    // Events.
    welcome = 128,
    pong = 129,
    status = 130,
    playbackReading = 131,
    captureEnded = 132,
    mediaEnded = 133,
    mediaRefused = 134,
    mainThreadRecovered = 135,
    requestStop = 136,
    windowClosed = 137,
    screensChanged = 138,
    shareWindowClosed = 139,
    broadcastWindowClosed = 140,
    ndiFailed = 141,
    ndiStarted = 142,
    presented = 143,
    grabbed = 144,
    sharedFrames = 145,
    earlierPicture = 146,
    refused = 147,
    // Window capture and web page pictures for the control window's cards.
    captureStarted = 170,
    capturePreview = 171,
    webPageSnapshot = 172,
    webPageFailed = 173,
};

// ---- Commands (program → host) ----

// The first message of every connection.
struct HelloCommand {
    quint32 version = OutputHostProtocol::version;
    qint64 controllerPid = 0;
    bool operator==(const HelloCommand&) const = default;
};
// The serial comes back in PresentedEvent once every audience window drew the
// state, from a host started to report it (vesperon-output --reports-presents).
struct ApplyCommand {
    quint64 serial = 0;
    OutputState state;
    bool animated = false;
    bool operator==(const ApplyCommand&) const = default;
};
struct CrossfadeCommand {
    double seconds = 0;
    bool operator==(const CrossfadeCommand&) const = default;
};
struct ThemeCommand {
    SlideTheme theme = SlideTheme::sanctuary();
    bool operator==(const ThemeCommand&) const = default;
};
// None hides the logo. A picture beyond maxImageWidth × maxImageHeight is
// scaled down to fit on the way (no display is larger).
struct LogoCommand {
    std::optional<QImage> image;
    bool operator==(const LogoCommand&) const = default;
};
struct ConfigureCommand {
    OutputConfiguration configuration;
    bool operator==(const ConfigureCommand&) const = default;
};
struct RemoveOutputCommand {
    quint32 displayID = 0;
    bool operator==(const RemoveOutputCommand&) const = default;
};
struct RemoveAllOutputsCommand {
    bool operator==(const RemoveAllOutputsCommand&) const = default;
};
struct PrewarmCommand {
    QUrl url;
    bool operator==(const PrewarmCommand&) const = default;
};
struct TransportCommand {
    enum class Action : quint8 { pause, resume, restart };
    Action action = Action::pause;
    bool operator==(const TransportCommand&) const = default;
};
struct SeekCommand {
    double seconds = 0;
    bool operator==(const SeekCommand&) const = default;
};
struct MutedCommand {
    bool muted = false;
    bool operator==(const MutedCommand&) const = default;
};
// 0 … 1.
struct VolumeCommand {
    double volume = 1.0;
    bool operator==(const VolumeCommand&) const = default;
};
struct FitCommand {
    MediaCue::Fit fit = MediaCue::Fit::fit;
    bool operator==(const FitCommand&) const = default;
};
struct MeasuresPlaybackCommand {
    bool measures = false;
    bool operator==(const MeasuresPlaybackCommand&) const = default;
};
// None: the system default.
struct AudioDeviceCommand {
    std::optional<QString> uid;
    bool operator==(const AudioDeviceCommand&) const = default;
};
// None hides the share window.
struct ShareWindowCommand {
    std::optional<SlideTheme> theme;
    bool operator==(const ShareWindowCommand&) const = default;
};
// None hides the broadcast window.
struct BroadcastWindowCommand {
    std::optional<BroadcastStyle> style;
    bool operator==(const BroadcastWindowCommand&) const = default;
};
struct BroadcastStyleCommand {
    BroadcastStyle style;
    bool operator==(const BroadcastStyleCommand&) const = default;
};
// Answered by NDIStartedEvent with the same serial.
struct StartNDICommand {
    quint64 serial = 0;
    BroadcastStyle style;
    bool operator==(const StartNDICommand&) const = default;
};
struct StopNDICommand {
    bool operator==(const StopNDICommand&) const = default;
};
// None unloads the page.
struct WebPageCommand {
    std::optional<QUrl> url;
    bool operator==(const WebPageCommand&) const = default;
};
struct WebPageSnapshottingCommand {
    bool fast = false;
    bool operator==(const WebPageSnapshottingCommand&) const = default;
};
struct ReloadWebPageCommand {
    bool operator==(const ReloadWebPageCommand&) const = default;
};
// The program mirror's still picture sizes (each finite and above 0), for prewarming.
struct StillViewerSizesCommand {
    QList<double> pixelSizes;
    bool operator==(const StillViewerSizesCommand&) const = default;
};
// Answered by PongEvent with the same serial once every command before it was applied.
struct PingCommand {
    quint32 serial = 0;
    bool operator==(const PingCommand&) const = default;
};
struct QuitCommand {
    bool operator==(const QuitCommand&) const = default;
};
// Test mode only: advance the stepped animation clock (0 … maxStepMilliseconds).
struct StepCommand {
    int milliseconds = 0;
    bool operator==(const StepCommand&) const = default;
};
// Test mode only: answered by GrabbedEvent with the composed picture of the display.
struct GrabCommand {
    quint64 serial = 0;
    quint32 displayID = 0;
    bool operator==(const GrabCommand&) const = default;
};
// The window the operator picked in the program: the host captures it for
// the outputs (replacing any capture) and answers with CaptureStartedEvent
// of the same serial. windowID: 1 … maxWindowID; each side of pixelSize
// 1 … maxWindowExtent (the size the capture is scaled from).
struct CaptureWindowCommand {
    quint64 serial = 0;
    quint32 windowID = 0;
    QSize pixelSize;
    bool operator==(const CaptureWindowCommand&) const = default;
};
// Ends the capture, as the operator's "공유 끝내기" does; no CaptureEndedEvent follows.
struct StopCaptureCommand {
    bool operator==(const StopCaptureCommand&) const = default;
};

using Command =
    std::variant<HelloCommand, ApplyCommand, CrossfadeCommand, ThemeCommand, LogoCommand, ConfigureCommand,
                 RemoveOutputCommand, RemoveAllOutputsCommand, PrewarmCommand, TransportCommand, SeekCommand,
                 MutedCommand, VolumeCommand, FitCommand, MeasuresPlaybackCommand, AudioDeviceCommand,
                 ShareWindowCommand, BroadcastWindowCommand, BroadcastStyleCommand, StartNDICommand, StopNDICommand,
                 WebPageCommand, WebPageSnapshottingCommand, ReloadWebPageCommand, StillViewerSizesCommand, PingCommand,
                 QuitCommand, StepCommand, GrabCommand, CaptureWindowCommand, StopCaptureCommand>;

// ---- Events (host → program) ----

// What the host's transport and displays report; StatusEvent carries it on every change.
struct HostStatus {
    std::optional<OutputTransport::PlaybackPosition> position;
    bool isPlaying = false;
    bool hasPlaybackTarget = false;
    bool isMuted = true;
    double volume = 1.0;
    MediaCue::Fit fit = MediaCue::Fit::fit;
    bool hasOpenOutputs = false;
    bool hasAudienceView = false;
    QList<AvailableScreen> screens;

    // Field by field (the position has no comparison of its own).
    bool operator==(const HostStatus& other) const;
};

// The answer to Hello. hasPicture: the host still shows a previous
// controller's picture. openOutputs: the display windows it has open, each
// with the configuration it shows (its role, display and look), so that a
// restarted program takes them over as they are: at most maxOpenOutputs,
// one per display, every one enabled (a disabled configuration has no window).
struct WelcomeEvent {
    quint32 version = OutputHostProtocol::version;
    qint64 hostPid = 0;
    bool hasPicture = false;
    QList<OutputConfiguration> openOutputs{};
    bool operator==(const WelcomeEvent&) const = default;
};
struct PongEvent {
    quint32 serial = 0;
    bool operator==(const PongEvent&) const = default;
};
struct StatusEvent {
    HostStatus status;
    bool operator==(const StatusEvent&) const = default;
};
struct PlaybackReadingEvent {
    std::optional<PlaybackReading> reading;
    bool operator==(const PlaybackReadingEvent&) const = default;
};
struct CaptureEndedEvent {
    bool operator==(const CaptureEndedEvent&) const = default;
};
// The medium on air ended and asks for black.
struct MediaEndedEvent {
    bool operator==(const MediaEndedEvent&) const = default;
};
struct MediaRefusedEvent {
    QString message;
    bool operator==(const MediaRefusedEvent&) const = default;
};
struct MainThreadRecoveredEvent {
    bool operator==(const MainThreadRecoveredEvent&) const = default;
};
struct RequestStopEvent {
    quint32 displayID = 0;
    bool operator==(const RequestStopEvent&) const = default;
};
struct WindowClosedEvent {
    quint32 displayID = 0;
    bool operator==(const WindowClosedEvent&) const = default;
};
struct ScreensChangedEvent {
    bool operator==(const ScreensChangedEvent&) const = default;
};
struct ShareWindowClosedEvent {
    bool operator==(const ShareWindowClosedEvent&) const = default;
};
struct BroadcastWindowClosedEvent {
    bool operator==(const BroadcastWindowClosedEvent&) const = default;
};
struct NDIFailedEvent {
    NDIError error = NDIError::senderFailed();
    bool operator==(const NDIFailedEvent&) const = default;
};
// The answer to StartNDICommand: none when sending started or was already running.
struct NDIStartedEvent {
    quint64 serial = 0;
    std::optional<NDIError> error;
    bool operator==(const NDIStartedEvent&) const = default;
};
// The state of the ApplyCommand with that serial was drawn by every open audience window.
struct PresentedEvent {
    quint64 serial = 0;
    bool operator==(const PresentedEvent&) const = default;
};
// Test mode: the answer to GrabCommand; a null image when the display has no window.
struct GrabbedEvent {
    quint64 serial = 0;
    QImage image;
    bool operator==(const GrabbedEvent&) const = default;
};
// Where the program mirror reads the audience picture's video frames.
struct SharedFramesEvent {
    QString name;
    quint64 generation = 0;
    bool operator==(const SharedFramesEvent&) const = default;
};

// Right after a welcome that says the host keeps an earlier controller's
// picture: that picture as the first audience window shows it, fitted within
// the mirror's size, so that the program mirror can show what the projector
// shows until the program puts a picture of its own on air.
struct EarlierPictureEvent {
    QImage image;
    bool operator==(const EarlierPictureEvent&) const = default;
};

// The host is driven by another controller, which still answers its pings:
// sent in place of the welcome, and to a controller that fell silent and
// was replaced; the connection then ends. Nothing is wrong with the host.
// controllerPid: the process the kernel names for the other connection.
struct RefusedEvent {
    qint64 controllerPid = 0;
    bool operator==(const RefusedEvent&) const = default;
};

// The outcome of the CaptureWindowCommand with that serial: an empty error
// when frames flow (CaptureEndedEvent tells its end later), else why the
// window could not be captured (at most maxReasonBytes).
struct CaptureStartedEvent {
    quint64 serial = 0;
    QString error;
    bool operator==(const CaptureStartedEvent&) const = default;
};
// A frame of the running capture with that serial, for the capture card:
// never null, within maxPreviewWidth × maxPreviewHeight (a larger picture is
// scaled down on the way). The host sends a few a second to a controller
// that keeps up with them.
struct CapturePreviewEvent {
    quint64 serial = 0;
    QImage image;
    bool operator==(const CapturePreviewEvent&) const = default;
};
// The web page's latest snapshot for the web page card, within
// maxPreviewWidth × maxPreviewHeight as a capture preview; a null image
// when there is none (no page, or its process ended).
struct WebPageSnapshotEvent {
    QImage image;
    bool operator==(const WebPageSnapshotEvent&) const = default;
};

// The web page at that address could not be shown (its process stopped,
// refused to run or refused the address): the reason in the operator's words,
// at most maxReasonBytes. The page is off the output by then.
struct WebPageFailedEvent {
    std::optional<QUrl> url;
    QString reason;
    bool operator==(const WebPageFailedEvent&) const = default;
};

using Event =
    std::variant<WelcomeEvent, PongEvent, StatusEvent, PlaybackReadingEvent, CaptureEndedEvent, MediaEndedEvent,
                 MediaRefusedEvent, MainThreadRecoveredEvent, RequestStopEvent, WindowClosedEvent, ScreensChangedEvent,
                 ShareWindowClosedEvent, BroadcastWindowClosedEvent, NDIFailedEvent, NDIStartedEvent, PresentedEvent,
                 GrabbedEvent, SharedFramesEvent, EarlierPictureEvent, RefusedEvent, CaptureStartedEvent,
                 CapturePreviewEvent, WebPageSnapshotEvent, WebPageFailedEvent>;

// Every broken frame or value of this conversation.
using Error = WireError;

// The picture scaled down (never up) to fit within maxPreviewWidth ×
// maxPreviewHeight, in its proportions; the picture itself when it fits.
QImage previewOf(const QImage& picture);

// Whole frames, length included: one frame for every message but an
// ApplyCommand beyond maxPartBytes, which gives its ApplyPart frames one
// after the other. Encoding checks only what it must to write a frame the
// decoder can read (see OutputWire for the slide rule); it throws
// Error::Kind::unencodable for a value beyond the wire's bounds. cutSlides,
// when given, receives the uuids of the slides that crossed as stand-ins for
// being larger than maxSlideBytes.
QByteArray encode(const Command& command, QStringList* cutSlides = nullptr);
QByteArray encode(const Event& event);

// One ApplyPart frame, length included: `bytes` at `offset` of an ApplyCommand
// frame of totalBytes. Throws unencodable for sizes the host would refuse
// whatever came before (see CommandAssembler for the order it expects).
QByteArray encodePart(qsizetype totalBytes, qsizetype offset, QByteArrayView bytes);

// One frame's type byte and fields (without the length). Throw Error.
// An ApplyPart is no command: decodeCommand refuses it (CommandAssembler takes it).
Command decodeCommand(const QByteArray& frame);
Event decodeEvent(const QByteArray& frame);

// The message type's name, for logs ("apply", "pong").
const char* name(const Command& command);
const char* name(const Event& event);

// Cuts the byte stream into frames; a length above maxFrame (maxCommandFrame
// on the host, maxEventFrame in the program) throws at once.
using FrameReader = WireFrameReader;

} // namespace OutputHostProtocol
} // namespace vesperon
