/*
 * Checks the text of the exported subtitle files, from the splitting of one line into cues up to
 * whole SubRip files and their names. A caption line has a start, an end, a text and perhaps a
 * translation; its text is split into cues of up to two lines, the cues share the line's time by
 * length, and the offset shifts the result. Expected files are written out in full where spacing
 * and numbering matter. The functions under test are static and get all they need as arguments, so
 * the tests need no set-up and can run in any order.
 */
#include <CaptionKit/CaptionComposer.h>
#include <CaptionKit/CaptionFiles.h>

#include <QTest>
#include <QTimeZone>

using namespace vesperon;

namespace {

// Without the last argument the line has no translation, which is a different case from a
// translation that is blank.
CaptionLine line(double start, double end, const QString& text, std::optional<QString> translation = {})
{
    return CaptionLine{start, end, text, std::move(translation)};
}

} // namespace

class TestCaptionFiles : public QObject {
    Q_OBJECT

private slots:
    void cueTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cues");

        const QString twentyTwo = QStringLiteral("오늘은 함께 모여 감사의 예배를 드립니다");
        QTest::newRow("22 characters stay whole") << twentyTwo << QStringList{twentyTwo};
        // 11 + 1 + 11 is one over the width, so the text becomes two lines, but both still fit in
        // one cue.
        QTest::newRow("23 characters in two words")
            << QStringLiteral("가나다라마바사아자차카 가나다라마바사아자차카")
            << QStringList{QStringLiteral("가나다라마바사아자차카\n가나다라마바사아자차카")};
        // Cues are split only at spaces, so a word wider than the line stays whole, where the
        // composer's wrapping would cut it at 22.
        const QString unbroken = QString(QStringLiteral("가")).repeated(23);
        QTest::newRow("23 characters without a space") << unbroken << QStringList{unbroken};
        // The break already in the text stays inside its piece and counts as one character: 19 up
        // to the fourth space, and 23 with the last word, which therefore moves down.
        QTest::newRow("a line break is not a split point")
            << QStringLiteral("하나님의 사랑은\n끝이 없고 영원하며 우리를")
            << QStringList{QStringLiteral("하나님의 사랑은\n끝이 없고 영원하며\n우리를")};
        // The words of 21 characters each fill a line, since even the single "e" would make 23.
        // Two lines go into each cue, which leaves the fifth alone in a third.
        QTest::newRow("five lines make three cues")
            << QStringLiteral(
                   "aaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbb ccccccccccccccccccccc ddddddddddddddddddddd e")
            << QStringList{"aaaaaaaaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbbbbbbbb",
                           "ccccccccccccccccccccc\nddddddddddddddddddddd", "e"};
        QTest::newRow("only white space") << QStringLiteral(" \t ") << QStringList{};
    }
    void cueTexts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, cues);
        QCOMPARE(CaptionFiles::cueTexts(text, 22), cues);
    }

    void timestamps_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00:00,000";
        // 5.9996 s would round to 6.000; the milliseconds stop at 999 instead, so the seconds
        // field stays as it is.
        QTest::newRow("no carry into the seconds") << 3725.9996 << "01:02:05,999";
        QTest::newRow("rounded, not cut off") << 61.0006 << "00:01:01,001";
        QTest::newRow("more than 99 hours") << 360000.25 << "100:00:00,250";
    }
    void timestamps()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(CaptionFiles::subRipTimestamp(seconds), text);
    }

    void sharesTheSpanByLength()
    {
        const QString first = QStringLiteral("오늘은 함께 모여 감사의 예배를 드립니다");
        const QString second =
            QStringLiteral("우리가 함께 나누는 이 시간이 모두에게 위로와 소망이 되기를 바라며 말씀을 시작하겠습니다");
        QCOMPARE(CaptionComposer::characterCount(second), 49);
        // The second line spans 5.8 s and splits into cues of 41 and 7 characters; the space
        // between them is lost, so the shares are out of 48, not 49. 4.2 + 5.8 * 41 / 48 = 9.154,
        // where the second cue ends and the third begins.
        const QString expected =
            QStringLiteral("1\n00:00:00,000 --> 00:00:04,200\n오늘은 함께 모여 감사의 예배를 드립니다\n\n"
                           "2\n00:00:04,200 --> 00:00:09,154\n우리가 함께 나누는 이 시간이 모두에게\n"
                           "위로와 소망이 되기를 바라며 말씀을\n\n"
                           "3\n00:00:09,154 --> 00:00:10,000\n시작하겠습니다\n");
        QCOMPARE(CaptionFiles::subRip({line(0, 4.2, first), line(4.2, 10.0, second)}, 22, 0), expected);
    }

    void shortAndShiftedLines_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("times");
        QTest::newRow("half-second minimum") << 5.0 << 5.2 << 0.0 << "00:00:05,000 --> 00:00:05,500";
        // Start and end are shifted separately: 1 - 2 is below zero and becomes 0, while 4 - 2
        // stays 2, so the cue gets shorter.
        QTest::newRow("negative offset clamps at zero") << 1.0 << 4.0 << -2.0 << "00:00:00,000 --> 00:00:02,000";
        QTest::newRow("positive offset") << 1.0 << 2.0 << 10.0 << "00:00:11,000 --> 00:00:12,000";
    }
    void shortAndShiftedLines()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, offset);
        QFETCH(QString, times);
        QCOMPARE(CaptionFiles::subRip({line(start, end, QStringLiteral("아멘"))}, 22, offset),
                 QStringLiteral("1\n") + times + QStringLiteral("\n아멘\n"));
    }

    void shortCueIsWidenedButTheNextStartsOnTime()
    {
        // 45 characters and 1: the second cue's share is a fraction of a
        // second; it is written 0.5 s long but starts where its share begins.
        const QString text = QString(QStringLiteral("가")).repeated(22) + " " +
                             QString(QStringLiteral("나")).repeated(22) + QStringLiteral(" 다");
        // 11.5 s over 46 characters is 0.25 s each, so the second cue starts at 45 * 0.25 = 11.25.
        // Its minimum length carries it to 11.75, past the end of the line itself.
        const QString file = CaptionFiles::subRip({line(0, 11.5, text)}, 22, 0);
        QVERIFY2(file.contains(QStringLiteral("2\n00:00:11,250 --> 00:00:11,750\n다\n")), qPrintable(file));
    }

    void translatedFileKeepsOnlyTranslatedLines()
    {
        // The second line has no translation and the third a blank one; neither uses up a number.
        // The fourth therefore becomes cue 2, trimmed, and keeps its own time.
        const QList<CaptionLine> lines{line(0, 2, QStringLiteral("첫째"), QStringLiteral("First")),
                                       line(2, 4, QStringLiteral("둘째")),
                                       line(4, 6, QStringLiteral("셋째"), QStringLiteral(" \n")),
                                       line(6, 8, QStringLiteral("넷째"), QStringLiteral(" Fourth "))};
        QCOMPARE(
            CaptionFiles::translationSubRip(lines, 42, 0),
            QStringLiteral("1\n00:00:00,000 --> 00:00:02,000\nFirst\n\n2\n00:00:06,000 --> 00:00:08,000\nFourth\n"));
        QCOMPARE(CaptionFiles::translationSubRip({line(0, 1, QStringLiteral("하나"))}, 42, 0), QString());
    }

    void numberingRunsAcrossLines()
    {
        // Three words of 20 characters take a line each, so this makes two cues and the next
        // caption line has to be number 3.
        const QString twoCues = QString(QStringLiteral("가")).repeated(20) + " " +
                                QString(QStringLiteral("나")).repeated(20) + " " +
                                QString(QStringLiteral("다")).repeated(20);
        const QString file = CaptionFiles::subRip({line(0, 6, twoCues), line(6, 8, QStringLiteral("아멘"))}, 22, 0);
        QVERIFY(file.startsWith(QStringLiteral("1\n")));
        QVERIFY(file.contains(QStringLiteral("\n\n2\n")));
        QVERIFY(file.contains(QStringLiteral("\n\n3\n00:00:06,000 --> 00:00:08,000\n아멘\n")));
        QCOMPARE(CaptionFiles::subRip({line(0, 1, QStringLiteral("  "))}, 22, 0), QString());
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        QTest::newRow("Korean") << QString() << QStringLiteral("설교 자막 2025-03-02 12.10.srt");
        QTest::newRow("translation") << QStringLiteral("(영어)")
                                     << QStringLiteral("설교 자막 2025-03-02 12.10 (영어).srt");
        QTest::newRow("a slash names no other folder")
            << QStringLiteral("(../../x/y)") << QStringLiteral("설교 자막 2025-03-02 12.10 (....xy).srt");
        // The dots on both sides of the NUL go, so the NUL must not shield the second one. In the
        // row above the dots stay, because a parenthesis comes before them.
        QTest::newRow("NUL and leading dots") << QStringLiteral("..") + QChar(0) + QStringLiteral(".hidden")
                                              << QStringLiteral("설교 자막 2025-03-02 12.10 hidden.srt");
    }
    void fileNames()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        // The 59 seconds show that the time in the name is cut to the minute, not rounded up to
        // 12.11.
        const QDateTime date(QDate(2025, 3, 2), QTime(12, 10, 59));
        QCOMPARE(CaptionFiles::subRipFileName(date, suffix), name);
        QCOMPARE(CaptionFiles::transcriptFileName(date), QStringLiteral("설교 2025-03-02 12.10.txt"));
    }
};

QTEST_GUILESS_MAIN(TestCaptionFiles)
#include "tst_CaptionFiles.moc"
