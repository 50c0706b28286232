/*
 * Runs the editing calls of Slide and TextElement and checks what they leave in the slide's
 * element list. Most tests start from emptySlide() or styledSlide(), make one kind of edit and
 * compare the list, often as the uuids that stack() gives. List order is stacking order, with the
 * last element in front. Calls that add an element return the very object the slide holds, while a
 * refused call gives null or false and leaves the list as it was. Each test builds its own slides,
 * so none depends on another.
 */
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>

#include <Support/SongFixtures.h>
#include <Support/TestSupport.h>

#include <QTest>

#include <limits>

using namespace vesperon;

namespace {

// Differs from serif in every field, so a style taken from the wrong run cannot pass for the right
// one.
const TextStyle gothic{QStringLiteral("Apple SD Gothic Neo"), 60, RVColor{1, 1, 0, 1}, 0, 1.2, 4, 1};
const TextStyle serif{QStringLiteral("Noto Serif KR"), 30, RVColor{0, 0, 1, 1}, 2, 1, 0, 0};

SlidePtr emptySlide()
{
    return test::slideWith({});
}

TextElementPtr textBox(const QString& uuid, QList<StyledRun> runs, RVRect3D frame = RVRect3D{0, 0, 0, 100, 50})
{
    // The fixed uuid lets a test name the box, or build a second object with the uuid of one
    // already in a slide.
    return test::textBox(std::move(runs), frame, uuid);
}

// Kinds and identities of a slide's elements, back to front, for order checks.
QStringList stack(const Slide& slide)
{
    QStringList ids;
    for (const SlideElement& element : slide.elements)
        ids << element.uuid();
    return ids;
}

// A slide with a styled first box (bottom, shadow, outline, caps, half opaque,
// placed by hand), a shape and a second box.
SlidePtr styledSlide()
{
    const SlidePtr slide = emptySlide();
    // The leading blank run has another style than the visible text, so code that simply takes the
    // first run picks serif and fails the test.
    auto first = textBox("T1", {{"  ", serif}, {QStringLiteral("첫 줄"), gothic}});
    first->verticalAlignment = VerticalAlignment::bottom;
    first->shadow = RVShadow::standard;
    first->stroke = TextElement::Stroke{2, RVColor::black};
    first->useAllCaps = true;
    // The values from here on belong to this one box, and addTextElement() must not carry them
    // over to a new one.
    first->opacity = 0.5;
    first->adjustsHeightToFit = true;
    first->placedByHand = true;
    first->captionScale = 0.5;
    // The shape lies below both boxes, so the first text box is not the first element.
    slide->elements << SlideElement(std::make_shared<Shape>("SH", RVRect3D{}, RVColor::black, 1)) << SlideElement(first)
                    << SlideElement(textBox("T2", {{"B", serif}}));
    return slide;
}

} // namespace

class TestSlideEditing : public QObject {
    Q_OBJECT

private slots:
    void addTextElementOnAnEmptySlide()
    {
        const SlidePtr slide = emptySlide();
        // With a shape but no text box there is no look to take over, so the new box must get the
        // fallback style.
        slide->addShapeElement(RVRect3D{}, RVColor::black);
        // The z of 5 is kept as given here, whereas duplicate() sets it to 0.
        const RVRect3D frame{10, 20, 5, 300, 40};
        const TextElementPtr box = slide->addTextElement(QStringLiteral("주 하나님"), frame);

        QCOMPARE(slide->elements.last().text(), box);
        QVERIFY(test::isFreshUuid(box->uuid));
        QVERIFY(box->frame == frame);
        QCOMPARE(box->runs, (QList<StyledRun>{{QStringLiteral("주 하나님"), TextStyle::fallback()}}));
        QCOMPARE(TextStyle::fallback().fontName, QStringLiteral("Helvetica"));
        QCOMPARE(box->verticalAlignment, VerticalAlignment::middle);
        QCOMPARE(box->opacity, 1.0);
        QVERIFY(!box->shadow && !box->stroke && !box->placedByHand && !box->captionScale);
        QVERIFY(!box->useAllCaps && !box->adjustsHeightToFit);
    }

