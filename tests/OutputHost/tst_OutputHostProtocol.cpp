// The messages between the program and its output host: every command and
// event reads back as it was sent, the on-air state with both slides
// included, and a peer's malformed frame is refused with the reason before
// anything is read past its end, taken for another message or allocated
// from a length that was never checked.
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

Q_DECLARE_METATYPE(vesperon::OutputHostProtocol::Command)
Q_DECLARE_METATYPE(vesperon::OutputHostProtocol::Event)
Q_DECLARE_METATYPE(vesperon::OutputHostProtocol::Error::Kind)

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be64(quint64 value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray beDouble(double value)
{
    return be64(std::bit_cast<quint64>(value));
}

QByteArray body(Type type, const QByteArray& fields = {})
{
    return char(quint8(type)) + fields;
}

// The frame without its 4-byte length.
QByteArray withoutLength(const QByteArray& frame)
{
    return frame.mid(4);
}

// The frame body with the one occurrence of `from` replaced by `to`; a
// distinctive value stands for the field under test, so no offset is hard-wired.
QByteArray patched(const QByteArray& frame, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = frame.indexOf(from);
    if (at < 0 || frame.indexOf(from, at + 1) >= 0)
        qFatal("the marker is not in the frame exactly once");
    QByteArray result = frame;
    result.replace(at, from.size(), to);
    return result;
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 128, y * 5 % 128, (x + y) % 128, 128 + (x % 128)));
    return image;
}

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
    boxed.shadow = TextTemplate::ShadowStyle{true, 6, RVColor{0, 0, 0, 0.75}, 2, -3};
    return boxed;
}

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

OutputConfiguration stageConfiguration()
{
    OutputConfiguration configuration;
    configuration.displayID = 0xdeadbeef;
    configuration.theme = unusualTheme();
    configuration.isEnabled = false;
    configuration.role = OutputRole::stage;
    configuration.broadcastStyle = unusualStyle();
    configuration.stageLayout = StageLayout::preacher();
    // A frame read from a file stays as it was, far outside the grid included.
    configuration.stageLayout.widgets.front().frame = StageLayout::GridFrame{-7, 40000, 0, -1};
    configuration.stageLayout.widgets.front().storedKind = QStringLiteral("slidePreview");
    configuration.stagePictureLayout = StageLayout::videoMonitor();
    return configuration;
}

// Both slides, both media, clock, notice and caption set: nothing at its default.
OutputState fullState()
{
    OutputState state;
    state.slide =
        lyricSlide(QStringLiteral("live"), QStringLiteral("주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때"));
    state.documentSize = QSizeF(1024, 768);
    state.nextSlide = lyricSlide(QStringLiteral("next"), QStringLiteral("하늘의 별 울려 퍼지는 뇌성"));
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
    state.clock.countdownTarget = QDateTime(QDate(2026, 12, 20), QTime(11, 0, 30, 250), Qt::UTC);
    state.clock.pausedRemaining = -12.5;
    state.clock.countdownCorner = ClockState::Corner::top;
    state.clock.zeroBehavior = ClockState::ZeroBehavior::countUp;
    state.clock.countdownLabel = QStringLiteral("예배 시작까지 ");
    state.clock.scale = 0.2;
    state.clock.color = RVColor{1, 0.5, 0, 1};
    state.clock.drawsShadow = false;
    state.message.text = QStringLiteral("  주차장 차량 번호 12가 3456  ");
    state.message.style = MessageState::Style::lowerThird;
    state.message.isVisible = true;
    state.message.destination = MessageState::Destination::both;
    state.liveCaption = QStringLiteral("오늘 본문은 시편 23편입니다");
    state.captionPriority = CaptionPriority::caption;
    state.captionsOnAudience = true;
    state.logoGeneration = 0x1234567890abcdefULL;
    return state;
}

QByteArray storedSlide(const std::shared_ptr<const Slide>& slide)
{
    return slide ? SongCodec::encode(*slide) : QByteArray();
}

