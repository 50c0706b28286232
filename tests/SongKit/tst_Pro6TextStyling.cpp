// Restyling the whole text of a ProPresenter 6 text box: every operation
// rewrites the text in the style of its first visible character.
#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/ProPresenter/Pro6Document.h>

#include <Support/Pro6Xml.h>
#include <Support/SongFixtures.h>

#include <QTest>

using namespace vesperon;
namespace pro6 = vesperon::test::pro6;

namespace {

// Colour 1 is red and colour 2 white, so a test can tell from the colour which part of the text a
// style was taken from.
Pro6Document document(const QByteArray& rtfBody)
{
    // A null body leaves the box without RTF data.
    const QByteArray rtfData =
        rtfBody.isNull() ? QByteArray() : pro6::rtf(" " + rtfBody, pro6::kHelvetica, pro6::kRedThenWhite).toBase64();
    return Pro6Document(pro6::oneSlide(pro6::displayElements(pro6::textElement(
                            "drawingShadow=\"false\" drawingStroke=\"false\"", pro6::rtfData(rtfData)))),
                        std::nullopt);
}

Pro6TextElement element(const Pro6Document& document)
{
    return document.slides().first().textElements().first();
}

} // namespace

// Each test keeps its document in a local and changes the box through a view on it. The results
// are then read back from the stored RTF or from the element's own attributes, which the stroke
// and shadow tests compare with each other.
class tst_Pro6TextStyling : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // NanumGothic is listed without a space on purpose: the font name test asks for "Nanum
        // Gothic" and must be led to this face.
        FontAvailability::setLookup(test::installedFonts(
            {QStringLiteral("Helvetica"), QStringLiteral("NanumGothic"), QStringLiteral("Times New Roman")}));
    }
    void cleanupTestCase() { FontAvailability::setLookup({}); }

    void everyOperationUsesTheFirstVisibleStyle()
    {
        // A white space and a paragraph break come first, then a red word and a white one. The
        // size change must merge everything into a single red run, the colour of "Amazing", while
        // the leading white space stays in the text.
        const Pro6Document doc = document("\\fs40\\cf2  \\par \\cf1 Amazing \\cf2 grace");
        Pro6TextElement text = element(doc);
        text.setFontSize(60);
        const AttributedString result = text.attributedText();
        QCOMPARE(result.string(), QStringLiteral(" \nAmazing grace"));
        QCOMPARE(result.runs().size(), 1);
        QCOMPARE(result.pro6Style().color, (RVColor{1, 0, 0, 1}));
        QCOMPARE(result.pro6Style().pointSize, 60.0);
    }

    void fontSizeIsClamped_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("stored");
        // Sizes are held between 6 and 500 points. The values 6 and 72.5 show that the lower limit
        // itself is allowed and that half points survive.
        QTest::newRow("3") << 3.0 << 6.0;
        QTest::newRow("6") << 6.0 << 6.0;
        QTest::newRow("72.5") << 72.5 << 72.5;
        QTest::newRow("800") << 800.0 << 500.0;
    }
    void fontSizeIsClamped()
    {
        QFETCH(double, requested);
        QFETCH(double, stored);
        const Pro6Document doc = document("\\fs40 words");
        Pro6TextElement text = element(doc);
        text.setFontSize(requested);
        QCOMPARE(text.attributedText().pro6Style().pointSize, stored);
    }

    void fontName()
    {
        const Pro6Document doc = document("\\fs40 words");
        Pro6TextElement text = element(doc);
        QVERIFY(text.setFontName(QStringLiteral("Times New Roman")));
        QCOMPARE(text.attributedText().pro6Style().fontName, QStringLiteral("Times New Roman"));
        // \fs40 means 20 points, and a change of font must not touch that size.
        QCOMPARE(text.attributedText().pro6Style().pointSize, 20.0);
        // Known only without its spaces.
        QVERIFY(text.setFontName(QStringLiteral("Nanum Gothic")));
        QCOMPARE(text.attributedText().pro6Style().fontName, QStringLiteral("NanumGothic"));

        // An unknown font is refused with false, and the document must stay the same byte for
        // byte.
        const QByteArray before = doc.xmlData();
        QVERIFY(!text.setFontName(QStringLiteral("No Such Font")));
        QCOMPARE(doc.xmlData(), before);
    }

    void colourAlignmentAndLineHeight()
    {
        const Pro6Document doc = document("\\fs40 words");
        Pro6TextElement text = element(doc);
        text.setColour(RVColor{0, 0.5, 1, 1});
        text.setAlignment(TextAlignment::right);
        text.setLineHeightMultiple(1.25);
        TextStyle style = text.attributedText().pro6Style();
        QCOMPARE(style.color.blue, 1.0);
        // RTF stores colour channels as whole numbers from 0 to 255, so 0.5 can't be kept exactly:
        // 128 / 255 is about 0.502. Hence the tolerance, while 1.0 comes back exact.
        QVERIFY(std::abs(style.color.green - 0.5) < 0.01);
        QCOMPARE(style.alignment, TextAlignment::right);
        QCOMPARE(style.lineHeightMultiple, 1.25);
        // A negative multiple is stored as 0, and the alignment set before must survive that
        // further rewrite.
        text.setLineHeightMultiple(-1);
        QCOMPARE(text.attributedText().attributes(0).paragraphStyle->lineHeightMultiple, 0.0);
        QCOMPARE(text.attributedText().pro6Style().alignment, TextAlignment::right);
    }

    void strokeOnEmptyTextWritesOnlyTheFlag()
    {
        const Pro6Document doc = document(QByteArray());
        Pro6TextElement text = element(doc);
        // The flag is turned on first, so that the "false" checked below must have been written by
        // setStroke.
        text.setDrawingStroke(true);
        const QByteArray rtfBefore = *text.rtfData();
        text.setStroke(false, 3, RVColor::black);
        QCOMPARE(text.xml().attribute("drawingStroke"), std::optional(QStringLiteral("false")));
        QCOMPARE(*text.rtfData(), rtfBefore);
        // Turning the stroke off on an empty box doesn't create a stroke entry from the width and
        // colour passed in.
        QVERIFY(!text.xml().childForKey("stroke"));
    }

    void strokeOnAndOff()
    {
        const Pro6Document doc = document("\\fs40 words");
        Pro6TextElement text = element(doc);
        text.setStroke(true, 3, RVColor{1, 0, 0, 1});
        QVERIFY(text.drawingStroke());
        QCOMPARE(text.strokeWidth(), 3.0);
        QCOMPARE(text.strokeColor(), std::optional(RVColor{1, 0, 0, 1}));
        // The text attribute holds the width negated, as -3, whereas the element and pro6Stroke()
        // give it as 3. Code that moves a width between the two has to turn the sign.
        QCOMPARE(text.attributedText().attributes(0).strokeWidth, std::optional(-3.0));
        const auto stroke = text.attributedText().pro6Stroke();
        QVERIFY(stroke);
        QCOMPARE(stroke->width, 3.0);
        // Width 9 and black are ignored when the stroke is turned off. The element keeps its old
        // width of 3, and just the flag and the stroke in the text go away.
        text.setStroke(false, 9, RVColor::black);
        QVERIFY(!text.drawingStroke());
        QCOMPARE(text.strokeWidth(), 3.0);
        QVERIFY(!text.attributedText().pro6Stroke());
    }

    void shadowOnAndOff()
    {
        const Pro6Document doc = document("\\fs40 words");
        Pro6TextElement text = element(doc);
        text.setShadow(true, 10, RVColor::black, QSizeF(4, 4));
        QVERIFY(text.drawingShadow());
        QCOMPARE(text.shadow(), std::optional(RVShadow{10, RVColor::black, QSizeF(4, 4)}));
        const auto shadow = text.attributedText().attributes(0).shadow;
        QVERIFY(shadow);
        // The element stores the values as given, but the text attribute uses other units: the
        // blur is halved, 10 to 5, and the vertical offset changes sign, 4 to -4.
        QCOMPARE(shadow->blurRadius, 5.0);
        QCOMPARE(shadow->offset, QSizeF(4, -4));
        QCOMPARE(shadow->color, RVColor::black);
        // As with the stroke, the values passed while turning off are ignored. The element keeps
        // its earlier shadow, and the text loses it.
        text.setShadow(false, 1, RVColor::clear, QSizeF());
        QVERIFY(!text.drawingShadow());
        QCOMPARE(text.shadow(), std::optional(RVShadow{10, RVColor::black, QSizeF(4, 4)}));
        QVERIFY(!text.attributedText().attributes(0).shadow);
    }
};

QTEST_GUILESS_MAIN(tst_Pro6TextStyling)
#include "tst_Pro6TextStyling.moc"
