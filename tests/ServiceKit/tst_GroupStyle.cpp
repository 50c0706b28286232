// Group titles and the colours derived from a group colour.
#include <ServiceKit/SlideGrid/GroupStyle.h>

#include <SongKit/Model/GroupPalette.h>

#include <QTest>

using namespace vesperon;

// Checks the text shown as a group's title and the display colours worked out from a group's own
// colour. The title table pairs a name and slide indices with the expected wording. The colour
// table follows one colour through GroupStyle::colors() into fill, text colour, luminance and
// clear flag, then hands that result to needsSwatchBorder(). Its rows sit on or next to the
// thresholds, and the last test applies the same rules to the whole standard palette.
class tst_GroupStyle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<QString>("title");
        QTest::newRow("named") << "Chorus 1" << QList<int>{4, 2} << "Chorus 1";
        QTest::newRow("named without slides") << "Verse" << QList<int>{} << "Verse";
        QTest::newRow("empty") << "" << QList<int>{} << "빈 그룹";
        // Indices count from 0 and titles from 1, so index 0 is shown as slide 1.
        QTest::newRow("one slide") << "" << QList<int>{0} << "1번 슬라이드";
        // Only the smallest and largest index matter: 2 and 4 give the range 3–5, whatever their
        // order.
        QTest::newRow("range in any order") << "" << QList<int>{4, 2, 3} << "3–5번 슬라이드";
        // With equal ends, 6 and 6, the single form is used instead of a range from 7 to 7.
        QTest::newRow("repeated index") << "" << QList<int>{6, 6} << "7번 슬라이드";
        QTest::newRow("gaps do not matter") << "" << QList<int>{11, 1} << "2–12번 슬라이드";
    }

    void titles()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, indices);
        QFETCH(QString, title);
        QCOMPARE(GroupStyle::title(name, indices), title);
    }

    void colours_data()
    {
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<bool>("isClear");
        QTest::addColumn<double>("luminance");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("border");
        const QPalette palette;
        // The luminance is a weighted sum of the channels as given, here 0.2126 + 0.7152 = 0.9278
        // for red and green. A clear colour takes the palette's window text colour, but its border
        // still follows this luminance.
        QTest::newRow("alpha 0.04 is clear")
            << 1.0 << 1.0 << 0.0 << 0.04 << true << 0.9278 << palette.color(QPalette::WindowText) << true;
        QTest::newRow("alpha 0.05 is not") << 0.5 << 0.5 << 0.5 << 0.05 << false << 0.5 << QColor(Qt::white) << false;
        QTest::newRow("yellow") << 1.0 << 1.0 << 0.0 << 1.0 << false << 0.9278 << QColor(Qt::black) << true;
        // Blue contributes just 0.0722, which is below 0.08, so it gets a border. Yellow at 0.9278
        // lies above 0.75 and gets one too.
        QTest::newRow("blue") << 0.0 << 0.0 << 1.0 << 1.0 << false << 0.0722 << QColor(Qt::white) << true;
        QTest::newRow("mid grey") << 0.5 << 0.5 << 0.5 << 1.0 << false << 0.5 << QColor(Qt::white) << false;
        // Black text begins strictly above 0.6: exactly 0.6 still gets white, 0.61 gets black.
        QTest::newRow("luminance exactly 0.6")
            << 0.6 << 0.6 << 0.6 << 1.0 << false << 0.6 << QColor(Qt::white) << false;
        QTest::newRow("just above 0.6") << 0.61 << 0.61 << 0.61 << 1.0 << false << 0.61 << QColor(Qt::black) << false;
        // Both border limits belong to the range without a border, so 0.08 and 0.75 themselves
        // draw none.
        QTest::newRow("at 0.08 no border")
            << 0.08 << 0.08 << 0.08 << 1.0 << false << 0.08 << QColor(Qt::white) << false;
        QTest::newRow("at 0.75 no border")
            << 0.75 << 0.75 << 0.75 << 1.0 << false << 0.75 << QColor(Qt::black) << false;
    }

    void colours()
    {
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        QFETCH(double, alpha);
        QFETCH(bool, isClear);
        QFETCH(double, luminance);
        QFETCH(QColor, text);
        QFETCH(bool, border);
        const QPalette palette;
        const GroupStyle::Colors style = GroupStyle::colors(RVColor{red, green, blue, alpha}, palette);
        QCOMPARE(style.isClear, isClear);
        // The weighted sum of doubles needn't hit the written decimal exactly, hence the
        // tolerance.
        QVERIFY2(qAbs(style.luminance - luminance) < 1e-9, qPrintable(QString::number(style.luminance)));
        QCOMPARE(style.text, text);
        QCOMPARE(GroupStyle::needsSwatchBorder(style), border);
        if (isClear) {
            // A clear group isn't filled with its own colour but with a faint placeholder colour.
            // rgb() leaves out the alpha, which is checked separately with room for QColor's
            // integer storage.
            QCOMPARE(style.fill.rgb(), palette.color(QPalette::PlaceholderText).rgb());
            QVERIFY(qAbs(style.fill.alphaF() - 0.35f) < 0.005f);
        } else {
            // Above the clear limit the fill keeps the colour's own alpha, even one as low as
            // 0.05.
            QCOMPARE(style.fill, RVColor({red, green, blue, alpha}).qColor());
        }
    }

    // The standard palette: four swatches carry the border, four get black text.
    void standardPalette()
    {
        QStringList bordered;
        QStringList blackText;
        for (const GroupPalette::Swatch& swatch : GroupPalette::swatches()) {
            const GroupStyle::Colors style = GroupStyle::colors(swatch.color);
            if (GroupStyle::needsSwatchBorder(style))
                bordered << swatch.name;
            if (style.text == QColor(Qt::black))
                blackText << swatch.name;
        }
        // The names follow the order of swatches(), so reordering the palette breaks these lists
        // as well as changing a colour.
        QCOMPARE(bordered, (QStringList{"파랑", "노랑", "검정", "흰색"}));
        QCOMPARE(blackText, (QStringList{"하늘", "초록", "노랑", "흰색"}));
    }
};

QTEST_GUILESS_MAIN(tst_GroupStyle)
#include "tst_GroupStyle.moc"
