// The stage display's text layout: lines above a height limit are exactly
// those of the whole text, at every width the size search tries; a text far
// longer than the limit costs what the limit lets through, however long.
#include <RenderKit/Stage/StageTextLayout.h>
#include <Support/LongLyric.h>

#include <QFont>
#include <QTest>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <limits>

using namespace vesperon;
using namespace vesperon::test;

namespace {

QFont stageFont()
{
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    return font;
}

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// The whole text laid out at once, as the stage did before it laid out
// only what a cell shows, its lines taken down to the first one past the limit.
StageTextLayout::Lines wholeTextLines(const QString& text, double width, double limit)
{
    QString shaped = text;
    shaped.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shaped, stageFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    StageTextLayout::Lines lines;
    lines.length = text.size();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        lines.height += line.height();
        lines.widest = std::max(lines.widest, line.naturalTextWidth());
        if (lines.height > limit) {
            lines.length = line.textStart() + line.textLength();
            lines.complete = lines.length >= text.size();
            break;
        }
    }
    layout.endLayout();
    return lines;
}

} // namespace

class tst_StageTextLayout : public QObject {
    Q_OBJECT

private slots:
    void linesAboveTheLimitAreThoseOfTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("limit");
        QTest::newRow("one long paragraph") << longLyric(60000) << 9000.0;
        QTest::newRow("short lines") << longLyric(60000, 6) << 9000.0;
        QTest::newRow("deep into it") << longLyric(60000) << 120000.0;
        QTest::newRow("one long word") << QString(40000, QChar(0xAC00)) << 5000.0;
        QTest::newRow("at the top") << longLyric(60000) << 0.0;
        QTest::newRow("short text, far above its end") << longLyric(300, 6) << 9000.0;
    }
    void linesAboveTheLimitAreThoseOfTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(double, limit);
        // The widths of a search: the cell's width at sizes from large to
        // small, and back, on one layout.
        StageTextLayout cut(text, stageFont(), false);
        for (const double width : {1800.0, 6000.0, 2400.0, 12000.0}) {
            const StageTextLayout::Lines lines = cut.lines(width, limit);
            const StageTextLayout::Lines whole = wholeTextLines(text, width, limit);
            QCOMPARE(lines.complete, whole.complete);
            QCOMPARE(lines.length, whole.length);
            QCOMPARE(lines.height, whole.height);
            QCOMPARE(lines.widest, whole.widest);
            if (!lines.complete)
                QVERIFY2(lines.height > limit, qPrintable(QString::number(lines.height)));
        }
    }

    void aLongerTextCostsNothingMorePastTheLimit()
    {
        const auto workFor = [](const QString& text, double limit) {
            const quint64 before = StageTextLayout::laidOutCharacters();
            StageTextLayout layout(text, stageFont(), false);
            layout.lines(2400, limit);
            layout.lines(9000, limit);
            return StageTextLayout::laidOutCharacters() - before;
        };
        const quint64 shorter = workFor(longLyric(100000), 20000);
        QCOMPARE(workFor(longLyric(1000000), 20000), shorter);
        QVERIFY2(shorter < 100000, qPrintable(QString::number(shorter)));
        // Without a limit, every character once.
        QCOMPARE(workFor(longLyric(5000), kUnlimited), quint64(longLyric(5000).size()));
    }
};

QTEST_MAIN(tst_StageTextLayout)
#include "tst_StageTextLayout.moc"
