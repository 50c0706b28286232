// The messages between the program and its output host: every command and
// event reads back as it was sent, the on-air state with both slides
// included, and a peer's malformed frame is refused with the reason before
// anything is read past its end, taken for another message or allocated
// from a length that was never checked.
#include <OutputHost/CommandAssembler.h>
#include <OutputHost/OutputHostProtocol.h>
#include <OutputHost/OutputWire.h>

#include <Support/SongFixtures.h>

#include <SongKit/Model/SongCodec.h>

#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;
using ProtocolError = vesperon::OutputHostProtocol::Error;

// Puts messages through encode, decodeCommand, decodeEvent, FrameReader and CommandAssembler in
// memory, with no second process or socket. Builders in the unnamed namespace supply the two
// inputs: messages filled with telling values, which go through encode and back, and frames put
// together byte by byte, which can break rules encode would enforce. The data functions turn these
// into rows, and the test slots compare the decoded value or the kind of ProtocolError thrown. A
// row breaks one rule at a time where it can, so the kind it expects points at one check. The
// metatype declarations let these types stand in the columns of the data tables.
Q_DECLARE_METATYPE(vesperon::OutputHostProtocol::Command)
Q_DECLARE_METATYPE(vesperon::OutputHostProtocol::Event)
Q_DECLARE_METATYPE(vesperon::OutputHostProtocol::Error::Kind)
Q_DECLARE_METATYPE(vesperon::OutputConfiguration)

