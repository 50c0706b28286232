/*
 * Checks which words each output shows when a live caption and a slide compete, and whether a
 * change of words fades or cuts. The table tests build plain states from short picture names and
 * pass them to CaptionPolicy, which needs no controller. The last two tests run a real
 * LiveController on recording ports and read the states it hands out, for captions and for the
 * logo's generation number.
 */
#include "LiveFixtures.h"

#include <LiveKit/Captions/CaptionPolicy.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <Support/SongFixtures.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

// Test columns are stored through Qt's meta type system, so the types used as columns below are
// declared to it.
Q_DECLARE_METATYPE(CaptionPriority)
Q_DECLARE_METATYPE(CaptionOutput)
Q_DECLARE_METATYPE(CaptionPolicy::Change)

namespace {

// Each call makes a new slide with a single text box. The id is derived from the words, so equal
// words give equal ids on separate objects.
SlidePtr lyricSlide(const QString& text)
{
    return std::make_shared<Slide>(
        QStringLiteral("s-") + text, QString(), QString(), QString(), true, RVColor::black, std::nullopt,
        QList<SlideElement>{textBox({StyledRun{text, textStyle(QStringLiteral("Noto Sans CJK KR"))}})});
}

// The picture of a row: "slide" (주 하나님 on air), "none", "black" or
// "cleared" over that slide, or "lowerThird" (the slide and a lower-third notice).
OutputState picture(const QString& picture)
{
    OutputState state;
    // Black and cleared states still carry the slide, so the policy has to look at the flags to
    // know that its words are not on air. A name that matches nothing below gives the plain slide.
    if (picture != QLatin1String("none"))
        state.slide = lyricSlide(QStringLiteral("주 하나님"));
    state.isBlack = picture == QLatin1String("black");
    state.isCleared = picture == QLatin1String("cleared");
    if (picture == QLatin1String("lowerThird"))
        state.message = MessageState{QStringLiteral("주차장 안내"), MessageState::Style::lowerThird, true,
                                     MessageState::Destination::audience};
    return state;
}

// Takes the state by value and returns the changed copy, so calls can be nested around picture().
OutputState withCaption(OutputState state, const QString& caption, CaptionPriority priority, bool onAudience)
{
    state.liveCaption = caption;
    state.captionPriority = priority;
    state.captionsOnAudience = onAudience;
    return state;
}

} // namespace

