#include "OutputHostProtocol.h"

#include "OutputWire.h"

#include <QtEndian>

#include <array>
#include <limits>
#include <type_traits>
#include <utility>

namespace vesperon::OutputHostProtocol {

using OutputWire::Reader;
using OutputWire::Writer;

namespace {

// A command's type byte is 1 + its place in Command, an event's 128 + its place in Event.
constexpr quint8 firstCommandType = 1;
constexpr quint8 firstEventType = 128;
// Process ids above this are beyond any Linux pid_max; 0 and below would make
// a signal meant for one process reach a whole group.
constexpr qint64 maxPid = std::numeric_limits<qint32>::max();

template <typename T, typename Variant, std::size_t I = 0> constexpr std::size_t indexIn()
{
    static_assert(I < std::variant_size_v<Variant>, "not a message of this direction");
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, T>)
        return I;
    else
        return indexIn<T, Variant, I + 1>();
}

static_assert(firstCommandType + indexIn<HelloCommand, Command>() == quint8(Type::hello));
static_assert(firstCommandType + indexIn<ApplyCommand, Command>() == quint8(Type::apply));
static_assert(firstCommandType + indexIn<StillViewerSizesCommand, Command>() == quint8(Type::stillViewerSizes));
static_assert(firstCommandType + indexIn<GrabCommand, Command>() == quint8(Type::grab));
static_assert(firstCommandType + std::variant_size_v<Command> <= firstEventType);
static_assert(firstEventType + indexIn<WelcomeEvent, Event>() == quint8(Type::welcome));
static_assert(firstEventType + indexIn<NDIStartedEvent, Event>() == quint8(Type::ndiStarted));
static_assert(firstEventType + indexIn<SharedFramesEvent, Event>() == quint8(Type::sharedFrames));
static_assert(firstEventType + indexIn<EarlierPictureEvent, Event>() == quint8(Type::earlierPicture));

constexpr std::array<const char*, std::variant_size_v<Command>> commandNames = {
    "hello",
    "apply",
    "crossfade",
    "theme",
    "logo",
    "configure",
    "removeOutput",
    "removeAllOutputs",
    "prewarm",
    "refreshFrameSource",
    "transport",
    "seek",
    "muted",
    "volume",
    "fit",
    "pickCaptureWindow",
    "measuresPlayback",
    "audioDevice",
    "shareWindow",
    "broadcastWindow",
    "broadcastStyle",
    "startNDI",
    "stopNDI",
    "webPage",
    "webPageSnapshotting",
    "reloadWebPage",
    "stillViewerSizes",
    "ping",
    "quit",
    "step",
    "grab",
};
constexpr std::array<const char*, std::variant_size_v<Event>> eventNames = {
    "welcome",
    "pong",
    "status",
    "playbackReading",
    "captureEnded",
    "mediaEnded",
    "mediaRefused",
    "mainThreadRecovered",
    "requestStop",
    "windowClosed",
    "screensChanged",
    "shareWindowClosed",
    "broadcastWindowClosed",
    "ndiFailed",
    "ndiStarted",
    "presented",
    "grabbed",
    "sharedFrames",
    "earlierPicture",
};

void writePid(Writer& out, qint64 pid)
{
    if (pid < 1 || pid > maxPid)
        throw Error(Error::Kind::unencodable, QStringLiteral("a process id of %1").arg(pid));
    out.i64(pid);
}

qint64 readPid(Reader& in)
{
    const qint64 pid = in.i64();
    if (pid < 1 || pid > maxPid)
        in.fail(QStringLiteral("a process id of %1").arg(pid));
    return pid;
}

// ---- The fields of each message; messages without fields have none on the wire. ----

template <typename T>
requires std::is_empty_v<T>
void fields(Writer&, const T&) {}
template <typename T>
requires std::is_empty_v<T> T read(Reader&, std::type_identity<T>)
{
    return T{};
}

void fields(Writer& out, const HelloCommand& message)
{
    // Hello and Welcome keep this form in every version, so a mismatch is always told.
    out.u32(message.version);
    writePid(out, message.controllerPid);
}
HelloCommand read(Reader& in, std::type_identity<HelloCommand>)
{
    HelloCommand message;
    message.version = in.u32();
    message.controllerPid = readPid(in);
    return message;
}

void fields(Writer& out, const ApplyCommand& message)
{
    out.u64(message.serial);
    OutputWire::write(out, message.state);
    out.flag(message.animated);
}
ApplyCommand read(Reader& in, std::type_identity<ApplyCommand>)
{
    ApplyCommand message;
    message.serial = in.u64();
    message.state = OutputWire::readOutputState(in);
    message.animated = in.flag();
    return message;
}

void fields(Writer& out, const CrossfadeCommand& message)
{
    out.real(message.seconds, 0, maxCrossfadeSeconds, "a crossfade");
}
CrossfadeCommand read(Reader& in, std::type_identity<CrossfadeCommand>)
{
    return CrossfadeCommand{in.real(0, maxCrossfadeSeconds, "a crossfade")};
}

void fields(Writer& out, const ThemeCommand& message)
{
    OutputWire::write(out, message.theme);
}
ThemeCommand read(Reader& in, std::type_identity<ThemeCommand>)
{
    return ThemeCommand{OutputWire::readSlideTheme(in)};
}

void fields(Writer& out, const LogoCommand& message)
{
    out.flag(message.image.has_value());
    if (!message.image)
        return;
    const QImage& image = *message.image;
    // No display is larger than the bound, so a larger logo (a print-size
    // file) is drawn smaller anyway: it crosses scaled down rather than not at all.
    if (image.width() > maxImageWidth || image.height() > maxImageHeight)
        OutputWire::write(out,
                          image.scaled(maxImageWidth, maxImageHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        OutputWire::write(out, image);
}
LogoCommand read(Reader& in, std::type_identity<LogoCommand>)
{
    return LogoCommand{OutputWire::readOptional(in, OutputWire::readImage)};
}

void fields(Writer& out, const ConfigureCommand& message)
{
    OutputWire::write(out, message.configuration);
}
ConfigureCommand read(Reader& in, std::type_identity<ConfigureCommand>)
{
    return ConfigureCommand{OutputWire::readOutputConfiguration(in)};
}

void fields(Writer& out, const RemoveOutputCommand& message)
{
    out.u32(message.displayID);
}
RemoveOutputCommand read(Reader& in, std::type_identity<RemoveOutputCommand>)
{
    return RemoveOutputCommand{in.u32()};
}

void fields(Writer& out, const PrewarmCommand& message)
{
    OutputWire::write(out, message.url);
}
PrewarmCommand read(Reader& in, std::type_identity<PrewarmCommand>)
{
    return PrewarmCommand{OutputWire::readURL(in)};
}

void fields(Writer& out, const TransportCommand& message)
{
    out.enumeration(message.action);
}
TransportCommand read(Reader& in, std::type_identity<TransportCommand>)
{
    return TransportCommand{in.enumeration(TransportCommand::Action::restart, "a transport action")};
}

void fields(Writer& out, const SeekCommand& message)
{
    out.real(message.seconds, 0, maxSeconds, "a seek");
}
SeekCommand read(Reader& in, std::type_identity<SeekCommand>)
{
    return SeekCommand{in.real(0, maxSeconds, "a seek")};
}

void fields(Writer& out, const MutedCommand& message)
{
    out.flag(message.muted);
}
MutedCommand read(Reader& in, std::type_identity<MutedCommand>)
{
    return MutedCommand{in.flag()};
}

void fields(Writer& out, const VolumeCommand& message)
{
    out.real(message.volume, 0, 1, "a volume");
}
VolumeCommand read(Reader& in, std::type_identity<VolumeCommand>)
{
    return VolumeCommand{in.real(0, 1, "a volume")};
}

void fields(Writer& out, const FitCommand& message)
{
    out.enumeration(message.fit);
}
FitCommand read(Reader& in, std::type_identity<FitCommand>)
{
    return FitCommand{in.enumeration(MediaCue::Fit::actualSize, "a fit")};
}

void fields(Writer& out, const MeasuresPlaybackCommand& message)
{
    out.flag(message.measures);
}
MeasuresPlaybackCommand read(Reader& in, std::type_identity<MeasuresPlaybackCommand>)
{
    return MeasuresPlaybackCommand{in.flag()};
}

void fields(Writer& out, const AudioDeviceCommand& message)
{
    out.flag(message.uid.has_value());
    if (message.uid)
        out.text(*message.uid, maxTextBytes, "an audio device");
}
AudioDeviceCommand read(Reader& in, std::type_identity<AudioDeviceCommand>)
{
    return AudioDeviceCommand{
        OutputWire::readOptional(in, [](Reader& fields) { return fields.text(maxTextBytes, "an audio device"); })};
}

void fields(Writer& out, const ShareWindowCommand& message)
{
    OutputWire::writeOptional(out, message.theme);
}
ShareWindowCommand read(Reader& in, std::type_identity<ShareWindowCommand>)
{
    return ShareWindowCommand{OutputWire::readOptional(in, OutputWire::readSlideTheme)};
}

void fields(Writer& out, const BroadcastWindowCommand& message)
{
    OutputWire::writeOptional(out, message.style);
}
BroadcastWindowCommand read(Reader& in, std::type_identity<BroadcastWindowCommand>)
{
    return BroadcastWindowCommand{OutputWire::readOptional(in, OutputWire::readBroadcastStyle)};
}

void fields(Writer& out, const BroadcastStyleCommand& message)
{
    OutputWire::write(out, message.style);
}
BroadcastStyleCommand read(Reader& in, std::type_identity<BroadcastStyleCommand>)
{
    return BroadcastStyleCommand{OutputWire::readBroadcastStyle(in)};
}

void fields(Writer& out, const StartNDICommand& message)
{
    out.u64(message.serial);
    OutputWire::write(out, message.style);
}
StartNDICommand read(Reader& in, std::type_identity<StartNDICommand>)
{
    StartNDICommand message;
    message.serial = in.u64();
    message.style = OutputWire::readBroadcastStyle(in);
    return message;
}

void fields(Writer& out, const WebPageCommand& message)
{
    OutputWire::writeOptional(out, message.url);
}
WebPageCommand read(Reader& in, std::type_identity<WebPageCommand>)
{
    return WebPageCommand{OutputWire::readOptional(in, OutputWire::readURL)};
}

void fields(Writer& out, const WebPageSnapshottingCommand& message)
{
    out.flag(message.fast);
}
WebPageSnapshottingCommand read(Reader& in, std::type_identity<WebPageSnapshottingCommand>)
{
    return WebPageSnapshottingCommand{in.flag()};
}

void fields(Writer& out, const StillViewerSizesCommand& message)
{
    if (message.pixelSizes.size() > maxListCount)
        throw Error(Error::Kind::unencodable, QStringLiteral("%1 still sizes").arg(message.pixelSizes.size()));
    out.u32(quint32(message.pixelSizes.size()));
    for (const double size : message.pixelSizes)
        out.real(size, 0, OutputWire::maxMagnitude, "a still size");
}
StillViewerSizesCommand read(Reader& in, std::type_identity<StillViewerSizesCommand>)
{
    StillViewerSizesCommand message;
    const qsizetype count = in.count(maxListCount, 8, "still sizes");
    message.pixelSizes.reserve(count);
    for (qsizetype index = 0; index < count; ++index)
        message.pixelSizes.append(in.real(0, OutputWire::maxMagnitude, "a still size"));
    return message;
}

void fields(Writer& out, const PingCommand& message)
{
    out.u32(message.serial);
}
PingCommand read(Reader& in, std::type_identity<PingCommand>)
{
    return PingCommand{in.u32()};
}

void fields(Writer& out, const StepCommand& message)
{
    if (message.milliseconds < 0 || message.milliseconds > maxStepMilliseconds)
        throw Error(Error::Kind::unencodable, QStringLiteral("a step of %1 ms").arg(message.milliseconds));
    out.u32(quint32(message.milliseconds));
}
StepCommand read(Reader& in, std::type_identity<StepCommand>)
{
    const quint32 milliseconds = in.u32();
    if (milliseconds > quint32(maxStepMilliseconds))
        in.fail(QStringLiteral("a step of %1 ms").arg(milliseconds));
    return StepCommand{int(milliseconds)};
}

void fields(Writer& out, const GrabCommand& message)
{
    out.u64(message.serial);
    out.u32(message.displayID);
}
GrabCommand read(Reader& in, std::type_identity<GrabCommand>)
{
    GrabCommand message;
    message.serial = in.u64();
    message.displayID = in.u32();
    return message;
}

void fields(Writer& out, const WelcomeEvent& message)
{
    out.u32(message.version);
    writePid(out, message.hostPid);
    out.flag(message.hasPicture);
}
WelcomeEvent read(Reader& in, std::type_identity<WelcomeEvent>)
{
    WelcomeEvent message;
    message.version = in.u32();
    message.hostPid = readPid(in);
    message.hasPicture = in.flag();
    return message;
}

void fields(Writer& out, const PongEvent& message)
{
    out.u32(message.serial);
}
PongEvent read(Reader& in, std::type_identity<PongEvent>)
{
    return PongEvent{in.u32()};
}

void fields(Writer& out, const StatusEvent& message)
{
    const HostStatus& status = message.status;
    OutputWire::writeOptional(out, status.position);
    out.flag(status.isPlaying);
    out.flag(status.hasPlaybackTarget);
    out.flag(status.isMuted);
    out.number(status.volume, "a volume");
    out.enumeration(status.fit);
    out.flag(status.isCapturing);
    out.flag(status.hasOpenOutputs);
    out.flag(status.hasAudienceView);
    if (status.screens.size() > maxListCount)
        throw Error(Error::Kind::unencodable, QStringLiteral("%1 screens").arg(status.screens.size()));
    out.u32(quint32(status.screens.size()));
    for (const AvailableScreen& screen : status.screens)
        OutputWire::write(out, screen);
}
StatusEvent read(Reader& in, std::type_identity<StatusEvent>)
{
    StatusEvent message;
    HostStatus& status = message.status;
    status.position = OutputWire::readOptional(in, OutputWire::readPlaybackPosition);
    status.isPlaying = in.flag();
    status.hasPlaybackTarget = in.flag();
    status.isMuted = in.flag();
    status.volume = in.number("a volume");
    status.fit = in.enumeration(MediaCue::Fit::actualSize, "a fit");
    status.isCapturing = in.flag();
    status.hasOpenOutputs = in.flag();
    status.hasAudienceView = in.flag();
    const qsizetype screens = in.count(maxListCount, 4 + 4 + 16, "screens");
    status.screens.reserve(screens);
    for (qsizetype index = 0; index < screens; ++index)
        status.screens.append(OutputWire::readAvailableScreen(in));
    return message;
}

void fields(Writer& out, const PlaybackReadingEvent& message)
{
    OutputWire::writeOptional(out, message.reading);
}
PlaybackReadingEvent read(Reader& in, std::type_identity<PlaybackReadingEvent>)
{
    return PlaybackReadingEvent{OutputWire::readOptional(in, OutputWire::readPlaybackReading)};
}

void fields(Writer& out, const MediaRefusedEvent& message)
{
    out.text(message.message, maxTextBytes, "a refusal");
}
MediaRefusedEvent read(Reader& in, std::type_identity<MediaRefusedEvent>)
{
    return MediaRefusedEvent{in.text(maxTextBytes, "a refusal")};
}

void fields(Writer& out, const RequestStopEvent& message)
{
    out.u32(message.displayID);
}
RequestStopEvent read(Reader& in, std::type_identity<RequestStopEvent>)
{
    return RequestStopEvent{in.u32()};
}

void fields(Writer& out, const WindowClosedEvent& message)
{
    out.u32(message.displayID);
}
WindowClosedEvent read(Reader& in, std::type_identity<WindowClosedEvent>)
{
    return WindowClosedEvent{in.u32()};
}

void fields(Writer& out, const NDIFailedEvent& message)
{
    OutputWire::write(out, message.error);
}
NDIFailedEvent read(Reader& in, std::type_identity<NDIFailedEvent>)
{
    return NDIFailedEvent{OutputWire::readNDIError(in)};
}

void fields(Writer& out, const NDIStartedEvent& message)
{
    out.u64(message.serial);
    OutputWire::writeOptional(out, message.error);
}
NDIStartedEvent read(Reader& in, std::type_identity<NDIStartedEvent>)
{
    NDIStartedEvent message;
    message.serial = in.u64();
    message.error = OutputWire::readOptional(in, OutputWire::readNDIError);
    return message;
}

void fields(Writer& out, const PresentedEvent& message)
{
    out.u64(message.serial);
}
PresentedEvent read(Reader& in, std::type_identity<PresentedEvent>)
{
    return PresentedEvent{in.u64()};
}

void fields(Writer& out, const GrabbedEvent& message)
{
    out.u64(message.serial);
    OutputWire::write(out, message.image);
}
GrabbedEvent read(Reader& in, std::type_identity<GrabbedEvent>)
{
    GrabbedEvent message;
    message.serial = in.u64();
    message.image = OutputWire::readImage(in);
    return message;
}

void fields(Writer& out, const EarlierPictureEvent& message)
{
    OutputWire::write(out, message.image);
}
EarlierPictureEvent read(Reader& in, std::type_identity<EarlierPictureEvent>)
{
    EarlierPictureEvent message;
    message.image = OutputWire::readImage(in);
    return message;
}

void fields(Writer& out, const SharedFramesEvent& message)
{
    out.text(message.name, OutputWire::maxNameBytes, "a shared memory name");
    out.u64(message.generation);
}
SharedFramesEvent read(Reader& in, std::type_identity<SharedFramesEvent>)
{
    SharedFramesEvent message;
    message.name = in.text(OutputWire::maxNameBytes, "a shared memory name");
    message.generation = in.u64();
    return message;
}

// ---- Frames ----

template <typename Variant>
QByteArray encodeFrame(const Variant& message, quint8 firstType, qsizetype maxFrame,
                       const std::array<const char*, std::variant_size_v<Variant>>& names)
{
    Writer out(WireWriter::frame(quint8(firstType + message.index())));
    std::visit([&out](const auto& fieldsOf) { fields(out, fieldsOf); }, message);
    // The other side would refuse it unread; better the sender drops it and says why.
    if (out.frameSize() > maxFrame)
        throw Error(Error::Kind::unencodable,
                    QStringLiteral("%1 of %2 bytes").arg(QLatin1String(names[message.index()])).arg(out.frameSize()));
    return out.finishFrame();
}

template <typename Variant, std::size_t I> Variant decodeAs(Reader& in)
{
    return read(in, std::type_identity<std::variant_alternative_t<I, Variant>>{});
}

template <typename Variant, std::size_t... I> constexpr auto decoders(std::index_sequence<I...>)
{
    return std::array<Variant (*)(Reader&), sizeof...(I)>{&decodeAs<Variant, I>...};
}

template <typename Variant>
Variant decodeFrame(const QByteArray& frame, quint8 firstType,
                    const std::array<const char*, std::variant_size_v<Variant>>& names, const char* direction)
{
    static constexpr auto table = decoders<Variant>(std::make_index_sequence<std::variant_size_v<Variant>>());
    const quint8 type = FrameReader::messageType(frame);
    if (type < firstType || type - firstType >= qsizetype(table.size()))
        FrameReader::refuseType(type, direction);
    const std::size_t index = type - firstType;
    Reader in(QByteArrayView(frame).sliced(1), names[index]);
    Variant message = table[index](in);
    in.finish();
    return message;
}

} // namespace

bool HostStatus::operator==(const HostStatus& other) const
{
    const bool samePosition = position.has_value() == other.position.has_value() &&
                              (!position || (position->currentSeconds == other.position->currentSeconds &&
                                             position->durationSeconds == other.position->durationSeconds));
    return samePosition && isPlaying == other.isPlaying && hasPlaybackTarget == other.hasPlaybackTarget &&
           isMuted == other.isMuted && volume == other.volume && fit == other.fit && isCapturing == other.isCapturing &&
           hasOpenOutputs == other.hasOpenOutputs && hasAudienceView == other.hasAudienceView &&
           screens == other.screens;
}

QByteArray encode(const Command& command)
{
    return encodeFrame(command, firstCommandType, maxCommandFrame, commandNames);
}

QByteArray encode(const Event& event)
{
    return encodeFrame(event, firstEventType, maxEventFrame, eventNames);
}

Command decodeCommand(const QByteArray& frame)
{
    return decodeFrame<Command>(frame, firstCommandType, commandNames, "command");
}

Event decodeEvent(const QByteArray& frame)
{
    return decodeFrame<Event>(frame, firstEventType, eventNames, "event");
}

const char* name(const Command& command)
{
    return commandNames[command.index()];
}

const char* name(const Event& event)
{
    return eventNames[event.index()];
}

} // namespace vesperon::OutputHostProtocol
