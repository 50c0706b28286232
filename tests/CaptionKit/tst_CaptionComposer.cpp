/*
 * Checks how recognised speech becomes caption lines: first the wrapping on its own, then a
 * composer fed a timed sequence of guesses (false) and final results (true). Time is passed in by
 * the test, as a moment counted in seconds from one fixed start, so six seconds of silence cost no
 * waiting. Tests that need a composer build their own, so no caption state carries over between
 * them. Qt Test runs wrapsWords once for each row that wrapsWords_data adds.
 */
#include <CaptionKit/CaptionComposer.h>

#include <QTest>
#include <QTimeZone>

using namespace vesperon;

namespace {

const QDateTime t0 = QDateTime(QDate(2025, 3, 2), QTime(11, 0), QTimeZone::utc());

QDateTime at(double seconds)
{
    return t0.addMSecs(qint64(seconds * 1000));
}

CaptionComposer sermonComposer()
{
    // At most 22 characters a line, two lines shown, and a caption that goes after six seconds of
    // silence. The texts and times in the tests below are worked out from these three values.
    return CaptionComposer(22, 2, 6.0);
}

QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

} // namespace

class TestCaptionComposer : public QObject {
    Q_OBJECT

private slots:
    void wrapsWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("empty") << QString() << 22 << QStringList{};
        // The full-width space U+3000 counts as white space too. Blank text gives no lines at all,
        // not one empty line.
        QTest::newRow("only white space") << QStringLiteral(" \t\n\u3000 ") << 22 << QStringList{};
        QTest::newRow("width 0 wraps as 1") << QStringLiteral("주님") << 0 << QStringList{"주", "님"};
        QTest::newRow("28 syllables without spaces")
            << repeated(QStringLiteral("가"), 28) << 22
            << QStringList{repeated(QStringLiteral("가"), 22), repeated(QStringLiteral("가"), 6)};
        // 50 characters. The word does not fill up the line "abc" has begun; it starts its own and
        // is cut into 22, 22 and 6, and the 6 left over still take " de" on the same line.
        const QString longWord = repeated(QStringLiteral("abcdefghij"), 5);
        QTest::newRow("long word between short ones")
            << QStringLiteral("abc ") + longWord + QStringLiteral(" de") << 22
            << QStringList{"abc", longWord.mid(0, 22), longWord.mid(22, 22), longWord.mid(44) + QStringLiteral(" de")};
        QTest::newRow("10 + 1 + 11 fills a line") << repeated("a", 10) + " " + repeated("b", 11) << 22
                                                  << QStringList{repeated("a", 10) + " " + repeated("b", 11)};
        QTest::newRow("11 + 1 + 11 does not")
            << repeated("a", 11) + " " + repeated("b", 11) << 22 << QStringList{repeated("a", 11), repeated("b", 11)};
        QTest::newRow("tabs, breaks and runs of spaces")
            << QStringLiteral("은혜\t\t위에\n\n 은혜   로다") << 22 << QStringList{"은혜 위에 은혜 로다"};
        // A family emoji and a letter with a combining accent are one character each.
        QTest::newRow("grapheme clusters") << QStringLiteral("👨‍👩‍👧e\u0301x") << 2
                                           << QStringList{QStringLiteral("👨‍👩‍👧e\u0301"), "x"};
    }
    void wrapsWords()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QCOMPARE(CaptionComposer::wrap(text, width), lines);
    }

    void finalResultReplacesTheGuess()
    {
        CaptionComposer composer = sermonComposer();
        composer.receive(QStringLiteral("하나님은"), false, at(0));
        QCOMPARE(composer.lines(), QStringList{"하나님은"});
        composer.receive(QStringLiteral("하나님은 사랑이십니다"), true, at(1));
        QCOMPARE(composer.lines(), QStringList{"하나님은 사랑이십니다"});
        QVERIFY(composer.volatileText.isEmpty());
    }

    void repeatedGuessDoesNotKeepTheCaptionAlive()
    {
        CaptionComposer composer = sermonComposer();
        composer.receive(QStringLiteral("말씀을"), false, at(0));
        composer.receive(QStringLiteral("말씀을"), false, at(3));
        // Differs from the guess only by white space at its ends, so it is still a repeat. Silence
        // is counted from the guess at 0 s: 5.999 s is too early and exactly 6 s clears, although
        // the last repeat came only a second before.
        composer.receive(QStringLiteral(" 말씀을\n"), false, at(5));
        QVERIFY(!composer.clearIfSilent(at(5.999)));
        QVERIFY(composer.clearIfSilent(at(6.0)));
        QVERIFY(composer.lines().isEmpty());
    }

    void clearedGuessSwallowsItsOneRepeat()
    {
        CaptionComposer composer = sermonComposer();
        composer.receive(QStringLiteral("아멘"), false, at(0));
        QVERIFY(composer.clearIfSilent(at(6)));
        // The recogniser settles the guess after it has left the screen. That one result is
        // dropped and does not restart the silence clock; the same word a second later is new
        // speech and is shown.
        composer.receive(QStringLiteral("아멘"), true, at(7));
        QVERIFY(composer.lines().isEmpty());
        QVERIFY(!composer.lastHeard);
        composer.receive(QStringLiteral("아멘"), true, at(8));
        QCOMPARE(composer.lines(), QStringList{"아멘"});
    }

    void newGuessCancelsTheSwallow()
    {
        CaptionComposer composer = sermonComposer();
        composer.receive(QStringLiteral("아멘"), false, at(0));
        QVERIFY(composer.clearIfSilent(at(6)));
        // A different guess means the speaker has moved on, so the final result after it is shown
        // even though it equals the cleared text.
        composer.receive(QStringLiteral("할렐루야"), false, at(7));
        composer.receive(QStringLiteral("아멘"), true, at(8));
        QCOMPARE(composer.lines(), QStringList{"아멘"});
    }

    void emptiedGuessClearsWithoutShowing()
    {
        CaptionComposer composer = sermonComposer();
        composer.receive(QStringLiteral("기도합시다"), false, at(0));
        composer.receive(QString(), false, at(1));
        QVERIFY(composer.lastHeard);
        // False because no visible caption was removed, yet the call still forgets when speech was
        // last heard. With no cleared guess remembered, no later result is swallowed.
        QVERIFY(!composer.clearIfSilent(at(6)));
        QVERIFY(!composer.lastHeard);
        QVERIFY(!composer.clearedGuess);
    }

    void settledTextIsTrimmedToTheLastLines()
    {
        CaptionComposer composer = sermonComposer();
        // Each sentence is exactly one wrapped line of 22 characters.
        auto sentence = [](int i) {
            // Two digits, a space and 19 syllables make the 22; the number keeps the sentences
            // apart in the comparisons.
            return QStringLiteral("%1 ").arg(i, 2, 10, QLatin1Char('0')) + repeated("가", 19);
        };
        for (int i = 0; i < 6; ++i)
            composer.receive(sentence(i), true, at(i));
        // Six wrapped lines, three times what is shown, are still kept whole. The seventh cuts the
        // settled text back to its last two.
        QCOMPARE(CaptionComposer::wrap(composer.settled, 22).size(), 6);
        composer.receive(sentence(6), true, at(6));
        QCOMPARE(composer.settled, sentence(5) + " " + sentence(6));
        QCOMPARE(composer.lines(), (QStringList{sentence(5), sentence(6)}));
    }

    void guessFollowsSettledTextOnTheSameLines()
    {
        CaptionComposer composer = sermonComposer();
        composer.receive(QStringLiteral("오늘 본문은"), true, at(0));
        composer.receive(QStringLiteral("요한복음 삼장 십육절 말씀입니다"), false, at(1));
        // The first line holds 18 characters; a space and the next five would make 24. The
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(composer.lines(), (QStringList{"오늘 본문은 요한복음 삼장 십육절", "말씀입니다"}));
        composer.reset();
        QVERIFY(composer.lines().isEmpty());
        QVERIFY(!composer.clearIfSilent(at(100)));
    }
};

QTEST_GUILESS_MAIN(TestCaptionComposer)
#include "tst_CaptionComposer.moc"
