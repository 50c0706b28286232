/*
 * Checks that Slide::snapshot() yields a copy sharing no element with its slide, and that the
 * comparisons between slides notice each edit tried here. richSlide() builds the same slide on
 * each call, and addEveryEdit() feeds one change at a time to two of the tests. describe() writes
 * a slide out as text, which gives a yardstick independent of operator== and usable even for NaN.
 * The expected text must be taken before the edit or the second thread starts. In the thread tests
 * one side only reads the copy while the other only writes the original.
 */
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>

#include <QTest>

#include <atomic>
#include <functional>
#include <limits>
#include <thread>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// A slide with every kind of element, a background and a styled text box.
SlidePtr richSlide()
{
    // The edits below are written against this exact slide: text, shape and picture at indexes 0,
    // 1 and 2, two runs in the text box, and a shadow, an outline and a background that are
    // present. A new value here that equals the one an edit sets would turn that edit into no
    // change.
    const TextStyle style{QStringLiteral("Noto Sans CJK KR"), 72, RVColor{1, 1, 1, 1}, 1, 1, 0, 0};
    auto text = std::make_shared<TextElement>(
        "T-1", RVRect3D{86.4, 57.333333333333336, 0, 1747.2, 0.1}, VerticalAlignment::bottom, 1, true, false,
        RVShadow::standard, TextElement::Stroke{1.5, RVColor{1, 0, 0, 1}},
        QList<StyledRun>{{QStringLiteral("주 하나님 "), style}, {QStringLiteral("🙏 A/B"), style}});
    text->captionScale = 0.5;
    auto shape = std::make_shared<Shape>("SH-1", RVRect3D{0, 0, 0, 1920, 1080}, RVColor{0, 0, 0, 0.5}, 0.25);
    auto picture = std::make_shared<Picture>("P-1", RVRect3D{10, 20, 0, 300, 40},
                                             QUrl::fromLocalFile(QStringLiteral("/media/이미지/logo 1.png")),
                                             MediaCue::Fit::actualSize, 1);
    // The background must be set, since several edits write through it without checking.
    return std::make_shared<Slide>("S-1", QStringLiteral("1절"), QStringLiteral("메모"), "A", true, RVColor::black,
                                   MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/media/배경 loop.mov"))),
                                   QList<SlideElement>{SlideElement(text), SlideElement(shape), SlideElement(picture)});
}

TextElementPtr textOf(const Slide& slide)
{
    // The pointer leads to the slide's own box, so writing through it changes the slide even
    // though the parameter is const. The slide must hold a text box, because first() needs a list
    // that is not empty.
    return slide.textElements().first();
}

ShapePtr shapeOf(const Slide& slide)
{
    for (const SlideElement& element : slide.elements)
        if (ShapePtr shape = element.shape())
            return shape;
    // The callers use the result unchecked, so they rely on a slide that has a shape.
    return nullptr;
}

PicturePtr pictureOf(const Slide& slide)
{
    return slide.pictures().first();
}

// Whether any element object of one slide is also an element of the other.
bool sharesAnElement(const Slide& a, const Slide& b)
{
    for (const SlideElement& mine : a.elements) {
        for (const SlideElement& theirs : b.elements) {
            // Pointers are compared, not contents. The null test in front matters: a shape and a
            // picture both give null for text(), and two nulls would otherwise count as one shared
            // object.
            if ((mine.text() && mine.text() == theirs.text()) || (mine.shape() && mine.shape() == theirs.shape()) ||
                (mine.image() && mine.image() == theirs.image()))
                return true;
        }
    }
    return false;
}

