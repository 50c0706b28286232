// Attributed text: runs, paragraphs, the ProPresenter style readings and the
// forms the renderer lays out with.
#include <SongKit/Text/AttributedString.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QTest>

#include <cmath>

using namespace vesperon;

namespace {

TextAttributes inFont(const QString& name, double size = 40)
{
    TextAttributes a;
    a.font = AttributedFont{name, size, false, false};
    return a;
}

} // namespace

class tst_AttributedString : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsAreMaximal()
    {
        AttributedString text;
        text.append(QStringLiteral("Amaz"), inFont("A"));
        text.append(QString(), inFont("B"));
        text.append(QStringLiteral("ing "), inFont("A"));
        text.append(QStringLiteral("grace"), inFont("B"));
        QCOMPARE(text.string(), QStringLiteral("Amazing grace"));
        QCOMPARE(text.runs(), (QList<AttributeRun>{{0, 8, inFont("A")}, {8, 5, inFont("B")}}));
        QCOMPARE(text.runAt(7).end(), 8);
        QCOMPARE(text.attributes(8), inFont("B"));
        QVERIFY(AttributedString(QString(), inFont("A")).runs().isEmpty());
    }

    void substringKeepsAttributesAndClips()
    {
        AttributedString text(QStringLiteral("abc"), inFont("A"));
        text.append(QStringLiteral("def"), inFont("B"));
        const AttributedString middle = text.substring(2, 2);
        QCOMPARE(middle.string(), QStringLiteral("cd"));
        QCOMPARE(middle.runs(), (QList<AttributeRun>{{0, 1, inFont("A")}, {1, 1, inFont("B")}}));
        QCOMPARE(text.substring(4, 100).string(), QStringLiteral("ef"));
        QVERIFY(text.substring(10, 3).isEmpty());
        QVERIFY(text.substring(-5, 2).isEmpty());
    }

    void modifyingSplitsAndMergesBack()
    {
        AttributedString text(QStringLiteral("Amazing grace"), inFont("A"));
        text.modifyAttributes(2, 3, [](TextAttributes& a) { a.kern = 2; });
        QCOMPARE(text.runs().size(), 3);
        QCOMPARE(text.attributes(2).kern, 2.0);
        QCOMPARE(text.attributes(5).kern, std::nullopt);
        text.modifyAttributes(0, text.length(), [](TextAttributes& a) { a.kern.reset(); });
        QCOMPARE(text.runs(), (QList<AttributeRun>{{0, 13, inFont("A")}}));
        text.setAttributes(inFont("B"), 8, 100);
        QCOMPARE(text.runs(), (QList<AttributeRun>{{0, 8, inFont("A")}, {8, 5, inFont("B")}}));
    }

    void paragraphsTakeTheirFirstCharactersStyle()
    {
        TextAttributes centred = inFont("A");
        centred.paragraphStyle = ParagraphStyle{};
        centred.paragraphStyle->alignment = TextAlignment::center;
        AttributedString text(QStringLiteral("one\ntwo\r\n"), centred);
        text.append(QStringLiteral("three\u2029four"), inFont("A"));
        const QList<AttributedParagraph> paragraphs = text.paragraphs();
        QCOMPARE(paragraphs.size(), 4);
        QCOMPARE(paragraphs.at(0), (AttributedParagraph{0, 4, *centred.paragraphStyle}));
        QCOMPARE(paragraphs.at(1), (AttributedParagraph{4, 5, *centred.paragraphStyle}));
        QCOMPARE(paragraphs.at(2), (AttributedParagraph{9, 6, ParagraphStyle{}}));
        QCOMPARE(paragraphs.at(3).length, 4);
        QVERIFY(AttributedString().paragraphs().isEmpty());
    }

    void pro6StyleReadsTheFirstCharacter()
    {
        QCOMPARE(AttributedString().pro6Style(), TextStyle::fallback());

        // No paragraph style on the first character: centred, even where later text is left-aligned.
        TextAttributes first = inFont("Georgia", 30);
        first.foregroundColor = RVColor{1, 0, 0, 1};
        first.kern = -1.5;
        TextAttributes left = first;
        left.paragraphStyle = ParagraphStyle{};
        left.paragraphStyle->alignment = TextAlignment::left;
        AttributedString text(QStringLiteral("A"), first);
        text.append(QStringLiteral("bc"), left);
        QCOMPARE(text.pro6Style(), (TextStyle{"Georgia", 30, {1, 0, 0, 1}, TextAlignment::center, 1, 0, -1.5}));

        // Nothing said: the fallback's font, size and colour.
        const TextStyle bare = AttributedString(QStringLiteral("x")).pro6Style();
        QCOMPARE(bare, TextStyle::fallback());
    }

    void styleAttributesRoundTrip_data()
    {
        QTest::addColumn<TextStyle>("style");
        QTest::newRow("fallback") << TextStyle::fallback();
        QTest::newRow("all fields") << TextStyle{
            "Missing Font", 72.25, {0.1, 0.2, 0.3, 0.4}, TextAlignment::justified, 1.15, -3, 2.5};
        QTest::newRow("natural, no multiple")
            << TextStyle{"NotoSansCJKkr-Bold", 12, {0, 0, 0, 1}, TextAlignment::natural, 0, 0, 0};
    }
    void styleAttributesRoundTrip()
    {
        QFETCH(TextStyle, style);
        QCOMPARE(AttributedString(QStringLiteral("x"), style.attributes()).pro6Style(), style);
        QCOMPARE(style.attributes().kern.has_value(), style.tracking != 0);
    }

    void pro6Stroke_data()
    {
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<std::optional<RVColor>>("color");
        QTest::addColumn<std::optional<TextElement::Stroke>>("expected");
        const RVColor red{1, 0, 0, 1};
        QTest::newRow("negative width") << std::optional<double>(-3) << std::optional<RVColor>(red)
                                        << std::optional<TextElement::Stroke>(TextElement::Stroke{3, red});
        QTest::newRow("zero width") << std::optional<double>(0) << std::optional<RVColor>(red)
                                    << std::optional<TextElement::Stroke>();
        QTest::newRow("no width") << std::optional<double>() << std::optional<RVColor>(red)
                                  << std::optional<TextElement::Stroke>();
        QTest::newRow("no colour") << std::optional<double>(2) << std::optional<RVColor>()
                                   << std::optional<TextElement::Stroke>(TextElement::Stroke{2, RVColor::black});
    }
    void pro6Stroke()
    {
        QFETCH(std::optional<double>, width);
        QFETCH(std::optional<RVColor>, color);
        QFETCH(std::optional<TextElement::Stroke>, expected);
        TextAttributes outlined = inFont("A");
        outlined.strokeWidth = width;
        outlined.strokeColor = color;
        // Leading white space without an outline does not decide.
        AttributedString text(QStringLiteral(" \n"), inFont("A"));
        text.append(QStringLiteral("Word"), outlined);
        QCOMPARE(text.pro6Stroke(), expected);
        QCOMPARE(AttributedString().pro6Stroke(), std::nullopt);
    }

    void firstVisibleCharacterAndFonts()
    {
        AttributedString text(QStringLiteral(" \t\n\u00A0\u2028"), inFont("Blank"));
        QCOMPARE(text.firstVisibleCharacterIndex(), std::nullopt);
        QCOMPARE(text.primaryFontName(), QStringLiteral("Blank"));
        text.append(QStringLiteral("Words"), inFont("Visible"));
        text.append(QStringLiteral("!"), TextAttributes{});
        QCOMPARE(text.firstVisibleCharacterIndex(), 5);
        QCOMPARE(text.primaryFontName(), QStringLiteral("Visible"));
        QCOMPARE(text.referencedFontNames(), (QSet<QString>{"Blank", "Visible"}));
        QCOMPARE(AttributedString(QStringLiteral("x")).primaryFontName(), QStringLiteral("Helvetica"));
    }

    void formatRangesForLayout()
    {
        TextAttributes outlined = inFont("Noto Sans CJK KR", 48);
        outlined.foregroundColor = RVColor{1, 0, 0, 1};
        outlined.strokeWidth = -5;
        outlined.strokeColor = RVColor{0, 0, 1, 1};
        outlined.kern = 3;
        AttributedString text(QStringLiteral("가나"), outlined);
        text.append(QStringLiteral(" plain"), inFont("Imaginary Font", 24));
        const QList<QTextLayout::FormatRange> ranges = text.formatRanges(72);
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges.at(0).start, 0);
        QCOMPARE(ranges.at(0).length, 2);
        QCOMPARE(ranges.at(1).start, 2);
        const QTextCharFormat first = ranges.at(0).format;
        QCOMPARE(first.font().family(), QStringLiteral("Noto Sans CJK KR"));
        QCOMPARE(first.font().pointSizeF(), 48.0);
        QCOMPARE(first.foreground().color(), QColor(Qt::red));
        QCOMPARE(first.textOutline().color(), QColor(Qt::blue));
        QCOMPARE(first.textOutline().widthF(), 2.4); // 5 % of 48
        QCOMPARE(first.fontLetterSpacing(), 3.0);
        // A missing font keeps its name for the font configuration to stand in for.
        QCOMPARE(ranges.at(1).format.font().families(), QStringList{"Imaginary Font"});
    }

    void laysOutWithQTextLayout()
    {
        TextAttributes korean = inFont("Noto Sans CJK KR", 40);
        korean.paragraphStyle = ParagraphStyle{};
        korean.paragraphStyle->alignment = TextAlignment::center;
        AttributedString text(QStringLiteral("주 하나님 지으신 모든 세계"), korean);
        text.append(QStringLiteral(" amen"), inFont("NotoSansCJKkr-Bold", 20));

        QTextLayout layout(text.string());
        layout.setFormats(text.formatRanges());
        layout.setTextOption(text.paragraphs().first().style.textOption());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(2000);
        layout.endLayout();
        QCOMPARE(line.textLength(), text.length());
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        QSet<QString> families;
        for (const QGlyphRun& run : runs)
            families.insert(run.rawFont().familyName());
        QCOMPARE(families, QSet<QString>{QStringLiteral("Noto Sans CJK KR")});
        // The centred line sits in the middle of the width it was given.
        QVERIFY(std::abs(line.naturalTextRect().center().x() - 1000) < 1);
    }

    void paragraphStyleForLayout()
    {
        ParagraphStyle style;
        QCOMPARE(style.textOption().alignment(), Qt::AlignLeading);
        style.alignment = TextAlignment::center;
        style.lineHeightMultiple = 1.5;
        QCOMPARE(style.textOption().alignment(), Qt::AlignHCenter);
        QCOMPARE(style.blockFormat().lineHeight(), 150.0);
        QCOMPARE(style.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        style.alignment = TextAlignment::right;
        style.lineHeightMultiple = 0;
        style.lineSpacing = 8;
        QCOMPARE(style.textOption().alignment(), Qt::AlignRight | Qt::AlignAbsolute);
        QCOMPARE(style.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        QCOMPARE(style.blockFormat().lineHeight(), 8.0);
    }
};

QTEST_MAIN(tst_AttributedString)
#include "tst_AttributedString.moc"