namespace {

// Compares unequal to itself, so a test that sends it checks what comes of it and not that the
// same value returns.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The tests write fields with this and its siblings instead of the codec's own writer, so byte
// order is pinned independently: be32(1000) is 00 00 03 e8 and nothing else.
QByteArray be32(quint32 value)
{
    // The bytes may start uninitialized because qToBigEndian fills the whole width of the value,
    // here all four.
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Signed fields such as pids pass through here as their two's complement: quint64(-1) becomes
// eight ff bytes, which a receiver reads back as -1.
QByteArray be64(quint64 value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Takes the bit pattern without a numeric conversion, so NaN and infinity can be written like
// other values. The patched frames rely on the encoder writing a double in just this form, or
// their markers would not be found.
QByteArray beDouble(double value)
{
    return be64(std::bit_cast<quint64>(value));
}

// Type byte and fields without the length, which is what decodeCommand and decodeEvent take. The
// type is not checked against the enumerators, so callers can cast a number such as 10 or 16 to
// Type to ask for a message that does not exist.
QByteArray body(Type type, const QByteArray& fields = {})
{
    return char(quint8(type)) + fields;
}

// The frame without its 4-byte length.
QByteArray withoutLength(const QByteArray& frame)
{
    // Drops the length without looking at it. That the length is right is checked in
    // commandsSurviveTheTrip and, through FrameReader, in the stream tests.
    return frame.mid(4);
}

// The frame body with the one occurrence of `from` replaced by `to`; a
// distinctive value stands for the field under test, so no offset is hard-wired.
QByteArray patched(const QByteArray& frame, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = frame.indexOf(from);
    // The second search starts one byte on, so an overlapping repeat counts too. Two matches would
    // leave it open which field gets changed, and the row could then pass for the wrong reason;
    // the run stops here instead.
    if (at < 0 || frame.indexOf(from, at + 1) >= 0)
        qFatal("the marker is not in the frame exactly once");
    QByteArray result = frame;
    // Callers pass a replacement as long as the marker, so the fields behind it keep their places
    // and the changed value is the sole difference from a frame that decodes.
    result.replace(at, from.size(), to);
    return result;
}

// Neighbouring pixels differ, so a shifted row or swapped sides would show in a comparison.
// Colours stay in 0 to 127 and alpha in 128 to 255, which keeps colour at or below alpha as a
// premultiplied pixel requires: at (20, 30) red is 140 % 128 = 12, green 22, blue 50 and alpha
// 148.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 128, y * 5 % 128, (x + y) % 128, 128 + (x % 128)));
    return image;
}

// The box's uuid follows from the slide's, so two calls with the same arguments describe the same
// content, while the same uuid with other text gives another stored form.
// aSlideSentAgainIsReadOnce depends on both.
SlidePtr lyricSlide(const QString& uuid, const QString& text)
{
    auto box = test::textBox({StyledRun{text, test::textStyle(QStringLiteral("Noto Sans CJK KR"), 72)}},
                             RVRect3D{120, 640, 0, 1680, 320}, uuid + QStringLiteral("-text"));
    return test::slideWith({box}, RVColor{0.1, 0.2, 0.3, 1},
                           MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/미디어/배경/새벽.mp4"))), uuid);
}

TextTemplate boxedTemplate()
{
    TextTemplate boxed = test::standardBoxTemplate();
    boxed.fontName = QStringLiteral("Noto Sans CJK KR");
    boxed.fontSize = 64;
    boxed.textColor = RVColor{1, 0.9, 0.25, 1};
    boxed.alignment = TextTemplate::Alignment::left;
    // The two shadow offsets differ in size and sign, so exchanging them or dropping a sign cannot
    // go unnoticed.
    boxed.shadow = TextTemplate::ShadowStyle{true, 6, RVColor{0, 0, 0, 0.75}, 2, -3};
    return boxed;
}

// Starts from a ready theme and moves flags, scale, inset, template and colour away from it. The
// four parts of the fallback colour are all different, so a mix-up in their order would be caught.
SlideTheme unusualTheme()
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.showsBackground = false;
    theme.autoFit = false;
    theme.minimumAutoFitScale = 0.625;
    theme.safeAreaInset = 0.05;
    theme.textTemplate = boxedTemplate();
    theme.fallbackBackgroundColor = RVColor{0, 0.5, 0.25, 0.75};
    return theme;
}

BroadcastStyle unusualStyle()
{
    return BroadcastStyle{BroadcastStyle::Key::transparent, BroadcastStyle::Position::center,
                          BroadcastStyle::Size::large};
}

// The configuration the round trips use, disabled on purpose: a configure command may carry that,
// a welcome may not, which is why openWindow turns the flag on.
OutputConfiguration stageConfiguration()
{
    OutputConfiguration configuration;
    // The top bit is set, so a display id taken for a signed number on the way would come back
    // changed.
    configuration.displayID = 0xdeadbeef;
    configuration.theme = unusualTheme();
    configuration.isEnabled = false;
    configuration.role = OutputRole::stage;
    configuration.broadcastStyle = unusualStyle();
    configuration.stageLayout = StageLayout::preacher();
    // A frame read from a file stays as it was, far outside the grid included.
    configuration.stageLayout.widgets.front().frame = StageLayout::GridFrame{-7, 40000, 0, -1};
    configuration.stageLayout.widgets.front().storedKind = QStringLiteral("slidePreview");
    // This layout is optional. Setting it makes the branch for a present value cross the wire;
    // aWelcomeNamesTheOpenWindowsAsTheyAre checks that it is still there.
    configuration.stagePictureLayout = StageLayout::videoMonitor();
    return configuration;
}

// A window a welcome names: on that display, in that role, with a look of its own.
OutputConfiguration openWindow(quint32 displayID, OutputRole role = OutputRole::audience)
{
    // Theme, style and layouts are shared by the windows built here; they differ in display and
    // role alone. A welcome is therefore judged on those two and on the enabled flag.
    OutputConfiguration configuration = stageConfiguration();
    configuration.displayID = displayID;
    configuration.role = role;
    // Needed for a valid welcome: a disabled window in its list is refused both when sending and
    // when reading.
    configuration.isEnabled = true;
    return configuration;
}

// Writes one window without the checks encode makes on a whole welcome, so the malformed rows can
// list a disabled window, or one display twice, in otherwise correct bytes.
QByteArray configurationBytes(const OutputConfiguration& configuration)
{
    OutputWire::Writer out;
    OutputWire::write(out, configuration);
    return out.bytes();
}

// A welcome of this version from host 4242 with a picture, naming `count` windows.
QByteArray welcomeBody(quint32 count, const QByteArray& windows)
{
    // The count is written as given and not derived from the window bytes. A caller can thus name
    // two windows and supply one. The order is type, 4-byte version, 8-byte pid, one flag byte,
    // 4-byte count, windows.
    return char(quint8(Type::welcome)) + be32(version) + be64(4242) + '\x01' + be32(count) + windows;
}

// Both slides, both media, clock, notice and caption set: nothing at its default.
OutputState fullState()
{
    // The state most apply tests start from. As one encoded picture it has to stay small enough
    // for a single frame, because several tests hand that frame straight to decodeCommand, which
    // does not take parts.
    OutputState state;
    state.slide =
        lyricSlide(QStringLiteral("live"), QStringLiteral("주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때"));
    state.documentSize = QSizeF(1024, 768);
    state.nextSlide = lyricSlide(QStringLiteral("next"), QStringLiteral("하늘의 별 울려 퍼지는 뇌성"));
    // The # and the space in the file name have to stay escaped in the URL; an unescaped # would
    // begin a fragment and cut the path short. theOnAirStateArrivesWhole reads the local path
    // back.
    state.backgroundMedia = MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/미디어/배경/파도 #2.mov")));
    state.foregroundMedia = MediaCue(QUrl(QStringLiteral("file:///media/광고.mp4")), MediaCue::Kind::video, true, 0.35,
                                     MediaCue::EndBehavior::black, MediaCue::Fit::actualSize);
    state.showsCapture = true;
    state.showsWebPage = true;
    state.isBlack = true;
    state.isCleared = true;
    state.showsLogo = true;
    state.clock.showsClock = true;
    state.clock.uses24Hour = true;
    state.clock.showsSeconds = true;
    state.clock.clockCorner = ClockState::Corner::bottomLeft;
    state.clock.showsCountdown = true;
    // The 250 milliseconds would be lost if the target crossed in whole seconds.
    state.clock.countdownTarget = QDateTime(QDate(2026, 12, 20), QTime(11, 0, 30, 250), Qt::UTC);
    // A negative remainder is a legal value here, so the decoder must not clamp it or refuse it;
    // only one that is not a number is altered, to 0.
    state.clock.pausedRemaining = -12.5;
    state.clock.countdownCorner = ClockState::Corner::top;
    state.clock.zeroBehavior = ClockState::ZeroBehavior::countUp;
    state.clock.countdownLabel = QStringLiteral("예배 시작까지 ");
    state.clock.scale = 0.2;
    state.clock.color = RVColor{1, 0.5, 0, 1};
    state.clock.drawsShadow = false;
    // The spaces at both ends belong to the text. Trimming on either side would make the states
    // differ.
    state.message.text = QStringLiteral("  주차장 차량 번호 12가 3456  ");
    state.message.style = MessageState::Style::lowerThird;
    state.message.isVisible = true;
    state.message.destination = MessageState::Destination::both;
    state.liveCaption = QStringLiteral("오늘 본문은 시편 23편입니다");
    state.captionPriority = CaptionPriority::caption;
    state.captionsOnAudience = true;
    // Uses more than 32 bits, so a generation narrowed on the way would not compare equal.
    state.logoGeneration = 0x1234567890abcdefULL;
    return state;
}

// A null slide gives an empty array, so two absent slides match each other without a special case
// in sameState.
QByteArray storedSlide(const std::shared_ptr<const Slide>& slide)
{
    return slide ? SongCodec::encode(*slide) : QByteArray();
}

// Equal field by field; the slides, new objects on the far side, by their stored form.
bool sameState(const OutputState& a, const OutputState& b)
{
    // The decoded slides are other objects than the sent ones, so their encoded bytes are
    // compared. This comes first because the slides are taken out of the comparison below.
    if (storedSlide(a.slide) != storedSlide(b.slide) || storedSlide(a.nextSlide) != storedSlide(b.nextSlide))
        return false;
    // Works on copies: both slides are set to null in each, which leaves operator== to judge the
    // remaining fields. A field added to OutputState is covered here as soon as its operator==
    // covers it.
    OutputState withoutSlides = a;
    OutputState otherWithoutSlides = b;
    withoutSlides.slide = withoutSlides.nextSlide = nullptr;
    otherWithoutSlides.slide = otherWithoutSlides.nextSlide = nullptr;
    return withoutSlides == otherWithoutSlides;
}

// The stream's frames, each without its length.
QList<QByteArray> framesIn(const QByteArray& stream)
{
    // Uses the reader with the limit for commands, so a length above it throws from here. Bytes of
    // an unfinished last frame simply end the loop and are not reported; callers pass whole
    // frames.
    FrameReader reader(maxCommandFrame);
    reader.append(stream);
    QList<QByteArray> frames;
    while (const std::optional<QByteArray> frame = reader.next())
        frames.append(*frame);
    return frames;
}

// The commands the host takes from the stream, in order.
QList<Command> commandsIn(const QByteArray& stream)
{
    // One assembler serves the whole stream, since the parts of a picture gather in it from frame
    // to frame. take returns nothing for a part that does not complete the picture, so such frames
    // add no command.
    CommandAssembler assembler;
    QList<Command> commands;
    for (const QByteArray& frame : framesIn(stream))
        if (std::optional<Command> command = assembler.take(frame))
            commands.append(std::move(*command));
    // Without this a stream cut off within a picture would look like one with fewer commands.
    if (assembler.isAssembling())
        qFatal("the stream ends inside a picture's parts");
    return commands;
}

// An ApplyPart frame as any peer may write it, sizes unchecked.
QByteArray partFrame(quint32 total, quint32 offset, const QByteArray& bytes)
{
    // The part's own fields are the total, its offset and its byte count, 12 bytes before the
    // data. With 100 bytes of data the fields take 112 and the frame's length says 113, the type
    // byte included.
    const QByteArray fields = be32(total) + be32(offset) + be32(quint32(bytes.size())) + bytes;
    return be32(quint32(1 + fields.size())) + body(Type::applyPart, fields);
}

// An apply carries slides that are new objects after decoding, so two of them go through
// sameState; other pairs use the variant's own comparison. If just one side is an apply, the
// alternatives differ and that comparison is false.
bool sameCommand(const Command& a, const Command& b)
{
    const auto* apply = std::get_if<ApplyCommand>(&a);
    const auto* otherApply = std::get_if<ApplyCommand>(&b);
    if (apply && otherApply)
        return apply->serial == otherApply->serial && apply->animated == otherApply->animated &&
               sameState(apply->state, otherApply->state);
    return a == b;
}

// One of each command, every field away from its default.
QList<std::pair<const char*, Command>> everyCommand()
{
    // The labels have to equal what name() returns, and everyMessageIsInTheTables fails if an
    // alternative of Command has no row here. Some rows sit exactly on a limit, such as
    // maxStepMilliseconds, maxWindowID and maxWindowExtent, so together with the refusals of one
    // more they pin the limit from both sides. The hello names another version on purpose:
    // decoding it is no error.
    return {
        {"hello", HelloCommand{version + 7, 4194303}},
        {"apply", ApplyCommand{0xfedcba9876543210ULL, fullState(), true}},
        {"crossfade", CrossfadeCommand{1.75}},
        {"theme", ThemeCommand{unusualTheme()}},
        {"logo", LogoCommand{gradient(37, 23)}},
        {"configure", ConfigureCommand{stageConfiguration()}},
        {"removeOutput", RemoveOutputCommand{0xffffffff}},
        {"removeAllOutputs", RemoveAllOutputsCommand{}},
        {"prewarm", PrewarmCommand{QUrl::fromLocalFile(QStringLiteral("/home/교회/Videos/찬양 100%.mp4"))}},
        {"transport", TransportCommand{TransportCommand::Action::restart}},
        {"seek", SeekCommand{3601.25}},
        {"muted", MutedCommand{true}},
        {"volume", VolumeCommand{0.375}},
        {"fit", FitCommand{MediaCue::Fit::stretch}},
        {"measuresPlayback", MeasuresPlaybackCommand{true}},
        {"audioDevice", AudioDeviceCommand{QStringLiteral("alsa_output.usb-Focusrite_스칼렛-00.analog-stereo")}},
        {"shareWindow", ShareWindowCommand{unusualTheme()}},
        {"broadcastWindow", BroadcastWindowCommand{unusualStyle()}},
        {"broadcastStyle", BroadcastStyleCommand{unusualStyle()}},
        {"startNDI", StartNDICommand{99, unusualStyle()}},
        {"stopNDI", StopNDICommand{}},
        {"webPage", WebPageCommand{QUrl(QStringLiteral("https://example.org/예배?주일=1#live"))}},
        {"webPageSnapshotting", WebPageSnapshottingCommand{true}},
        {"reloadWebPage", ReloadWebPageCommand{}},
        {"stillViewerSizes", StillViewerSizesCommand{{0, 240.5, 1920}}},
        {"ping", PingCommand{0x80000001}},
        {"quit", QuitCommand{}},
        {"step", StepCommand{maxStepMilliseconds}},
        {"grab", GrabCommand{42, 2166136261u}},
        {"captureWindow", CaptureWindowCommand{0x0123456789abcdefULL, maxWindowID, QSize(maxWindowExtent, 1)}},
        {"stopCapture", StopCaptureCommand{}},
    };
}

// The counterpart for events, under the same rule about labels and completeness. Pictures that get
// fitted to a card must be no larger than the preview size here, since a scaled picture would not
// equal the one sent: the preview is exactly at the limit and the snapshot is 72 by 41.
QList<std::pair<const char*, Event>> everyEvent()
{
    HostStatus status;
    status.position = OutputTransport::PlaybackPosition{12.5, 3600};
    status.isPlaying = true;
    status.hasPlaybackTarget = true;
    status.isMuted = false;
    status.volume = 0.5;
    status.fit = MediaCue::Fit::fill;
    status.hasOpenOutputs = true;
    status.hasAudienceView = true;
    status.screens = {AvailableScreen{1, QStringLiteral("HDMI-1 삼성"), QSizeF(1920, 1080)},
                      AvailableScreen{0xffffffff, QStringLiteral("DP-2"), QSizeF(3840, 2160)}};
    // The welcome names another version and no windows. Behind a foreign version the list is not
    // read, so a window in this row would not come back; welcomes with windows have a test of
    // their own.
    return {
        {"welcome", WelcomeEvent{version + 1, 31337, true}},
        {"pong", PongEvent{0xffffffff}},
        {"status", StatusEvent{status}},
        {"playbackReading", PlaybackReadingEvent{PlaybackReading{23.5, 59.9, 29.97, true}}},
        {"captureEnded", CaptureEndedEvent{}},
        {"mediaEnded", MediaEndedEvent{}},
        {"mediaRefused", MediaRefusedEvent{QStringLiteral("이 파일은 재생할 수 없습니다")}},
        {"mainThreadRecovered", MainThreadRecoveredEvent{}},
        {"requestStop", RequestStopEvent{7}},
        {"windowClosed", WindowClosedEvent{8}},
        {"screensChanged", ScreensChangedEvent{}},
        {"shareWindowClosed", ShareWindowClosedEvent{}},
        {"broadcastWindowClosed", BroadcastWindowClosedEvent{}},
        {"ndiFailed", NDIFailedEvent{NDIError::runtimeUnusable(QStringLiteral("libndi.so.6: 심볼 없음"))}},
        {"ndiStarted", NDIStartedEvent{5, NDIError::runtimeMissing()}},
        {"presented", PresentedEvent{0x0102030405060708ULL}},
        {"grabbed", GrabbedEvent{6, gradient(64, 36)}},
        {"sharedFrames", SharedFramesEvent{QStringLiteral("/vesperon-frames-1000-4242-a1b2"), 3}},
        {"earlierPicture", EarlierPictureEvent{gradient(64, 36)}},
        {"refused", RefusedEvent{2147483647}},
        {"captureStarted", CaptureStartedEvent{77, QStringLiteral("창을 캡처할 수 없습니다: BadWindow")}},
        {"capturePreview", CapturePreviewEvent{0xfffffffffffffff0ULL, gradient(maxPreviewWidth, maxPreviewHeight)}},
        {"webPageSnapshot", WebPageSnapshotEvent{gradient(72, 41)}},
        {"webPageFailed", WebPageFailedEvent{QUrl(QStringLiteral("https://예배.example/안내?순서=1")),
                                             QStringLiteral("웹 페이지를 보여 주던 프로그램이 멈췄습니다")}},
    };
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the rows of the
// slot it is named after. The tests for refusals share one shape: the call must throw a
// ProtocolError, QFAIL reports when it returns instead, and the catch checks the kind. Kind
// unencodable belongs to the sending side; the reading side answers with badValue, wrongLength and
// the others.
class OutputHostProtocolTest : public QObject {
    Q_OBJECT

private slots:
    // A message keeps its type byte for good, also around a retired number:
    // a peer of an earlier build is refused, never misread.
    void typeBytesStayWhereTheyWere_data()
    {
        // The expected numbers are written out instead of taken from Type. Compared with the
        // enumerators they would move along when one is inserted or removed, and the test could
        // not notice. The rows on either side of 10 and 16 show that these two stay unused.
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("type");
        QTest::newRow("hello") << Command(HelloCommand{version, 4242}) << 1;
        QTest::newRow("prewarm, before the gap") << Command(PrewarmCommand{QUrl(QStringLiteral("file:///a.png"))}) << 9;
        QTest::newRow("transport, after the gap") << Command(TransportCommand{}) << 11;
        QTest::newRow("seek") << Command(SeekCommand{1}) << 12;
        QTest::newRow("fit, before the second gap") << Command(FitCommand{}) << 15;
        QTest::newRow("measures playback, after it") << Command(MeasuresPlaybackCommand{}) << 17;
        QTest::newRow("audio device") << Command(AudioDeviceCommand{}) << 18;
        QTest::newRow("still sizes") << Command(StillViewerSizesCommand{}) << 27;
        QTest::newRow("grab") << Command(GrabCommand{1, 2}) << 31;
        QTest::newRow("capture window") << Command(CaptureWindowCommand{1, 2, QSize(3, 4)}) << 40;
        QTest::newRow("stop capture") << Command(StopCaptureCommand{}) << 41;
    }
    void typeBytesStayWhereTheyWere()
    {
        QFETCH(Command, command);
        QFETCH(int, type);
        const QByteArray frame = encode(command);
        // Index 4 is the first byte behind the 4-byte length. Going through quint8 keeps numbers
        // above 127 from turning negative.
        QCOMPARE(int(quint8(frame.at(4))), type);
        // Also checks the way back, that the byte leads to the same alternative. The fields
        // themselves are compared in commandsSurviveTheTrip.
        QCOMPARE(decodeCommand(withoutLength(frame)).index(), command.index());
    }

    // Collects the variant index of each row in a set and compares its size with the number of
    // alternatives. Two rows for one message count once, so a repeated row cannot hide an
    // alternative that has none.
    void everyMessageIsInTheTables()
    {
        QSet<std::size_t> commands;
        for (const auto& [label, command] : everyCommand()) {
            QCOMPARE(name(command), label);
            commands.insert(command.index());
        }
        QCOMPARE(commands.size(), qsizetype(std::variant_size_v<Command>));
        QSet<std::size_t> events;
        for (const auto& [label, event] : everyEvent()) {
            QCOMPARE(name(event), label);
            events.insert(event.index());
        }
        QCOMPARE(events.size(), qsizetype(std::variant_size_v<Event>));
    }

    void commandsSurviveTheTrip_data()
    {
        QTest::addColumn<Command>("command");
        for (const auto& [label, command] : everyCommand())
            QTest::newRow(label) << command;
    }

    // Compares twice, by value and by bytes. The rows come from everyCommand, so a command added
    // there is tested without a change here.
    void commandsSurviveTheTrip()
    {
        QFETCH(Command, command);
        // A row at its defaults would prove nothing about the fields.
        if (!std::visit([](const auto& message) { return std::is_empty_v<std::decay_t<decltype(message)>>; }, command))
            QVERIFY(
                !std::visit([](const auto& message) { return message == std::decay_t<decltype(message)>{}; }, command));
        const QByteArray frame = encode(command);
        // The length counts what follows it and not itself. A captureWindow body has a type byte
        // and 16 bytes of fields, so its length says 17 and the whole frame has 21 bytes.
        QCOMPARE(qFromBigEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
        const Command decoded = decodeCommand(withoutLength(frame));
        QCOMPARE(decoded.index(), command.index());
        QVERIFY(sameCommand(decoded, command));
        // Encoding the result again must give the same bytes, which would reveal a field that the
        // comparison above does not look at.
        QCOMPARE(encode(decoded), frame);
    }

    void eventsSurviveTheTrip_data()
    {
        QTest::addColumn<Event>("event");
        for (const auto& [label, event] : everyEvent())
            QTest::newRow(label) << event;
    }

    void eventsSurviveTheTrip()
    {
        QFETCH(Event, event);
        // Messages without fields have no default to differ from and skip this check, and so does
        // NDIFailedEvent. For the others a row equal to a default-built message is rejected, since
        // it would pass even if the decoder read nothing.
        if (!std::visit([](const auto& message) { return std::is_empty_v<std::decay_t<decltype(message)>>; }, event) &&
            !std::holds_alternative<NDIFailedEvent>(event))
            QVERIFY(
                !std::visit([](const auto& message) { return message == std::decay_t<decltype(message)>{}; }, event));
        const QByteArray frame = encode(event);
        const Event decoded = decodeEvent(withoutLength(frame));
        QCOMPARE(decoded.index(), event.index());
        // The plain comparison is enough here: no row of everyEvent carries a slide, and QImage
        // compares by size and pixels.
        QVERIFY(decoded == event);
        QCOMPARE(encode(decoded), frame);
    }

    // A restarted program takes the host's windows over as they are: every
    // window's configuration crosses whole, as many as the bound allows.
    void aWelcomeNamesTheOpenWindowsAsTheyAre()
    {
        // The version has to be the current one, because the window list is read only then. The
        // display ids include 0 and 0xffffffff, both valid, and the three windows have three
        // different roles.
        const WelcomeEvent welcome{
            version,
            4242,
            true,
            {openWindow(0), openWindow(0xdeadbeef, OutputRole::stage), openWindow(0xffffffff, OutputRole::broadcast)}};
        const QByteArray frame = encode(welcome);
        const auto decoded = std::get<WelcomeEvent>(decodeEvent(withoutLength(frame)));
        QVERIFY(decoded == welcome);
        QCOMPARE(decoded.openOutputs.at(1).role, OutputRole::stage);
        QVERIFY(decoded.openOutputs.at(1).stagePictureLayout.has_value());
        QCOMPARE(encode(decoded), frame);

        WelcomeEvent full{version, 4242, true, {}};
        // Counts from 1 up to and including the bound, so the welcome holds exactly maxOpenOutputs
        // windows. They all have the same role, which is allowed; only a display may not repeat.
        for (quint32 display = 1; display <= quint32(maxOpenOutputs); ++display)
            full.openOutputs.append(openWindow(display));
        QCOMPARE(std::get<WelcomeEvent>(decodeEvent(withoutLength(encode(full)))).openOutputs.size(), maxOpenOutputs);
    }

    // A host of another version is told apart by the version alone, whatever
    // its welcome carries after it: the program then ends the conversation.
    void aWelcomeOfAnotherVersionIsReadAsFarAsItsVersion()
    {
        // The text stands where this version has its window count. Read as one, its first four
        // bytes, 77 68 61 74, would mean 2003329396 windows and the welcome would be refused, so
        // the test passes only if reading stops earlier.
        const QByteArray other = char(quint8(Type::welcome)) + be32(version + 1) + be64(4242) + '\x01' +
                                 QByteArray("whatever that version sends");
        const auto decoded = std::get<WelcomeEvent>(decodeEvent(other));
        QCOMPARE(decoded.version, version + 1);
        // The pid is read in spite of the foreign version. Version and pid therefore have to keep
        // their places at the front of a welcome, whatever else changes in it.
        QCOMPARE(decoded.hostPid, qint64(4242));
        QVERIFY(decoded.openOutputs.isEmpty());
    }

    // The host keeps to the program's bounds: a welcome it would refuse
    // (and end the conversation over) is refused before it is sent.
    void aWelcomeBeyondItsBoundsIsNotSent_data()
    {
        QTest::addColumn<QList<OutputConfiguration>>("windows");
        QList<OutputConfiguration> tooMany;
        // Counts from 0 up to and including the bound, one window more than allowed. The displays
        // are all different, so the number alone is at fault.
        for (quint32 display = 0; display <= quint32(maxOpenOutputs); ++display)
            tooMany.append(openWindow(display));
        OutputConfiguration disabled = openWindow(3);
        disabled.isEnabled = false;
        QTest::newRow("beyond the bound") << tooMany;
        // The two windows have different roles, which does not help: the display id alone decides
        // what counts as a repeat.
        QTest::newRow("two on one display")
            << QList<OutputConfiguration>{openWindow(3), openWindow(3, OutputRole::stage)};
        QTest::newRow("disabled") << QList<OutputConfiguration>{openWindow(2), disabled};
    }
    void aWelcomeBeyondItsBoundsIsNotSent()
    {
        QFETCH(QList<OutputConfiguration>, windows);
        try {
            // encode has to refuse this itself. The reading side has rows for the same three
            // mistakes in malformedEventsAreRefused_data, where their kind is badValue.
            encode(WelcomeEvent{version, 4242, true, windows});
            QFAIL("encoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), ProtocolError::Kind::unencodable);
        }
    }

    // Checks by hand what the round trip checks through sameState: that the slides are separate
    // objects with equal content, and that uuid, combined text and file path can be read from them
    // on the far side.
    void theOnAirStateArrivesWhole()
    {
        const OutputState state = fullState();
        const auto decoded = std::get<ApplyCommand>(decodeCommand(withoutLength(encode(ApplyCommand{1, state, true}))));
        QVERIFY(sameState(decoded.state, state));
        // The slides are the host's own objects, with the same content.
        QVERIFY(decoded.state.slide != state.slide);
        QVERIFY(decoded.state.slide->hasSameContent(*state.slide));
        QCOMPARE(decoded.state.slide->combinedText(), state.slide->combinedText());
        QCOMPARE(decoded.state.nextSlide->uuid, QStringLiteral("next"));
        QCOMPARE(decoded.state.backgroundMedia->url.toLocalFile(), QStringLiteral("/미디어/배경/파도 #2.mov"));
        QVERIFY(decoded.state.showsSameSlide(state));

        // A default apply has neither slide. They have to come back as null, not as slides without
        // content, for the state to equal OutputState::empty.
        const auto empty = std::get<ApplyCommand>(decodeCommand(withoutLength(encode(ApplyCommand{}))));
        QVERIFY(empty.state == OutputState::empty);
    }

    // A slide with a number its stored form cannot hold still reaches the
    // outputs with everything else it carries; only the broken part stays behind.
    void aSlideThatCannotBeStoredArrivesWithoutItsBrokenParts()
    {
        // One box that can be stored and one with a coordinate that is not a number, on a slide
        // whose background colour holds an infinity. Box and colour fail separately, so the test
        // sees both kinds of loss on one slide.
        auto good = test::textBox(
            {StyledRun{QStringLiteral("살아 계신 주"), test::textStyle(QStringLiteral("Noto Sans CJK KR"))}},
            RVRect3D{0, 0, 0, 800, 200}, QStringLiteral("good"));
        auto broken =
            test::textBox({StyledRun{QStringLiteral("깨진 상자"), test::textStyle(QStringLiteral("Noto Sans CJK KR"))}},
                          RVRect3D{0, notANumber, 0, 800, 200}, QStringLiteral("broken"));
        const SlidePtr slide =
            test::slideWith({good, broken}, RVColor{infinity, 0, 0, 1}, std::nullopt, QStringLiteral("damaged"));
        OutputState state;
        state.slide = slide;
        state.isCleared = true;
        // Has to be announced before encode runs. It also makes the warning a requirement: the
        // test fails if no message names the slide, the background colour and the broken box in
        // this order.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged.*background colour.*broken")));
        const auto decoded =
            std::get<ApplyCommand>(decodeCommand(withoutLength(encode(ApplyCommand{2, state, false}))));
        QVERIFY(decoded.state.slide);
        QCOMPARE(decoded.state.slide->uuid, QStringLiteral("damaged"));
        QCOMPARE(decoded.state.slide->elements.size(), qsizetype(1));
        QCOMPARE(decoded.state.slide->elements.front().uuid(), QStringLiteral("good"));
        // A colour that cannot be stored is replaced by black, whereas a box that cannot be stored
        // is left out altogether.
        QCOMPARE(decoded.state.slide->backgroundColor, RVColor::black);
        QCOMPARE(decoded.state.slide->combinedText(), QStringLiteral("살아 계신 주"));
        QVERIFY(decoded.state.isCleared);
    }

    // A slide as large as a song file may hold crosses whole, in parts no
    // larger than a part, and what follows it arrives after it, in order.
    void aCrowdedSlideCrossesInPartsAndArrivesWhole()
    {
        const SlidePtr crowded = test::crowdedSlide(60000);
        const qsizetype stored = SongCodec::encode(*crowded).size();
        // Beyond a part many times over, and beyond the 8 MB a slide once had.
        QVERIFY2(stored > 8 * 1024 * 1024, qPrintable(QString::number(stored)));
        // Above this bound the slide would be cut down, and the comparison for equal content
        // further down could not hold.
        QVERIFY(stored <= maxSlideBytes);
        OutputState state = fullState();
        state.slide = crowded;
        // The first picture is sent neither black nor cleared, so the second one, made from it
        // below, differs in isBlack alone.
        state.isBlack = false;
        state.isCleared = false;
        // Starts with an entry so that the check after encode means something: the list is empty
        // only if encode clears it when no slide was cut.
        QStringList cut{QStringLiteral("not told")};
        const QByteArray picture = encode(ApplyCommand{7, state, true}, &cut);
        QVERIFY(cut.isEmpty());

        const QList<QByteArray> frames = framesIn(picture);
        // The picture holds more than the slide's bytes, and the division rounds down. If the
        // slide filled 2.5 parts, the quotient would be 2 and at least 3 frames would be needed.
        QVERIFY(frames.size() > stored / maxPartBytes);
        for (const QByteArray& frame : frames) {
            QCOMPARE(quint8(frame.front()), quint8(Type::applyPart));
            QVERIFY(frame.size() <= maxPartFrame);
        }

        OutputState black = state;
        black.isBlack = true;
        // Two pictures in parts directly after one another, then a ping. The second one is read
        // correctly only if the assembler is empty again after the first picture's last part.
        const QList<Command> commands =
            commandsIn(picture + encode(ApplyCommand{8, black, false}) + encode(PingCommand{3}));
        QCOMPARE(commands.size(), 3);
        const auto& whole = std::get<ApplyCommand>(commands[0]);
        QCOMPARE(whole.serial, quint64(7));
        QVERIFY(whole.animated);
        // Another object, equal in content: the slide was rebuilt from bytes and not handed
        // through.
        QVERIFY(whole.state.slide != crowded);
        QVERIFY(*whole.state.slide == *crowded);
        QVERIFY(sameState(whole.state, state));
        const auto& after = std::get<ApplyCommand>(commands[1]);
        QCOMPARE(after.serial, quint64(8));
        QVERIFY(*after.state.slide == *crowded);
        QVERIFY(sameState(after.state, black));
        QCOMPARE(std::get<PingCommand>(commands[2]).serial, 3u);
    }

    // A state that keeps its slides (black, a notice) is read without reading
    // them again: the host keeps the slides it read last, by their stored
    // form, and a slide of other content, the same uuid or not, is read anew.
    void aSlideSentAgainIsReadOnce()
    {
        // Each call encodes a state and decodes it again. decodeCommand itself keeps the slides
        // from call to call, so the order of the calls below matters: each depends on what the one
        // before left behind.
        const auto read = [](const OutputState& state) {
            return std::get<ApplyCommand>(decodeCommand(withoutLength(encode(ApplyCommand{1, state, false})))).state;
        };
        OutputState first;
        first.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("첫째"));
        first.nextSlide = lyricSlide(QStringLiteral("B"), QStringLiteral("둘째"));
        const OutputState shown = read(first);
        OutputState black = first;
        black.isBlack = true;
        const OutputState shownBlack = read(black);
        QVERIFY(shownBlack.isBlack);
        // Compares the pointers, not the contents. The same object has to come back, which shows
        // that the slide was not read a second time.
        QCOMPARE(shownBlack.slide, shown.slide);
        QCOMPARE(shownBlack.nextSlide, shown.nextSlide);

        OutputState advanced;
        // What was the next slide goes on air. It is recognised by its bytes although it now
        // arrives in the other position.
        advanced.slide = first.nextSlide;
        advanced.nextSlide = lyricSlide(QStringLiteral("C"), QStringLiteral("셋째"));
        const OutputState shownAdvanced = read(advanced);
        QCOMPARE(shownAdvanced.slide, shown.nextSlide);
        QCOMPARE(shownAdvanced.nextSlide->combinedText(), QStringLiteral("셋째"));

        OutputState edited;
        // Keeps uuid B but changes the words. If slides were recognised by uuid, the outputs would
        // go on showing the old text.
        edited.slide = lyricSlide(QStringLiteral("B"), QStringLiteral("고친 둘째"));
        edited.nextSlide = advanced.nextSlide;
        const OutputState shownEdited = read(edited);
        QVERIFY(shownEdited.slide != shownAdvanced.slide);
        QCOMPARE(shownEdited.slide->combinedText(), QStringLiteral("고친 둘째"));
        // The slide beside the edited one is unchanged and must still be the same object, so
        // replacing one kept slide does not drop the other.
        QCOMPARE(shownEdited.nextSlide, shownAdvanced.nextSlide);
    }

    // A slide beyond what a slide may take on the wire still reaches the
    // outputs with the rest of the state: what the audience can best do
    // without is left out, and the sender learns which slide it was.
    void aSlideBeyondTheBoundCrossesCut_data()
    {
        QTest::addColumn<bool>("hugeNotes");
        QTest::addColumn<int>("elements");
        // The two rows show two degrees of cutting. Without its huge notes the slide fits and
        // keeps its one text box; with a huge label, leaving out the notes is not enough, and the
        // box goes as well.
        QTest::newRow("notes: without them, with its words") << true << 1;
        QTest::newRow("label: without anything but its background") << false << 0;
    }
    // The huge text has maxSlideBytes / 3 + 1024 characters of three bytes in UTF-8. The division
    // loses at most 2 bytes, so the text alone is at least 3070 bytes over the bound, whatever
    // else the slide holds.
    void aSlideBeyondTheBoundCrossesCut()
    {
        QFETCH(bool, hugeNotes);
        QFETCH(int, elements);
        // Three bytes a character: beyond the bound in UTF-8.
        const QString huge(maxSlideBytes / 3 + 1024, QChar(u'가'));
        const SlidePtr slide = lyricSlide(QStringLiteral("huge"), QStringLiteral("내 영혼이 은총 입어"));
        (hugeNotes ? slide->notes : slide->label) = huge;
        OutputState state = fullState();
        state.slide = slide;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("slide huge takes .* beyond")));
        QStringList cut;
        const QList<Command> commands = commandsIn(encode(ApplyCommand{9, state, false}, &cut));
        // The list names the slide by uuid and just once. The next slide of the state is within
        // the bound and does not appear.
        QCOMPARE(cut, QStringList{QStringLiteral("huge")});

        QCOMPARE(commands.size(), 1);
        const OutputState& arrived = std::get<ApplyCommand>(commands[0]).state;
        // The uuid outlasts both degrees of cutting, so the slide can still be told from others
        // after it.
        QCOMPARE(arrived.slide->uuid, QStringLiteral("huge"));
        QVERIFY(arrived.slide->notes.isEmpty());
        QVERIFY(arrived.slide->label.isEmpty());
        QCOMPARE(arrived.slide->elements.size(), qsizetype(elements));
        if (elements > 0)
            QCOMPARE(arrived.slide->combinedText(), QStringLiteral("내 영혼이 은총 입어"));
        QCOMPARE(arrived.slide->backgroundColor, slide->backgroundColor);
        QCOMPARE(arrived.slide->background, slide->background);
        // Everything else as it was.
        OutputState rest = state;
        // With the arrived slide put in, the comparison of the current slides holds by itself, and
        // sameState judges what is left: the next slide and the other fields.
        rest.slide = arrived.slide;
        QVERIFY(sameState(arrived, rest));
    }

    // The clock draws a frozen remainder that is not a number as 0:00, so it crosses as 0.
    void aPausedRemainderThatIsNotANumberCrossesAsZero()
    {
        OutputState state;
        state.clock.pausedRemaining = notANumber;
        const auto decoded =
            std::get<ApplyCommand>(decodeCommand(withoutLength(encode(ApplyCommand{3, state, false}))));
        // The value has to be present and 0. An empty optional would mean that the countdown is
        // not paused at all. A NaN in other fields, such as the theme's inset, is refused by
        // encode instead.
        QCOMPARE(decoded.state.clock.pausedRemaining, std::optional<double>(0.0));
    }

    // Checks the limits against each other: the largest picture allowed has to fit the largest
    // frame of either direction, or encode could produce a frame that FrameReader rejects. Raising
    // the picture size means raising maxCommandFrame and maxEventFrame as needed.
    void theLargestPictureFitsItsFrame()
    {
        QImage largest(maxImageWidth, maxImageHeight, QImage::Format_ARGB32_Premultiplied);
        largest.fill(qRgba(10, 20, 30, 255));
        // The last pixel differs from the rest, so losing the end of the data or a whole row
        // cannot pass. Its colours stay at or below its alpha of 4, as the premultiplied format
        // demands.
        largest.setPixel(maxImageWidth - 1, maxImageHeight - 1, qRgba(1, 2, 3, 4));
        const QByteArray logo = encode(LogoCommand{largest});
        QVERIFY(logo.size() - 4 <= maxCommandFrame);
        QCOMPARE(*std::get<LogoCommand>(decodeCommand(withoutLength(logo))).image, largest);
        const QByteArray grabbed = encode(GrabbedEvent{1, largest});
        QVERIFY(grabbed.size() - 4 <= maxEventFrame);
        QCOMPARE(std::get<GrabbedEvent>(decodeEvent(withoutLength(grabbed))).image, largest);
    }

    void picturesCrossInTheOneFormat()
    {
        // Three bytes a pixel make rows of 15 bytes, which QImage pads to 16. Copying such memory
        // as it lies would give wrong pixels, so the picture has to be converted before it is
        // sent.
        QImage opaque(5, 3, QImage::Format_RGB888);
        opaque.fill(QColor(200, 100, 50));
        const auto decoded = std::get<LogoCommand>(decodeCommand(withoutLength(encode(LogoCommand{opaque}))));
        QCOMPARE(decoded.image->format(), QImage::Format_ARGB32_Premultiplied);
        // Looks at the last pixel of the last row, where an error in the row stride would have
        // added up. The opaque source has to arrive with full alpha.
        QCOMPARE(decoded.image->pixel(4, 2), qRgb(200, 100, 50));
        // A grab of a display without a window is a null picture, and stays one.
        QVERIFY(std::get<GrabbedEvent>(decodeEvent(withoutLength(encode(GrabbedEvent{1, QImage()})))).image.isNull());
    }

    // The sender keeps to the receiver's bounds: a value the host would
    // refuse (and end the conversation over) is refused before it is sent.
    void valuesBeyondTheBoundsAreNotSent_data()
    {
        QTest::addColumn<Command>("command");
        SlideTheme theme = SlideTheme::sanctuary();
        theme.safeAreaInset = notANumber;
        // Builds states that fail in one nested value each: here the document's width, below the
        // volume within the background cue. The checks must reach into an apply and not stop at
        // its outer fields.
        OutputState hugeDocument;
        hugeDocument.documentSize = QSizeF(infinity, 1080);
        OutputState badCue;
        badCue.backgroundMedia = MediaCue::background(QUrl(QStringLiteral("file:///a.mp4")));
        badCue.backgroundMedia->volume = -infinity;
        QTest::newRow("crossfade not a number") << Command(CrossfadeCommand{notANumber});
        QTest::newRow("crossfade over a minute") << Command(CrossfadeCommand{61});
        QTest::newRow("seek before the start") << Command(SeekCommand{-1});
        QTest::newRow("volume above full") << Command(VolumeCommand{1.01});
        QTest::newRow("step backwards") << Command(StepCommand{-1});
        QTest::newRow("no controller pid") << Command(HelloCommand{version, 0});
        QTest::newRow("capture of window 0") << Command(CaptureWindowCommand{1, 0, QSize(640, 480)});
        // One above the limit that the captureWindow row of everyCommand still gets through with.
        QTest::newRow("capture of an id beyond X")
            << Command(CaptureWindowCommand{1, maxWindowID + 1, QSize(640, 480)});
        QTest::newRow("capture of no width") << Command(CaptureWindowCommand{1, 5, QSize(0, 480)});
        QTest::newRow("capture wider than X") << Command(CaptureWindowCommand{1, 5, QSize(maxWindowExtent + 1, 480)});
        QTest::newRow("inset not a number") << Command(ThemeCommand{theme});
        QTest::newRow("endless document") << Command(ApplyCommand{1, hugeDocument, false});
        QTest::newRow("cue volume infinite") << Command(ApplyCommand{1, badCue, false});
        // The first size is valid and the second is not, so checking only the head of the list
        // would let this row through.
        QTest::newRow("still size negative") << Command(StillViewerSizesCommand{{10, -1}});
        // The letter a takes one byte in UTF-8, so the caption is exactly one byte over
        // maxTextBytes.
        QTest::newRow("caption too long")
            << Command(ApplyCommand{1,
                                    [] {
                                        OutputState state;
                                        state.liveCaption = QString(maxTextBytes + 1, QLatin1Char('a'));
                                        return state;
                                    }(),
                                    false});
    }

    // Expects kind unencodable whichever value is wrong, so a sender can tell a value of its own
    // that cannot go out from a frame the other side got wrong.
    void valuesBeyondTheBoundsAreNotSent()
    {
        QFETCH(Command, command);
        try {
            encode(command);
            QFAIL("encoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), ProtocolError::Kind::unencodable);
        }
    }

    // A print-size logo still shows: it crosses at the largest size any display has.
    void aLogoLargerThanAnyDisplayCrossesScaledDown()
    {
        // Twice the allowed width and half the allowed height. The width decides the scale of one
        // half, which gives maxImageWidth by maxImageHeight / 4. Cutting the picture to size, or
        // scaling each side separately, would leave the height at maxImageHeight / 2.
        QImage poster(maxImageWidth * 2, maxImageHeight / 2, QImage::Format_ARGB32_Premultiplied);
        poster.fill(qRgba(0, 0, 255, 255));
        const QByteArray frame = encode(LogoCommand{poster});
        QVERIFY(frame.size() - 4 <= maxCommandFrame);
        const QImage arrived = *std::get<LogoCommand>(decodeCommand(withoutLength(frame))).image;
        QCOMPARE(arrived.size(), QSize(maxImageWidth, maxImageHeight / 4));
        // The centre of the scaled picture. The poster has a single colour, so smoothing between
        // pixels cannot alter the expected value.
        QCOMPARE(arrived.pixel(maxImageWidth / 2, maxImageHeight / 8), qRgba(0, 0, 255, 255));
    }

    // A grabbed picture is never scaled: a test reads it pixel for pixel.
    // The new messages keep the numbers set apart for them, whatever is added
    // to the run of their direction; the numbers beside them are no message.
    void capturesAndCardPicturesKeepTheirNumbers_data()
    {
        // The rows hold encoded bytes instead of messages. Commands and events can share one table
        // that way, since the type byte is at the same place in both directions.
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("type");
        QTest::newRow("captureWindow") << encode(CaptureWindowCommand{1, 2, QSize(3, 4)}) << 40;
        QTest::newRow("stopCapture") << encode(StopCaptureCommand{}) << 41;
        QTest::newRow("captureStarted") << encode(CaptureStartedEvent{1, QString()}) << 170;
        QTest::newRow("capturePreview") << encode(CapturePreviewEvent{1, gradient(2, 2)}) << 171;
        QTest::newRow("webPageSnapshot") << encode(WebPageSnapshotEvent{}) << 172;
        QTest::newRow("webPageFailed") << encode(WebPageFailedEvent{std::nullopt, QString()}) << 173;
    }
    void capturesAndCardPicturesKeepTheirNumbers()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, type);
        QCOMPARE(int(quint8(frame.at(4))), type);
    }

    // A card's picture is what a thumbnail needs: a full HD frame or a tall
    // page crosses fitted within the preview size, in its proportions and
    // colours; a picture that fits crosses as it is, and none is enlarged.
    void cardPicturesCrossFittedToTheCard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        // Both sides ask for the same scale, 320 / 1920 and 180 / 1080 being 1/6, so the result
        // fills the bound exactly.
        QTest::newRow("full HD") << QSize(1920, 1080) << QSize(320, 180);
        // The width would allow a scale of 320 / 640 = 0.5, the height only 180 / 2560 = 0.0703.
        // The smaller one counts, and 640 times it is 45.
        QTest::newRow("tall page snapshot") << QSize(640, 2560) << QSize(45, 180);
        // The scale 320 / 7000 would leave less than half a pixel of height. A side is kept at 1
        // at least, as a picture without height would be none.
        QTest::newRow("wide strip") << QSize(7000, 10) << QSize(320, 1);
        QTest::newRow("exactly the bound") << QSize(320, 180) << QSize(320, 180);
        QTest::newRow("small") << QSize(72, 41) << QSize(72, 41);
    }
    void cardPicturesCrossFittedToTheCard()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(qRgba(30, 200, 90, 255));
        const auto preview =
            std::get<CapturePreviewEvent>(decodeEvent(withoutLength(encode(CapturePreviewEvent{9, picture}))));
        QCOMPARE(preview.serial, quint64(9));
        QCOMPARE(preview.image.size(), expected);
        QCOMPARE(preview.image.pixel(expected.width() / 2, expected.height() / 2), qRgba(30, 200, 90, 255));
        const auto snapshot =
            std::get<WebPageSnapshotEvent>(decodeEvent(withoutLength(encode(WebPageSnapshotEvent{picture}))));
        QCOMPARE(snapshot.image.size(), expected);
        // previewOf called directly has to agree with what encode does to the picture.
        QCOMPARE(previewOf(picture).size(), expected);
    }

    // Every picture a preview carries has something in it; a snapshot of none says so.
    void aPreviewWithoutAPictureIsNotSentButNoSnapshotIs()
    {
        // The two messages differ here: a preview without a picture is refused, while a snapshot
        // uses the null picture to say that there is none.
        try {
            encode(CapturePreviewEvent{1, QImage()});
            QFAIL("encoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), ProtocolError::Kind::unencodable);
        }
        QVERIFY(
            std::get<WebPageSnapshotEvent>(decodeEvent(withoutLength(encode(WebPageSnapshotEvent{})))).image.isNull());
    }

    void aGrabbedPictureBeyondTheBoundsIsNotSent()
    {
        try {
            // Only the height is over, by one, and the picture has few bytes. The refusal must
            // therefore come from the side's own limit and not from the amount of data. A logo of
            // such a size would be scaled down, a grab never is.
            encode(GrabbedEvent{1, QImage(1, maxImageHeight + 1, QImage::Format_ARGB32_Premultiplied)});
            QFAIL("encoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), ProtocolError::Kind::unencodable);
        }
    }

    // Bodies for decodeCommand, each with the kind of error it has to cause. Broadly, wrongLength
    // means bytes too few or too many for the fields, badValue a field outside its range,
    // unknownMessage a type that is no command. Where a body has two mistakes, the expected kind
    // also pins which check comes first.
    void malformedCommandsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<ProtocolError::Kind>("kind");
        using Kind = ProtocolError::Kind;

        QTest::newRow("empty") << QByteArray() << Kind::emptyFrame;
        QTest::newRow("type 0") << QByteArray(1, '\0') << Kind::unknownMessage;
        // grab ends the unbroken run of command numbers at 31, so this asks for 32. A command
        // added at the end of the run has to take over the place of grab in this row.
        QTest::newRow("after the last command") << body(Type(quint8(Type::grab) + 1)) << Kind::unknownMessage;
        QTest::newRow("the retired type 10") << body(Type(10)) << Kind::unknownMessage;
        QTest::newRow("the retired type 16") << body(Type(16)) << Kind::unknownMessage;
        // The capture commands are a run of their own, 40 and 41. This row and the next ask for 39
        // and 42, the numbers just outside it.
        QTest::newRow("before the capture's") << body(Type(quint8(Type::captureWindow) - 1)) << Kind::unknownMessage;
        QTest::newRow("after the capture's") << body(Type(quint8(Type::stopCapture) + 1)) << Kind::unknownMessage;
        // The number exists, but as an event. decodeCommand has to refuse what belongs to the
        // other direction, even with fields that fit.
        QTest::newRow("a card's picture")
            << body(Type::webPageSnapshot, be16(0) + be16(0) + '\0') << Kind::unknownMessage;

        // The capture's window: an id the X server could have handed out, a size it could have.
        const auto capture = [](quint32 window, quint16 width, quint16 height) {
            // The full layout of a capture command: 8 bytes of serial, 4 of window id, 2 each for
            // width and height. The rows below vary one of these fields or the end of the body.
            return body(Type::captureWindow, be64(7) + be32(window) + be16(width) + be16(height));
        };
        QTest::newRow("capture of window 0") << capture(0, 640, 480) << Kind::badValue;
        QTest::newRow("capture of an id beyond X") << capture(maxWindowID + 1, 640, 480) << Kind::badValue;
        QTest::newRow("capture of id 2^32-1") << capture(0xffffffff, 640, 480) << Kind::badValue;
        QTest::newRow("capture of no width") << capture(5, 0, 480) << Kind::badValue;
        QTest::newRow("capture of no height") << capture(5, 640, 0) << Kind::badValue;
        QTest::newRow("capture short") << capture(5, 640, 480).chopped(1) << Kind::wrongLength;
        QTest::newRow("capture long") << capture(5, 640, 480) + '\0' << Kind::wrongLength;
        QTest::newRow("stop capture with a field") << body(Type::stopCapture, "x") << Kind::wrongLength;
        QTest::newRow("an event") << body(Type::pong, be32(1)) << Kind::unknownMessage;
        QTest::newRow("type 255") << QByteArray(1, '\xff') << Kind::unknownMessage;

        const QByteArray ping = withoutLength(encode(PingCommand{1}));
        QTest::newRow("ping short") << ping.left(ping.size() - 1) << Kind::wrongLength;
        QTest::newRow("ping long") << ping + '\0' << Kind::wrongLength;
        QTest::newRow("quit with a field") << body(Type::quit, "x") << Kind::wrongLength;
        const QByteArray apply = withoutLength(encode(ApplyCommand{1, fullState(), true}));
        QTest::newRow("apply short") << apply.left(apply.size() - 1) << Kind::wrongLength;
        // Cuts the body at a fixed 40 bytes, behind the start of the first slide. The slide's
        // length then names more bytes than are left.
        QTest::newRow("apply cut in its slide") << apply.left(40) << Kind::wrongLength;
        QTest::newRow("apply long") << apply + '\x01' << Kind::wrongLength;
        const QByteArray configure = withoutLength(encode(ConfigureCommand{stageConfiguration()}));
        QTest::newRow("configure short") << configure.chopped(1) << Kind::wrongLength;

        // encode refuses such values, so these bodies are written by hand. They show that the
        // receiver does not depend on the sender's checks.
        QTest::newRow("crossfade not a number") << body(Type::crossfade, beDouble(notANumber)) << Kind::badValue;
        QTest::newRow("crossfade infinite") << body(Type::crossfade, beDouble(infinity)) << Kind::badValue;
        QTest::newRow("crossfade negative") << body(Type::crossfade, beDouble(-0.5)) << Kind::badValue;
        QTest::newRow("seek infinite") << body(Type::seek, beDouble(-infinity)) << Kind::badValue;
        QTest::newRow("volume above full") << body(Type::volume, beDouble(1.5)) << Kind::badValue;
        QTest::newRow("step above a minute") << body(Type::step, be32(maxStepMilliseconds + 1)) << Kind::badValue;
        // A flag is 0 or 1 on the wire; other bytes are refused instead of counting as true, so
        // one value has one encoding.
        QTest::newRow("flag 2") << body(Type::muted, QByteArray(1, '\x02')) << Kind::badValue;
        QTest::newRow("transport action 3") << body(Type::transport, QByteArray(1, '\x03')) << Kind::badValue;
        QTest::newRow("fit 4") << body(Type::fit, QByteArray(1, '\x04')) << Kind::badValue;
        QTest::newRow("hello pid 0") << body(Type::hello, be32(version) + be64(0)) << Kind::badValue;
        QTest::newRow("hello pid negative") << body(Type::hello, be32(version) + be64(quint64(-1))) << Kind::badValue;

        // Fields deep inside a value: a distinctive value marks the field, then is replaced.
        SlideTheme theme = SlideTheme::sanctuary();
        // A double that does not turn up elsewhere in the frame, as patched insists. Its 8 bytes
        // mark the field without the test having to know the offset.
        theme.minimumAutoFitScale = 0.123456789;
        const QByteArray themeFrame = withoutLength(encode(ThemeCommand{theme}));
        QTest::newRow("theme scale not a number")
            << patched(themeFrame, beDouble(0.123456789), beDouble(notANumber)) << Kind::badValue;
        // 1e300 is finite, so this row needs a real upper limit for the scale; a check for NaN and
        // infinity would let it pass.
        QTest::newRow("theme scale beyond any")
            << patched(themeFrame, beDouble(0.123456789), beDouble(1e300)) << Kind::badValue;
        OutputState state;
        state.clock.scale = 0.987654321;
        state.liveCaption = QStringLiteral("MARK");
        state.logoGeneration = 0x0a0b0c0d0e0f1011ULL;
        const QByteArray stateFrame = withoutLength(encode(ApplyCommand{1, state, false}));
        QTest::newRow("clock scale infinite")
            << patched(stateFrame, beDouble(0.987654321), beDouble(infinity)) << Kind::badValue;
        // Four bytes replace four, so the caption's length still holds and only its content is
        // wrong. The byte ff does not occur in UTF-8.
        QTest::newRow("caption not UTF-8") << patched(stateFrame, "MARK", "\xff\xfe\xfd\xfc") << Kind::badValue;
        // The caption priority is the byte directly behind the caption, 0 in this state. Taking
        // the text into the marker singles out that byte among the many zeros of the frame.
        QTest::newRow("caption priority 2")
            << patched(stateFrame, QByteArray("MARK") + '\x00', QByteArray("MARK") + '\x02') << Kind::badValue;
        QTest::newRow("caption longer than the frame")
            << patched(stateFrame, be32(4) + "MARK", be32(1000) + "MARK") << Kind::wrongLength;
        // The claimed length is above the cap and also more than the frame holds. Expecting
        // badValue, where the row before has wrongLength, fixes the order: the cap is checked
        // before the bytes that are left.
        QTest::newRow("caption above the text cap")
            << patched(stateFrame, be32(4) + "MARK", be32(quint32(maxTextBytes + 1)) + "MARK") << Kind::badValue;
        OutputState withSlide;
        withSlide.slide = lyricSlide(QStringLiteral("S"), QStringLiteral("가"));
        const QByteArray slideFrame = withoutLength(encode(ApplyCommand{1, withSlide, false}));
        const QByteArray stored = SongCodec::encode(*withSlide.slide);
        // As many bytes as before, so the slide's length is right and the refusal has to come from
        // reading the slide itself.
        QTest::newRow("slide that is not one")
            << patched(slideFrame, stored, QByteArray(stored.size(), '{')) << Kind::badValue;
        // The length alone could occur elsewhere in the frame, so the first 8 bytes of the slide
        // are part of the marker. As with the caption, the cap is checked before the remaining
        // bytes.
        QTest::newRow("slide above its cap") << patched(slideFrame, be32(quint32(stored.size())) + stored.left(8),
                                                        be32(quint32(maxSlideBytes + 1)) + stored.left(8))
                                             << Kind::badValue;

        // Pictures: the header is checked before any pixel is awaited or allocated.
        const QByteArray logoFields = QByteArray(1, '\x01');
        // Writes the flag for a present picture, the two sides as 16 bits each, the format byte
        // and then as many pixel bytes as asked for. The amount is a parameter of its own so that
        // it can disagree with the sides.
        const auto logo = [&](quint16 width, quint16 height, quint8 format, qsizetype pixels) {
            QByteArray fields = logoFields;
            fields.append(char(width >> 8)).append(char(width)).append(char(height >> 8)).append(char(height));
            fields.append(char(format));
            return body(Type::logo, fields + QByteArray(pixels, '\x7f'));
        };
        const quint8 argb = quint8(QImage::Format_ARGB32_Premultiplied);
        // Has the right number of pixel bytes for its size, so the width is the only thing wrong
        // with it.
        QTest::newRow("logo wider than 8K")
            << logo(maxImageWidth + 1, 1, argb, 4 * (maxImageWidth + 1)) << Kind::badValue;
        QTest::newRow("logo taller than 8K")
            << logo(1, maxImageHeight + 1, argb, 4 * (maxImageHeight + 1)) << Kind::badValue;
        QTest::newRow("logo of no width") << logo(0, 5, argb, 0) << Kind::badValue;
        QTest::newRow("logo in another format") << logo(2, 2, quint8(QImage::Format_RGB32), 16) << Kind::badValue;
        QTest::newRow("logo of 8K with no pixels") << logo(maxImageWidth, maxImageHeight, argb, 0) << Kind::wrongLength;
        // A picture of 3 by 2 at 4 bytes a pixel needs exactly 24 bytes. This row has 23 and the
        // next 25, and both are refused, since left-over bytes count as an error too.
        QTest::newRow("logo one pixel short") << logo(3, 2, argb, 23) << Kind::wrongLength;
        QTest::newRow("logo one byte long") << logo(3, 2, argb, 25) << Kind::wrongLength;

        QTest::newRow("still sizes above their count")
            << body(Type::stillViewerSizes, be32(quint32(maxListCount + 1))) << Kind::badValue;
        // Three sizes need 24 bytes and 16 are there. The count is held against the remaining
        // bytes before the list is read, which makes this a badValue and not a wrongLength.
        QTest::newRow("still sizes more than the frame holds")
            << body(Type::stillViewerSizes, be32(3) + beDouble(1) + beDouble(2)) << Kind::badValue;
        QTest::newRow("still size not a number")
            << body(Type::stillViewerSizes, be32(1) + beDouble(notANumber)) << Kind::badValue;
    }

    void malformedCommandsAreRefused()
    {
        QFETCH(QByteArray, frame);
        QFETCH(ProtocolError::Kind, kind);
        try {
            decodeCommand(frame);
            QFAIL("decoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), kind);
            // The kind serves the program; the texts have to be there as well, so that a log can
            // say what was wrong with the frame.
            QVERIFY(!error.detail().isEmpty());
            QVERIFY(!error.description().isEmpty());
        }
    }

    void malformedEventsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<ProtocolError::Kind>("kind");
        using Kind = ProtocolError::Kind;

        QTest::newRow("empty") << QByteArray() << Kind::emptyFrame;
        QTest::newRow("a command") << body(Type::ping, be32(1)) << Kind::unknownMessage;
        // refused ends the main run of event numbers. An event added behind it has to take its
        // place in this row.
        QTest::newRow("after the last event") << body(Type(quint8(Type::refused) + 1)) << Kind::unknownMessage;
        // The program signals the host by this pid: never a group or every process.
        QTest::newRow("welcome pid 0") << body(Type::welcome, be32(version) + be64(0) + '\x00') << Kind::badValue;
        QTest::newRow("welcome pid -1") << body(Type::welcome, be32(version) + be64(quint64(-1)) + '\x00')
                                        << Kind::badValue;
        // 2^40 fits the 8-byte field but is beyond a 32-bit pid; narrowed without a check it would
        // become 0. The three pid rows also end without a window count and still expect badValue,
        // so the pid is judged before the end of the body is noticed.
        QTest::newRow("welcome pid beyond any")
            << body(Type::welcome, be32(version) + be64(quint64(1) << 40) + '\x00') << Kind::badValue;
        QTest::newRow("pong long") << body(Type::pong, be32(1) + '\x00') << Kind::wrongLength;
        // The windows a welcome names: bounded, one per display, each enabled and of a known role.
        QTest::newRow("welcome without its windows")
            << body(Type::welcome, be32(version) + be64(4242) + '\x01') << Kind::wrongLength;
        QByteArray beyondTheBound;
        // The bytes of all maxOpenOutputs + 1 windows are really there, on different displays, so
        // the count is the one thing wrong.
        for (quint32 display = 0; display <= quint32(maxOpenOutputs); ++display)
            beyondTheBound += configurationBytes(openWindow(display));
        QTest::newRow("welcome windows beyond the bound")
            << welcomeBody(quint32(maxOpenOutputs) + 1, beyondTheBound) << Kind::badValue;
        QTest::newRow("welcome two windows on one display")
            << welcomeBody(2, configurationBytes(openWindow(5)) + configurationBytes(openWindow(5, OutputRole::stage)))
            << Kind::badValue;
        OutputConfiguration disabled = openWindow(6);
        disabled.isEnabled = false;
        QTest::newRow("welcome disabled window") << welcomeBody(1, configurationBytes(disabled)) << Kind::badValue;
        // The role byte follows the display id, the theme and the enabled flag.
        QByteArray unknownRole = configurationBytes(openWindow(7, OutputRole::broadcast));
        {
            // Writes the same theme on its own to learn its size. The role is then found behind 4
            // bytes of display id, the theme and 1 byte of flag, and the offset follows when the
            // theme's encoding grows.
            OutputWire::Writer theme;
            OutputWire::write(theme, openWindow(7).theme);
            const qsizetype roleAt = 4 + theme.bytes().size() + 1;
            // Makes sure that the offset points at the role before it is overwritten. If the field
            // order changes, this fails here and the row does not go on to test some other byte.
            QCOMPARE(quint8(unknownRole.at(roleAt)), quint8(OutputRole::broadcast));
            unknownRole[roleAt] = char(quint8(OutputRole::broadcast) + 1);
        }
        QTest::newRow("welcome window of an unknown role") << welcomeBody(1, unknownRole) << Kind::badValue;
        QTest::newRow("welcome window cut short")
            << welcomeBody(1, configurationBytes(openWindow(8)).chopped(1)) << Kind::wrongLength;
        // Names two windows and carries one. Unlike the list of still sizes, this runs out of
        // bytes while a window is read, hence wrongLength.
        QTest::newRow("welcome more windows than it holds")
            << welcomeBody(2, configurationBytes(openWindow(9))) << Kind::wrongLength;
        // The pid a refusal names is logged and shown as one process, as the welcome's is.
        QTest::newRow("refused pid 0") << body(Type::refused, be64(0)) << Kind::badValue;
        QTest::newRow("refused pid -1") << body(Type::refused, be64(quint64(-1))) << Kind::badValue;
        QTest::newRow("refused pid beyond any") << body(Type::refused, be64(quint64(1) << 40)) << Kind::badValue;
        QTest::newRow("refused short") << body(Type::refused, be64(42).chopped(1)) << Kind::wrongLength;
        QTest::newRow("refused long") << body(Type::refused, be64(42) + '\x00') << Kind::wrongLength;

        HostStatus status;
        // Volume and position are markers for patched, each a value found once in the frame.
        status.volume = 0.314159;
        status.position = OutputTransport::PlaybackPosition{2.71828, 100};
        const QByteArray statusFrame = withoutLength(encode(StatusEvent{status}));
        QTest::newRow("status volume not a number")
            << patched(statusFrame, beDouble(0.314159), beDouble(notANumber)) << Kind::badValue;
        // Differs from the valid frame in the sign bit alone; a position before the start is
        // refused although it is finite.
        QTest::newRow("status position negative")
            << patched(statusFrame, beDouble(2.71828), beDouble(-2.71828)) << Kind::badValue;
        // This status has no screens, so its last four bytes are their count of 0. They are
        // exchanged for a count of 1000 with nothing behind it, which has to be refused before
        // room for 1000 screens is made.
        QTest::newRow("status screens beyond the frame") << statusFrame.chopped(4) + be32(1000) << Kind::badValue;

        QTest::newRow("reading infinite") << body(Type::playbackReading, QByteArray(1, '\x01') + beDouble(infinity) +
                                                                             beDouble(1) + beDouble(1) + '\x00')
                                          << Kind::badValue;
        QTest::newRow("NDI error kind 3") << body(Type::ndiFailed, QByteArray(1, '\x03') + be32(0)) << Kind::badValue;
        // The text is well formed and its length is right, but this kind of error has none to
        // carry. Refusing it keeps a decoded error the same as one the sender could have made.
        QTest::newRow("NDI sender failure with a detail")
            << body(Type::ndiFailed, QByteArray(1, char(NDIError::Kind::senderFailed)) + be32(1) + "x")
            << Kind::badValue;
        // The 256 bytes of the name are all there, so it is the cap that refuses it and not the
        // end of the frame.
        QTest::newRow("shared memory name too long")
            << body(Type::sharedFrames, be32(256) + QByteArray(256, 'a') + be64(1)) << Kind::badValue;

        QByteArray grabbed = withoutLength(encode(GrabbedEvent{1, gradient(4, 4)}));
        QTest::newRow("grabbed short") << grabbed.chopped(1) << Kind::wrongLength;

        QTest::newRow("before the cards' pictures")
            << body(Type(quint8(Type::captureStarted) - 1)) << Kind::unknownMessage;
        QTest::newRow("after the web page's failure")
            << body(Type(quint8(Type::webPageFailed) + 1)) << Kind::unknownMessage;
        // Proper in each field, yet a command. decodeEvent refuses it by its type, as
        // decodeCommand does with events.
        QTest::newRow("a capture command")
            << body(Type::captureWindow, be64(7) + be32(5) + be16(2) + be16(2)) << Kind::unknownMessage;
        // A card's picture: no larger than the card's need, and a preview never empty.
        const auto picture = [](quint16 width, quint16 height, quint8 format) {
            // The pixel bytes always match the sides, unlike with the logo rows above, so a wrong
            // size is refused for itself. Widening to qsizetype first keeps the product from
            // overflowing an int, and sides of 0 give a picture without pixels.
            return be16(width) + be16(height) + char(format) + QByteArray(qsizetype(width) * height * 4, '\x40');
        };
        const quint8 argb = quint8(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("preview wider than a card's")
            << body(Type::capturePreview, be64(1) + picture(maxPreviewWidth + 1, 1, argb)) << Kind::badValue;
        QTest::newRow("preview taller than a card's")
            << body(Type::capturePreview, be64(1) + picture(1, maxPreviewHeight + 1, argb)) << Kind::badValue;
        QTest::newRow("preview without a picture")
            << body(Type::capturePreview, be64(1) + picture(0, 0, quint8(QImage::Format_Invalid))) << Kind::badValue;
        QTest::newRow("preview short") << body(Type::capturePreview, be64(1) + picture(2, 2, argb)).chopped(1)
                                       << Kind::wrongLength;
        QTest::newRow("snapshot taller than a card's")
            << body(Type::webPageSnapshot, picture(10, maxPreviewHeight + 1, argb)) << Kind::badValue;
        // A width that a logo or a grab may have. Card pictures have their own, tighter bound, and
        // this row fails if the general one is applied to them.
        QTest::newRow("snapshot of 8K") << body(Type::webPageSnapshot, picture(maxImageWidth, 1, argb))
                                        << Kind::badValue;
        QTest::newRow("capture failure above its cap")
            << body(Type::captureStarted,
                    be64(1) + be32(quint32(maxReasonBytes + 1)) + QByteArray(maxReasonBytes + 1, 'a'))
            << Kind::badValue;
        // c3 opens a two-byte sequence, but 28 cannot continue one. The length of 2 is right, so
        // only the check of the text can refuse it.
        QTest::newRow("capture failure not UTF-8")
            << body(Type::captureStarted, be64(1) + be32(2) + "\xc3\x28") << Kind::badValue;
    }

    void malformedEventsAreRefused()
    {
        QFETCH(QByteArray, frame);
        QFETCH(ProtocolError::Kind, kind);
        try {
            decodeEvent(frame);
            QFAIL("decoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), kind);
        }
    }

    // Feeds four frames to the reader one byte at a time, so each possible cut within a length or
    // a body occurs once.
    void framesArriveInAnyPieces()
    {
        const QByteArray stream = encode(HelloCommand{version, 100}) + encode(ApplyCommand{1, fullState(), false}) +
                                  encode(RemoveAllOutputsCommand{}) + encode(PingCommand{2});
        FrameReader reader(maxCommandFrame);
        QList<Command> commands;
        for (const char byte : stream) {
            reader.append(QByteArray(1, byte));
            // Asks after each byte, so a frame comes out as soon as its last byte is in. For the
            // other bytes next returns nothing, which has to be no error.
            while (const std::optional<QByteArray> frame = reader.next())
                commands.append(decodeCommand(*frame));
        }
        QCOMPARE(commands.size(), 4);
        QCOMPARE(std::get<HelloCommand>(commands[0]).controllerPid, qint64(100));
        QVERIFY(sameState(std::get<ApplyCommand>(commands[1]).state, fullState()));
        QVERIFY(std::holds_alternative<RemoveAllOutputsCommand>(commands[2]));
        QCOMPARE(std::get<PingCommand>(commands[3]).serial, 2u);
        // No byte may stay behind after the last frame; left-over bytes would be taken for the
        // start of the next length.
        QCOMPARE(reader.pending(), qsizetype(0));
    }

    // Parts that are not the program's one unbroken run are refused at the
    // first wrong frame, and nothing of them is applied or kept: no command
    // comes out, and what the host holds never exceeds the total the first
    // part named.
    void brokenPartsAreRefusedWithNothingHeld_data()
    {
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<ProtocolError::Kind>("kind");
        // Makes a picture of three parts: two full ones at offsets 0 and maxPartBytes, and 100
        // bytes at twice maxPartBytes. The rows depart from this plan in one point each.
        const quint32 total = quint32(2 * maxPartBytes + 100);
        const QByteArray full(maxPartBytes, '\x11');
        // The joined bytes are a command body, so the first part begins with the type byte of
        // apply. That leaves room for maxPartBytes - 1 bytes to make the part exactly full.
        const QByteArray start = partFrame(total, 0, char(quint8(Type::apply)) + full.left(maxPartBytes - 1));
        const QByteArray second = partFrame(total, quint32(maxPartBytes), full);
        const QByteArray ping = encode(PingCommand{1});
        using Kind = ProtocolError::Kind;

        QTest::newRow("a part without the first") << QList<QByteArray>{second} << Kind::badValue;
        // Jumps to the offset of the third part, twice maxPartBytes, while the assembler expects
        // maxPartBytes.
        QTest::newRow("a part skipped") << QList<QByteArray>{start, partFrame(total, total - 100, full.left(100))}
                                        << Kind::badValue;
        QTest::newRow("the first part twice") << QList<QByteArray>{start, start} << Kind::badValue;
        QTest::newRow("another total midway")
            << QList<QByteArray>{start, partFrame(total + 1, quint32(maxPartBytes), full)} << Kind::badValue;
        QTest::newRow("a command between the parts") << QList<QByteArray>{start, ping} << Kind::badValue;
        QTest::newRow("a hello between the parts")
            << QList<QByteArray>{start, encode(HelloCommand{version, 4242})} << Kind::badValue;
        // The offset is right, but 100 bytes are left and the part brings 101. Taking it would let
        // the assembler hold more than the total it was told.
        QTest::newRow("a part beyond the total")
            << QList<QByteArray>{start, second, partFrame(total, quint32(2 * maxPartBytes), full.left(101))}
            << Kind::badValue;
        QTest::newRow("a total beyond any picture")
            << QList<QByteArray>{partFrame(quint32(maxApplyBytes + 1), 0, full)} << Kind::badValue;
        QTest::newRow("a total of 4 GB") << QList<QByteArray>{partFrame(0xffffffff, 0, full)} << Kind::badValue;
        // A body of maxPartBytes has to come as a single frame; parts begin with one byte more. A
        // picture thus has one way to cross.
        QTest::newRow("parts of what fits one frame")
            << QList<QByteArray>{partFrame(quint32(maxPartBytes), 0, full)} << Kind::badValue;
        // An empty part stands at the right offset and would change nothing, so a peer could send
        // such parts without end and never finish.
        QTest::newRow("an empty part") << QList<QByteArray>{start, partFrame(total, quint32(maxPartBytes), {})}
                                       << Kind::badValue;
        QTest::newRow("a part above a part's size")
            << QList<QByteArray>{partFrame(total, 0, char(quint8(Type::apply)) + full)} << Kind::badValue;
        // The frame's length of 13 is right for a type byte and three 4-byte fields. The part
        // claims 1000 bytes where none follow.
        QTest::newRow("a part longer than its frame")
            << QList<QByteArray>{be32(13) + body(Type::applyPart, be32(total) + be32(0) + be32(1000))}
            << Kind::wrongLength;
        const QByteArray trailing = body(Type::applyPart, be32(total) + be32(0) + be32(4) + "abcd" + '\0');
        QTest::newRow("a part with a byte after it")
            << QList<QByteArray>{be32(quint32(trailing.size())) + trailing} << Kind::wrongLength;
        // One byte longer than a part, so it takes two. The first is accepted as it stands; the
        // refusal is due at the second, when the body is complete, because only an apply may come
        // in parts.
        const QByteArray seek = char(quint8(Type::seek)) + QByteArray(maxPartBytes, '\0');
        QTest::newRow("parts of another command")
            << QList<QByteArray>{partFrame(quint32(seek.size()), 0, seek.left(maxPartBytes)),
                                 partFrame(quint32(seek.size()), quint32(maxPartBytes), seek.mid(maxPartBytes))}
            << Kind::badValue;
        // Correctly cut parts whose joined content is no picture. The error arises from decoding
        // the whole, and the assembler has to be empty after that too.
        const QByteArray garbage = char(quint8(Type::apply)) + QByteArray(maxPartBytes, '\x7f');
        QTest::newRow("parts of a picture that does not read")
            << QList<QByteArray>{partFrame(quint32(garbage.size()), 0, garbage.left(maxPartBytes)),
                                 partFrame(quint32(garbage.size()), quint32(maxPartBytes), garbage.mid(maxPartBytes))}
            << Kind::badValue;
    }
    void brokenPartsAreRefusedWithNothingHeld()
    {
        QFETCH(QList<QByteArray>, frames);
        QFETCH(ProtocolError::Kind, kind);
        CommandAssembler assembler;
        qsizetype named = 0;
        for (qsizetype index = 0; index < frames.size(); ++index) {
            const QByteArray frame = withoutLength(frames[index]);
            try {
                const std::optional<Command> command = assembler.take(frame);
                QVERIFY2(!command, "a command came out of broken parts");
                // As long as the frames are in order no command may come out, and the assembler
                // must say that it is waiting for more.
                QVERIFY(assembler.isAssembling());
                if (named == 0)
                    named = qFromBigEndian<quint32>(frame.constData() + 1);
                // Held against the total from the first part, which sits right behind the type
                // byte. Claims made by later parts cannot raise what may be kept.
                QVERIFY(assembler.heldBytes() <= named);
            } catch (const ProtocolError& error) {
                // The refusal has to come at the last frame of the row. One thrown earlier would
                // mean that a correct frame was turned down.
                QCOMPARE(index, frames.size() - 1);
                QCOMPARE(error.kind(), kind);
                QVERIFY(!error.detail().isEmpty());
                QVERIFY(!assembler.isAssembling());
                QCOMPARE(assembler.heldBytes(), qsizetype(0));
                // The next picture in parts starts afresh.
                OutputState state;
                // Two million characters of three bytes make about 6 MB, enough for several parts,
                // as the check below confirms. The refused run must leave nothing that disturbs
                // them.
                state.slide = lyricSlide(QStringLiteral("next"), QString(2000000, QChar(u'나')));
                const QByteArray picture = encode(ApplyCommand{1, state, false});
                QVERIFY(framesIn(picture).size() > 1);
                std::optional<Command> taken;
                // Each take overwrites the last result, so what remains is the answer to the final
                // part, the one that returns the command.
                for (const QByteArray& part : framesIn(picture))
                    taken = assembler.take(part);
                QVERIFY(taken && std::get<ApplyCommand>(*taken).state.slide->uuid == QStringLiteral("next"));
                return;
            }
        }
        QFAIL("every frame was taken");
    }

    // A part is no command of its own: read as one, it is refused.
    void aPartIsNoCommand()
    {
        // Parts have a meaning only for CommandAssembler, which keeps what came before them. A
        // reader that receives frames has to pass them through it and not straight to
        // decodeCommand.
        try {
            decodeCommand(withoutLength(partFrame(quint32(maxPartBytes + 1), 0, QByteArray(1, '\x02'))));
            QFAIL("decoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), ProtocolError::Kind::unknownMessage);
        }
    }

    // A length above the direction's limit is refused as soon as its four
    // bytes are in, long before the bytes it announces could arrive.
    void framesAboveTheirLimitAreRefusedAtTheirLength_data()
    {
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<quint32>("length");
        QTest::addColumn<ProtocolError::Kind>("kind");
        QTest::newRow("command just above")
            << maxCommandFrame << quint32(maxCommandFrame + 1) << ProtocolError::Kind::frameTooLarge;
        // The two directions have their own limits, so a reader has to be built with the one for
        // the side it listens to.
        QTest::newRow("event just above")
            << maxEventFrame << quint32(maxEventFrame + 1) << ProtocolError::Kind::frameTooLarge;
        QTest::newRow("4 GB") << maxCommandFrame << quint32(0xffffffff) << ProtocolError::Kind::frameTooLarge;
        // A length of 0 leaves no room for a type byte. It has the same kind as an empty body
        // given to a decoder.
        QTest::newRow("no bytes") << maxCommandFrame << quint32(0) << ProtocolError::Kind::emptyFrame;
    }

    void framesAboveTheirLimitAreRefusedAtTheirLength()
    {
        QFETCH(qsizetype, limit);
        QFETCH(quint32, length);
        QFETCH(ProtocolError::Kind, kind);
        FrameReader reader(limit);
        // Nothing but the length is supplied. next has to throw at this point; returning nothing
        // would mean waiting for, and storing, up to 4 GB.
        reader.append(be32(length));
        try {
            reader.next();
            QFAIL("accepted");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), kind);
        }
    }

    void aFrameAtTheLimitIsWaitedFor()
    {
        // The limit itself is allowed. With the length and one byte of the body in, next has to
        // return nothing and wait instead of throwing.
        FrameReader reader(maxCommandFrame);
        reader.append(be32(quint32(maxCommandFrame)) + body(Type::logo));
        QVERIFY(!reader.next());
    }
};

// No GUI application is created: QImage, unlike QPixmap, works without one, so the test runs
// without a display. The moc file is included because the class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(OutputHostProtocolTest)
#include "tst_OutputHostProtocol.moc"
