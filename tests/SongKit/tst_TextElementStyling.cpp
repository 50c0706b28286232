// Styling a text box: shadow and outline switches, whole-box setters, scaling,
// the text as attributed string and the font queries.
#include <SongKit/Text/AttributedString.h>
#include <SongKit/Model/TextElement.h>

#include <Support/SongFixtures.h>

#include <QTest>

#include <cmath>

using namespace vesperon;

namespace {

// The fixture's result is dereferenced and copied, so each test owns a value it can change freely.
// Without arguments the box has no runs.
TextElement box(QList<StyledRun> runs = {})
{
    return *test::textBox(std::move(runs), RVRect3D{10, 20, 0, 300, 40}, QStringLiteral("E"));
}

// The runs differ in both font and size, so a setter that reaches only the first run or resets
// another property shows up. Each call builds a new list, which can serve as the untouched
// reference afterwards.
QList<StyledRun> twoRuns()
{
    return {{"Amazing ", test::textStyle("A", 40)}, {"grace", test::textStyle("B", 50)}};
}

} // namespace

// Each slot builds its own boxes, so slots can run alone or in any order.
class tst_TextElementStyling : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Switching on keeps a shadow that is already there, while switching off discards it with its
    // values: radius 9 survives a second setDrawsShadow(true) but not an off and on.
    void shadowSwitch()
    {
        TextElement e = box();
        QVERIFY(!e.drawsShadow());
        e.setDrawsShadow(true);
        QCOMPARE(e.shadow, RVShadow::standard);
        QCOMPARE(e.shadow, (RVShadow{5, RVColor{0, 0, 0, 1}, QSizeF(2, -2)}));
        e.shadow->radius = 9;
        e.setDrawsShadow(true);
        QCOMPARE(e.shadow->radius, 9.0);
        e.setDrawsShadow(false);
        QVERIFY(!e.shadow);
        e.setDrawsShadow(true);
        QCOMPARE(e.shadow, RVShadow::standard);

        // Unlike the switch, this setter replaces the whole shadow when on. When off it removes
        // the shadow, whatever else is passed.
        e.setShadow(true, 3, RVColor{1, 0, 0, 0.5}, QSizeF(4, 4));
        QCOMPARE(e.shadow, (RVShadow{3, RVColor{1, 0, 0, 0.5}, QSizeF(4, 4)}));
        e.setShadow(false, 7, RVColor::black, QSizeF());
        QVERIFY(!e.drawsShadow());
    }

    // Either value setter creates a missing stroke and fills in the other value by default: width
    // 2, colour black. Nothing is remembered across switching off, so the earlier width 3 does not
    // come back.
    void outlineSwitchAndValues()
    {
        const RVColor red{1, 0, 0, 1};
        TextElement e = box();
        QCOMPARE(e.strokeWidth(), 0.0);
        QCOMPARE(e.strokeColor(), std::nullopt);
        e.setStrokeWidth(3);
        QCOMPARE(e.stroke, (TextElement::Stroke{3, RVColor::black}));
        e.setDrawsStroke(true); // already there: stays
        QCOMPARE(e.strokeWidth(), 3.0);
        // Passing no colour does not remove the outline: it stays 3 wide and black.
        e.setStrokeColor(std::nullopt);
        QCOMPARE(e.stroke, (TextElement::Stroke{3, RVColor::black}));
        e.setDrawsStroke(false);
        QVERIFY(!e.drawsStroke());
        e.setStrokeColor(red);
        QCOMPARE(e.stroke, (TextElement::Stroke{2, red}));
        e.setStrokeWidth(-1); // stored as given
        QCOMPARE(e.strokeWidth(), -1.0);
        e.setDrawsStroke(false);
        e.setDrawsStroke(true);
        QCOMPARE(e.stroke, (TextElement::Stroke{2, RVColor::black}));
        e.setStroke(true, 6, red);
        QCOMPARE(e.stroke, (TextElement::Stroke{6, red}));
        e.setStroke(false, 6, red);
        QVERIFY(!e.stroke);
        // A width of 0 still creates a stroke, so drawsStroke() tells whether a stroke exists, not
        // whether it has any width.
        e.setStrokeWidth(0);
        QVERIFY(e.drawsStroke());
    }

    // A null name is refused with false and changes no run. Other names are taken without asking
    // whether the font is installed.
    void fontNameSetter()
    {
        TextElement e = box(twoRuns());
        QVERIFY(!e.setFontName(QString()));
        QCOMPARE(e.runs, twoRuns());
        QVERIFY(e.setFontName(QStringLiteral("Not Installed Anywhere")));
        for (const StyledRun& run : e.runs)
            QCOMPARE(run.style.fontName, QStringLiteral("Not Installed Anywhere"));
        QCOMPARE(e.runs.at(1).style.pointSize, 50.0);

        // Without runs there is nowhere to keep the name, yet the call reports success and adds no
        // run.
        TextElement empty = box();
        QVERIFY(empty.setFontName(QStringLiteral("X")));
        QVERIFY(empty.runs.isEmpty());
    }

    void pointSizeTakesOnlyPositiveSizes_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("36") << 36.0 << true;
        QTest::newRow("zero") << 0.0 << false;
        QTest::newRow("negative") << -4.0 << false;
        // NaN compares false with everything, so a guard written as size <= 0 would let it
        // through.
        QTest::newRow("NaN") << std::nan("") << false;
    }
    void pointSizeTakesOnlyPositiveSizes()
    {
        QFETCH(double, size);
        QFETCH(bool, taken);
        TextElement e = box(twoRuns());
        e.setPointSize(size);
        if (!taken) {
            QCOMPARE(e.runs, twoRuns());
            return;
        }
        for (const StyledRun& run : e.runs)
            QCOMPARE(run.style.pointSize, size);
    }

    void wholeBoxSetters()
    {
        TextElement e = box(twoRuns());
        e.setTextColor(RVColor{0, 1, 0, 1});
        e.setAlignment(TextAlignment::right);
        e.setLineHeightMultiple(1.4);
        // Negative spacing and tracking are stored as given, unlike a negative point size.
        e.setLineSpacing(-3);
        e.setTracking(-0.5);
        for (const StyledRun& run : e.runs) {
            QCOMPARE(run.style.color, (RVColor{0, 1, 0, 1}));
            QCOMPARE(run.style.alignment, TextAlignment::right);
            QCOMPARE(run.style.lineHeightMultiple, 1.4);
            QCOMPARE(run.style.lineSpacing, -3.0);
            QCOMPARE(run.style.tracking, -0.5);
        }
        QCOMPARE(e.plainText(), QStringLiteral("Amazing grace"));
        QCOMPARE(e.runs.at(0).style.fontName, QStringLiteral("A"));
    }

    void scaling_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("scales");
        QTest::newRow("double") << 2.0 << true;
        // 0.998 is 0.002 away from 1 and scales; 1.0005 is only 0.0005 away and counts as no
        // change.
        QTest::newRow("just beyond the threshold") << 0.998 << true;
        QTest::newRow("within 0.001 of 1") << 1.0005 << false;
        QTest::newRow("one") << 1.0 << false;
        QTest::newRow("zero") << 0.0 << false;
        QTest::newRow("negative") << -2.0 << false;
        QTest::newRow("NaN") << std::nan("") << false;
    }
    void scaling()
    {
        QFETCH(double, factor);
        QFETCH(bool, scales);
        TextStyle s = test::textStyle("A", 40);
        s.lineSpacing = 6;
        s.tracking = 1;
        s.lineHeightMultiple = 1.2;
        TextElement e = box({{"x", s}});
        e.shadow = RVShadow::standard;
        e.scaleFontSizes(factor);
        const TextStyle after = e.runs.first().style;
        // Lengths scale with the text: factor 2 turns 40, 6 and 1 into 80, 12 and 2. The line
        // height multiple is a ratio and must stay 1.2; shadow and frame are left alone too.
        QCOMPARE(after.pointSize, scales ? 40 * factor : 40.0);
        QCOMPARE(after.lineSpacing, scales ? 6 * factor : 6.0);
        QCOMPARE(after.tracking, scales ? 1 * factor : 1.0);
        QCOMPARE(after.lineHeightMultiple, 1.2);
        QCOMPARE(e.shadow, RVShadow::standard);
        QCOMPARE(e.frame.width, 300.0);
    }

    void attributedTextMergesEqualNeighbours()
    {
        // The first two runs share a style, so going through the attributed string and back turns
        // three runs into two.
        TextElement e = box({{"Amazing ", test::textStyle("A")},
                             {"grace", test::textStyle("A")},
                             {" how sweet", test::textStyle("B")}});
        const AttributedString text = e.attributedText();
        QCOMPARE(text.string(), QStringLiteral("Amazing grace how sweet"));
        QCOMPARE(text.attributes(0), test::textStyle("A").attributes());
        e.setAttributedText(text);
        QCOMPARE(e.runs,
                 (QList<StyledRun>{{"Amazing grace", test::textStyle("A")}, {" how sweet", test::textStyle("B")}}));
        QCOMPARE(TextElement::runsOf(AttributedString()), QList<StyledRun>{});
        QVERIFY(box().attributedText().isEmpty());

        // An attribute no style carries does not split a run.
        AttributedString underlined = text;
        underlined.modifyAttributes(0, 3, [](TextAttributes& a) { a.underlineStyle = TextAttributes::single; });
        QCOMPARE(TextElement::runsOf(underlined), e.runs);
    }

    void fontQueries()
    {
        TextElement e =
            box({{"   ", test::textStyle("A")}, {"Words", test::textStyle("B")}, {"more", test::textStyle("A")}});
        // The first run holds only spaces, so font and style come from the first run with
        // something to see.
        QCOMPARE(e.primaryFontName(), QStringLiteral("B"));
        QCOMPARE(e.visibleStyle(), test::textStyle("B"));
        QCOMPARE(e.declaredFontNames(), (QSet<QString>{"A", "B"}));
        QCOMPARE(box().primaryFontName(), std::nullopt);
        QCOMPARE(box().visibleStyle(), TextStyle::fallback());
        // Declared names are not filtered by visibility: a run of one space still contributes its
        // font name.
        QCOMPARE(box({{" ", test::textStyle("")}}).declaredFontNames(), QSet<QString>{QString()});
    }
};

QTEST_MAIN(tst_TextElementStyling)
#include "tst_TextElementStyling.moc"
