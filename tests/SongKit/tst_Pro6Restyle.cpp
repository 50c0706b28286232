// Restyling and rescaling ProPresenter 6 documents in memory.
#include <SongKit/Text/AttributedString.h>
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/Text/RTFCodec.h>
#include <SongKit/Values/SlideResolution.h>
#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Model/TextTemplate.h>

#include <Support/Pro6Xml.h>
#include <Support/SongFixtures.h>

#include <QTest>

#include <cmath>

using namespace vesperon;
namespace pro6 = vesperon::test::pro6;
using namespace Qt::StringLiterals;

namespace {

// One constant serves both for building the runs and for checking them, so boxAndSizes compares
// the name read back from the RTF with exactly what went in.
const QString font = u"Vesperon Missing Serif"_s;

// Defaults describe an ordinary positioned element with text, so each test sets only the fields it
// is about. The position string lists x, y, z, width and height, which makes the default box 800
// wide and 300 high.
struct Element {
    std::optional<QString> position = u"{100 200 0 800 300}"_s;
    QString text = u"Amazing grace"_s;
    // An empty string leaves the element without extra attributes, which is how the capitals test
    // gets an element with no useAllCaps at all.
    QString attributes; // extra XML attributes, written as they are
};

// Builds two runs, the first character at firstSize and the remainder at restSize, so a test can
// tell proportional scaling (both sizes change by one factor) from a fixed size (both become
// equal).
QString base64Text(const QString& text, double firstSize = 40, double restSize = 50)
{
    // An empty text is encoded without any run, so the element still carries RTF data but no
    // characters or attributes.
    if (text.isEmpty())
        return RTFCodec::encode(AttributedString());
    TextAttributes first;
    first.font = AttributedFont{font, firstSize, false, false};
    first.strokeWidth = -3;
    first.strokeColor = RVColor{0, 0, 1, 1};
    // These shadow values differ from those in the element's own shadow child written by
    // document(), because a text element holds a shadow in two places: in the RTF runs and in the
    // XML.
    first.shadow = TextShadow{4, RVColor::black, QSizeF(2, -2)};
    AttributedString attributed(text.left(1), first);
    // Starts as a copy, so the runs differ in nothing but point size; fixedSize relies on this
    // when it expects a single run.
    TextAttributes rest = first;
    rest.font->pointSize = restSize;
    attributed.append(text.mid(1), rest);
    return RTFCodec::encode(attributed);
}

// A document of slides with the given text elements; size attributes as given
// ("" leaves them out); each slide may carry a background picture.
std::unique_ptr<Pro6Document> document(const QList<QList<Element>>& slides, const QString& size,
                                       bool background = false)
{
    QByteArray slidesXML;
    for (const QList<Element>& elements : slides) {
        QByteArray elementsXML;
        for (const Element& e : elements) {
            QByteArray children;
            // Without a position the child is left out entirely rather than written empty, which
            // elementWithoutPosition depends on.
            if (e.position)
                children += "<RVRect3D rvXMLIvarName=\"position\">" + e.position->toUtf8() + "</RVRect3D>";
            children += "<shadow rvXMLIvarName=\"shadow\">5.000000|0 0 0 1|{1.0, -1.0}</shadow>" +
                        pro6::rtfData(base64Text(e.text).toUtf8());
            elementsXML += pro6::textElement(("UUID=\"T\" " + e.attributes).toUtf8(), children);
        }
        // Each slide gets one picture after its text elements; resizeUp uses it to check that
        // resizing leaves pictures alone.
        elementsXML += "<RVImageElement source=\"file:///logo.png\"><RVRect3D rvXMLIvarName=\"position\">{1 2 0 30 40}"
                       "</RVRect3D></RVImageElement>";
        // The background picture's natural size is fixed at 1024 by 768, which matches the
        // document size used by resizeUp, the one test that asks for a background.
        const QByteArray backgroundXML =
            background ? "<RVMediaCue rvXMLIvarName=\"backgroundMediaCue\"><RVImageElement source=\"file:///bg.png\" "
                         "naturalSize=\"{1024, 768}\"><RVRect3D rvXMLIvarName=\"position\">{5 5 0 10 10}</RVRect3D>"
                         "</RVImageElement></RVMediaCue>"
                       : "";
        slidesXML += pro6::slide("UUID=\"S\"", backgroundXML + pro6::displayElements(elementsXML));
    }
    const QByteArray xml = pro6::presentation(size.toUtf8(), pro6::groups(pro6::group("name=\"1절\"", slidesXML)));
    return std::make_unique<Pro6Document>(xml, std::nullopt);
}

// Needs a document whose first slide has a text element, since first() must not be called on an
// empty list. Tests fetch the element after applying a template so that they read the resulting
// state.
Pro6TextElement firstElement(const Pro6Document& doc)
{
    return doc.slides().first().textElements().first();
}

// Returns one size per run, not per character, so the length of the list also shows how many runs
// the text has. Each run must have a font set.
QList<double> sizes(const Pro6TextElement& element)
{
    QList<double> result;
    // The text is held in a local so that it outlives the loop; a range-for over runs() of a
    // temporary would not reliably keep that temporary alive.
    const AttributedString text = element.attributedText();
    for (const AttributeRun& run : text.runs())
        result.append(run.attributes.font->pointSize);
    return result;
}

// RTF keeps font sizes in half points.
double halfPoints(double size)
{
    // For example 151.33 doubles to 302.67, rounds to 303 and gives 151.5. A tie goes away from
    // zero: 56.25 doubles to 112.5, rounds to 113 and gives 56.5.
    return std::round(size * 2) / 2;
}

// Returns the stored string unparsed, so comparisons also pin down how numbers are written, such
// as 96 without decimals.
QString position(const Pro6TextElement& element)
{
    return element.xml().childForKey("position").stringValue();
}

} // namespace