// Everything a viewer of the slide could tell apart, written out field by
// field; numbers that are not finite print as words, so a slide the song file
// cannot hold can be described too.
QString describe(const Slide& slide)
{
    // With 17 significant digits two different doubles never print alike, so even the smallest
    // change shows. NaN prints as a word and therefore matches another NaN here, which it would
    // not do under ==.
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    const auto colour = [&](const RVColor& c) {
        return number(c.red) + u',' + number(c.green) + u',' + number(c.blue) + u',' + number(c.alpha);
    };
    const auto rect = [&](const RVRect3D& r) {
        return number(r.x) + u',' + number(r.y) + u',' + number(r.z) + u',' + number(r.width) + u',' + number(r.height);
    };
    QStringList parts{slide.uuid,
                      slide.label,
                      slide.notes,
                      slide.hotKey,
                      QString::number(slide.isEnabled),
                      colour(slide.backgroundColor)};
    // A slide without background media adds no parts at all, so removing the media shortens the
    // text.
    if (slide.background) {
        const MediaCue& cue = *slide.background;
        parts << cue.url.toString() << QString::number(int(cue.kind)) << QString::number(cue.isMuted)
              << number(cue.volume) << QString::number(int(cue.endBehavior)) << QString::number(int(cue.fit));
    }
    for (const SlideElement& element : slide.elements) {
        if (const TextElementPtr text = element.text()) {
            // An optional value that is not set prints as "-", which keeps it apart from one set
            // to false or 0: an unset placedByHand gives "-", false gives "0".
            parts << u"text"_s << text->uuid << rect(text->frame) << QString::number(int(text->verticalAlignment))
                  << number(text->opacity) << QString::number(text->useAllCaps)
                  << QString::number(text->adjustsHeightToFit)
                  << (text->shadow
                          ? number(text->shadow->radius) + u',' + colour(text->shadow->color) + u',' +
                                number(text->shadow->offset.width()) + u',' + number(text->shadow->offset.height())
                          : u"-"_s)
                  << (text->stroke ? number(text->stroke->width) + u',' + colour(text->stroke->color) : u"-"_s)
                  << (text->placedByHand ? QString::number(*text->placedByHand) : u"-"_s)
                  << (text->captionScale ? number(*text->captionScale) : u"-"_s);
            // Runs are listed one by one with their styles, so the same words split differently
            // give a different text.
            for (const StyledRun& run : text->runs)
                parts << run.text << run.style.fontName << number(run.style.pointSize) << colour(run.style.color)
                      << QString::number(run.style.alignment) << number(run.style.lineHeightMultiple)
                      << number(run.style.lineSpacing) << number(run.style.tracking);
        } else if (const ShapePtr shape = element.shape()) {
            parts << u"shape"_s << shape->uuid << rect(shape->frame) << colour(shape->fillColor)
                  << number(shape->opacity);
        } else if (const PicturePtr picture = element.image()) {
            parts << u"image"_s << picture->uuid << rect(picture->frame) << picture->url.toString()
                  << QString::number(int(picture->fit)) << number(picture->opacity);
        }
    }
    return parts.join(u'|');
}

using SlideEdit = std::function<void(Slide&)>;