    void addTextElementLooksLikeTheFirstBox()
    {
        const SlidePtr slide = styledSlide();
        const TextElementPtr first = slide->textElements().first();
        const TextElementPtr box = slide->addTextElement(QStringLiteral("새 줄"), RVRect3D{});

        // The first box's style is that of its first run with visible text.
        QCOMPARE(box->runs, (QList<StyledRun>{{QStringLiteral("새 줄"), gothic}}));
        QCOMPARE(box->verticalAlignment, VerticalAlignment::bottom);
        QVERIFY(box->shadow == first->shadow);
        QVERIFY(box->stroke == first->stroke);
        QVERIFY(box->useAllCaps);
        // T1 is half opaque, but the new box starts fully opaque: opacity, height fitting,
        // placement and caption scale stay with the box they were set on.
        QCOMPARE(box->opacity, 1.0);
        QVERIFY(!box->adjustsHeightToFit);
        QVERIFY(!box->placedByHand && !box->captionScale);
    }

    void addTextElementWithAStyleTakesNothingOver()
    {
        const SlidePtr slide = styledSlide();
        // Giving a style switches off the whole takeover, not just that of the font: alignment,
        // shadow, outline and caps are at their defaults although T1 sets them.
        const TextElementPtr box = slide->addTextElement(QStringLiteral("x"), RVRect3D{}, serif);
        QCOMPARE(box->runs, (QList<StyledRun>{{QStringLiteral("x"), serif}}));
        QCOMPARE(box->verticalAlignment, VerticalAlignment::middle);
        QVERIFY(!box->shadow && !box->stroke && !box->useAllCaps);
    }

    void addShapeAndImage()
    {
        const SlidePtr slide = emptySlide();
        const RVRect3D frame{1, 2, 3, 4, 5};
        const ShapePtr shape = slide->addShapeElement(frame, RVColor{1, 0, 0, 0.5});
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/없는/그림.png"));
        const PicturePtr picture = slide->addImageElement(url, frame);

        QCOMPARE(slide->elements.size(), 2);
        QCOMPARE(slide->elements.at(0).shape(), shape);
        QCOMPARE(slide->elements.at(1).image(), picture);
        QVERIFY(test::isFreshUuid(shape->uuid) && test::isFreshUuid(picture->uuid));
        QVERIFY(shape->uuid != picture->uuid);
        QVERIFY(shape->frame == frame && picture->frame == frame);
        // The half transparency stays in the fill colour and is not moved into the opacity, which
        // remains 1.
        QVERIFY(shape->fillColor == (RVColor{1, 0, 0, 0.5}));
        QCOMPARE(shape->opacity, 1.0);
        QCOMPARE(picture->url, url);
        QCOMPARE(picture->fit, MediaCue::Fit::fill);
        QCOMPARE(picture->opacity, 1.0);
        QCOMPARE(slide->imageElements(), QList<PicturePtr>{picture});
    }

    void duplicate()
    {
        const SlidePtr slide = styledSlide();
        const TextElementPtr original = slide->textElements().first();
        original->frame = RVRect3D{100, 50, 7, 300, 40};
        const QStringList before = stack(*slide);
        // The offset is added to x and y, and z goes to 0: (100, 50, 7) with 24 becomes (124, 74,
        // 0). The size stays, and the copy goes in front of everything else.
        const TextElementPtr copy = slide->duplicate(original, 24);

        QVERIFY(copy && copy != original);
        QCOMPARE(slide->elements.last().text(), copy);
        QCOMPARE(stack(*slide), before + QStringList{copy->uuid});
        QVERIFY(test::isFreshUuid(copy->uuid));
        QVERIFY(copy->frame == (RVRect3D{124, 74, 0, 300, 40}));
        QCOMPARE(copy->runs, original->runs);
        QVERIFY(copy->shadow == original->shadow && copy->stroke == original->stroke);
        QCOMPARE(original->uuid, QStringLiteral("T1"));
        QVERIFY(original->frame == (RVRect3D{100, 50, 7, 300, 40}));

        // A box from another slide is copied too.
        const TextElementPtr foreign = textBox("F", {{"f", serif}});
        QVERIFY(slide->duplicate(foreign, 0));
        // One more element for each of the two duplicate() calls.
        QCOMPARE(slide->elements.size(), before.size() + 2);
    }