// Qt Test runs each private slot as a test of its own, except that capitals_data only supplies the
// rows for capitals. Every test builds its own documents, so none depends on another having run.
class TestPro6Restyle : public QObject {
    Q_OBJECT

private slots:
    void noOpLeavesTheXML();
    void countsElementsWithText();
    void boxAndSizes();
    void fixedSize();
    void smallerDocument();
    void elementWithoutPosition();
    void capitals_data();
    void capitals();
    void shadowAndOutline();
    void verticalAlignment();

    void resizeDefaultsAndRefusals();
    void resizeUp();
    void resizeNarrower();
};

void TestPro6Restyle::noOpLeavesTheXML()
{
    const auto doc = document({{Element{}}}, u"width=\"1920\" height=\"1080\""_s);
    const QByteArray before = doc->xmlData();
    QCOMPARE(TemplateApplier::applyToPro6(TextTemplate::empty(u"빈"_s), *doc), 0);
    QCOMPARE(doc->xmlData(), before);
}

void TestPro6Restyle::countsElementsWithText()
{
    const QList<Element> pair{Element{}, Element{}};
    QList<Element> withEmpty{Element{}, Element{}};
    withEmpty[1].text.clear();
    const auto doc = document({pair, withEmpty, pair}, u"width=\"1920\" height=\"1080\""_s);
    TextTemplate t = TextTemplate::empty(u"색"_s);
    t.textColor = RVColor{1, 0, 0, 1};
    // Three slides of two elements make six, and the one with empty text is not counted, which
    // leaves five.
    QCOMPARE(TemplateApplier::applyToPro6(t, *doc), 5);
}

void TestPro6Restyle::boxAndSizes()
{
    const auto doc = document({{Element{}}}, u"width=\"1920\" height=\"1080\""_s);
    QCOMPARE(TemplateApplier::applyToPro6(test::standardBoxTemplate(), *doc), 1);
    const Pro6TextElement element = firstElement(*doc);
    QCOMPARE(position(element), u"{96 86 0 1728 908}"_s);
    // The font scale is the new box height over the old, 908 / 300, or about 3.03. So 40 becomes
    // 121 and 50 becomes 151.5 after rounding to half points.
    QCOMPARE(sizes(element), (QList<double>{halfPoints(40 * 908.0 / 300), halfPoints(50 * 908.0 / 300)}));
    QCOMPARE(element.attributedText().runs().first().attributes.font->name, font); // a missing font keeps its name
}

void TestPro6Restyle::fixedSize()
{
    TextTemplate t = test::standardBoxTemplate();
    t.fontSize = 80;
    const auto doc = document({{Element{}}}, u"width=\"1920\" height=\"1080\""_s);
    TemplateApplier::applyToPro6(t, *doc);
    // With both runs at 80 nothing distinguishes them any more, so they read back as one run and
    // the list has one entry.
    QCOMPARE(sizes(firstElement(*doc)), (QList<double>{80}));
    QCOMPARE(position(firstElement(*doc)), u"{96 86 0 1728 908}"_s);
}

void TestPro6Restyle::smallerDocument()
{
    const auto doc = document({{Element{}}}, u"width=\"1280\" height=\"720\""_s);
    TemplateApplier::applyToPro6(test::standardBoxTemplate(), *doc);
    // The template box is laid out for 1920 by 1080 and scaled to the document: 1280 / 1920 is two
    // thirds, so 96 becomes 64 and 908 becomes 605.33.
    QCOMPARE(position(firstElement(*doc)), u"{64 57.33333333333333 0 1152 605.3333333333333}"_s);
}