// Every kind of change a slide and its elements can take, one at a time.
void addEveryEdit()
{
    // Each row holds a function instead of a value, so one list can serve both the snapshot test
    // and the equality test. A field added to the model needs a row here and a part in describe(),
    // or neither test will notice it.
    QTest::addColumn<SlideEdit>("edit");
    const auto row = [](const char* name, SlideEdit edit) { QTest::newRow(name) << edit; };

    row("slide uuid", [](Slide& s) { s.uuid = u"S-2"_s; });
    row("slide label", [](Slide& s) { s.label = u"2절"_s; });
    row("slide notes", [](Slide& s) { s.notes = u"천천히"_s; });
    row("slide hot key", [](Slide& s) { s.hotKey = u"B"_s; });
    row("slide enabled", [](Slide& s) { s.isEnabled = false; });
    row("slide background colour", [](Slide& s) { s.backgroundColor.blue = 0.5; });
    row("background media removed", [](Slide& s) { s.setBackground(std::nullopt); });
    // This and the next rows write through the optional background, which richSlide() always
    // fills.
    row("background media file", [](Slide& s) { s.background->url = QUrl::fromLocalFile(u"/media/다른.mov"_s); });
    row("background media kind", [](Slide& s) { s.background->kind = MediaCue::Kind::image; });
    // Flipping the flag guarantees a change whatever value MediaCue::background() starts with.
    row("background media muted", [](Slide& s) { s.background->isMuted = !s.background->isMuted; });
    row("background media volume", [](Slide& s) { s.background->volume = 0.3; });
    row("background media end", [](Slide& s) { s.background->endBehavior = MediaCue::EndBehavior::black; });
    row("background media fit", [](Slide& s) { s.background->fit = MediaCue::Fit::stretch; });
    // The order goes from text, shape, picture to shape, picture, text with the objects untouched,
    // so a comparison that ignores order would miss it.
    row("elements reordered", [](Slide& s) { s.elements.move(0, 2); });
    row("element removed", [](Slide& s) { s.elements.removeLast(); });
    row("element added", [](Slide& s) { s.addShapeElement(RVRect3D{1, 2, 0, 3, 4}, RVColor::black); });
    // Uuid, frame and opacity are carried over to the picture, so a comparison that looks at those
    // and not at the kind of element would find no difference.
    row("element of another kind, same uuid", [](Slide& s) {
        const ShapePtr shape = shapeOf(s);
        s.elements[1] = SlideElement(
            std::make_shared<Picture>(shape->uuid, shape->frame, QUrl(), MediaCue::Fit::fill, shape->opacity));
    });

    row("text uuid", [](Slide& s) { textOf(s)->uuid = u"T-2"_s; });
    row("text frame x", [](Slide& s) { textOf(s)->frame.x += 1; });
    row("text frame y", [](Slide& s) { textOf(s)->frame.y += 1; });
    // SongCodec::sameContent() passes over z, but operator== and hasSameContent() must not.
    row("text frame z", [](Slide& s) { textOf(s)->frame.z = 3; });
    row("text frame width", [](Slide& s) { textOf(s)->frame.width -= 1; });
    row("text frame height", [](Slide& s) { textOf(s)->frame.height = 300; });
    row("text vertical alignment", [](Slide& s) { textOf(s)->verticalAlignment = VerticalAlignment::top; });
    row("text opacity", [](Slide& s) { textOf(s)->opacity = 0.9; });
    row("text all caps", [](Slide& s) { textOf(s)->useAllCaps = false; });
    row("text adjusts height", [](Slide& s) { textOf(s)->adjustsHeightToFit = true; });
    row("text shadow removed", [](Slide& s) { textOf(s)->setDrawsShadow(false); });
    // The shadow rows write into the existing shadow, so the box has to have one.
    row("text shadow radius", [](Slide& s) { textOf(s)->shadow->radius = 9; });
    row("text shadow colour", [](Slide& s) { textOf(s)->shadow->color.red = 1; });
    row("text shadow offset", [](Slide& s) { textOf(s)->shadow->offset.setHeight(4); });
    row("text outline removed", [](Slide& s) { textOf(s)->setDrawsStroke(false); });
    row("text outline width", [](Slide& s) { textOf(s)->setStrokeWidth(3); });
    row("text outline colour", [](Slide& s) { textOf(s)->setStrokeColor(RVColor{0, 0, 1, 1}); });
    // Goes from unset to true; an unset value has to be told apart from a set one.
    row("text placed by hand", [](Slide& s) { textOf(s)->setPlacedByHand(true); });
    row("text caption scale", [](Slide& s) { textOf(s)->captionScale = 0.75; });
    // Removing the scale differs from setting it to 1: the optional itself becomes empty.
    row("text caption scale removed", [](Slide& s) { textOf(s)->captionScale.reset(); });
    // Changes the second run, so a comparison that stops after the first would miss it. The style
    // rows below do the same.
    row("text words", [](Slide& s) { textOf(s)->runs[1].text = u"🙏 A/C"_s; });
    row("text run dropped", [](Slide& s) { textOf(s)->runs.removeLast(); });
    row("text font", [](Slide& s) { textOf(s)->runs[1].style.fontName = u"Noto Serif CJK KR"_s; });
    row("text size", [](Slide& s) { textOf(s)->runs[1].style.pointSize = 60; });
    row("text colour", [](Slide& s) { textOf(s)->runs[1].style.color.green = 0; });
    row("text alignment", [](Slide& s) { textOf(s)->runs[1].style.alignment = TextAlignment::left; });
    row("text line height", [](Slide& s) { textOf(s)->runs[1].style.lineHeightMultiple = 1.2; });
    row("text line spacing", [](Slide& s) { textOf(s)->runs[1].style.lineSpacing = 4; });
    row("text tracking", [](Slide& s) { textOf(s)->runs[1].style.tracking = 1; });

    row("shape uuid", [](Slide& s) { shapeOf(s)->uuid = u"SH-2"_s; });
    row("shape frame", [](Slide& s) { shapeOf(s)->frame.height = 540; });
    row("shape fill", [](Slide& s) { shapeOf(s)->fillColor.alpha = 0.75; });
    row("shape opacity", [](Slide& s) { shapeOf(s)->opacity = 1; });

    row("picture uuid", [](Slide& s) { pictureOf(s)->uuid = u"P-2"_s; });
    row("picture frame", [](Slide& s) { pictureOf(s)->frame.x = 11; });
    row("picture file", [](Slide& s) { pictureOf(s)->url = QUrl::fromLocalFile(u"/media/이미지/logo 2.png"_s); });
    row("picture fit", [](Slide& s) { pictureOf(s)->fit = MediaCue::Fit::fit; });
    row("picture opacity", [](Slide& s) { pictureOf(s)->opacity = 0.5; });
}

} // namespace