    void duplicateOfAnUnstorableBoxIsRefused()
    {
        const SlidePtr slide = styledSlide();
        const TextElementPtr original = slide->textElements().first();
        // The song format cannot hold a number that is not finite, so such a box has no valid
        // duplicate. The caller gets null and must check for it.
        original->opacity = std::numeric_limits<double>::quiet_NaN();
        const QStringList before = stack(*slide);
        QVERIFY(!slide->duplicate(original, 24));
        QCOMPARE(stack(*slide), before);
    }

    void paste()
    {
        const SlidePtr slide = styledSlide();
        const QStringList before = stack(*slide);
        // Neither loose text nor a correctly encoded slide counts as a text element, so both give
        // null and add nothing.
        QVERIFY(!slide->paste(QByteArray("가사"), 10));
        QVERIFY(!slide->paste(SongCodec::encode(*slide), 10));
        QCOMPARE(stack(*slide), before);

        const TextElementPtr source = textBox("PASTED", {{"붙여넣기", gothic}}, RVRect3D{1, 2, 0, 3, 4});
        // Pasting moves the box like duplicate() does, here from (1, 2) to (11, 12), and replaces
        // the uuid "PASTED" so that pasting twice cannot produce two boxes with one identity.
        const TextElementPtr pasted = slide->paste(SongCodec::encode(*source), 10);
        QVERIFY(pasted);
        QCOMPARE(slide->elements.last().text(), pasted);
        QVERIFY(test::isFreshUuid(pasted->uuid));
        QVERIFY(pasted->frame == (RVRect3D{11, 12, 0, 3, 4}));
        QCOMPARE(pasted->runs, source->runs);
    }

    void removeElements()
    {
        const SlidePtr slide = styledSlide();
        const PicturePtr picture = slide->addImageElement(QUrl::fromLocalFile("/p.png"), RVRect3D{});
        const TextElementPtr first = slide->textElements().first();

        QVERIFY(slide->remove(first));
        QVERIFY(!slide->remove(first));
        // Elements are matched by object, not by uuid: this box is also called "T2" but is not the
        // one in the slide, so nothing goes.
        QVERIFY(!slide->remove(textBox("T2", {})));
        QCOMPARE(stack(*slide), (QStringList{"SH", "T2", picture->uuid}));
        QVERIFY(slide->remove(picture));
        QVERIFY(!slide->remove(picture));
        QCOMPARE(stack(*slide), (QStringList{"SH", "T2"}));
    }

    void reorder()
    {
        const SlidePtr slide = styledSlide(); // SH, T1, T2
        const TextElementPtr t1 = slide->textElements().at(0);
        const TextElementPtr t2 = slide->textElements().at(1);
        // The back is the start of the list, so T2 moves from index 2 to 0 and the others keep
        // their order.
        slide->sendToBack(t2);
        QCOMPARE(stack(*slide), (QStringList{"T2", "SH", "T1"}));
        slide->bringToFront(t2);
        QCOMPARE(stack(*slide), (QStringList{"SH", "T1", "T2"}));
        slide->bringToFront(t1);
        QCOMPARE(stack(*slide), (QStringList{"SH", "T2", "T1"}));

        // Boxes that only share a uuid with an element are ignored here too, as in remove().
        slide->bringToFront(textBox("T2", {}));
        slide->sendToBack(textBox("T1", {}));
        QCOMPARE(stack(*slide), (QStringList{"SH", "T2", "T1"}));
    }