void TestPro6Restyle::elementWithoutPosition()
{
    Element e;
    e.position.reset();
    const auto doc = document({{e}}, u"width=\"1920\" height=\"1080\""_s);
    // The element still counts as changed although there is no box to move; the template must not
    // invent a position for it.
    QCOMPARE(TemplateApplier::applyToPro6(test::standardBoxTemplate(), *doc), 1);
    QVERIFY(firstElement(*doc).xml().childForKey("position").isNull());
    QCOMPARE(sizes(firstElement(*doc)), (QList<double>{40, 50})); // scale 1
}

void TestPro6Restyle::capitals_data()
{
    QTest::addColumn<bool>("allCaps");
    QTest::addColumn<QString>("stored"); // the attribute as written, or empty for none
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("text");

    // Capitals are written into the text itself and the flag is turned off, so the letters are not
    // left to the attribute.
    QTest::newRow("caps on") << true << u"useAllCaps=\"true\""_s << u"false"_s << u"AMAZING GRACE"_s;
    QTest::newRow("caps off keeps true") << false << u"useAllCaps=\"true\""_s << u"true"_s << u"Amazing grace"_s;
    // Only the exact lowercase "true" is kept; another spelling is normalised to "false", as is a
    // missing attribute.
    QTest::newRow("caps off, TRUE") << false << u"useAllCaps=\"TRUE\""_s << u"false"_s << u"Amazing grace"_s;
    QTest::newRow("caps off, missing") << false << QString() << u"false"_s << u"Amazing grace"_s;
}

void TestPro6Restyle::capitals()
{
    QFETCH(bool, allCaps);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QFETCH(QString, text);
    Element e;
    e.attributes = stored;
    const auto doc = document({{e}}, u"width=\"1920\" height=\"1080\""_s);
    TextTemplate t = TextTemplate::empty(u"대문자"_s);
    // False is a real setting here, not the same as unset: it writes the attribute where missing,
    // whereas the empty template in noOpLeavesTheXML writes nothing.
    t.allCaps = allCaps;
    TemplateApplier::applyToPro6(t, *doc);
    QCOMPARE(firstElement(*doc).xml().attribute("useAllCaps"), std::optional<QString>(expected));
    QCOMPARE(firstElement(*doc).attributedText().string(), text);
}

void TestPro6Restyle::shadowAndOutline()
{
    TextTemplate on = TextTemplate::empty(u"그림자"_s);
    on.shadow = TextTemplate::ShadowStyle{true, 30, RVColor::black, 2, -2};
    on.stroke = TextTemplate::StrokeStyle{true, 6, RVColor{1, 0, 0, 1}};
    const auto lit = document({{Element{}}}, u"width=\"1920\" height=\"1080\""_s);
    const QString strokeBefore = firstElement(*lit).xml().childForKey("stroke").isNull() ? u""_s : u"x"_s;
    TemplateApplier::applyToPro6(on, *lit);
    const Pro6TextElement shown = firstElement(*lit);
    QCOMPARE(shown.xml().attribute("drawingShadow"), std::optional<QString>(u"true"_s));
    QCOMPARE(shown.xml().firstChild("shadow").stringValue(), u"30.000000|0 0 0 1|{2.0, -2.0}"_s);
    QCOMPARE(shown.xml().attribute("drawingStroke"), std::optional<QString>(u"true"_s));
    QVERIFY(shown.attributedText().runs().first().attributes.strokeWidth); // the text keeps its outline
    QCOMPARE(strokeBefore, u""_s);                                         // no stroke dictionary was added

    TextTemplate off = TextTemplate::empty(u"끔"_s);
    off.shadow = TextTemplate::ShadowStyle{false, 30, RVColor::black, 2, -2};
    off.stroke = TextTemplate::StrokeStyle{false, 6, RVColor::black};
    const auto dark = document({{Element{}}}, u"width=\"1920\" height=\"1080\""_s);
    TemplateApplier::applyToPro6(off, *dark);
    const Pro6TextElement hidden = firstElement(*dark);
    QCOMPARE(hidden.xml().attribute("drawingShadow"), std::optional<QString>(u"false"_s));
    // Switching the shadow off keeps the stored shadow values and ignores the template's 30 and
    // offsets; only the drawingShadow flag and the runs change.
    QCOMPARE(hidden.xml().firstChild("shadow").stringValue(), u"5.000000|0 0 0 1|{1.0, -1.0}"_s);
    QCOMPARE(hidden.xml().attribute("drawingStroke"), std::optional<QString>(u"false"_s));
    const AttributedString hiddenText = hidden.attributedText();
    for (const AttributeRun& run : hiddenText.runs()) {
        QVERIFY(!run.attributes.shadow);
        QVERIFY(!run.attributes.strokeWidth);
    }
}

void TestPro6Restyle::verticalAlignment()
{
    TextTemplate t = TextTemplate::empty(u"아래"_s);
    t.verticalAlignment = VerticalAlignment::bottom;
    const auto doc = document({{Element{}}}, u"width=\"1920\" height=\"1080\""_s);
    TemplateApplier::applyToPro6(t, *doc);
    QCOMPARE(firstElement(*doc).xml().attribute("verticalAlignment"), std::optional<QString>(u"2"_s));
}