// Lets QTest keep the functions in a data column and QFETCH take them out again. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(SlideEdit)

// What a caller hands to another thread, and how slides are compared.
class TestSlideSnapshot : public QObject {
    Q_OBJECT

private slots:
    void sameContent();
    void snapshotIsIndependent();
    void snapshotIgnoresLaterEdits_data() { addEveryEdit(); }
    void snapshotIgnoresLaterEdits();
    void unstorableSlideIsCopiedToo_data();
    void unstorableSlideIsCopiedToo();
    void equalityNoticesEveryField_data() { addEveryEdit(); }
    void equalityNoticesEveryField();
    void equalCopies();
    void snapshotCanBeReadOnAnotherThread();
    void copyReadOnAnotherThreadWhileTheSlideIsEdited_data();
    void copyReadOnAnotherThreadWhileTheSlideIsEdited();
    void copyOfATextElement();
};

// Sets the comparison made by the codec against hasSameContent(), which is stricter.
void TestSlideSnapshot::sameContent()
{
    const SlidePtr slide = richSlide();
    QVERIFY(SongCodec::sameContent(*slide, *slide));

    const SlidePtr copy = SongCodec::copy(*slide);
    QVERIFY(SongCodec::sameContent(*slide, *copy));
    QVERIFY(slide->hasSameContent(*copy));
    QVERIFY(slide->hasSameContent(*slide->snapshot()));

    // The codec's comparison takes no notice of z, so the slides still count as the same with z at
    // 0 and 9.
    copy->textElements().first()->frame.z = 9;
    QVERIFY(SongCodec::sameContent(*slide, *copy));

    copy->textElements().first()->uuid = QStringLiteral("T-other");
    QVERIFY(!SongCodec::sameContent(*slide, *copy));
    QVERIFY(!slide->hasSameContent(*copy));

    // The slide's own uuid counts as content, not just those of its elements.
    const SlidePtr renamed = SongCodec::copy(*slide);
    renamed->uuid = QStringLiteral("S-other");
    QVERIFY(!slide->hasSameContent(*renamed));

    const SlidePtr broken = SongCodec::copy(*slide);
    broken->backgroundColor.alpha = std::numeric_limits<double>::infinity();
    QVERIFY(SongCodec::sameContent(*broken, *broken));
    QVERIFY(!SongCodec::sameContent(*broken, *SongCodec::copy(*slide)));
    // Here the elements are the same objects and both alphas are infinite, which == on doubles
    // would call equal. The answer is still no: a slide that cannot be encoded is the same only as
    // itself.
    const SlidePtr alsoBroken = std::make_shared<Slide>(*broken);
    QVERIFY(!SongCodec::sameContent(*broken, *alsoBroken));
}