// Equal field by field; the slides, new objects on the far side, by their stored form.
bool sameState(const OutputState& a, const OutputState& b)
{
    if (storedSlide(a.slide) != storedSlide(b.slide) || storedSlide(a.nextSlide) != storedSlide(b.nextSlide))
        return false;
    OutputState withoutSlides = a;
    OutputState otherWithoutSlides = b;
    withoutSlides.slide = withoutSlides.nextSlide = nullptr;
    otherWithoutSlides.slide = otherWithoutSlides.nextSlide = nullptr;
    return withoutSlides == otherWithoutSlides;
}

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
        {"refreshFrameSource", RefreshFrameSourceCommand{}},
        {"transport", TransportCommand{TransportCommand::Action::restart}},
        {"seek", SeekCommand{3601.25}},
        {"muted", MutedCommand{true}},
        {"volume", VolumeCommand{0.375}},
        {"fit", FitCommand{MediaCue::Fit::stretch}},
        {"pickCaptureWindow", PickCaptureWindowCommand{}},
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
    };
}

QList<std::pair<const char*, Event>> everyEvent()
{
    HostStatus status;
    status.position = OutputTransport::PlaybackPosition{12.5, 3600};
    status.isPlaying = true;
    status.hasPlaybackTarget = true;
    status.isMuted = false;
    status.volume = 0.5;
    status.fit = MediaCue::Fit::fill;
    status.isCapturing = true;
    status.hasOpenOutputs = true;
    status.hasAudienceView = true;
    status.screens = {AvailableScreen{1, QStringLiteral("HDMI-1 삼성"), QSizeF(1920, 1080)},
                      AvailableScreen{0xffffffff, QStringLiteral("DP-2"), QSizeF(3840, 2160)}};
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
    };
}

} // namespace

class OutputHostProtocolTest : public QObject {
    Q_OBJECT

private slots:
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

    void commandsSurviveTheTrip()
    {
        QFETCH(Command, command);
        // A row at its defaults would prove nothing about the fields.
        if (!std::visit([](const auto& message) { return std::is_empty_v<std::decay_t<decltype(message)>>; }, command))
            QVERIFY(
                !std::visit([](const auto& message) { return message == std::decay_t<decltype(message)>{}; }, command));
        const QByteArray frame = encode(command);
        QCOMPARE(qFromBigEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
        const Command decoded = decodeCommand(withoutLength(frame));
        QCOMPARE(decoded.index(), command.index());
        QVERIFY(sameCommand(decoded, command));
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
        if (!std::visit([](const auto& message) { return std::is_empty_v<std::decay_t<decltype(message)>>; }, event) &&
            !std::holds_alternative<NDIFailedEvent>(event))
            QVERIFY(
                !std::visit([](const auto& message) { return message == std::decay_t<decltype(message)>{}; }, event));
        const QByteArray frame = encode(event);
        const Event decoded = decodeEvent(withoutLength(frame));
        QCOMPARE(decoded.index(), event.index());
        QVERIFY(decoded == event);
        QCOMPARE(encode(decoded), frame);
    }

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

        const auto empty = std::get<ApplyCommand>(decodeCommand(withoutLength(encode(ApplyCommand{}))));
        QVERIFY(empty.state == OutputState::empty);
    }

    // A slide with a number its stored form cannot hold still reaches the
    // outputs with everything else it carries; only the broken part stays behind.
    void aSlideThatCannotBeStoredArrivesWithoutItsBrokenParts()
    {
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
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged.*background colour.*broken")));
        const auto decoded =
            std::get<ApplyCommand>(decodeCommand(withoutLength(encode(ApplyCommand{2, state, false}))));
        QVERIFY(decoded.state.slide);
        QCOMPARE(decoded.state.slide->uuid, QStringLiteral("damaged"));
        QCOMPARE(decoded.state.slide->elements.size(), qsizetype(1));
        QCOMPARE(decoded.state.slide->elements.front().uuid(), QStringLiteral("good"));
        QCOMPARE(decoded.state.slide->backgroundColor, RVColor::black);
        QCOMPARE(decoded.state.slide->combinedText(), QStringLiteral("살아 계신 주"));
        QVERIFY(decoded.state.isCleared);
    }

    // The clock draws a frozen remainder that is not a number as 0:00, so it crosses as 0.
    void aPausedRemainderThatIsNotANumberCrossesAsZero()
    {
        OutputState state;
        state.clock.pausedRemaining = notANumber;
        const auto decoded =
            std::get<ApplyCommand>(decodeCommand(withoutLength(encode(ApplyCommand{3, state, false}))));
        QCOMPARE(decoded.state.clock.pausedRemaining, std::optional<double>(0.0));
    }

