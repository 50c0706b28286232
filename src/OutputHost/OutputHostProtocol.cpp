/*
 * Turns commands and events into framed bytes and back. A message's place in its variant picks its
 * type byte, its name for errors and, on reading, its decoder, through tables built and checked at
 * compile time. Messages are written by an overload of fields and taken in by an overload of read,
 * which must go through the same fields in the same order. A message that breaks a limit is
 * refused on encoding with Error::Kind::unencodable. An apply too large for one part leaves as a
 * run of applyPart frames, which the receiver has to join before decodeCommand can take them.
 */
#include "OutputHostProtocol.h"

#include "OutputWire.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>

namespace vesperon::OutputHostProtocol {

using OutputWire::Reader;
using OutputWire::Writer;

namespace {

// A command's type byte is 1 + its place in Command, an event's 128 + its
// place in Event, counting only the messages not numbered apart (below) and
// skipping the numbers retired.
constexpr quint8 firstCommandType = 1;
// Commands stay below this number and events start at it, so a frame decoded in the wrong
// direction finds no place in the table and is refused.
constexpr quint8 firstEventType = 128;
// Numbers of messages the protocol no longer has. No later message takes one,
// so a peer that still sends one is refused rather than misread.
constexpr bool isRetiredType(int type)
{
    // 10: the frame source refresh; a host follows its frame source itself.
    // 16: the host's window picker; the program lists the windows itself.
    return type == 10 || type == 16;
}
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

// The retired numbers lie below 128, so no event skips one, and the events checked here stand
// before those numbered apart. That is why 128 plus the place has to equal the Type value. A
// message put ahead of one of them breaks the build instead of quietly shifting numbers on the
// wire.
static_assert(firstCommandType + std::variant_size_v<Command> <= firstEventType);
static_assert(firstEventType + indexIn<WelcomeEvent, Event>() == quint8(Type::welcome));
static_assert(firstEventType + indexIn<NDIStartedEvent, Event>() == quint8(Type::ndiStarted));
static_assert(firstEventType + indexIn<SharedFramesEvent, Event>() == quint8(Type::sharedFrames));
static_assert(firstEventType + indexIn<EarlierPictureEvent, Event>() == quint8(Type::earlierPicture));
static_assert(firstEventType + indexIn<RefusedEvent, Event>() == quint8(Type::refused));

// Messages numbered apart from the run of their direction, each with its own
// type, so that messages added to the run never take their numbers.
template <typename T> constexpr quint8 typeApart = 0;
// Zero, the value of the general template, means that a message belongs to the run, so a Type
// named here must not be zero.
template <> constexpr quint8 typeApart<CaptureWindowCommand> = quint8(Type::captureWindow);
template <> constexpr quint8 typeApart<StopCaptureCommand> = quint8(Type::stopCapture);
template <> constexpr quint8 typeApart<CaptureStartedEvent> = quint8(Type::captureStarted);
template <> constexpr quint8 typeApart<CapturePreviewEvent> = quint8(Type::capturePreview);
template <> constexpr quint8 typeApart<WebPageSnapshotEvent> = quint8(Type::webPageSnapshot);
template <> constexpr quint8 typeApart<WebPageFailedEvent> = quint8(Type::webPageFailed);

// Each message's type byte, by its place in the variant.
template <typename Variant, std::size_t... I>
constexpr std::array<quint8, sizeof...(I)> wireTypes(quint8 firstType, std::index_sequence<I...>)
{
    constexpr std::array<quint8, sizeof...(I)> apart{typeApart<std::variant_alternative_t<I, Variant>>...};
    std::array<quint8, sizeof...(I)> types{};
    int next = firstType;
    for (std::size_t index = 0; index < types.size(); ++index) {
        // A message numbered apart leaves next alone, so wherever it stands in the variant, the
        // numbers of the run around it stay the same.
        if (apart[index] != 0) {
            types[index] = apart[index];
            continue;
        }
        // With the commands in the order of commandNames, prewarm at place 8 gets 9; next is then
        // 10, which is retired, so transport gets 11. Further on fit gets 15, and measuresPlayback
        // passes over 16 to 17. The loop also gets past retired numbers that are neighbours.
        while (isRetiredType(next))
            ++next;
        types[index] = quint8(next++);
    }
    return types;
}
// The numbers follow from the order of Command, so a message added to the run belongs after the
// run's last one, and a message taken out needs its number added to isRetiredType. Otherwise the
// later ones in the run would move, and a peer with the former numbering would take them for other
// messages.
constexpr auto commandTypes =
    wireTypes<Command>(firstCommandType, std::make_index_sequence<std::variant_size_v<Command>>());
constexpr auto eventTypes = wireTypes<Event>(firstEventType, std::make_index_sequence<std::variant_size_v<Event>>());

// Each type byte's place in the variant; -1 for a byte that is no message of the direction.
template <std::size_t N> constexpr std::array<int, 256> placesOf(const std::array<quint8, N>& types)
{
    // With 256 entries a type byte from the wire can index the table without a range check. Two
    // messages sharing a number would overwrite each other here, which distinctWithin rules out
    // below.
    std::array<int, 256> places{};
    places.fill(-1);
    for (std::size_t index = 0; index < N; ++index)
        places[types[index]] = int(index);
    return places;
}
constexpr auto commandPlaces = placesOf(commandTypes);
constexpr auto eventPlaces = placesOf(eventTypes);

// Checks the range as well as the pairs. A run grown too long would show as a command numbered
// 128, or as an event whose number wrapped from 256 to 0, and both fail the build.
template <std::size_t N> constexpr bool distinctWithin(const std::array<quint8, N>& types, int lowest, int highest)
{
    for (std::size_t index = 0; index < N; ++index) {
        if (types[index] < lowest || types[index] > highest)
            return false;
        for (std::size_t other = index + 1; other < N; ++other)
            if (types[other] == types[index])
                return false;
    }
    return true;
}
static_assert(distinctWithin(commandTypes, firstCommandType, firstEventType - 1));
static_assert(std::none_of(commandTypes.begin(), commandTypes.end(), [](quint8 type) { return isRetiredType(type); }));
static_assert(commandTypes[indexIn<HelloCommand, Command>()] == quint8(Type::hello));
static_assert(commandTypes[indexIn<ApplyCommand, Command>()] == quint8(Type::apply));
static_assert(commandTypes[indexIn<PrewarmCommand, Command>()] == quint8(Type::prewarm));
static_assert(commandTypes[indexIn<TransportCommand, Command>()] == quint8(Type::transport));
static_assert(commandTypes[indexIn<StillViewerSizesCommand, Command>()] == quint8(Type::stillViewerSizes));
static_assert(commandTypes[indexIn<GrabCommand, Command>()] == quint8(Type::grab));
static_assert(distinctWithin(eventTypes, firstEventType, 255));
static_assert(commandTypes[indexIn<CaptureWindowCommand, Command>()] == quint8(Type::captureWindow));
// The receiver joins the parts first. The joined bytes are the apply's own frame, beginning with
// its type byte, which is the form decodeCommand expects.
static_assert(commandPlaces[quint8(Type::applyPart)] < 0, "a part is no command of its own");
static_assert(eventTypes[indexIn<WebPageSnapshotEvent, Event>()] == quint8(Type::webPageSnapshot));
static_assert(eventTypes[indexIn<WebPageFailedEvent, Event>()] == quint8(Type::webPageFailed));

// The order has to follow Command, since the variant's index picks the name. A missing entry still
// compiles and leaves a null pointer at the end, so a new message needs its name added here, at
// its own place. The same holds for eventNames and Event.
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
    "transport",
    "seek",
    "muted",
    "volume",
    "fit",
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
    "captureWindow",
    "stopCapture",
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
    "refused",
    "captureStarted",
    "capturePreview",
    "webPageSnapshot",
    "webPageFailed",
};

void writePid(Writer& out, qint64 pid)
{
    if (pid < 1 || pid > maxPid)
        throw Error(Error::Kind::unencodable, QStringLiteral("a process id of %1").arg(pid));
    out.i64(pid);
}

// Takes all 64 bits before judging them, so that 4294967297 is refused and not cut down to process
// 1.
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
// The std::type_identity argument carries no data: it only selects the overload, which a return
// type alone cannot do. A message that gains a member is no longer empty, stops matching this pair
// and fails to compile until it has a fields and a read of its own.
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
    // Taken as it comes. Comparing the version is left to the caller, unlike in WelcomeEvent,
    // where it decides how much is read.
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
    // The reader below is given the same range, so what the sender accepts is not refused for its
    // range at the other end. The two limits have to change together, as in the other messages
    // with a bounded number.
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
    // A flag and then the picture, the form that readOptional takes in below. It is written out by
    // hand so that the picture can be scaled on the way: a logo twice as wide as the bound and
    // half as high as it goes out at half its width and half its height.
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
    // The enumerator given here is the bound for what is read, so an action added after restart
    // has to take its place or it would be refused.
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
    // The bound appears a second time in the reader of StatusEvent; a fit added after actualSize
    // has to be entered in both.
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
    // A missing uid and an empty one stay apart on the wire: the first is a cleared flag alone,
    // the second a set flag followed by a text.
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
    // Checked ahead of the cast, so the count always fits the 32 bits it is written in.
    if (message.pixelSizes.size() > maxListCount)
        throw Error(Error::Kind::unencodable, QStringLiteral("%1 still sizes").arg(message.pixelSizes.size()));
    out.u32(quint32(message.pixelSizes.size()));
    for (const double size : message.pixelSizes)
        out.real(size, 0, OutputWire::maxMagnitude, "a still size");
}
StillViewerSizesCommand read(Reader& in, std::type_identity<StillViewerSizesCommand>)
{
    StillViewerSizesCommand message;
    // The 8 is the width of one double on the wire, the least an entry can take. The count is
    // bounded here because the next line reserves memory for it.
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
    // A negative step has to be stopped before the cast: -1 would go out as 4294967295.
    if (message.milliseconds < 0 || message.milliseconds > maxStepMilliseconds)
        throw Error(Error::Kind::unencodable, QStringLiteral("a step of %1 ms").arg(message.milliseconds));
    out.u32(quint32(message.milliseconds));
}
StepCommand read(Reader& in, std::type_identity<StepCommand>)
{
    const quint32 milliseconds = in.u32();
    // Compared while still unsigned, so that 4294967295 is refused as too large and does not slip
    // under the limit as -1. Only a number within the limit reaches the cast to int.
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

// What is wrong with a list of open windows, or an empty text when nothing is.
QString openOutputsProblem(const QList<OutputConfiguration>& outputs)
{
    // Both the writer and the reader of WelcomeEvent ask this, so the two ends hold to one rule:
    // enabled windows only, and one per display. Windows on displays 3, 5 and 3 give "two windows
    // on display 3". The first problem found is the one reported.
    QSet<quint32> displays;
    for (const OutputConfiguration& output : outputs) {
        if (!output.isEnabled)
            return QStringLiteral("a disabled window on display %1").arg(output.displayID);
        if (displays.contains(output.displayID))
            return QStringLiteral("two windows on display %1").arg(output.displayID);
        displays.insert(output.displayID);
    }
    return {};
}

void fields(Writer& out, const WelcomeEvent& message)
{
    // The version, the process id and the flag have to stay first and in this order, because the
    // reader takes them before it looks at whose version it is.
    out.u32(message.version);
    writePid(out, message.hostPid);
    out.flag(message.hasPicture);
    // A throw halfway through leaves nothing half-sent: the writer belongs to encodeFrame, and its
    // bytes are dropped with it.
    if (message.openOutputs.size() > maxOpenOutputs)
        throw Error(Error::Kind::unencodable, QStringLiteral("%1 open windows").arg(message.openOutputs.size()));
    if (const QString problem = openOutputsProblem(message.openOutputs); !problem.isEmpty())
        throw Error(Error::Kind::unencodable, problem);
    out.u32(quint32(message.openOutputs.size()));
    for (const OutputConfiguration& output : message.openOutputs)
        OutputWire::write(out, output);
}
WelcomeEvent read(Reader& in, std::type_identity<WelcomeEvent>)
{
    WelcomeEvent message;
    message.version = in.u32();
    message.hostPid = readPid(in);
    message.hasPicture = in.flag();
    if (message.version != version) {
        // What follows is that version's: unread, so that the mismatch
        // itself is what ends the conversation.
        in.take(in.remaining());
        // Here openOutputs is still empty whatever the host has open, so a caller has to look at
        // the version before it makes anything of the list.
        return message;
    }
    // A display id, a theme, the flag and role, a style and two layouts at their smallest.
    const qsizetype count = in.count(maxOpenOutputs, 16, "open windows");
    message.openOutputs.reserve(count);
    for (qsizetype index = 0; index < count; ++index)
        message.openOutputs.append(OutputWire::readOutputConfiguration(in));
    // Judged only after the list is read in full, since a repeated display shows only against the
    // windows before it.
    if (const QString problem = openOutputsProblem(message.openOutputs); !problem.isEmpty())
        in.fail(problem);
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
    // Sent as the host reports it, without the limits of 0 and 1 that VolumeCommand sets.
    out.number(status.volume, "a volume");
    out.enumeration(status.fit);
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
    status.hasOpenOutputs = in.flag();
    status.hasAudienceView = in.flag();
    // The sum, 24 bytes, stands for the smallest screen on the wire. If the form of a screen ever
    // gets shorter, this has to follow, or good lists could be refused.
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

void fields(Writer& out, const RefusedEvent& message)
{
    writePid(out, message.controllerPid);
}
RefusedEvent read(Reader& in, std::type_identity<RefusedEvent>)
{
    return RefusedEvent{readPid(in)};
}

void fields(Writer& out, const CaptureWindowCommand& message)
{
    const QSize size = message.pixelSize;
    // Both checks come before the first write and guard the narrowing below. The extents travel in
    // 16 bits, so maxWindowExtent must not go above 65535: a width of 65536 would arrive as 0.
    if (message.windowID < 1 || message.windowID > maxWindowID)
        throw Error(Error::Kind::unencodable, QStringLiteral("window id %1").arg(message.windowID));
    if (size.width() < 1 || size.height() < 1 || size.width() > maxWindowExtent || size.height() > maxWindowExtent)
        throw Error(Error::Kind::unencodable,
                    QStringLiteral("a window of %1 x %2").arg(size.width()).arg(size.height()));
    out.u64(message.serial);
    out.u32(message.windowID);
    out.u16(quint16(size.width()));
    out.u16(quint16(size.height()));
}
CaptureWindowCommand read(Reader& in, std::type_identity<CaptureWindowCommand>)
{
    CaptureWindowCommand message;
    message.serial = in.u64();
    message.windowID = in.u32();
    // A window id the X server could never have handed out is no window of the desktop.
    if (message.windowID < 1 || message.windowID > maxWindowID)
        in.fail(QStringLiteral("window id %1").arg(message.windowID));
    const int width = in.u16();
    const int height = in.u16();
    // Only the lower end is checked, as a 16-bit number cannot be negative or go beyond 65535.
    if (width < 1 || height < 1)
        in.fail(QStringLiteral("a window of %1 x %2").arg(width).arg(height));
    message.pixelSize = QSize(width, height);
    return message;
}

void fields(Writer& out, const CaptureStartedEvent& message)
{
    out.u64(message.serial);
    out.text(message.error, maxReasonBytes, "a capture failure");
}
CaptureStartedEvent read(Reader& in, std::type_identity<CaptureStartedEvent>)
{
    CaptureStartedEvent message;
    message.serial = in.u64();
    message.error = in.text(maxReasonBytes, "a capture failure");
    return message;
}

// A card's picture: within the preview size, scaled down on the way when larger.
void writePreview(Writer& out, const QImage& picture)
{
    // An oversized picture is no error for the sender, since previewOf brings it within the bound.
    // The reader scales nothing and refuses one that is larger, so both ends need the same
    // maxPreviewWidth and maxPreviewHeight.
    OutputWire::write(out, previewOf(picture));
}
QImage readPreview(Reader& in, const char* what)
{
    const QImage picture = OutputWire::readImage(in);
    // A null picture measures 0 x 0 and so passes this check. A message that needs a picture has
    // to ask for itself, as CapturePreviewEvent does.
    if (picture.width() > maxPreviewWidth || picture.height() > maxPreviewHeight)
        in.fail(QStringLiteral("%1 of %2 x %3").arg(QLatin1String(what)).arg(picture.width()).arg(picture.height()));
    return picture;
}

void fields(Writer& out, const CapturePreviewEvent& message)
{
    // Asked here because previewOf hands a null picture back unchanged.
    if (message.image.isNull())
        throw Error(Error::Kind::unencodable, QStringLiteral("a capture preview without a picture"));
    out.u64(message.serial);
    writePreview(out, message.image);
}
CapturePreviewEvent read(Reader& in, std::type_identity<CapturePreviewEvent>)
{
    CapturePreviewEvent message;
    message.serial = in.u64();
    message.image = readPreview(in, "a capture preview");
    if (message.image.isNull())
        in.fail(QStringLiteral("a capture preview without a picture"));
    return message;
}

void fields(Writer& out, const WebPageSnapshotEvent& message)
{
    writePreview(out, message.image);
}
WebPageSnapshotEvent read(Reader& in, std::type_identity<WebPageSnapshotEvent>)
{
    return WebPageSnapshotEvent{readPreview(in, "a web page snapshot")};
}

void fields(Writer& out, const WebPageFailedEvent& message)
{
    OutputWire::writeOptional(out, message.url);
    out.text(message.reason, maxReasonBytes, "a web page failure");
}
WebPageFailedEvent read(Reader& in, std::type_identity<WebPageFailedEvent>)
{
    WebPageFailedEvent message;
    message.url = OutputWire::readOptional(in, OutputWire::readURL);
    message.reason = in.text(maxReasonBytes, "a web page failure");
    return message;
}

// ---- Frames ----

template <typename Variant>
QByteArray encodeFrame(const Variant& message, const std::array<quint8, std::variant_size_v<Variant>>& types,
                       qsizetype maxFrame, const std::array<const char*, std::variant_size_v<Variant>>& names)
{
    // The frame starts with the type byte, and the visit adds the fields behind it. The overloads
    // of fields have to be declared above this template: those in this unnamed namespace are found
    // by ordinary lookup, which sees only what comes before. The same goes for read and decodeAs.
    Writer out(WireWriter::frame(types[message.index()]));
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
    // Entry n decodes the alternative at place n. The table is expanded from the variant itself,
    // so it cannot fall out of step when messages are added or moved.
    return std::array<Variant (*)(Reader&), sizeof...(I)>{&decodeAs<Variant, I>...};
}

template <typename Variant>
Variant decodeFrame(const QByteArray& frame, const std::array<int, 256>& places,
                    const std::array<const char*, std::variant_size_v<Variant>>& names, const char* direction)
{
    static constexpr auto table = decoders<Variant>(std::make_index_sequence<std::variant_size_v<Variant>>());
    // The frame comes without its length prefix and begins with the type byte. The lookup further
    // down relies on refuseType not returning, as a place of -1 turned into std::size_t would
    // point far outside the table.
    const quint8 type = FrameReader::messageType(frame);
    if (places[type] < 0)
        FrameReader::refuseType(type, direction);
    const std::size_t index = std::size_t(places[type]);
    // Skips the type byte, so the reader sees only the fields. The name goes along to tell which
    // message a failure was in.
    Reader in(QByteArrayView(frame).sliced(1), names[index]);
    Variant message = table[index](in);
    // Called once the fields are taken, to close the reading. This is why the WelcomeEvent reader
    // consumes the bytes it cannot interpret instead of leaving them.
    in.finish();
    return message;
}

} // namespace

bool HostStatus::operator==(const HostStatus& other) const
{
    // Once both sides are known to have a position or both to have none, testing one of them is
    // enough before the two are dereferenced. The numbers are compared exactly, so while a
    // position advances two statuses differ.
    const bool samePosition = position.has_value() == other.position.has_value() &&
                              (!position || (position->currentSeconds == other.position->currentSeconds &&
                                             position->durationSeconds == other.position->durationSeconds));
    return samePosition && isPlaying == other.isPlaying && hasPlaybackTarget == other.hasPlaybackTarget &&
           isMuted == other.isMuted && volume == other.volume && fit == other.fit &&
           hasOpenOutputs == other.hasOpenOutputs && hasAudienceView == other.hasAudienceView &&
           screens == other.screens;
}

QImage previewOf(const QImage& picture)
{
    // A picture that already fits comes back as it is, never enlarged, and a null one stays null.
    if (picture.isNull() || (picture.width() <= maxPreviewWidth && picture.height() <= maxPreviewHeight))
        return picture;
    const QSize fitted = picture.size().scaled(maxPreviewWidth, maxPreviewHeight, Qt::KeepAspectRatio);
    // A very long, thin picture would lose a side to rounding: if the bound were 320 x 180, a
    // picture of 10000 x 2 would fit as 320 x 0. Keeping at least 1 leaves a picture that can be
    // drawn.
    const QSize size(std::max(1, fitted.width()), std::max(1, fitted.height()));
    // Halved quickly while far larger, then smoothed once: a full HD frame
    // costs a fraction of a millisecond, not the several a smooth pass over
    // every pixel takes on the host's GUI thread.
    QImage scaled = picture;
    // If the bound were 320 x 180, a frame of 1920 x 1080 is at least 1280 x 720 and is halved to
    // 960 x 540, where the loop ends. Since it halves only from four times the target up, at least
    // twice the target is left on both sides, and the last pass always has pixels to smooth.
    while (scaled.width() >= 4 * size.width() && scaled.height() >= 4 * size.height())
        scaled = scaled.scaled(scaled.width() / 2, scaled.height() / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return scaled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray encode(const Command& command, QStringList* cutSlides)
{
    // Only an apply may be split, so it has its own path and its own limit, maxApplyBytes. For
    // other commands cutSlides is left untouched, so a caller must not take old contents for news.
    const auto* apply = std::get_if<ApplyCommand>(&command);
    if (!apply)
        return encodeFrame(command, commandTypes, maxCommandFrame, commandNames);
    Writer out(WireWriter::frame(commandTypes[command.index()]));
    fields(out, *apply);
    // Filled before the size is judged, so the caller has the list even when the apply is then
    // refused as too large.
    if (cutSlides)
        *cutSlides = out.cutSlides();
    const qsizetype size = out.frameSize();
    if (size > maxApplyBytes)
        throw Error(Error::Kind::unencodable, QStringLiteral("apply of %1 bytes").arg(size));
    // An apply of exactly maxPartBytes still goes whole. encodePart refuses totals up to that
    // size, so the two comparisons have to agree.
    if (size <= maxPartBytes)
        return out.finishFrame();
    // Leaves out the length prefix, since each part gets one of its own. What is cut up is the
    // type byte and the fields, so the first part begins with the type byte of the apply.
    const QByteArrayView frame = QByteArrayView(out.bytes()).sliced(WireWriter::lengthBytes);
    // Rounds up: an apply one byte longer than two full parts needs three, the last holding a
    // single byte.
    const qsizetype count = (size + maxPartBytes - 1) / maxPartBytes;
    QByteArray parts;
    // Room for the bytes themselves plus, for each part, its length prefix and the header that
    // maxPartFrame allows beyond maxPartBytes. It only spares the string from growing in steps.
    parts.reserve(size + count * (WireWriter::lengthBytes + maxPartFrame - maxPartBytes));
    // The result is several complete frames back to back, in rising order of offset, and not one
    // frame. The last part is shorter unless the size divides evenly.
    for (qsizetype offset = 0; offset < size; offset += maxPartBytes)
        parts += encodePart(size, offset, frame.sliced(offset, std::min(maxPartBytes, size - offset)));
    return parts;
}

QByteArray encodePart(qsizetype totalBytes, qsizetype offset, QByteArrayView bytes)
{
    // With both ends checked the total is known to be one that encode would split.
    if (totalBytes <= maxPartBytes || totalBytes > maxApplyBytes)
        throw Error(Error::Kind::unencodable, QStringLiteral("parts of an apply of %1 bytes").arg(totalBytes));
    // Subtracting instead of adding keeps the sum from overflowing. A part of 10 bytes fits at
    // totalBytes - 10 and is refused at totalBytes - 9; one longer than the total makes the
    // difference negative, and so fails at offset 0 too.
    if (bytes.isEmpty() || offset < 0 || offset > totalBytes - bytes.size())
        throw Error(Error::Kind::unencodable,
                    QStringLiteral("a part of %1 bytes at %2 of %3").arg(bytes.size()).arg(offset).arg(totalBytes));
    Writer out(WireWriter::frame(quint8(Type::applyPart)));
    // Each part repeats the total and names its own offset, so a receiver can tell from one part
    // how much is to come and where these bytes belong.
    out.u32(quint32(totalBytes));
    out.u32(quint32(offset));
    out.blob(bytes, maxPartBytes, "a part");
    return out.finishFrame();
}

QByteArray encode(const Event& event)
{
    // Events have no parts: one that goes beyond maxEventFrame is refused whole, and the error
    // gives its name and size.
    return encodeFrame(event, eventTypes, maxEventFrame, eventNames);
}

Command decodeCommand(const QByteArray& frame)
{
    return decodeFrame<Command>(frame, commandPlaces, commandNames, "command");
}

Event decodeEvent(const QByteArray& frame)
{
    return decodeFrame<Event>(frame, eventPlaces, eventNames, "event");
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
