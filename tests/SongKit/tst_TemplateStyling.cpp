// Restyling attributed text with a template, the template box on slides of
// any size, and the size a caption box adapts a template to.
#include <SongKit/Text/AttributedString.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Model/TextTemplate.h>

#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(vesperon::TextTemplate::Box)

namespace {

const QString installedFont = u"Noto Sans CJK KR"_s;
const QString missingFont = u"Vesperon Missing Serif"_s;

TextAttributes withFont(const QString& name, double size, bool bold = false)
{
    TextAttributes attributes;
    attributes.font = AttributedFont{name, size, bold, false};
    attributes.foregroundColor = RVColor{1, 1, 1, 1};
    return attributes;
}

// "Amazing" bold at 30 points, " grace" regular at 40.
AttributedString twoRuns(const QString& font = missingFont)
{
    AttributedString text(u"Amazing"_s, withFont(font, 30, true));
    text.append(u" grace"_s, withFont(font, 40));
    return text;
}

QList<double> sizes(const AttributedString& text)
{
    QList<double> result;
    for (const AttributeRun& run : text.runs())
        result.append(run.attributes.font ? run.attributes.font->pointSize : -1);
    return result;
}

TextTemplate named()
{
    return TextTemplate::empty(u"t"_s);
}

} // namespace

class TestTemplateStyling : public QObject {
    Q_OBJECT

private slots:
    void noOpAndEmptyTextComeBackUnchanged();
    void capitals();
    void fontSizes_data();
    void fontSizes();
    void fontNames();
    void runWithoutFont();
    void colourAndParagraph();
    void lineSpacing();
    void outlineAndShadow();
    void boxRect_data();
    void boxRect();
    void boxOf_data();
    void boxOf();
    void boxFontScale();
    void templateAdapting();
};

void TestTemplateStyling::noOpAndEmptyTextComeBackUnchanged()
{
    const AttributedString text = twoRuns();
    QCOMPARE(named().apply(text, 2.0), text);
    TextTemplate everything = named();
    everything.fontSize = 90;
    everything.allCaps = true;
    everything.textColor = RVColor{1, 0, 0, 1};
    QCOMPARE(everything.apply(AttributedString(), 3.0), AttributedString());
    TextTemplate capsOff = named();
    capsOff.allCaps = false;
    QCOMPARE(capsOff.apply(text), text);
}

void TestTemplateStyling::capitals()
{
    TextTemplate caps = named();
    caps.allCaps = true;

    const AttributedString result = caps.apply(twoRuns());
    QCOMPARE(result.string(), u"AMAZING GRACE"_s);
    QCOMPARE(result.runs().size(), 1);
    QCOMPARE(result.runs().first().attributes, withFont(missingFont, 30, true)); // the first character's

    AttributedString upper(u"HOLY"_s, withFont(missingFont, 30, true));
    upper.append(u" LORD"_s, withFont(missingFont, 40));
    QCOMPARE(caps.apply(upper), upper); // already capitals: the runs stay

    // Full case mapping: the text may grow.
    QCOMPARE(caps.apply(AttributedString(u"straße 주님"_s, withFont(missingFont, 30))).string(), u"STRASSE 주님"_s);
}

void TestTemplateStyling::fontSizes_data()
{
    QTest::addColumn<std::optional<double>>("fontSize");
    QTest::addColumn<std::optional<double>>("fontSizeScale");
    QTest::addColumn<double>("sizeScale");
    QTest::addColumn<QList<double>>("expected");

    QTest::newRow("fixed size wins over scale")
        << std::optional<double>(72) << std::optional<double>(2) << 1.5 << QList<double>{108, 108};
    QTest::newRow("scale alone") << std::optional<double>() << std::optional<double>(2) << 1.0 << QList<double>{60, 80};
    QTest::newRow("size scale alone") << std::optional<double>() << std::optional<double>() << 2.0
                                      << QList<double>{60, 80};
    QTest::newRow("nothing to scale") << std::optional<double>() << std::optional<double>() << 1.0
                                      << QList<double>{30, 40};
}

void TestTemplateStyling::fontSizes()
{
    QFETCH(std::optional<double>, fontSize);
    QFETCH(std::optional<double>, fontSizeScale);
    QFETCH(double, sizeScale);
    QFETCH(QList<double>, expected);

    TextTemplate t = named();
    t.fontSize = fontSize;
    t.fontSizeScale = fontSizeScale;
    t.textColor = RVColor{1, 1, 0, 1}; // keeps the template from being a no-op
    const AttributedString result = t.apply(twoRuns(), sizeScale);
    QCOMPARE(sizes(result), expected);
    // The runs keep their own faces.
    QCOMPARE(result.runs().first().attributes.font->name, missingFont);
    QVERIFY(result.runs().first().attributes.font->bold);
}