    void theLargestPictureFitsItsFrame()
    {
        QImage largest(maxImageWidth, maxImageHeight, QImage::Format_ARGB32_Premultiplied);
        largest.fill(qRgba(10, 20, 30, 255));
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
        QImage opaque(5, 3, QImage::Format_RGB888);
        opaque.fill(QColor(200, 100, 50));
        const auto decoded = std::get<LogoCommand>(decodeCommand(withoutLength(encode(LogoCommand{opaque}))));
        QCOMPARE(decoded.image->format(), QImage::Format_ARGB32_Premultiplied);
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
        QTest::newRow("inset not a number") << Command(ThemeCommand{theme});
        QTest::newRow("endless document") << Command(ApplyCommand{1, hugeDocument, false});
        QTest::newRow("cue volume infinite") << Command(ApplyCommand{1, badCue, false});
        QTest::newRow("still size negative") << Command(StillViewerSizesCommand{{10, -1}});
        QTest::newRow("caption too long")
            << Command(ApplyCommand{1,
                                    [] {
                                        OutputState state;
                                        state.liveCaption = QString(maxTextBytes + 1, QLatin1Char('a'));
                                        return state;
                                    }(),
                                    false});
    }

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
        QImage poster(maxImageWidth * 2, maxImageHeight / 2, QImage::Format_ARGB32_Premultiplied);
        poster.fill(qRgba(0, 0, 255, 255));
        const QByteArray frame = encode(LogoCommand{poster});
        QVERIFY(frame.size() - 4 <= maxCommandFrame);
        const QImage arrived = *std::get<LogoCommand>(decodeCommand(withoutLength(frame))).image;
        QCOMPARE(arrived.size(), QSize(maxImageWidth, maxImageHeight / 4));
        QCOMPARE(arrived.pixel(maxImageWidth / 2, maxImageHeight / 8), qRgba(0, 0, 255, 255));
    }

    // A grabbed picture is never scaled: a test reads it pixel for pixel.
    void aGrabbedPictureBeyondTheBoundsIsNotSent()
    {
        try {
            encode(GrabbedEvent{1, QImage(1, maxImageHeight + 1, QImage::Format_ARGB32_Premultiplied)});
            QFAIL("encoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), ProtocolError::Kind::unencodable);
        }
    }

    void malformedCommandsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<ProtocolError::Kind>("kind");
        using Kind = ProtocolError::Kind;

        QTest::newRow("empty") << QByteArray() << Kind::emptyFrame;
        QTest::newRow("type 0") << QByteArray(1, '\0') << Kind::unknownMessage;
        QTest::newRow("after the last command") << body(Type(quint8(Type::grab) + 1)) << Kind::unknownMessage;
        QTest::newRow("an event") << body(Type::pong, be32(1)) << Kind::unknownMessage;
        QTest::newRow("type 255") << QByteArray(1, '\xff') << Kind::unknownMessage;

        const QByteArray ping = withoutLength(encode(PingCommand{1}));
        QTest::newRow("ping short") << ping.left(ping.size() - 1) << Kind::wrongLength;
        QTest::newRow("ping long") << ping + '\0' << Kind::wrongLength;
        QTest::newRow("quit with a field") << body(Type::quit, "x") << Kind::wrongLength;
        const QByteArray apply = withoutLength(encode(ApplyCommand{1, fullState(), true}));
        QTest::newRow("apply short") << apply.left(apply.size() - 1) << Kind::wrongLength;
        QTest::newRow("apply cut in its slide") << apply.left(40) << Kind::wrongLength;
        QTest::newRow("apply long") << apply + '\x01' << Kind::wrongLength;
        const QByteArray configure = withoutLength(encode(ConfigureCommand{stageConfiguration()}));
        QTest::newRow("configure short") << configure.chopped(1) << Kind::wrongLength;

        QTest::newRow("crossfade not a number") << body(Type::crossfade, beDouble(notANumber)) << Kind::badValue;
        QTest::newRow("crossfade infinite") << body(Type::crossfade, beDouble(infinity)) << Kind::badValue;
        QTest::newRow("crossfade negative") << body(Type::crossfade, beDouble(-0.5)) << Kind::badValue;
        QTest::newRow("seek infinite") << body(Type::seek, beDouble(-infinity)) << Kind::badValue;
        QTest::newRow("volume above full") << body(Type::volume, beDouble(1.5)) << Kind::badValue;
        QTest::newRow("step above a minute") << body(Type::step, be32(maxStepMilliseconds + 1)) << Kind::badValue;
        QTest::newRow("flag 2") << body(Type::muted, QByteArray(1, '\x02')) << Kind::badValue;
        QTest::newRow("transport action 3") << body(Type::transport, QByteArray(1, '\x03')) << Kind::badValue;
        QTest::newRow("fit 4") << body(Type::fit, QByteArray(1, '\x04')) << Kind::badValue;
        QTest::newRow("hello pid 0") << body(Type::hello, be32(version) + be64(0)) << Kind::badValue;
        QTest::newRow("hello pid negative") << body(Type::hello, be32(version) + be64(quint64(-1))) << Kind::badValue;

        // Fields deep inside a value: a distinctive value marks the field, then is replaced.
        SlideTheme theme = SlideTheme::sanctuary();
        theme.minimumAutoFitScale = 0.123456789;
        const QByteArray themeFrame = withoutLength(encode(ThemeCommand{theme}));
        QTest::newRow("theme scale not a number")
            << patched(themeFrame, beDouble(0.123456789), beDouble(notANumber)) << Kind::badValue;
        QTest::newRow("theme scale beyond any")
            << patched(themeFrame, beDouble(0.123456789), beDouble(1e300)) << Kind::badValue;
        OutputState state;
        state.clock.scale = 0.987654321;
        state.liveCaption = QStringLiteral("MARK");
        state.logoGeneration = 0x0a0b0c0d0e0f1011ULL;
        const QByteArray stateFrame = withoutLength(encode(ApplyCommand{1, state, false}));
        QTest::newRow("clock scale infinite")
            << patched(stateFrame, beDouble(0.987654321), beDouble(infinity)) << Kind::badValue;
        QTest::newRow("caption not UTF-8") << patched(stateFrame, "MARK", "\xff\xfe\xfd\xfc") << Kind::badValue;
        QTest::newRow("caption priority 2")
            << patched(stateFrame, QByteArray("MARK") + '\x00', QByteArray("MARK") + '\x02') << Kind::badValue;
        QTest::newRow("caption longer than the frame")
            << patched(stateFrame, be32(4) + "MARK", be32(1000) + "MARK") << Kind::wrongLength;
        QTest::newRow("caption above the text cap")
            << patched(stateFrame, be32(4) + "MARK", be32(quint32(maxTextBytes + 1)) + "MARK") << Kind::badValue;
        OutputState withSlide;
        withSlide.slide = lyricSlide(QStringLiteral("S"), QStringLiteral("가"));
        const QByteArray slideFrame = withoutLength(encode(ApplyCommand{1, withSlide, false}));
        const QByteArray stored = SongCodec::encode(*withSlide.slide);
        QTest::newRow("slide that is not one")
            << patched(slideFrame, stored, QByteArray(stored.size(), '{')) << Kind::badValue;
        QTest::newRow("slide above its cap") << patched(slideFrame, be32(quint32(stored.size())) + stored.left(8),
                                                        be32(quint32(maxSlideBytes + 1)) + stored.left(8))
                                             << Kind::badValue;

        // Pictures: the header is checked before any pixel is awaited or allocated.
        const QByteArray logoFields = QByteArray(1, '\x01');
        const auto logo = [&](quint16 width, quint16 height, quint8 format, qsizetype pixels) {
            QByteArray fields = logoFields;
            fields.append(char(width >> 8)).append(char(width)).append(char(height >> 8)).append(char(height));
            fields.append(char(format));
            return body(Type::logo, fields + QByteArray(pixels, '\x7f'));
        };
        const quint8 argb = quint8(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("logo wider than 8K")
            << logo(maxImageWidth + 1, 1, argb, 4 * (maxImageWidth + 1)) << Kind::badValue;
        QTest::newRow("logo taller than 8K")
            << logo(1, maxImageHeight + 1, argb, 4 * (maxImageHeight + 1)) << Kind::badValue;
        QTest::newRow("logo of no width") << logo(0, 5, argb, 0) << Kind::badValue;
        QTest::newRow("logo in another format") << logo(2, 2, quint8(QImage::Format_RGB32), 16) << Kind::badValue;
        QTest::newRow("logo of 8K with no pixels") << logo(maxImageWidth, maxImageHeight, argb, 0) << Kind::wrongLength;
        QTest::newRow("logo one pixel short") << logo(3, 2, argb, 23) << Kind::wrongLength;
        QTest::newRow("logo one byte long") << logo(3, 2, argb, 25) << Kind::wrongLength;

        QTest::newRow("still sizes above their count")
            << body(Type::stillViewerSizes, be32(quint32(maxListCount + 1))) << Kind::badValue;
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
        QTest::newRow("after the last event") << body(Type(quint8(Type::earlierPicture) + 1)) << Kind::unknownMessage;
        // The program signals the host by this pid: never a group or every process.
        QTest::newRow("welcome pid 0") << body(Type::welcome, be32(version) + be64(0) + '\x00') << Kind::badValue;
        QTest::newRow("welcome pid -1") << body(Type::welcome, be32(version) + be64(quint64(-1)) + '\x00')
                                        << Kind::badValue;
        QTest::newRow("welcome pid beyond any")
            << body(Type::welcome, be32(version) + be64(quint64(1) << 40) + '\x00') << Kind::badValue;
        QTest::newRow("pong long") << body(Type::pong, be32(1) + '\x00') << Kind::wrongLength;

        HostStatus status;
        status.volume = 0.314159;
        status.position = OutputTransport::PlaybackPosition{2.71828, 100};
        const QByteArray statusFrame = withoutLength(encode(StatusEvent{status}));
        QTest::newRow("status volume not a number")
            << patched(statusFrame, beDouble(0.314159), beDouble(notANumber)) << Kind::badValue;
        QTest::newRow("status position negative")
            << patched(statusFrame, beDouble(2.71828), beDouble(-2.71828)) << Kind::badValue;
        QTest::newRow("status screens beyond the frame") << statusFrame.chopped(4) + be32(1000) << Kind::badValue;

        QTest::newRow("reading infinite") << body(Type::playbackReading, QByteArray(1, '\x01') + beDouble(infinity) +
                                                                             beDouble(1) + beDouble(1) + '\x00')
                                          << Kind::badValue;
        QTest::newRow("NDI error kind 3") << body(Type::ndiFailed, QByteArray(1, '\x03') + be32(0)) << Kind::badValue;
        QTest::newRow("NDI sender failure with a detail")
            << body(Type::ndiFailed, QByteArray(1, char(NDIError::Kind::senderFailed)) + be32(1) + "x")
            << Kind::badValue;
        QTest::newRow("shared memory name too long")
            << body(Type::sharedFrames, be32(256) + QByteArray(256, 'a') + be64(1)) << Kind::badValue;

        QByteArray grabbed = withoutLength(encode(GrabbedEvent{1, gradient(4, 4)}));
        QTest::newRow("grabbed short") << grabbed.chopped(1) << Kind::wrongLength;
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

    void framesArriveInAnyPieces()
    {
        const QByteArray stream = encode(HelloCommand{version, 100}) + encode(ApplyCommand{1, fullState(), false}) +
                                  encode(RemoveAllOutputsCommand{}) + encode(PingCommand{2});
        FrameReader reader(maxCommandFrame);
        QList<Command> commands;
        for (const char byte : stream) {
            reader.append(QByteArray(1, byte));
            while (const std::optional<QByteArray> frame = reader.next())
                commands.append(decodeCommand(*frame));
        }
        QCOMPARE(commands.size(), 4);
        QCOMPARE(std::get<HelloCommand>(commands[0]).controllerPid, qint64(100));
        QVERIFY(sameState(std::get<ApplyCommand>(commands[1]).state, fullState()));
        QVERIFY(std::holds_alternative<RemoveAllOutputsCommand>(commands[2]));
        QCOMPARE(std::get<PingCommand>(commands[3]).serial, 2u);
        QCOMPARE(reader.pending(), qsizetype(0));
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
        QTest::newRow("event just above")
            << maxEventFrame << quint32(maxEventFrame + 1) << ProtocolError::Kind::frameTooLarge;
        QTest::newRow("4 GB") << maxCommandFrame << quint32(0xffffffff) << ProtocolError::Kind::frameTooLarge;
        QTest::newRow("no bytes") << maxCommandFrame << quint32(0) << ProtocolError::Kind::emptyFrame;
    }

    void framesAboveTheirLimitAreRefusedAtTheirLength()
    {
        QFETCH(qsizetype, limit);
        QFETCH(quint32, length);
        QFETCH(ProtocolError::Kind, kind);
        FrameReader reader(limit);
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
        FrameReader reader(maxCommandFrame);
        reader.append(be32(quint32(maxCommandFrame)) + body(Type::logo));
        QVERIFY(!reader.next());
    }
};

QTEST_GUILESS_MAIN(OutputHostProtocolTest)
#include "tst_OutputHostProtocol.moc"
