// The stage feed: which layout, current panel and video the stage shows for a
// state on air, and the countdown's tone.
#include <OutputKit/Stage/StagePanels.h>
#include <SongKit/Model/Slide.h>
#include <Support/SongFixtures.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Tone = StageFeed::CountdownTone;

// Feeds hand-built states to the code that decides what a stage monitor shows, and compares the
// answer field by field. The rules rows spell a state as short words, which the test turns into
// slides, media cues and flags before asking StagePanels for a feed. A picture may arrive later
// than the first feed, so the test can wait for it and ask again with the same state. The tone
// rows skip the panels and set the clock of a bare StageFeed, passing the time in so that nothing
// depends on the real clock.
Q_DECLARE_METATYPE(StageFeed::CountdownTone)

namespace {

// The slide holds a single text box with one styled run, so its lyric is exactly the text passed
// in. Leaving out the notes gives a slide with empty notes.
SlidePtr slideOf(const QString& uuid, const QString& text, const QString& notes = {})
{
    SlidePtr slide = slideWith(
        {textBox({StyledRun{text, textStyle(QStringLiteral("Noto Sans CJK KR"))}}, RVRect3D{0, 0, 0, 1920, 300})},
        RVColor::black, std::nullopt, uuid);
    slide->notes = notes;
    return slide;
}

QString kindOf(const StagePanel& panel)
{
    // There is no default branch, so a compiler that checks enum switches can point here when a
    // kind is added. Until it gets its own case, a new kind would read as "empty".
    switch (panel.kind) {
    case StagePanel::Kind::text:
        return QStringLiteral("text");
    case StagePanel::Kind::picture:
        return QStringLiteral("picture");
    case StagePanel::Kind::empty:
        break;
    }
    return QStringLiteral("empty");
}

} // namespace

class tst_StageFeed : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QUrl m_image;
    // Just a path: no loop.mp4 is ever written. The rules compare video cues and never play one,
    // so the file need not exist.
    QUrl m_video;

