/*
 * Checks how an OutputState turns its stored slide, media, switches and notice into what is drawn,
 * and when two records count as showing the same slide or media. Tables of short flag strings go
 * through stateFrom to make records, and the derived answers are compared with the letters
 * expected to be drawn. Slide comparison starts from two separately built slides and applies one
 * edit to one of them, so the answer has to come from content. The test class has no fields, and
 * each test makes its own records, so no test depends on another having run.
 */
#include "RenderFixtures.h"

#include <RenderKit/Outputs/OutputState.h>
#include <SongKit/Model/Picture.h>

#include <QTest>

#include <functional>
#include <limits>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// The uuid is set after the slide is built, so two calls with the same arguments give distinct
// objects with equal id and words. The same-slide tests rely on that.
SlidePtr lyricSlide(const QString& uuid, const QString& text)
{
    SlidePtr slide = slideWith({SlideElement(textElement(text, RVRect3D{100, 100, 0, 1720, 880}))});
    slide->uuid = uuid;
    return slide;
}

// The destination is the second argument here but the last value of the MessageState, so take care
// when adding a field or reordering arguments. The style is fixed, since no test here varies it.
MessageState notice(const QString& text, MessageState::Destination destination, bool visible = true)
{
    return MessageState{text, MessageState::Style::overlay, visible, destination};
}

// "B" black, "C" cleared, "S" slide, "G" background, "F" foreground, "P" capture, "W" web page, "L" logo.
OutputState stateFrom(const QString& flags)
{
    // The notice and the clock are switched on whatever the flags say, so an empty string does not
    // give the same record as OutputState::empty. Letters are looked up one by one, so their order
    // does not matter.
    OutputState state;
    if (flags.contains('S'))
        state.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("주의 사랑"));
    if (flags.contains('G'))
        state.backgroundMedia = MediaCue::background(QUrl::fromLocalFile("/media/배경/loop.mp4"));
    if (flags.contains('F'))
        state.foregroundMedia = MediaCue::standalone(QUrl::fromLocalFile("/media/영상/intro.mov"));
    state.showsCapture = flags.contains('P');
    state.showsWebPage = flags.contains('W');
    state.isBlack = flags.contains('B');
    state.isCleared = flags.contains('C');
    state.showsLogo = flags.contains('L');
    state.message = notice(QStringLiteral("주차 안내"), MessageState::Destination::both);
    state.clock.showsClock = true;
    return state;
}

// A slide with every kind of element over background media.
SlidePtr fullSlide()
{
    TextElementPtr text = textElement(QStringLiteral("주의 사랑"), RVRect3D{100, 100, 0, 1720, 880});
    // A second run with its own font and size lets the edits below reach runs[1]. Without it those
    // edits would index past the end of the list.
    text->runs << StyledRun{QStringLiteral(" 온 땅 위에"), lyricStyle(QStringLiteral("Noto Serif CJK KR"), 80)};
    // The shadow edit below reaches through text->shadow, so the shadow has to be on before any
    // edit runs.
    text->setDrawsShadow(true);
    text->setDrawsStroke(true);
    auto band = std::make_shared<Shape>(QStringLiteral("SH"), RVRect3D{0, 800, 0, 1920, 280}, RVColor{0, 0, 0, 0.5}, 1);
    auto logo =
        std::make_shared<Picture>(QStringLiteral("P"), RVRect3D{1700, 40, 0, 180, 90},
                                  QUrl::fromLocalFile(QStringLiteral("/media/로고.png")), MediaCue::Fit::fit, 1);
    // The order matters to the edits below: the band must come first, because it is fetched with
    // elements.first(), and the picture last, because removeLast() is meant to drop it.
    return slideWith({SlideElement(band), SlideElement(text), SlideElement(logo)}, stageBlue,
                     MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/media/배경/loop.mp4"))));
}

using SlideEdit = std::function<void(Slide&)>;

} // namespace