    void setBackground_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("kept");
        QTest::newRow("file") << QUrl::fromLocalFile(QStringLiteral("/배경/loop.mov")) << true;
        // Both refused URLs have an empty path; the second shows that a host alone is not enough.
        QTest::newRow("empty path") << QUrl(QStringLiteral("file:")) << false;
        QTest::newRow("web address without a path") << QUrl(QStringLiteral("https://example.com")) << false;
    }

    void setBackground()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, kept);
        const SlidePtr slide = emptySlide();
        // An older background is in place first, so a refused cue must also make this one
        // disappear rather than leave it showing.
        slide->background = MediaCue::background(QUrl::fromLocalFile("/old.mov"));
        const MediaCue cue(url, MediaCue::Kind::image, false, 0.5, MediaCue::EndBehavior::black,
                           MediaCue::Fit::stretch);
        slide->setBackground(cue);
        if (kept)
            QVERIFY(slide->backgroundCue() == cue);
        else
            QVERIFY(!slide->backgroundCue());

        slide->setBackground(std::nullopt);
        QVERIFY(!slide->background);
    }

    void lyricText()
    {
        const SlidePtr slide = emptySlide();
        QCOMPARE(slide->lyricText(), QString());
        slide->elements << SlideElement(textBox("1", {{"A", serif}}))
                        << SlideElement(std::make_shared<Shape>("SH", RVRect3D{}, RVColor::black, 1))
                        << SlideElement(textBox("2", {})) << SlideElement(textBox("3", {{"B", serif}, {"b", gothic}}));
        // Boxes are joined by a line break and the runs of one box by nothing. The empty box still
        // counts and the shape does not: "A", "" and "Bb" give "A\n\nBb".
        QCOMPARE(slide->lyricText(), QStringLiteral("A\n\nBb"));
    }

    void quickEditNeedsExactlyOneBox()
    {
        const SlidePtr slide = emptySlide();
        QVERIFY(!slide->supportsQuickEdit());
        QVERIFY(!slide->setLyricText(QStringLiteral("x")));

        slide->addShapeElement(RVRect3D{}, RVColor::black);
        slide->addImageElement(QUrl::fromLocalFile("/p.png"), RVRect3D{});
        // Three runs with a blank one in front: the edit must leave a single run in the style of
        // the first visible text, which is gothic.
        const TextElementPtr box = textBox("T", {{" ", serif}, {QStringLiteral("가사"), gothic}, {"!", serif}});
        box->verticalAlignment = VerticalAlignment::top;
        box->shadow = RVShadow::standard;
        slide->elements << SlideElement(box);
        QVERIFY(slide->supportsQuickEdit());
        QVERIFY(slide->setLyricText(QStringLiteral("새 가사\n둘째 줄")));
        // The box is changed in place, so the pointer from before the edit sees the new run. The
        // line break stays inside that run.
        QCOMPARE(box->runs, (QList<StyledRun>{{QStringLiteral("새 가사\n둘째 줄"), gothic}}));
        QCOMPARE(box->verticalAlignment, VerticalAlignment::top);
        QVERIFY(box->shadow == RVShadow::standard);

        const SlidePtr two = styledSlide();
        // Comparing the encoded bytes shows that a refused edit left the whole slide alone, not
        // just its text.
        const QByteArray before = SongCodec::encode(*two);
        QVERIFY(!two->supportsQuickEdit());
        QVERIFY(!two->setLyricText(QStringLiteral("x")));
        QCOMPARE(SongCodec::encode(*two), before);
    }

    void setPlainTextWithTheEmptyString()
    {
        const TextElementPtr box = textBox("T", {{"A", serif}, {"B", gothic}});
        box->setPlainText(QString());
        // One empty run remains instead of none, because the run carries the style that later text
        // will need.
        QCOMPARE(box->runs, (QList<StyledRun>{{QString(), serif}}));
    }
};

QTEST_GUILESS_MAIN(TestSlideEditing)
#include "tst_SlideEditing.moc"
