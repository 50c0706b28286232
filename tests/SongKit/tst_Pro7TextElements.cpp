// The text boxes and notes of ProPresenter 7 slides: RTF read through the
// RTF codec into styled runs, with the element's frame, opacity, alignment,
// shadow and outline.
#include "Pro7Fixtures.h"

#include <SongKit/Model/TextElement.h>

#include <QTest>

#include <cmath>

using namespace vesperon;
using namespace vesperon::test;

// Lets the enum travel inside a QVariant, which addColumn and QFETCH need for the alignment column
// of textElementDefaults. It must stand at namespace scope, ahead of the first use.
Q_DECLARE_METATYPE(VerticalAlignment)

class tst_Pro7TextElements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The lookup is static state, set once before the first test function, so every test here
    // resolves fonts against the same fixed list and not against what the machine has installed.
    void initTestCase() { FontAvailability::setLookup(installedFonts(testFontNames)); }
    // Puts an empty lookup back after the last test, since the static one would otherwise outlive
    // this object.
    void cleanupTestCase() { FontAvailability::setLookup({}); }

    void textElementFields()
    {
        ProtoWriter text;
        // All of this lands in the text message, not in the element around it. The expected shadow
        // has radius 3 and a vertical offset of 10, which match the 3 and the 10 written here.
        text.message(4, ProtoWriter().doubleValue(2, 90).doubleValue(3, 10).doubleValue(4, 3).boolean(7, true))
            .bytes(5, rtf(QByteArrayLiteral("\\f0\\fs84 \\cf1 Amazing grace")))
            .varint(6, 2)
            .varint(7, 1);
        ProtoWriter element;
        element.message(1, identifier(QStringLiteral("E1")))
            .message(3, ProtoWriter()
                            .message(1, ProtoWriter().doubleValue(1, 150).doubleValue(2, 100))
                            .message(2, size(1620, 880)))
            .doubleValue(5, 0.5)
            .message(13, text);
        // textElement() takes the outer slide element, so the graphic element is first wrapped as
        // its field 1.
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QCOMPARE(result->uuid, QStringLiteral("E1"));
        // The order is x, y, z, width, height; z stays 0 because the input gives only a position
        // and a size in the plane.
        QCOMPARE(result->frame, (RVRect3D{150, 100, 0, 1620, 880}));
        QCOMPARE(result->verticalAlignment, VerticalAlignment::bottom);
        QCOMPARE(result->opacity, 0.5);
        QCOMPARE(result->useAllCaps, false);
        QCOMPARE(result->adjustsHeightToFit, true);
        QVERIFY(result->shadow);
        QCOMPARE(result->shadow->radius, 3.0);
        // The offset is compared with a tolerance because a computed floating-point value need not
        // be exactly 10.
        QVERIFY(std::abs(result->shadow->offset.height() - 10) < 1e-9);
        // The RTF has no \strokewidth, so there must be no stroke object at all, rather than one
        // of width 0.
        QVERIFY(!result->stroke);
        QVERIFY(!result->placedByHand);
        QVERIFY(!result->captionScale);
        QCOMPARE(result->plainText(), QStringLiteral("Amazing grace"));
        QCOMPARE(result->runs.size(), 1);
        QCOMPARE(result->runs[0].style.fontName, QStringLiteral("Helvetica Neue"));
        QCOMPARE(result->runs[0].style.pointSize, 42.0);
        QCOMPARE(result->runs[0].style.color, (RVColor{1, 0, 0, 1}));
    }

    void textElementDefaults_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<VerticalAlignment>("alignment");
        const QByteArray rtfBytes = rtf("plain");
        QTest::newRow("nothing set") << ProtoWriter().bytes(5, rtfBytes).data() << 1.0 << VerticalAlignment::top;
        QTest::newRow("middle") << ProtoWriter().bytes(5, rtfBytes).varint(6, 1).data() << 1.0
                                << VerticalAlignment::middle;
        // The low bits of this value equal 1, the number for middle. A reader that cuts it down to
        // 32 bits would wrongly give middle, while the expected result for an unknown value is
        // top. The quint64 cast is needed because shifting a plain int by 63 is undefined.
        QTest::newRow("alignment beyond 64-bit signed")
            << ProtoWriter().bytes(5, rtfBytes).varint(6, (quint64(1) << 63) + 1).data() << 1.0
            << VerticalAlignment::top;
    }
    void textElementDefaults()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, opacity);
        QFETCH(VerticalAlignment, alignment);
        ProtoWriter element;
        // Opacity is written as 0, yet every row expects 1: zero counts as not set and gives an
        // opaque element. The text column is already serialised, and bytes() can embed it because
        // a nested message and a bytes field have the same wire form.
        element.doubleValue(5, 0).bytes(13, text);
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        // Without an identifier in the input, the element still needs a uuid, so a new one is
        // made.
        QVERIFY(isFreshUuid(result->uuid));
        QCOMPARE(result->frame, RVRect3D{});
        QCOMPARE(result->opacity, opacity);
        QCOMPARE(result->verticalAlignment, alignment);
        QCOMPARE(result->adjustsHeightToFit, false);
        QVERIFY(!result->shadow);
    }

    // Each row breaks one link in the chain from slide element to graphic element to text to RTF,
    // and textElement() must answer each with null.
    void elementsWithoutReadableTextAreDropped_data()
    {
        QTest::addColumn<QByteArray>("slideElement");
        const ProtoWriter text = ProtoWriter().bytes(5, rtf("words"));
        QTest::newRow("no graphic element") << ProtoWriter().varint(2, 1).data();
        QTest::newRow("graphic element does not parse") << ProtoWriter().bytes(1, QByteArray::fromHex("0b")).data();
        // The text here is readable, so field 15 alone is what drops the element.
        QTest::newRow("hidden") << ProtoWriter().message(1, ProtoWriter().message(13, text).boolean(15, true)).data();
        QTest::newRow("no text") << ProtoWriter().message(1, ProtoWriter().doubleValue(5, 1)).data();
        QTest::newRow("text does not parse")
            << ProtoWriter().message(1, ProtoWriter().bytes(13, QByteArray::fromHex("0b"))).data();
        QTest::newRow("no RTF")
            << ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().varint(6, 1))).data();
        // Zero bytes are not an RTF document. A valid document with an empty body is a different
        // case, kept by rtfThatReadsAsEmptyKeepsTheElementWithoutRuns.
        QTest::newRow("empty RTF")
            << ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().bytes(5, {}))).data();
        QTest::newRow("not RTF")
            << ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().bytes(5, "just words"))).data();
    }
    void elementsWithoutReadableTextAreDropped()
    {
        QFETCH(QByteArray, slideElement);
        QVERIFY(!Pro7Importer::textElement(ProtoMessage(slideElement)));
    }

    // The value of field 15 decides, not its presence: an explicit false must not hide the
    // element.
    void hiddenElementFalseStays()
    {
        ProtoWriter element;
        element.message(13, ProtoWriter().bytes(5, rtf("shown"))).boolean(15, false);
        QVERIFY(Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data())));
    }

    void rtfThatReadsAsEmptyKeepsTheElementWithoutRuns()
    {
        ProtoWriter element;
        element.message(13, ProtoWriter().bytes(5, rtf(QByteArray())));
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QVERIFY(result->runs.isEmpty());
    }

    void rawUTF8InRTFReadsAsItsCharacters()
    {
        ProtoWriter element;
        // Mixes raw multi-byte characters with the escape \'e4, a single code page byte that reads
        // as U+00E4. Decoding the raw bytes as UTF-8 must not disturb the escape, nor the escape
        // the raw bytes.
        element.message(13, ProtoWriter().bytes(5, rtf(QStringLiteral("가 caf\u00e9 \u2019 \\'e4").toUtf8())));
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QCOMPARE(result->plainText(), QStringLiteral("가 caf\u00e9 \u2019 \u00e4"));
    }

    void missingFontKeepsItsName()
    {
        // Written out in full because the test needs its own font table, naming a font the lookup
        // does not know. The name must survive without a substitute, and \fs60 gives 30 points.
        const QByteArray missing = "{\\rtf1\\ansi{\\fonttbl\\f0\\fnil\\fcharset0 NoSuchFont-Vesperon;}\\f0\\fs60 Text}";
        ProtoWriter element;
        element.message(13, ProtoWriter().bytes(5, missing));
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QCOMPARE(result->style().fontName, QStringLiteral("NoSuchFont-Vesperon"));
        QCOMPARE(result->style().pointSize, 30.0);
    }

    void outline()
    {
        ProtoWriter element;
        // \strokec1 takes its colour from the same table entry as \cf1, hence the same red as in
        // textElementFields.
        element.message(13, ProtoWriter().bytes(5, rtf("\\outl0\\strokewidth-40 \\strokec1 Outlined")));
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QVERIFY(result->stroke);
        // \strokewidth counts twentieths: -40 is an outline of 2 around filled letters.
        QCOMPARE(result->stroke->width, 2.0);
        QCOMPARE(result->stroke->color, (RVColor{1, 0, 0, 1}));
    }

    void slideElementsAndNotes()
    {
        ProtoWriter base;
        // Field 1 repeats, once per slide element. The middle one has no text and is dropped, so
        // two elements remain, in their written order.
        base.message(1, ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().bytes(5, rtf("one")))))
            .message(1, ProtoWriter().message(1, ProtoWriter().doubleValue(5, 1)))
            .message(1, ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().bytes(5, rtf("two")))));
        ProtoWriter presentationSlide;
        presentationSlide.message(1, base).message(2,
                                                   ProtoWriter().bytes(1, rtf("\\par  Capo 2 \\u-21504 \\par\\par ")));
        ProtoWriter c;
        c.message(1, identifier(QStringLiteral("C")))
            .message(10, ProtoWriter().message(23, ProtoWriter().message(2, presentationSlide)));
        const SlidePtr slide = Pro7Importer::slide(ProtoMessage(c.data()), QStringLiteral("C"));
        QCOMPARE(slide->elements.size(), 2);
        QCOMPARE(slide->combinedText(), QStringLiteral("one\ntwo"));
        QCOMPARE(slide->notes, QStringLiteral("Capo 2 가"));
    }

    void notesWithoutABaseSlide()
    {
        ProtoWriter presentationSlide;
        // Field 1, the base slide, is left out: the notes must still be read, with a black
        // background and no elements.
        presentationSlide.message(2, ProtoWriter().bytes(1, rtf("Only notes")));
        ProtoWriter c;
        c.message(10, ProtoWriter().message(23, ProtoWriter().message(2, presentationSlide)));
        const SlidePtr slide = Pro7Importer::slide(ProtoMessage(c.data()), QStringLiteral("C"));
        QCOMPARE(slide->notes, QStringLiteral("Only notes"));
        QCOMPARE(slide->backgroundColor, RVColor::black);
        QVERIFY(slide->elements.isEmpty());
    }

    // Every listing of a cue is a slide of its own: no slide or element object
    // is shared between two places of the song.
    void cueListedSeveralTimesGivesSeparateObjects()
    {
        ProtoWriter base;
        base.message(1, ProtoWriter().message(1, ProtoWriter()
                                                     .message(1, identifier(QStringLiteral("E")))
                                                     .message(13, ProtoWriter().bytes(5, rtf("\\f0\\fs84 Refrain")))));
        ProtoWriter document = presentation();
        // One cue listed twice in G1 and once in G2 must give 2 + 1 = 3 slides.
        document.message(12, cueGroup(QStringLiteral("G1"), QStringLiteral("Chorus"), {"C", "C"}))
            .message(12, cueGroup(QStringLiteral("G2"), QStringLiteral("Chorus again"), {"C"}))
            .message(13, cue(QStringLiteral("C"), base, QStringLiteral("label")));
        const SongPtr song = parsed(document);
        const QList<SlidePtr> slides = song->slides();
        QCOMPARE(slides.size(), 3);
        // The sets compare addresses, not contents. The slides list keeps all the slides alive
        // through the loop, so two of them cannot show the same address in turn.
        QSet<const Slide*> slideObjects;
        QSet<const TextElement*> elementObjects;
        for (const SlidePtr& slide : slides) {
            slideObjects.insert(slide.get());
            // The copies keep the cue's uuid, so a uuid does not identify one slide within a song.
            QCOMPARE(slide->uuid, QStringLiteral("C"));
            QCOMPARE(slide->label, QStringLiteral("label"));
            QCOMPARE(slide->textElements().size(), 1);
            const TextElementPtr text = slide->textElements().first();
            elementObjects.insert(text.get());
            QCOMPARE(text->uuid, QStringLiteral("E"));
            QCOMPARE(text->runs, slides.first()->textElements().first()->runs);
            QCOMPARE(text->plainText(), QStringLiteral("Refrain"));
        }
        QCOMPARE(slideObjects.size(), 3);
        QCOMPARE(elementObjects.size(), 3);
        // A change to one place reaches no other.
        slides[0]->textElements().first()->setPlainText(QStringLiteral("changed"));
        // Slides 0 and 1 come from the same group, so this also covers sharing within one group's
        // listing.
        QCOMPARE(slides[1]->textElements().first()->plainText(), QStringLiteral("Refrain"));
    }
};

// Runs under QCoreApplication, so nothing in these tests may depend on a QGuiApplication, such as
// the system font database.
QTEST_GUILESS_MAIN(tst_Pro7TextElements)
#include "tst_Pro7TextElements.moc"