void TestTemplateStyling::fontNames()
{
    // An installed font replaces each run's face; the sizes stay.
    TextTemplate t = named();
    t.fontName = installedFont;
    const AttributedString installed = t.apply(twoRuns());
    QCOMPARE(installed.runs().size(), 2);
    QCOMPARE(*installed.runs().at(0).attributes.font, (AttributedFont{installedFont, 30, false, false}));
    QCOMPARE(*installed.runs().at(1).attributes.font, (AttributedFont{installedFont, 40, false, false}));

    // A font this machine lacks is not put in: each run keeps its own font,
    // name and traits, only resized.
    t.fontName = u"Another Missing Font"_s;
    const AttributedString missing = t.apply(twoRuns(), 2.0);
    QCOMPARE(*missing.runs().at(0).attributes.font, (AttributedFont{missingFont, 60, true, false}));
    QCOMPARE(*missing.runs().at(1).attributes.font, (AttributedFont{missingFont, 80, false, false}));
}

void TestTemplateStyling::runWithoutFont()
{
    TextTemplate half = named();
    half.fontSizeScale = 0.5;
    const AttributedString result = half.apply(AttributedString(u"주"_s));
    QVERIFY(result.runs().first().attributes.font);
    QCOMPARE(result.runs().first().attributes.font->pointSize, 24.0);
    QCOMPARE(*result.runs().first().attributes.font, AttributedFont::systemFont(24));
}

void TestTemplateStyling::colourAndParagraph()
{
    const RVColor red{1, 0, 0, 1};
    TextTemplate t = named();
    t.textColor = red;
    t.alignment = TextTemplate::Alignment::right;
    const AttributedString source = twoRuns();
    const AttributedString result = t.apply(source);
    QCOMPARE(sizes(result), sizes(source)); // the font step is skipped at size scale 1
    for (const AttributeRun& run : result.runs()) {
        QCOMPARE(run.attributes.foregroundColor, std::optional<RVColor>(red));
        QVERIFY(run.attributes.paragraphStyle);
        QCOMPARE(run.attributes.paragraphStyle->alignment, TextAlignment::right);
    }
    QCOMPARE(sizes(t.apply(source, 2.0)), (QList<double>{60, 80}));
}

void TestTemplateStyling::lineSpacing()
{
    TextAttributes attributes = withFont(missingFont, 30);
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 10;
    attributes.paragraphStyle = paragraph;
    const AttributedString text(u"line one\nline two"_s, attributes);

    TextTemplate scaled = named();
    scaled.lineSpacingScale = 1.5;
    const ParagraphStyle once = *scaled.apply(text).runs().first().attributes.paragraphStyle;
    QCOMPARE(once.lineSpacing, 15.0);
    QCOMPARE(once.lineHeightMultiple, 1.5);

    // A fixed spacing replaces the scaled one; at or below 0 it is 0.
    scaled.lineSpacing = -4;
    const ParagraphStyle fixed = *scaled.apply(text).runs().first().attributes.paragraphStyle;
    QCOMPARE(fixed.lineSpacing, 0.0);
    QCOMPARE(fixed.lineHeightMultiple, 1.5);

    // An existing multiple is scaled too.
    paragraph.lineHeightMultiple = 1.2;
    attributes.paragraphStyle = paragraph;
    TextTemplate onlyScale = named();
    onlyScale.lineSpacingScale = 2;
    QCOMPARE(onlyScale.apply(AttributedString(u"x"_s, attributes))
                 .runs()
                 .first()
                 .attributes.paragraphStyle->lineHeightMultiple,
             2.4);
}

void TestTemplateStyling::outlineAndShadow()
{
    TextAttributes attributes = withFont(missingFont, 30);
    attributes.strokeWidth = -3;
    attributes.strokeColor = RVColor{0, 0, 1, 1};
    attributes.shadow = TextShadow{4, RVColor::black, QSizeF(2, -2)};
    const AttributedString text(u"주 사랑"_s, attributes);

    TextTemplate on = named();
    on.stroke = TextTemplate::StrokeStyle{true, 8, RVColor::black};
    on.shadow = TextTemplate::ShadowStyle{true, 9, RVColor::black, 1, 1};
    QCOMPARE(on.apply(text), text); // enabled: drawn by the caller, the text keeps its own

    TextTemplate off = named();
    off.stroke = TextTemplate::StrokeStyle{false, 8, RVColor::black};
    const TextAttributes noStroke = off.apply(text).runs().first().attributes;
    QVERIFY(!noStroke.strokeWidth && !noStroke.strokeColor);
    QVERIFY(noStroke.shadow);

    off.shadow = TextTemplate::ShadowStyle{false, 0, RVColor::black, 0, 0};
    QVERIFY(!off.apply(text).runs().first().attributes.shadow);
}

