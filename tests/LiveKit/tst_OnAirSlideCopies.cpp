/*
 * Checks that slides held for the outputs and the preview share nothing with the song's own
 * slides. The tests fill a song slide with every kind of element, put it on air or stage it, edit
 * the song's slide in place, and compare the held copy with a snapshot taken before the edit.
 * Pointer checks show that the copy has its own elements, since equal values alone would not prove
 * that. The last test also reads the published slide on a second thread while the song's slide
 * changes.
 */
#include "LiveFixtures.h"

#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/TextElement.h>

#include <QTest>

#include <atomic>
#include <functional>
#include <limits>
#include <thread>

using namespace vesperon;
using namespace vesperon::test;

namespace {

using Mode = LiveController::OutputMode;
using SlideEdit = std::function<void(Slide&)>;

// Gives a one-box slide of the test song every other kind of element too.
void furnish(Slide& slide)
{
    // Added after the text box, so the elements run text, shape, picture. The background is kept
    // apart from them, which leaves three elements.
    slide.addShapeElement(RVRect3D{0, 700, 0, 1920, 380}, RVColor{0, 0, 0, 0.5});
    slide.addImageElement(QUrl::fromLocalFile(QStringLiteral("/media/로고.png")), RVRect3D{1700, 40, 0, 180, 90});
    slide.setBackground(MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/media/배경.mov"))));
}

// Returns the slide's own element, not a copy, so writing through it edits the slide even when the
// slide is const. The slide must have a text element.
TextElementPtr textOf(const Slide& slide)
{
    return slide.textElements().first();
}

// Gives null for a slide without a shape; the tests furnish a slide first and use the result
// unchecked.
ShapePtr shapeOf(const Slide& slide)
{
    for (const SlideElement& element : slide.elements)
        if (ShapePtr shape = element.shape())
            return shape;
    return nullptr;
}

bool sharesAnElement(const Slide& a, const Slide& b)
{
    for (const SlideElement& mine : a.elements) {
        for (const SlideElement& theirs : b.elements) {
            // Compares pointers, not values. The null checks matter: without them a shape and a
            // picture would match, as neither has a text.
            if ((mine.text() && mine.text() == theirs.text()) || (mine.shape() && mine.shape() == theirs.shape()) ||
                (mine.image() && mine.image() == theirs.image()))
                return true;
        }
    }
    return false;
}

} // namespace

// Lets Qt Test carry the type in a table column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(SlideEdit)
Q_DECLARE_METATYPE(LiveController::OutputMode)

// The slides the outputs and the preview hold are copies of the open song's:
// the song may be edited in place (the editor canvas changes a slide as the
// gesture goes) without the picture on air changing with it.
class TestOnAirSlideCopies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { clearSettings(); }

    void editsOfTheSongDoNotReachTheOutputs_data()
    {
        QTest::addColumn<SlideEdit>("edit");
        // Turns each lambda into a SlideEdit first, since streaming the lambda itself would not
        // match the column type.
        const auto row = [](const char* name, SlideEdit edit) { QTest::newRow(name) << edit; };
        row("words", [](Slide& s) { textOf(s)->setPlainText(QStringLiteral("고친 가사")); });
        row("text style", [](Slide& s) { textOf(s)->setTextColor(RVColor{1, 0, 0, 1}); });
        row("text box", [](Slide& s) { textOf(s)->frame.y = 600; });
        row("text shadow", [](Slide& s) { textOf(s)->setDrawsShadow(true); });
        row("shape fill", [](Slide& s) { shapeOf(s)->fillColor = RVColor{0, 0, 1, 1}; });
        row("picture file",
            [](Slide& s) { s.pictures().first()->url = QUrl::fromLocalFile(QStringLiteral("/media/다른 로고.png")); });
        row("background media", [](Slide& s) { s.background->volume = 0.2; });
        // Moves the lowest element to the top and changes none of them, so it tests the list
        // alone.
        row("stacking order", [](Slide& s) { s.elements.move(0, s.elements.size() - 1); });
        row("element removed", [](Slide& s) { s.elements.removeLast(); });
    }