void TestSlideSnapshot::snapshotIsIndependent()
{
    const SlidePtr slide = richSlide();
    // A z other than 0 is what tells a copy of the fields from one made through the song format.
    slide->textElements().first()->frame.z = 5;
    const SlidePtr snap = slide->snapshot();

    QVERIFY(snap != slide);
    QCOMPARE(snap->uuid, slide->uuid);
    QCOMPARE(snap->elements.size(), slide->elements.size());
    for (qsizetype i = 0; i < slide->elements.size(); ++i) {
        const SlideElement& mine = slide->elements.at(i);
        const SlideElement& theirs = snap->elements.at(i);
        QCOMPARE(theirs.kind(), mine.kind());
        QCOMPARE(theirs.uuid(), mine.uuid());
        QVERIFY(theirs == mine);
    }
    // Equal contents alone would not prove independence, since two slides holding the same element
    // objects are equal as well.
    QVERIFY(!sharesAnElement(*snap, *slide));
    const TextElementPtr text = slide->textElements().first();
    const TextElementPtr snapText = snap->textElements().first();
    QVERIFY(snapText != text);
    QCOMPARE(snapText->uuid, text->uuid);
    // Copied from the fields, not through the song file: nothing is lost.
    QCOMPARE(snapText->frame.z, 5.0);
    QCOMPARE(describe(*snap), describe(*slide));
    QVERIFY(*snap == *slide);

    // Edits do not cross in either direction.
    text->setPlainText(QStringLiteral("바뀜"));
    // The text is edited on the original and the picture on the copy, so each direction is tried
    // once.
    snap->pictures().first()->opacity = 0.1;
    QCOMPARE(snapText->plainText(), QStringLiteral("주 하나님 🙏 A/B"));
    QCOMPARE(slide->pictures().first()->opacity, 1.0);
}

void TestSlideSnapshot::snapshotIgnoresLaterEdits()
{
    QFETCH(SlideEdit, edit);

    // The slide edited after the copy was taken.
    const SlidePtr slide = richSlide();
    const SlidePtr snap = slide->snapshot();
    // Has to be taken before the edit, as it is the state both the copy and a second richSlide()
    // are held to.
    const QString before = describe(*slide);
    edit(*slide);
    // Guards the row itself: an edit that changes nothing, or that describe() does not show, would
    // let the rest pass without testing anything.
    QVERIFY(describe(*slide) != before);
    QCOMPARE(describe(*snap), before);
    QVERIFY(*snap == *richSlide());

    // The copy edited: the slide it came from keeps its fields.
    const SlidePtr source = richSlide();
    const SlidePtr copy = source->snapshot();
    edit(*copy);
    // The text from the first slide still fits, because richSlide() builds the same contents each
    // time.
    QCOMPARE(describe(*source), before);
}

void TestSlideSnapshot::unstorableSlideIsCopiedToo_data()
{
    QTest::addColumn<SlideEdit>("spoil");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The rows put a NaN or an infinity at different depths: in an element, in a run's style, in a
    // frame, on the slide and in its background.
    QTest::newRow("text caption scale") << SlideEdit([=](Slide& s) { textOf(s)->captionScale = nan; });
    QTest::newRow("text opacity") << SlideEdit([=](Slide& s) { textOf(s)->opacity = inf; });
    QTest::newRow("text size") << SlideEdit([=](Slide& s) { textOf(s)->runs[0].style.pointSize = nan; });
    QTest::newRow("shape frame") << SlideEdit([=](Slide& s) { shapeOf(s)->frame.width = -inf; });
    QTest::newRow("picture opacity") << SlideEdit([=](Slide& s) { pictureOf(s)->opacity = nan; });
    QTest::newRow("background colour") << SlideEdit([=](Slide& s) { s.backgroundColor.alpha = inf; });
    QTest::newRow("background media volume") << SlideEdit([=](Slide& s) { s.background->volume = nan; });
}

void TestSlideSnapshot::unstorableSlideIsCopiedToo()
{
    QFETCH(SlideEdit, spoil);
    const SlidePtr slide = richSlide();
    spoil(*slide);
    // Proves that the row really makes a slide the codec refuses. snapshot() must copy it all the
    // same, so it cannot depend on encoding.
    QVERIFY_THROWS_EXCEPTION(SongCodec::EncodingError, SongCodec::encode(*slide));

    const SlidePtr snap = slide->snapshot();
    QVERIFY(snap);
    QVERIFY(snap != slide);
    QVERIFY(!sharesAnElement(*snap, *slide));
    // Taken after the spoiling, so the bad number is part of what the copy has to keep. The texts
    // are compared rather than the slides, since NaN would make even a faithful copy unequal.
    const QString before = describe(*slide);
    QCOMPARE(describe(*snap), before);

    textOf(*slide)->setPlainText(QStringLiteral("고친 가사"));
    shapeOf(*slide)->fillColor = RVColor{1, 0, 0, 1};
    pictureOf(*slide)->url = QUrl::fromLocalFile(QStringLiteral("/media/다른.png"));
    // The removal comes last because it takes away the text box, which textOf() needs two steps
    // earlier.
    slide->elements.removeFirst();
    QCOMPARE(describe(*snap), before);
    QCOMPARE(textOf(*snap)->plainText(), QStringLiteral("주 하나님 🙏 A/B"));
}