private slots:
    // Runs once before the rows. The still is one flat green, so a single pixel is enough to
    // recognise it later, even if it has been scaled.
    void initTestCase()
    {
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(m_dir.filePath(QStringLiteral("still.png"))));
        m_image = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("still.png")));
        m_video = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("loop.mp4")));
    }

    void rules_data()
    {
        // slide: "text", "blank" (white space only) or "-"; media: "bg-video",
        // "bg-image", "fg-image", "fg-video" or "-"; flags: black, cleared, capture.
        QTest::addColumn<QString>("slide");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("pictureLayoutGiven");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("video");
        QTest::addColumn<bool>("capture");

        // Black takes everything away, the looping video included, while the row below shows that
        // clear leaves that video on.
        QTest::newRow("black") << "text"
                               << "bg-video"
                               << "black" << true << "normal"
                               << "empty"
                               << "-" << false;
        QTest::newRow("cleared over a looping video") << "text"
                                                      << "bg-video"
                                                      << "cleared" << true << "normal"
                                                      << "empty"
                                                      << "bg" << false;
        // With a lyric current, the background video is not reported for the stage, although the
        // state still holds it.
        QTest::newRow("lyric over a video") << "text"
                                            << "bg-video"
                                            << "" << true << "normal"
                                            << "text"
                                            << "-" << false;
        // A slide of nothing but white space counts as having no lyric, so the image behind it
        // moves into the current panel.
        QTest::newRow("blank slide over an image: the image") << "blank"
                                                              << "bg-image"
                                                              << "" << true << "normal"
                                                              << "picture"
                                                              << "-" << false;
        QTest::newRow("foreground image alone, picture layout given") << "-"
                                                                      << "fg-image"
                                                                      << "" << true << "picture"
                                                                      << "picture"
                                                                      << "-" << false;
        // Same state as the row above, but without a picture layout to switch to: the picture
        // still shows, on the normal layout.
        QTest::newRow("foreground image alone, no picture layout") << "-"
                                                                   << "fg-image"
                                                                   << "" << false << "normal"
                                                                   << "picture"
                                                                   << "-" << false;
        QTest::newRow("lyric under a foreground image: text on the picture layout") << "text"
                                                                                    << "fg-image"
                                                                                    << "" << true << "picture"
                                                                                    << "text"
                                                                                    << "-" << false;
        // The captured window pushes out the slide's text: the current panel is empty and the
        // picture layout is chosen.
        QTest::newRow("captured window") << "text"
                                         << "-"
                                         << "capture" << true << "picture"
                                         << "empty"
                                         << "-" << true;
        // Clear beats capture. The state still asks for the captured window, but the feed must say
        // no and go back to the normal layout.
        QTest::newRow("captured window, cleared") << "text"
                                                  << "-"
                                                  << "capture cleared" << true << "normal"
                                                  << "empty"
                                                  << "-" << false;
        QTest::newRow("lone foreground video") << "-"
                                               << "fg-video"
                                               << "" << true << "picture"
                                               << "empty"
                                               << "fg" << false;
    }
    void rules()
    {
        QFETCH(QString, slide);
        QFETCH(QString, media);
        QFETCH(QString, flags);
        QFETCH(bool, pictureLayoutGiven);
        QFETCH(QString, layout);
        QFETCH(QString, current);
        QFETCH(QString, video);
        QFETCH(bool, capture);

        OutputState state = OutputState::empty;
        // For "-" the state keeps no slide at all, which is a different case from "blank", where a
        // slide exists but holds only spaces and a line break.
        if (slide != u"-")
            state.slide =
                slideOf(QStringLiteral("A"), slide == u"text" ? QStringLiteral("주 하나님") : QStringLiteral(" \n "),
                        QStringLiteral("  천천히\n"));
        // Set for each row, so the next lyric can be checked under black, clear and capture alike.
        state.nextSlide = slideOf(QStringLiteral("B"), QStringLiteral("다음 가사"));
        // For "-" this picks the video path, but neither prefix test below matches, so no cue is
        // made from it.
        const QUrl file = media.endsWith(u"image") ? m_image : m_video;
        if (media.startsWith(u"bg"))
            state.backgroundMedia = MediaCue::background(file);
        if (media.startsWith(u"fg"))
            state.foregroundMedia = MediaCue::standalone(file);
        // Matching by contains lets one string raise several flags: "capture cleared" sets both
        // isCleared and showsCapture.
        state.isBlack = flags.contains(u"black");
        state.isCleared = flags.contains(u"cleared");
        state.showsCapture = flags.contains(u"capture");

        const StageLayout normal = StageLayout::leader();
        const StageLayout pictures = StageLayout::videoMonitor();
        StagePanels panels;
        int arrivals = 0;
        panels.onPictureArrived = [&] { ++arrivals; };
        // Captures by reference, so a second call sees the same state and the same panels, with
        // whatever picture they have loaded since.
        const auto build = [&] {
            return panels.feed(state, normal, pictureLayoutGiven ? std::optional<StageLayout>(pictures) : std::nullopt);
        };
        StageFeed feed = build();
        // The first feed can name a picture that is not loaded yet: its kind is right but its
        // image is null. QTRY_COMPARE runs the event loop until the callback has fired once, and
        // the second feed must then carry the green still. A picture that is there at once skips
        // the wait.
        if (feed.current.kind == StagePanel::Kind::picture && feed.current.picture.isNull()) {
            QTRY_COMPARE(arrivals, 1);
            feed = build();
            QCOMPARE(feed.current.picture.pixelColor(1, 1), QColor(Qt::green));
        }
        QCOMPARE(feed.layout, layout == u"picture" ? pictures : normal);
        QCOMPARE(kindOf(feed.current), current);
        // The expected cue is taken from the state itself, so the feed must pass on that very cue,
        // and "-" means no video.
        const std::optional<MediaCue> expectedVideo = video == u"bg"   ? state.backgroundMedia
                                                      : video == u"fg" ? state.foregroundMedia
                                                                       : std::nullopt;
        QCOMPARE(feed.videoOnAir, expectedVideo);
        QCOMPARE(feed.showsCapture, capture);
        // Whatever black, clear or capture say: the next lyric and the notes stay.
        QCOMPARE(feed.next, StagePanel::makeText(QStringLiteral("다음 가사")));
        // The slide's notes were set with leading spaces and a trailing line break; the feed must
        // give them trimmed.
        QCOMPARE(feed.notes, slide == u"-" ? QString() : QStringLiteral("천천히"));
        QCOMPARE(feed.clock, state.clock);
    }

    // Targets are seconds from the test's own time: 60 means a target one minute ahead, -2 one
    // that passed two seconds ago. An empty value leaves that clock field unset.
    void tones_data()
    {
        QTest::addColumn<std::optional<double>>("targetSeconds");
        QTest::addColumn<std::optional<double>>("paused");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<Tone>("tone");
        using D = std::optional<double>;
        QTest::newRow("paused, 30 s left") << D() << D(30) << true << Tone::warning;
        QTest::newRow("exactly 60 s") << D(60) << D() << true << Tone::warning;
        // Half a second above the limit is still normal, so the remaining time must not be cut to
        // whole seconds before it is compared with 60.
        QTest::newRow("60.5 s") << D(60.5) << D() << true << Tone::normal;
        QTest::newRow("2 s past its target") << D(-2) << D() << true << Tone::over;
        QTest::newRow("no target, not paused") << D() << D() << true << Tone::normal;
        // The tone follows the time alone; whether the countdown is shown does not change it.
        QTest::newRow("switched off after its target passed") << D(-2) << D() << false << Tone::over;
    }
    void tones()
    {
        QFETCH(std::optional<double>, targetSeconds);
        QFETCH(std::optional<double>, paused);
        QFETCH(bool, shown);
        QFETCH(Tone, tone);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        StageFeed feed;
        feed.clock.showsCountdown = shown;
        // Scaled to milliseconds before the cast, so 60.5 becomes 60500 and the half second
        // survives.
        if (targetSeconds)
            feed.clock.countdownTarget = now.addMSecs(qint64(*targetSeconds * 1000));
        feed.clock.pausedRemaining = paused;
        QCOMPARE(feed.countdownTone(now), tone);
        // Each tone in the rows must come back unchanged after being turned into its word and read
        // again.
        QCOMPARE(CountdownTones::table.fromWord(CountdownTones::table.word(tone)), std::optional<Tone>(tone));
    }

    void toneWords()
    {
        QCOMPARE(CountdownTones::table.word(Tone::over), QStringLiteral("over"));
        // Reading a word is case-sensitive: a capitalised one gives no tone rather than a near
        // match.
        QCOMPARE(CountdownTones::table.fromWord(QStringLiteral("Warning")), std::nullopt);
    }
};

QTEST_MAIN(tst_StageFeed)
#include "tst_StageFeed.moc"