    void editsOfTheSongDoNotReachTheOutputs()
    {
        QFETCH(SlideEdit, edit);
        LiveRig rig(5);
        const QList<SlidePtr> slides = rig.song->slides();
        // Done before going live, because the copies are made then and would otherwise lack the
        // new elements.
        for (const SlidePtr& slide : slides)
            furnish(*slide);
        rig.live->goLive(1);
        const std::shared_ptr<const Slide> onAir = rig.live->state().slide;
        const std::shared_ptr<const Slide> next = rig.live->state().nextSlide;
        QVERIFY(onAir && next);
        QVERIFY(onAir.get() != slides.at(1).get() && next.get() != slides.at(2).get());
        QVERIFY(*onAir == *slides.at(1) && *next == *slides.at(2));
        const SlidePtr onAirBefore = onAir->snapshot();
        const SlidePtr nextBefore = next->snapshot();

        edit(*slides.at(1));
        edit(*slides.at(2));
        // Proves that the edit changed the song's slide; if it did nothing, the checks after it
        // would pass for no reason.
        QVERIFY(*onAir != *slides.at(1));
        QVERIFY(*onAir == *onAirBefore);
        QVERIFY(*next == *nextBefore);
        // The same objects are still held, so the edits did not cause new copies either.
        QCOMPARE(rig.live->state().slide, onAir);
        QCOMPARE(rig.live->state().nextSlide, next);
    }

    void editsOfTheSongDoNotReachTheStagedCopy()
    {
        LiveRig rig(5, Mode::previewProgram);
        const SlidePtr staged = rig.song->slides().at(3);
        furnish(*staged);
        rig.live->stageSlide(3);
        const std::shared_ptr<const Slide> copy = rig.live->previewState().slide;
        QVERIFY(copy && copy.get() != staged.get());
        QVERIFY(!sharesAnElement(*copy, *staged));
        const SlidePtr before = copy->snapshot();

        textOf(*staged)->setPlainText(QStringLiteral("고친 가사"));
        shapeOf(*staged)->opacity = 0.1;
        QVERIFY(*copy == *before);
        // Slides count from 0, so index 3 carries the words ending in 3.
        QCOMPARE(textOf(*before)->plainText(), QStringLiteral("가사 3"));
    }

    // A number the song file cannot hold once made the outputs hold the
    // song's own slide; it goes on air as a copy like any other.
    void slideTheSongFileCannotHoldGoesOnAirAsACopy_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("direct") << Mode::direct;
        QTest::newRow("preview/program") << Mode::previewProgram;
    }

    void slideTheSongFileCannotHoldGoesOnAirAsACopy()
    {
        QFETCH(Mode, mode);
        LiveRig rig(5, mode);
        const SlidePtr slide = rig.song->slides().at(2);
        furnish(*slide);
        // NaN is unequal even to itself, so the checks below go by uuid and pointers instead of
        // comparing the whole slides.
        textOf(*slide)->opacity = std::numeric_limits<double>::quiet_NaN();
        shapeOf(*slide)->frame.width = std::numeric_limits<double>::infinity();
        if (mode == Mode::direct) {
            rig.live->goLive(2);
        } else {
            rig.live->stageSlide(2);
            const std::shared_ptr<const Slide> staged = rig.live->previewState().slide;
            QVERIFY(staged && staged.get() != slide.get());
            QVERIFY(!sharesAnElement(*staged, *slide));
            rig.live->take();
        }
        const std::shared_ptr<const OutputState> published = std::make_shared<const OutputState>(rig.outputs->last());
        QVERIFY(published->slide);
        QCOMPARE(published->slide->uuid, slide->uuid);
        QVERIFY(published->slide.get() != slide.get());
        QVERIFY(!sharesAnElement(*published->slide, *slide));

        // The record goes to a drawing thread while the operator edits the slide.
        std::atomic<bool> stop = false;
        std::atomic<int> mismatches = 0;
        std::atomic<int> reads = 0;
        // Holding the record by value keeps the slide alive for as long as the thread runs.
        std::thread drawing([&stop, &mismatches, &reads, held = published] {
            // Reads at least 20 times, even if the thread starts after all the edits are done.
            while (!stop.load() || reads.load() < 20) {
                const Slide& s = *held->slide;
                if (s.combinedText() != QStringLiteral("가사 2") || s.elements.size() != 3)
                    ++mismatches;
                ++reads;
            }
        });
        for (int i = 0; i < 500; ++i) {
            textOf(*slide)->setPlainText(QString::number(i));
            shapeOf(*slide)->fillColor.red = i;
            slide->pictures().first()->url = QUrl::fromLocalFile(QStringLiteral("/media/%1.png").arg(i));
            // Three moves bring three elements back to their order, so the list is changing
            // throughout the loop.
            slide->elements.move(0, slide->elements.size() - 1);
        }
        // Must come before the join, or the thread would never leave its loop.
        stop = true;
        drawing.join();
        QCOMPARE(mismatches.load(), 0);
        QCOMPARE(textOf(*published->slide)->plainText(), QStringLiteral("가사 2"));
    }
};

QTEST_GUILESS_MAIN(TestOnAirSlideCopies)
#include "tst_OnAirSlideCopies.moc"