void TestSlideSnapshot::equalityNoticesEveryField()
{
    QFETCH(SlideEdit, edit);
    const SlidePtr slide = richSlide();
    const SlidePtr changed = slide->snapshot();
    QVERIFY(*changed == *slide);
    edit(*changed);

    // Equality is asked in both directions, as a check that walks only one side's elements could
    // miss what the other has in addition.
    QVERIFY(!(*changed == *slide));
    QVERIFY(!(*slide == *changed));
    QVERIFY(*changed != *slide);
    // Holds for the z row as well, where SongCodec::sameContent() would say the slides are the
    // same.
    QVERIFY(!slide->hasSameContent(*changed));
    // The copy taken after the edit agrees with it.
    QVERIFY(*changed->snapshot() == *changed);
}

void TestSlideSnapshot::equalCopies()
{
    const SlidePtr slide = richSlide();
    QVERIFY(*slide == *slide);
    QVERIFY(*slide == *richSlide());
    QVERIFY(*slide->snapshot() == *slide->snapshot()->snapshot());
    // A copy made by the codec is fully equal here, with z at 0 in each element of richSlide().
    QVERIFY(*SongCodec::copy(*slide) == *slide);

    // Equal elements in their own objects, or one object held twice, are equal.
    const SlidePtr shallow = std::make_shared<Slide>(*slide);
    // Copying the Slide object copies only the handles to its elements, so both slides hold the
    // same boxes. That is why it is no substitute for snapshot().
    QVERIFY(*shallow == *slide);
    QVERIFY(slide->elements.first() == slide->snapshot()->elements.first());
    // Text against picture: elements of different kinds are unequal.
    QVERIFY(!(slide->elements.first() == slide->elements.last()));

    // A number that is not finite equals nothing but itself.
    const SlidePtr broken = richSlide();
    textOf(*broken)->opacity = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(*broken == *broken);
    // The snapshot has its own box, and NaN equals no other NaN, so a faithful copy compares
    // unequal. An unequal result therefore does not prove that somebody edited the slide.
    QVERIFY(!(*broken == *broken->snapshot()));
    QVERIFY(!(*broken == *slide));
}

void TestSlideSnapshot::snapshotCanBeReadOnAnotherThread()
{
    const SlidePtr slide = richSlide();
    const SlidePtr snap = slide->snapshot();
    // Both expected values are worked out before either thread runs, from the copy the reader will
    // use.
    const QString expectedText = snap->combinedText();
    const QByteArray expectedBytes = SongCodec::encode(*snap);

    std::atomic<bool> stop = false;
    std::atomic<int> mismatches = 0;
    std::atomic<int> reads = 0;
    // The reader just counts. A failing QVERIFY returns from the function it stands in, which here
    // would be the thread's lambda and not the test.
    std::thread reader([&] {
        // Runs until told to stop and for at least 50 reads. Without the minimum, a thread that
        // starts late could find stop already set and read nothing.
        while (!stop.load() || reads.load() < 50) {
            if (snap->combinedText() != expectedText || SongCodec::encode(*snap) != expectedBytes)
                ++mismatches;
            ++reads;
        }
    });
    const TextElementPtr text = slide->textElements().first();
    // The edits touch the original only. Each round also moves the first element to the end, so
    // the list itself changes under the reader and not just the box.
    for (int i = 0; i < 2000; ++i) {
        text->setPlainText(QString::number(i));
        text->frame.x = i;
        slide->elements.move(0, slide->elements.size() - 1);
    }
    // Must be set before join(), or the reader never ends. No check that can return early may
    // stand between the thread's start and join(), because destroying a running std::thread ends
    // the program.
    stop = true;
    reader.join();
    QCOMPARE(mismatches.load(), 0);
    QVERIFY(reads.load() >= 50);
    QCOMPARE(snap->combinedText(), expectedText);
}