void TestTemplateStyling::boxRect_data()
{
    QTest::addColumn<TextTemplate::Box>("box");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QRectF>("expected");

    const TextTemplate::Box standard = TextTemplate::Box::defaultBox();
    QTest::newRow("default on 1920x1080") << standard << QSizeF(1920, 1080) << QRectF(96, 86, 1728, 908);
    QTest::newRow("default on 1280x720") << standard << QSizeF(1280, 720)
                                         << QRectF(64, 57.33333333333333, 1152, 605.3333333333333);
    QTest::newRow("default on nothing") << standard << QSizeF(0, 0) << QRectF(96, 86, 1728, 908);
    QTest::newRow("zero width") << TextTemplate::Box{0, 0, 0, 908} << QSizeF(1920, 1080) << QRectF(960, 86, 1, 908);
    QTest::newRow("offset on 1024x768") << TextTemplate::Box{-100, 50, 960, 540} << QSizeF(1024, 768)
                                        << QRectF(202.66666666666666, 227.55555555555557, 512, 384);
}

void TestTemplateStyling::boxRect()
{
    QFETCH(TextTemplate::Box, box);
    QFETCH(QSizeF, size);
    QFETCH(QRectF, expected);
    const QRectF rect = box.rect(size);
    // Exact: these numbers are written into documents as they come.
    QCOMPARE(rect.x(), expected.x());
    QCOMPARE(rect.y(), expected.y());
    QCOMPARE(rect.width(), expected.width());
    QCOMPARE(rect.height(), expected.height());
}

void TestTemplateStyling::boxOf_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<TextTemplate::Box>("expected");

    QTest::newRow("default") << QRectF(96, 86, 1728, 908) << QSizeF(1920, 1080) << TextTemplate::Box{0, 0, 1728, 908};
    QTest::newRow("whole slide") << QRectF(0, 0, 1280, 720) << QSizeF(1280, 720) << TextTemplate::Box{0, 0, 1920, 1080};
    QTest::newRow("no width") << QRectF(5, 5, 100, 100) << QSizeF(0, 720) << TextTemplate::Box::defaultBox();
    QTest::newRow("negative sides") << QRectF(1824, 994, -1728, -908) << QSizeF(1920, 1080)
                                    << TextTemplate::Box{0, 0, 1728, 908};
    QTest::newRow("rounded") << QRectF(64, 57.3, 1152.2, 605.4) << QSizeF(1280, 720)
                             << TextTemplate::Box{0, 0, 1728, 908};
}

void TestTemplateStyling::boxOf()
{
    QFETCH(QRectF, rect);
    QFETCH(QSizeF, size);
    QFETCH(TextTemplate::Box, expected);
    QCOMPARE(TextTemplate::Box::of(rect, size), expected);
    // And back: of() inverts rect() up to rounding.
    if (size.width() > 0 && size.height() > 0)
        QCOMPARE(TextTemplate::Box::of(expected.rect(size), size), expected);
}

void TestTemplateStyling::boxFontScale()
{
    TextTemplate t = named();
    const QSizeF hd(1920, 1080);
    const QRectF text(100, 100, 1000, 400);
    QCOMPARE(t.boxFontScale(text, hd), 1.0); // no box
    t.box = TextTemplate::Box::defaultBox();
    QCOMPARE(t.boxFontScale(text, hd), 908.0 / 400.0);
    QCOMPARE(t.boxFontScale(QRectF(0, 500, 10, -400), hd), 908.0 / 400.0); // standardised
    QCOMPARE(t.boxFontScale(QRectF(0, 0, 10, 1), hd), 1.0);
    QCOMPARE(t.frame(text, hd), QRectF(96, 86, 1728, 908));
    t.box = TextTemplate::Box{0, 0, 1728, 0.5};
    QCOMPARE(t.boxFontScale(text, hd), 1.0); // the box clamps to 1 point: too small to scale by
    t.box = TextTemplate::Box::defaultBox();
    t.fontSize = 60;
    QCOMPARE(t.boxFontScale(text, hd), 1.0);

    TextTemplate noBox = named();
    noBox.fontSize = 60;
    QCOMPARE(noBox.frame(text, hd), text);
}

void TestTemplateStyling::templateAdapting()
{
    TextElement caption(u"E"_s, RVRect3D{}, VerticalAlignment::bottom, 1, false, false, std::nullopt, std::nullopt, {});
    TextTemplate t = named();
    t.fontSize = 80;
    t.box = TextTemplate::Box::defaultBox();

    QCOMPARE(caption.templateAdapting(t), t); // no caption scale
    caption.captionScale = 0.5;
    TextTemplate expected = t;
    expected.fontSize = 40;
    QCOMPARE(caption.templateAdapting(t), expected);
    t.fontSize.reset();
    QCOMPARE(caption.templateAdapting(t), t); // no fixed size to adapt
}

QTEST_MAIN(TestTemplateStyling)
#include "tst_TemplateStyling.moc"