class tst_CaptionPolicy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before every test function, and in the table tests before every row, so no setting
    // carries over.
    void init() { clearSettings(); }

    // Caption × priority × audience option × output: what the output shows.
    void shown_data()
    {
        // Each row streams its values in this column order. Plain literals are stored as QString,
        // which is why a picture name can be given without a wrapper.
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<CaptionPriority>("priority");
        QTest::addColumn<bool>("onAudience");
        QTest::addColumn<CaptionOutput>("output");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isCaption");

        const QString slide = QStringLiteral("주 하나님");
        const QString sermon = QStringLiteral("오늘 말씀은");
        const auto P = CaptionPriority::slide;
        const auto C = CaptionPriority::caption;
        const auto audience = CaptionOutput::audienceDisplay;
        const auto broadcast = CaptionOutput::broadcast;

        // The caption-only outputs: the words by priority, the other when the winner is blank.
        QTest::newRow("broadcast, slide first, slide on air")
            << "slide" << sermon << P << false << broadcast << slide << false;
        // The same picture and caption as the row above. Only the priority differs, and it alone
        // turns the winner round.
        QTest::newRow("broadcast, caption first") << "slide" << sermon << C << false << broadcast << sermon << true;
        QTest::newRow("broadcast, slide first, no slide")
            << "none" << sermon << P << false << broadcast << sermon << true;
        // The slide has priority and is in the state, but black leaves it no words to show, so the
        // caption wins.
        QTest::newRow("broadcast, black empties the slide")
            << "black" << sermon << P << false << broadcast << sermon << true;
        QTest::newRow("broadcast, cleared empties the slide")
            << "cleared" << sermon << P << false << broadcast << sermon << true;
        // Spaces, line breaks and tabs alone count as blank, so the slide is shown although the
        // caption has priority.
        QTest::newRow("broadcast, blank caption gives way") << "slide"
                                                            << " \n\t " << C << false << broadcast << slide << false;
        // Only the outer white space goes: two spaces before and a space with a line break after
        // leave just the word.
        QTest::newRow("broadcast, trimmed") << "none"
                                            << "  말씀 \n"
                                            << P << false << broadcast << "말씀" << true;
        // With both sides blank the text is empty and isCaption is false, even though the caption
        // has priority.
        QTest::newRow("broadcast, nothing at all") << "black"
                                                   << "" << C << false << broadcast << "" << false;
        // Differs from the first row only in the switch and expects the same result.
        QTest::newRow("broadcast ignores the audience switch")
            << "slide" << sermon << P << true << broadcast << slide << false;

        // The audience band: the caption while the switch is on, whatever the priority.
        QTest::newRow("audience, switch off") << "slide" << sermon << C << false << audience << "" << false;
        // The slide has priority and words on air, yet the band shows the caption: on this output
        // priority does not decide.
        QTest::newRow("audience, switch on") << "slide" << sermon << P << true << audience << sermon << true;
        QTest::newRow("audience, switch on, caption first")
            << "none" << sermon << C << true << audience << sermon << true;
        // Black and cleared differ here. Both empty the slide's words, but only black takes the
        // band away with them.
        QTest::newRow("audience, black hides the band") << "black" << sermon << P << true << audience << "" << false;
        QTest::newRow("audience, cleared keeps it") << "cleared" << sermon << P << true << audience << sermon << true;
        // The notice needs the place of the band, so the caption yields while it is up.
        QTest::newRow("audience, lower third takes the bottom")
            << "lowerThird" << sermon << P << true << audience << "" << false;
        // A blank caption does not fall back to the slide's words here, unlike on the broadcast
        // output.
        QTest::newRow("audience, blank caption shows nothing") << "slide"
                                                               << "  \n " << P << true << audience << "" << false;

        // The other picture outputs never show the band.
        for (const auto& [name, output] :
             {std::pair{"share", CaptionOutput::shareWindow}, std::pair{"mirror", CaptionOutput::programMirror},
              std::pair{"stage", CaptionOutput::stageDisplay}})
            QTest::newRow(qPrintable(QStringLiteral("%1, switch on").arg(QLatin1String(name))))
                << "slide" << sermon << C << true << output << "" << false;
    }

    void shown()
    {
        QFETCH(QString, picture);
        QFETCH(QString, caption);
        QFETCH(CaptionPriority, priority);
        QFETCH(bool, onAudience);
        QFETCH(CaptionOutput, output);
        QFETCH(QString, text);
        QFETCH(bool, isCaption);

        // The fetched variable named picture hides the helper of the same name, so the helper is
        // called with the leading colons.
        const OutputState state = withCaption(::picture(picture), caption, priority, onAudience);
        const CaptionPolicy::Shown shown = CaptionPolicy::shown(state, output);
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.isCaption, isCaption);
    }

    // From one state's words to the next on the caption-only outputs.
    void change_data()
    {
        QTest::addColumn<QString>("fromPicture");
        QTest::addColumn<QString>("fromCaption");
        QTest::addColumn<QString>("toPicture");
        QTest::addColumn<QString>("toCaption");
        QTest::addColumn<CaptionPolicy::Change>("change");

        // In the rows below a cut is expected only when a caption is shown both before and after.
        // A caption that starts, ends or trades places with slide words fades.
        const auto fade = CaptionPolicy::Change::fade;
        const auto cut = CaptionPolicy::Change::cut;
        QTest::newRow("caption to caption cuts") << "none"
                                                 << "첫째"
                                                 << "none"
                                                 << "둘째" << cut;
        // Equal words still count as a change from caption to caption, so the answer is not a
        // fade.
        QTest::newRow("the same caption again cuts") << "none"
                                                     << "첫째"
                                                     << "none"
                                                     << "첫째" << cut;
        QTest::newRow("first caption fades in") << "none"
                                                << ""
                                                << "none"
                                                << "첫째" << fade;
        // The caption string is equal on both sides, but the slide has priority: first its own
        // words are shown, then black empties them and the caption appears. What counts is the
        // source of the words shown, not the caption field.
        QTest::newRow("slide text to the caption fades") << "slide"
                                                         << "첫째"
                                                         << "black"
                                                         << "첫째" << fade;
        QTest::newRow("caption to slide text fades") << "none"
                                                     << "첫째"
                                                     << "slide"
                                                     << "첫째" << fade;
        // Cleared leaves no words, so this goes from slide words to nothing, with no caption on
        // either side.
        QTest::newRow("slide to slide fades") << "slide"
                                              << ""
                                              << "cleared"
                                              << "" << fade;
        QTest::newRow("caption taken away fades") << "none"
                                                  << "첫째"
                                                  << "none"
                                                  << "" << fade;
    }

    void change()
    {
        QFETCH(QString, fromPicture);
        QFETCH(QString, fromCaption);
        QFETCH(QString, toPicture);
        QFETCH(QString, toCaption);
        QFETCH(CaptionPolicy::Change, change);

        // Both states give the slide priority, so a row with the plain "slide" picture shows slide
        // words even when it also has a caption.
        const OutputState from = withCaption(picture(fromPicture), fromCaption, CaptionPriority::slide, false);
        const OutputState to = withCaption(picture(toPicture), toCaption, CaptionPriority::slide, false);
        QCOMPARE(CaptionPolicy::change(from, to), change);
    }

    // The live controller's switches: each change goes out in one new state;
    // the same value again hands out nothing.
    void liveControllerPublishesTheCaption()
    {
        // The test keeps its own pointer to the sink it hands to the controller, so it can read
        // the record afterwards. The other three ports only have to be there.
        auto picture = std::make_shared<RecordingStateSink>();
        LiveController live(LiveOutputs{picture, std::make_shared<RecordingDisplays>(),
                                        std::make_shared<RecordingTransport>(), std::make_shared<RecordingFeeds>()});
        live.openNow(itemFor(songOfSlides(2)));
        live.goLive(0);
        int stateChanges = 0;
        // Connected after the slide went live, so the signals of the setup are not counted.
        connect(&live, &LiveController::stateChanged, &live, [&stateChanges] { ++stateChanges; });
        // Opening the song and going live may hand out pictures too. Clearing makes the count
        // below cover just the three switches.
        picture->applied.clear();

        live.setLiveCaption(QStringLiteral("오늘 말씀은"));
        live.setCaptionPriority(CaptionPriority::caption);
        live.setCaptionsOnAudience(true);
        QCOMPARE(picture->applied.size(), 3);
        QCOMPARE(stateChanges, 3);
        // Points into the applied list, so it is used only up to the next change that hands out a
        // picture.
        const OutputState& last = picture->last();
        QCOMPARE(last.liveCaption, QStringLiteral("오늘 말씀은"));
        QCOMPARE(last.captionPriority, CaptionPriority::caption);
        QVERIFY(last.captionsOnAudience);
        // The slide put on air earlier is still in the state: a caption change must not drop it.
        QCOMPARE(last.slide->uuid, QStringLiteral("s0"));
        // What the controller publishes and what the port received have to agree.
        QCOMPARE(live.published()->liveCaption, last.liveCaption);

        live.setLiveCaption(QStringLiteral("오늘 말씀은"));
        live.setCaptionPriority(CaptionPriority::caption);
        live.setCaptionsOnAudience(true);
        QCOMPARE(picture->applied.size(), 3);
        QCOMPARE(stateChanges, 3);

        // Captions follow the speaker while the slides are locked.
        live.toggleOutputLock();
        // From here on the last picture is read and not the count, so it does not matter whether
        // switching the lock hands out a state.
        live.setLiveCaption(QStringLiteral("요한복음 3장"));
        QCOMPARE(picture->last().liveCaption, QStringLiteral("요한복음 3장"));
        // The next slide keeps the caption.
        live.toggleOutputLock();
        // The second toggle has lifted the lock, so this may change the slide.
        live.goLive(1);
        QCOMPARE(picture->last().slide->uuid, QStringLiteral("s1"));
        QCOMPARE(picture->last().liveCaption, QStringLiteral("요한복음 3장"));
    }

    void newLogoPictureIsANewGeneration()
    {
        auto picture = std::make_shared<RecordingStateSink>();
        LiveController live(LiveOutputs{picture, std::make_shared<RecordingDisplays>(),
                                        std::make_shared<RecordingTransport>(), std::make_shared<RecordingFeeds>()});
        // Read from the controller so that the test does not depend on the number it starts with.
        // A state is published even before a song is opened.
        const quint64 before = live.published()->logoGeneration;
        QImage logo(4, 4, QImage::Format_RGB32);
        // QImage leaves new pixels uninitialized, so the fill gives the picture a defined content.
        logo.fill(Qt::red);
        live.setLogo(logo);
        // The picture reaches the port before the record that announces it.
        QCOMPARE(picture->logos.size(), 1);
        QCOMPARE(picture->last().logoGeneration, before + 1);
        // Taking the logo away counts as a new generation as well: from 5, say, the first call
        // gives 6 and this one 7. The number goes on rising and does not return to the one that
        // stood for no logo.
        live.setLogo(std::nullopt);
        QCOMPARE(picture->last().logoGeneration, before + 2);
        QCOMPARE(live.published()->logoGeneration, before + 2);
    }
};

// Starts only a QCoreApplication. That is enough here, as QImage, unlike QPixmap, needs no GUI
// application.
QTEST_GUILESS_MAIN(tst_CaptionPolicy)
#include "tst_CaptionPolicy.moc"