void TestPro6Restyle::resizeDefaultsAndRefusals()
{
    const auto unsized = document({{Element{}}}, QString());
    // False means nothing was changed: a document without size attributes is taken to be 1920 by
    // 1080 already.
    QVERIFY(!unsized->resize({1920, 1080}));
    QVERIFY(unsized->resize({1280, 720}));
    // Both sides shrink by two thirds, so the box keeps its proportions: 800 becomes 533.33 and
    // 300 becomes 200.
    QCOMPARE(position(firstElement(*unsized)), u"{66.66666666666666 133.33333333333331 0 533.3333333333333 200}"_s);
    QCOMPARE(unsized->root().attribute("width"), std::optional<QString>(u"1280"_s));

    const auto fractional = document({{Element{}}}, u"width=\"1919.6\" height=\"1080\""_s);
    // The stored width is not rounded before the comparison, so 1919.6 differs from 1920 and the
    // resize goes ahead.
    QVERIFY(fractional->resize({1920, 1080}));

    // A current size that is zero or negative gives no usable ratio, so the resize is refused and
    // the XML stays byte for byte the same.
    for (const QString& size : {u"width=\"1920\" height=\"0\""_s, u"width=\"-5\" height=\"1080\""_s}) {
        const auto flat = document({{Element{}}}, size);
        const QByteArray before = flat->xmlData();
        QVERIFY(!flat->resize({1280, 720}));
        QCOMPARE(flat->xmlData(), before);
    }
    // A target without area would collapse every element.
    const auto doc = document({{Element{}}}, u"width=\"1920\" height=\"1080\""_s);
    const QByteArray before = doc->xmlData();
    QVERIFY(!doc->resize({0, 0}));
    QVERIFY(!doc->resize({1280, -720}));
    QCOMPARE(doc->xmlData(), before);
}

void TestPro6Restyle::resizeUp()
{
    Element full;
    full.position = u"{0 0 0 1024 768}"_s;
    Element inner;
    inner.position = u"{100 50 0 824 200}"_s;
    const auto doc = document({{full, inner}}, u"width=\"1024\" height=\"768\""_s, true);
    QVERIFY(doc->resize({1920, 1080}));
    const QList<Pro6TextElement> elements = doc->slides().first().textElements();
    QCOMPARE(position(elements.at(0)), u"{0 0 0 1920 1080}"_s);
    // Sizes follow the height ratio, 1080 / 768 = 1.40625, so 824 becomes 1158.75. The centre
    // follows the width ratio, 1.875: 512 moves to 960, and 960 minus half the new width gives x =
    // 380.625. The first element spans the full width and keeps doing so instead.
    QCOMPARE(position(elements.at(1)), u"{380.625 70.3125 0 1158.75 281.25}"_s);
    QCOMPARE(sizes(elements.at(1)), (QList<double>{halfPoints(40 * 1.40625), halfPoints(50 * 1.40625)}));
    QCOMPARE(doc->slides().first().backgroundMedia()->xml().attribute("naturalSize"),
             std::optional<QString>(u"{1920, 1080}"_s));
    QCOMPARE(doc->root().attribute("width"), std::optional<QString>(u"1920"_s));
    QCOMPARE(doc->root().attribute("height"), std::optional<QString>(u"1080"_s));
    // Pictures stay where they were.
    QCOMPARE(doc->slides().first().imageElements().first().frame(), (RVRect3D{1, 2, 0, 30, 40}));
}

void TestPro6Restyle::resizeNarrower()
{
    Element full;
    full.position = u"{0 100 0 1920 200}"_s;
    Element inner;
    inner.position = u"{660 100 0 600 200}"_s;
    const auto doc = document({{full, inner}}, u"width=\"1920\" height=\"1080\""_s);
    const QString rtfBefore = doc->slides().first().textElements().at(1).xml().childForKey("RTFData").stringValue();
    QVERIFY(doc->resize({1280, 1080}));
    const QList<Pro6TextElement> elements = doc->slides().first().textElements();
    QCOMPARE(position(elements.at(0)), u"{0 100 0 1280 200}"_s);
    // The height is unchanged, so the scale is 1 and the box stays 600 wide. Its centre moves from
    // 960 to 640, which puts x at 340.
    QCOMPARE(position(elements.at(1)), u"{340 100 0 600 200}"_s);
    QCOMPARE(elements.at(1).xml().childForKey("RTFData").stringValue(), rtfBefore); // fonts untouched
}

// Supplies main() for this test program. The moc output is included below because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_MAIN(TestPro6Restyle)
#include "tst_Pro6Restyle.moc"
