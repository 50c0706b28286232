// Styled text in Qt's layout terms: fonts, character formats and paragraph
// options, and text laid out with them.
#include <RenderKit/Slides/TextFormats.h>

#include <Support/SongFixtures.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QTest>

#include <cmath>

using namespace vesperon;
using test::inFont;

class tst_TextFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatRangesForLayout()
    {
        TextAttributes outlined = inFont("Noto Sans CJK KR", 48);
        outlined.foregroundColor = RVColor{1, 0, 0, 1};
        // A negative width still gives a positive outline, and the text keeps its fill: red
        // letters with a blue edge.
        outlined.strokeWidth = -5;
        outlined.strokeColor = RVColor{0, 0, 1, 1};
        outlined.kern = 3;
        AttributedString text(QStringLiteral("가나"), outlined);
        text.append(QStringLiteral(" plain"), inFont("Imaginary Font", 24));
        const QList<QTextLayout::FormatRange> ranges = TextFormats::formatRanges(text, 72);
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges.at(0).start, 0);
        // Positions count UTF-16 units: 가나 takes two, so the next run starts at 2.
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
        // Named by its face rather than its family; the check on families below expects it to
        // resolve to the same family.
        text.append(QStringLiteral(" amen"), inFont("NotoSansCJKkr-Bold", 20));

        QTextLayout layout(text.string());
        // Formats and option go in before beginLayout(), because line breaking and glyph choice
        // work from them.
        layout.setFormats(TextFormats::formatRanges(text));
        layout.setTextOption(TextFormats::textOption(text.paragraphs().first().style));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough for the whole text in one line, which the length check confirms; only one
        // line is created, so text that wrapped would be left out.
        line.setLineWidth(2000);
        layout.endLayout();
        QCOMPARE(line.textLength(), text.length());
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        QSet<QString> families;
        for (const QGlyphRun& run : runs)
            families.insert(run.rawFont().familyName());
        // A substitute font for either run would add a second name to the set.
        QCOMPARE(families, QSet<QString>{QStringLiteral("Noto Sans CJK KR")});
        // The centred line sits in the middle of the width it was given.
        QVERIFY(std::abs(line.naturalTextRect().center().x() - 1000) < 1);
    }

    void paragraphStyleForLayout()
    {
        ParagraphStyle style;
        QCOMPARE(TextFormats::textOption(style).alignment(), Qt::AlignLeading);
        style.alignment = TextAlignment::center;
        style.lineHeightMultiple = 1.5;
        QCOMPARE(TextFormats::textOption(style).alignment(), Qt::AlignHCenter);
        // Qt takes a proportional height in percent, so a multiple of 1.5 becomes 150.
        QCOMPARE(TextFormats::blockFormat(style).lineHeight(), 150.0);
        QCOMPARE(TextFormats::blockFormat(style).lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        style.alignment = TextAlignment::right;
        // With the multiple back at zero the line spacing decides, as a fixed distance of 8
        // between lines.
        style.lineHeightMultiple = 0;
        style.lineSpacing = 8;
        // Without AlignAbsolute Qt would mirror right alignment in right-to-left paragraphs.
        QCOMPARE(TextFormats::textOption(style).alignment(), Qt::AlignRight | Qt::AlignAbsolute);
        QCOMPARE(TextFormats::blockFormat(style).lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        QCOMPARE(TextFormats::blockFormat(style).lineHeight(), 8.0);
    }
};

// Fonts and text layout need a GUI application object, which this main creates.
QTEST_MAIN(tst_TextFormats)
#include "tst_TextFormats.moc"