void TestSlideSnapshot::copyReadOnAnotherThreadWhileTheSlideIsEdited_data()
{
    QTest::addColumn<bool>("storable");
    // The second row repeats the run with a slide that cannot be encoded, so both kinds of slide
    // are covered.
    QTest::newRow("storable") << true;
    QTest::newRow("not storable") << false;
}

// The copy goes to a drawing thread as a const value; the GUI thread goes on
// editing every kind of element of the slide it came from. The drawing
// thread must see the slide as it was, and (under the sanitizers) nothing
// may be read while it is written.
void TestSlideSnapshot::copyReadOnAnotherThreadWhileTheSlideIsEdited()
{
    QFETCH(bool, storable);
    const SlidePtr slide = richSlide();
    if (!storable)
        textOf(*slide)->captionScale = std::numeric_limits<double>::quiet_NaN();
    // Taken before the thread starts and before the first edit, while nobody else touches the
    // slide.
    const QString expected = describe(*slide);

    std::shared_ptr<const Slide> onAir = slide->snapshot();
    std::atomic<bool> stop = false;
    std::atomic<int> mismatches = 0;
    std::atomic<int> reads = 0;
    // The handle is moved into the lambda, so the drawing thread alone keeps the copy alive. The
    // counters are captured by reference and must outlive the thread, which join() ensures.
    std::thread drawing([&stop, &mismatches, &reads, expected, held = std::move(onAir)] {
        while (!stop.load() || reads.load() < 50) {
            // describe() reads each element and the background, so it would meet whatever the copy
            // still shared with the slide.
            if (describe(*held) != expected || held->combinedText() != QStringLiteral("주 하나님 🙏 A/B"))
                ++mismatches;
            ++reads;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        // Looked up anew in each round, as the move at the end keeps changing the order.
        const TextElementPtr text = textOf(*slide);
        text->setPlainText(QString::number(i));
        text->setTextColor(RVColor{0, 0, double(i % 2), 1});
        text->frame.x = i;
        // Switches the shadow on for even and off for odd rounds, so the optional value is created
        // and dropped again, not merely overwritten.
        text->setDrawsShadow(i % 2 == 0);
        shapeOf(*slide)->fillColor.red = i;
        pictureOf(*slide)->url = QUrl::fromLocalFile(QStringLiteral("/media/%1.png").arg(i));
        // Falls from 1 to 0.001 and so stays finite and above 0.
        slide->background->volume = 1.0 / (i + 1);
        slide->background->url = QUrl::fromLocalFile(QStringLiteral("/media/%1.mov").arg(i));
        slide->label = QString::number(i);
        slide->elements.move(0, slide->elements.size() - 1);
    }
    // The same order as in the test above: stop, join, and only then the checks, so a failure
    // cannot leave the thread running.
    stop = true;
    drawing.join();
    QCOMPARE(mismatches.load(), 0);
    QVERIFY(reads.load() >= 50);
}

void TestSlideSnapshot::copyOfATextElement()
{
    // The slide is a temporary and gone after this statement; the shared pointer keeps the box
    // alive.
    const TextElementPtr original = richSlide()->textElements().first();
    const TextElementPtr copy = SongCodec::copy(*original);
    QVERIFY(copy != original);
    QVERIFY(copy->runs == original->runs && copy->shadow == original->shadow && copy->stroke == original->stroke);
    // Covers the encoded fields that the line above does not compare, such as frame and opacity.
    QCOMPARE(SongCodec::encode(*copy), SongCodec::encode(*original));

    original->opacity = std::numeric_limits<double>::infinity();
    // Unlike snapshot(), the codec's copy fails on a number that is not finite, so its callers
    // must expect the exception.
    QVERIFY_THROWS_EXCEPTION(SongCodec::EncodingError, SongCodec::copy(*original));
}

// Runs the tests without a GUI application. The moc include that follows is needed because the
// class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestSlideSnapshot)
#include "tst_SlideSnapshot.moc"