// This lets an edit function travel through a test data column and QFETCH. It has to stand outside
// the unnamed namespace because the macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(SlideEdit)

class TestOutputState : public QObject {
    Q_OBJECT

private slots:
    void emptyRecord()
    {
        const OutputState& empty = OutputState::empty;
        QVERIFY(!empty.slide);
        QVERIFY(!empty.nextSlide);
        QCOMPARE(empty.documentSize, QSizeF(1920, 1080));
        QVERIFY(!empty.backgroundMedia && !empty.foregroundMedia);
        QVERIFY(!empty.showsCapture && !empty.showsWebPage && !empty.isBlack && !empty.isCleared && !empty.showsLogo);
        QVERIFY(empty.clock == ClockState());
        QVERIFY(empty.message == notice(QString(), MessageState::Destination::audience, false));
        // This asks whether the output is black, not whether there is content, so a record with
        // nothing in it still answers true.
        QVERIFY(empty.drawsAnything());
        QVERIFY(!empty.drawsSlideText() && !empty.drawsMessage());
        QCOMPARE(empty.stageMessage(), QString());
    }

    void derivedFlags_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("drawn"); // the derived properties that are true, same letters
        QTest::newRow("nothing") << ""
                                 << "";
        // L is left out of the drawn letters because the logo is a stored flag with no derived
        // property. The test compares it with the input flags instead.
        QTest::newRow("everything") << "SGFPWL"
                                    << "SGFPW";
        QTest::newRow("black hides all") << "BSGFPWL"
                                         << "";
        // Clearing removes the words, the capture and the web page; media stay.
        QTest::newRow("cleared keeps media") << "CSGFPWL"
                                             << "GF";
        QTest::newRow("slide only") << "S"
                                    << "S";
        QTest::newRow("capture only") << "P"
                                      << "P";
    }

    void derivedFlags()
    {
        QFETCH(QString, flags);
        QFETCH(QString, drawn);
        const OutputState state = stateFrom(flags);
        // Only B decides this, so the row "nothing" expects true although its drawn column is
        // empty.
        QCOMPARE(state.drawsAnything(), !flags.contains('B'));
        QCOMPARE(state.drawsSlideText(), drawn.contains('S'));
        QCOMPARE(state.drawsBackground(), drawn.contains('G'));
        QCOMPARE(state.drawsForeground(), drawn.contains('F'));
        QCOMPARE(state.drawsCapture(), drawn.contains('P'));
        QCOMPARE(state.drawsWebPage(), drawn.contains('W'));
        // Clearing never touches the notice, the clock or the logo flag.
        QCOMPARE(state.drawsMessage(), !flags.contains('B'));
        QVERIFY(state.clock.showsClock);
        QCOMPARE(state.showsLogo, flags.contains('L'));
    }

    void noticeRouting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<MessageState::Destination>("destination");
        QTest::addColumn<bool>("isBlack");
        QTest::addColumn<bool>("drawsMessage");
        QTest::addColumn<QString>("stageMessage");
        using D = MessageState::Destination;
        // Spaces and line breaks at both ends must go, while the line break inside the notice
        // stays. The trimmed text below is what the stage gets.
        const QString padded = QStringLiteral("  예배 후 친교실로\n오세요 \n");
        const QString trimmed = QStringLiteral("예배 후 친교실로\n오세요");
        QTest::newRow("audience") << padded << true << D::audience << false << true << QString();
        QTest::newRow("stage") << padded << true << D::stage << false << false << trimmed;
        QTest::newRow("both") << padded << true << D::both << false << true << trimmed;
        // Black hides the notice from the audience but not from the stage: drawsMessage turns
        // false while stageMessage still returns the trimmed words.
        QTest::newRow("both, black") << padded << true << D::both << true << false << trimmed;
        QTest::newRow("stage, black") << padded << true << D::stage << true << false << trimmed;
        QTest::newRow("switched off") << padded << false << D::both << false << false << QString();
        // Text made of white space alone counts as no notice, even when it is visible and sent to
        // both places.
        QTest::newRow("blank") << QStringLiteral(" \n\t \n") << true << D::both << false << false << QString();
        // A no-break space is white space to Qt, so trimming leaves nothing. A check for plain
        // spaces and line breaks alone would let this one through as a notice.
        QTest::newRow("no-break space only")
            << QStringLiteral("\u00a0") << true << D::both << false << false << QString();
    }

    void noticeRouting()
    {
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(MessageState::Destination, destination);
        QFETCH(bool, isBlack);
        QFETCH(bool, drawsMessage);
        QFETCH(QString, stageMessage);
        OutputState state;
        state.message = notice(text, destination, visible);
        state.isBlack = isBlack;
        QCOMPARE(state.drawsMessage(), drawsMessage);
        QCOMPARE(state.stageMessage(), stageMessage);
    }

    void transportMediaPrefersForeground_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("expectedPath");
        // With both cues present the foreground wins, and the background is the answer only when
        // there is no foreground.
        QTest::newRow("both") << "GF"
                              << "/media/영상/intro.mov";
        QTest::newRow("background") << "G"
                                    << "/media/배경/loop.mp4";
        QTest::newRow("foreground") << "F"
                                    << "/media/영상/intro.mov";
        QTest::newRow("none") << ""
                              << "";
    }

    void transportMediaPrefersForeground()
    {
        QFETCH(QString, flags);
        QFETCH(QString, expectedPath);
        const std::optional<MediaCue> cue = stateFrom(flags).transportMedia();
        // An empty path in the table stands for no cue at all. If the two disagree the test ends
        // here, so the path below is compared only when a cue was expected.
        QCOMPARE(cue.has_value(), !expectedPath.isEmpty());
        if (cue)
            QCOMPARE(cue->url.toLocalFile(), expectedPath);
    }

    void backgroundURLReplacesTheWholeCue()
    {
        OutputState state;
        QVERIFY(!state.backgroundURL());
        // Each value after the address differs from what the new cue must have: volume 0.3 against
        // 1.0, black against loop, stretch against fit. Any setting carried over from the old cue
        // would therefore fail the comparison.
        state.backgroundMedia = MediaCue(QUrl::fromLocalFile("/media/old.mp4"), MediaCue::Kind::video, false, 0.3,
                                         MediaCue::EndBehavior::black, MediaCue::Fit::stretch);
        // The upper-case ending checks that the kind of media is recognised whatever the case of
        // the file name. The cue must come out as an image, not a video.
        const QUrl still = QUrl::fromLocalFile("/media/배경/cross.PNG");
        state.setBackgroundURL(still);
        QCOMPARE(state.backgroundURL(), std::optional<QUrl>(still));
        QVERIFY(state.backgroundMedia ==
                MediaCue(still, MediaCue::Kind::image, true, 1.0, MediaCue::EndBehavior::loop, MediaCue::Fit::fit));
        state.setBackgroundURL(std::nullopt);
        QVERIFY(!state.backgroundMedia);
    }

    void showsSameSlide()
    {
        OutputState black = stateFrom("BS");
        OutputState cleared = stateFrom("CS");
        QVERIFY(black.showsSameSlide(cleared));
        // One record holds a slide and the other holds none, yet they match, because neither draws
        // slide text. What is drawn counts here, not what is stored.
        QVERIFY(cleared.showsSameSlide(OutputState::empty));

        OutputState first;
        first.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("새벽 빛이"));
        OutputState twin;
        twin.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("새벽 빛이"));
        // Makes sure the two slides are separate objects; otherwise the next check would pass on
        // identity alone.
        QVERIFY(first.slide != twin.slide);
        QVERIFY(twin.showsSameSlide(first));

        OutputState edited;
        edited.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("새벽 빛이 창을"));
        QVERIFY(!edited.showsSameSlide(first));

        OutputState otherId;
        // The words are the same as in the first slide and only the id differs, which is enough to
        // make it another slide.
        otherId.slide = lyricSlide(QStringLiteral("B"), QStringLiteral("새벽 빛이"));
        QVERIFY(!otherId.showsSameSlide(first));

        // Exactly one of the two draws text.
        QVERIFY(!first.showsSameSlide(black));
        QVERIFY(!black.showsSameSlide(first));

        // The same object is the same slide without comparing stored forms.
        OutputState copy = first;
        copy.clock.showsSeconds = true;
        QVERIFY(copy.showsSameSlide(first));
        // Copying a record shares the slide object instead of duplicating it, so an edit through
        // one copy would show in the other.
        QCOMPARE(copy.slide.get(), first.slide.get());
    }

    // The slide on air against an equal copy edited one way: every change a
    // viewer could see makes the outputs draw again.
    void showsSameSlideComparesContent_data()
    {
        QTest::addColumn<SlideEdit>("edit");
        QTest::addColumn<bool>("same");
        // These helpers look elements up in the slide they are given when the edit runs. The edits
        // below capture them by value because the edits are called after this function has
        // returned; capturing by reference would leave them dangling.
        const auto text = [](Slide& s) { return s.textElements().first(); };
        const auto band = [](Slide& s) { return s.elements.first().shape(); };
        const auto logo = [](Slide& s) { return s.pictures().first(); };
        // Taking a SlideEdit parameter turns each lambda into the type the column was declared
        // with, which QTest requires of streamed values.
        const auto row = [](const char* name, SlideEdit edit, bool same) { QTest::newRow(name) << edit << same; };

        row(
            "untouched copy", [](Slide&) {}, true);
        // The slide gets new element objects with equal content, so comparing element pointers
        // instead of what they hold would fail this row.
        row(
            "element objects made anew", [](Slide& s) { s.elements = s.snapshot()->elements; }, true);
        row(
            "words", [=](Slide& s) { text(s)->runs[1].text = QStringLiteral(" 온 땅에"); }, false);
        // The new text is the words of both runs joined, so the box reads as before. Equal words
        // are not enough, because the second run had a font and size of its own.
        row(
            "words of one box in another",
            [=](Slide& s) { text(s)->setPlainText(QStringLiteral("주의 사랑 온 땅 위에")); }, false);
        row(
            "font of a run", [=](Slide& s) { text(s)->runs[1].style.fontName = QStringLiteral("Noto Sans CJK KR"); },
            false);
        row(
            "text size", [=](Slide& s) { text(s)->setPointSize(70); }, false);
        row(
            "text colour",
            [=](Slide& s) {
                text(s)->setTextColor(RVColor{1, 1, 0, 1});
            },
            false);
        row(
            "alignment", [=](Slide& s) { text(s)->setAlignment(TextAlignment::left); }, false);
        row(
            "line height", [=](Slide& s) { text(s)->setLineHeightMultiple(1.3); }, false);
        row(
            "tracking", [=](Slide& s) { text(s)->setTracking(2); }, false);
        row(
            "box frame", [=](Slide& s) { text(s)->frame.y = 120; }, false);
        row(
            "vertical alignment", [=](Slide& s) { text(s)->verticalAlignment = VerticalAlignment::top; }, false);
        row(
            "box opacity", [=](Slide& s) { text(s)->opacity = 0.5; }, false);
        // Korean letters have no capitals, so these words look no different. The row shows that
        // the setting itself is compared, not its effect on the text.
        row(
            "all caps", [=](Slide& s) { text(s)->useAllCaps = true; }, false);
        row(
            "shadow", [=](Slide& s) { text(s)->shadow->radius = 12; }, false);
        row(
            "outline", [=](Slide& s) { text(s)->setStrokeWidth(6); }, false);
        row(
            "caption scale", [=](Slide& s) { text(s)->captionScale = 0.8; }, false);
        row(
            "band fill", [=](Slide& s) { band(s)->fillColor.alpha = 0.8; }, false);
        row(
            "band frame", [=](Slide& s) { band(s)->frame.height = 300; }, false);
        row(
            "band opacity", [=](Slide& s) { band(s)->opacity = 0.2; }, false);
        row(
            "picture file", [=](Slide& s) { logo(s)->url = QUrl::fromLocalFile(QStringLiteral("/media/다른.png")); },
            false);
        row(
            "picture fit", [=](Slide& s) { logo(s)->fit = MediaCue::Fit::fill; }, false);
        row(
            "picture opacity", [=](Slide& s) { logo(s)->opacity = 0.4; }, false);
        // Moving index 0 to 2 turns band, text, picture into text, picture, band. The same
        // elements are all there, but the band now covers the others.
        row(
            "stacking order", [](Slide& s) { s.elements.move(0, 2); }, false);
        row(
            "element removed", [](Slide& s) { s.elements.removeLast(); }, false);
        row(
            "background colour", [](Slide& s) { s.backgroundColor = RVColor::black; }, false);
        row(
            "background media", [](Slide& s) { s.setBackground(std::nullopt); }, false);
        row(
            "background media fit", [](Slide& s) { s.background->fit = MediaCue::Fit::fill; }, false);
        // Nothing a viewer could see changes here, yet the slides count as different because
        // element ids are part of the comparison.
        row(
            "element uuid", [=](Slide& s) { logo(s)->uuid = QStringLiteral("P2"); }, false);
    }

    void showsSameSlideComparesContent()
    {
        QFETCH(SlideEdit, edit);
        QFETCH(bool, same);
        OutputState onAir;
        onAir.slide = fullSlide();
        // Built anew instead of copied from the slide on air, so the edit cannot reach that slide
        // and change both sides at once.
        const SlidePtr edited = fullSlide();
        edit(*edited);
        OutputState next = onAir;
        next.slide = edited;
        // Different objects are required here, since one shared object would count as the same
        // slide whatever the edit did.
        QVERIFY(next.slide != onAir.slide);
        QCOMPARE(next.showsSameSlide(onAir), same);
        // Asked both ways round, because the answer must not depend on which record is the newer
        // one.
        QCOMPARE(onAir.showsSameSlide(next), same);
    }

    // A slide the song file cannot store is still told apart from an edit of
    // it, and the record that keeps it on air still shows the same slide.
    void showsSameSlideWithoutAStorableForm()
    {
        const SlidePtr slide = fullSlide();
        slide->textElements().first()->opacity = std::numeric_limits<double>::infinity();
        OutputState onAir;
        onAir.slide = slide->snapshot();
        // The copy holds the very same slide object, which is how it can match although the slide
        // has no storable form.
        OutputState again = onAir;
        again.clock.showsClock = true;
        QVERIFY(again.showsSameSlide(onAir));

        OutputState edited;
        // A second snapshot gives the edit elements of its own, so the slide on air keeps its
        // words.
        const SlidePtr changed = slide->snapshot();
        changed->textElements().first()->setPlainText(QStringLiteral("다른 가사"));
        edited.slide = changed;
        QVERIFY(!edited.showsSameSlide(onAir));
    }

    void sameMedia()
    {
        OutputState a = stateFrom("GF");
        OutputState b = a;
        QVERIFY(b.hasSameBackground(a) && b.hasSameForeground(a));
        // The file stays the same and only the volume changes, which already makes it another
        // background. The record being compared with keeps its own cue, so the change does not
        // reach it.
        b.backgroundMedia->volume = 0.5;
        QVERIFY(!b.hasSameBackground(a));
        QVERIFY(b.hasSameForeground(a));
        b.foregroundMedia.reset();
        QVERIFY(!b.hasSameForeground(a));
        // Two records without a background count as having the same one, while a cue against none,
        // as just above, does not.
        QVERIFY(OutputState::empty.hasSameBackground(OutputState()));
    }
};

// Runs with a core application only, without a window system, so tests added here must not need
// fonts, pixmaps or windows.
QTEST_GUILESS_MAIN(TestOutputState)
#include "tst_OutputState.moc"
