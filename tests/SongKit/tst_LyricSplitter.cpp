// Splitting pasted lyrics into named groups of slides.
#include <SongKit/Text/LyricSplitter.h>

#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

using Groups = QList<LyricSplitter::Group>;
Q_DECLARE_METATYPE(vesperon::LyricSplitter::Group)

namespace {

// Slide sizes of each group, for compact expectations: "name:3+2|other:4".
QString shape(const Groups& groups)
{
    // A group without a name leaves nothing before its colon, so two unnamed slides of 2 and 1
    // lines read ":2+1". No groups at all give an empty string, which is what the rows for blank
    // input expect.
    QStringList parts;
    for (const LyricSplitter::Group& group : groups) {
        QStringList sizes;
        for (const QStringList& slide : group.slides)
            sizes.append(QString::number(slide.size()));
        parts.append(group.name + u':' + sizes.join(u'+'));
    }
    return parts.join(u'|');
}

QString lines(int count, const QString& prefix = u"line"_s)
{
    // Numbering starts at 1 and no line break follows the last line, so lines(3) is
    // "line1\nline2\nline3", a single stanza of exactly count lines. The prefix must not read as a
    // header, or the chunking rows would get a named group.
    QStringList all;
    for (int i = 1; i <= count; ++i)
        all.append(prefix + QString::number(i));
    return all.join(u'\n');
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus "_data". The last
// three have no such slot and run once.
class TestLyricSplitter : public QObject {
    Q_OBJECT

private slots:
    void headers_data();
    void headers();
    void split_data();
    void split();
    void chunking_data();
    void chunking();
    void keepsLineOrderAndText();
    void lineEndsAreEquivalent();
    void clampsAtConstruction();
};

void TestLyricSplitter::headers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name"); // empty: a lyric line

    const auto header = [](const QString& line, const QString& name) {
        QTest::addRow("header %s", qPrintable(line)) << line << name;
    };
    // The expected name is a null QString, which compares equal to an empty one, so headerName may
    // return either for a lyric line.
    const auto lyric = [](const QString& line) { QTest::addRow("lyric %s", qPrintable(line)) << line << QString(); };

    header(u"후렴"_s, u"후렴"_s);
    header(u"chorus"_s, u"chorus"_s);
    header(u"CHORUS"_s, u"CHORUS"_s);
    // The decoration goes but the spelling stays: a closing colon or a surrounding pair of
    // brackets is dropped, while letter case is kept as typed.
    header(u"Chorus:"_s, u"Chorus"_s);
    header(u"(Bridge)"_s, u"Bridge"_s);
    header(u"<Intro>"_s, u"Intro"_s);
    header(u"{Tag}"_s, u"Tag"_s);
    header(u"Pre-Chorus"_s, u"Pre-Chorus"_s);
    header(u"prechorus 2"_s, u"prechorus 2"_s);
    // Only outer space is trimmed. The two spaces inside the name survive.
    header(u"Verse  3"_s, u"Verse  3"_s);
    header(u"\t Verse 1 "_s, u"Verse 1"_s);
    header(u"후렴 2"_s, u"후렴 2"_s);
    header(u"1절"_s, u"1절"_s);
    header(u"12절"_s, u"12절"_s);
    header(u"2절:"_s, u"2절"_s);
    header(u"(3절)"_s, u"3절"_s);
    header(u"٣절"_s, u"٣절"_s); // any decimal digit counts as a number
    // Square brackets make a header of any wording, here 35 characters with no known section word
    // in it.
    header(u"[Anything at all, however long it is]"_s, u"Anything at all, however long it is"_s);
    header(u"[ 후렴 ]"_s, u"후렴"_s);
    header(u"Intro"_s, u"Intro"_s);
    header(u"엔딩"_s, u"엔딩"_s);
    header(u"\u3000브릿지\u3000"_s, u"브릿지"_s); // ideographic spaces are spaces

    // A closing full stop is not dropped as a colon is, so this stays a lyric while "2절:" above is
    // a header.
    lyric(u"1절."_s);
    // The digits before 절 are limited in number: two pass above, five do not.
    lyric(u"12345절"_s);
    lyric(u"절"_s);
    // The number has to be written in digits; one spelled out as a word does not count.
    lyric(u"일절"_s);
    lyric(u"Verse two"_s);
    lyric(u"Verse 1 2"_s);
    // An English section word needs a space before its number, unlike 1절, where the digit touches
    // the word.
    lyric(u"Verse1"_s);
    lyric(u"Chorus."_s);
    // Brackets with nothing but space inside would give an empty name, which already means "not a
    // header".
    lyric(u"[]"_s);
    lyric(u"[ ]"_s);
    lyric(u"()"_s);
    lyric(u"주 하나님 지으신 모든 세계"_s);
    lyric(u"(Chorus) again and again"_s); // more than 12 characters
    // Blank lines give an empty name too, so the name alone cannot tell a lyric from a stanza
    // break.
    lyric(u""_s);
    lyric(u"   "_s);
}

void TestLyricSplitter::headers()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QCOMPARE(LyricSplitter::headerName(line), name);
}

void TestLyricSplitter::split_data()
{
    QTest::addColumn<QString>("lyrics");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("blank lines only") << u"\n  \n\t\n"_s << u""_s;
    QTest::newRow("no header") << u"a\nb\n\nc"_s << u":2+1"_s;
    // A group is kept only once it has a slide, so a header with no lyrics after it disappears.
    QTest::newRow("lost trailing header") << u"Verse 1\nlyric\n\nChorus"_s << u"Verse 1:1"_s;
    QTest::newRow("lyrics before the first header") << u"intro line\n\n1절\na\nb"_s << u":1|1절:2"_s;
    QTest::newRow("header ends a stanza without blank line") << u"1절\na\nb\n후렴\nc"_s << u"1절:2|후렴:1"_s;
    // The second header takes over before the first has any slide, so 1절 leaves no group.
    QTest::newRow("two headers in a row") << u"1절\n2절\na"_s << u"2절:1"_s;
    QTest::newRow("header at the start") << u"후렴\na"_s << u"후렴:1"_s;
    QTest::newRow("several blank lines separate once") << u"a\n\n\n\nb"_s << u":1+1"_s;
    QTest::newRow("space-only line separates") << u"a\n \t \nb"_s << u":1+1"_s;
    QTest::newRow("header with no slides then header") << u"a\n\nVerse 1\n\nChorus\nb"_s << u":1|Chorus:1"_s;
    QTest::newRow("repeated names stay separate groups") << u"후렴\na\n1절\nb\n후렴\nc"_s << u"후렴:1|1절:1|후렴:1"_s;
}

void TestLyricSplitter::split()
{
    QFETCH(QString, lyrics);
    QFETCH(QString, expected);
    // No stanza in these rows is longer than two lines, so the limit of 4 never breaks one and
    // only the grouping is tested.
    QCOMPARE(shape(LyricSplitter(4, true).split(lyrics)), expected);
}

void TestLyricSplitter::chunking_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<bool>("splits");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("expected");

    // A long stanza is spread evenly rather than filled up: 5 lines at 4 need 2 slides and become
    // 3+2, not 4+1. Spare lines go to the earlier slides, so 10 lines on 3 slides become 4+3+3.
    QTest::newRow("5 by 4") << 4 << true << 5 << u":3+2"_s;
    QTest::newRow("8 by 4") << 4 << true << 8 << u":4+4"_s;
    QTest::newRow("9 by 4") << 4 << true << 9 << u":3+3+3"_s;
    QTest::newRow("10 by 4") << 4 << true << 10 << u":4+3+3"_s;
    QTest::newRow("4 by 4") << 4 << true << 4 << u":4"_s;
    // With splitting off the limit is ignored and the stanza stays whole.
    QTest::newRow("10 unsplit") << 4 << false << 10 << u":10"_s;
    QTest::newRow("7 by 2") << 2 << true << 7 << u":2+2+2+1"_s;
    QTest::newRow("3 by 1") << 1 << true << 3 << u":1+1+1"_s;
}

void TestLyricSplitter::chunking()
{
    QFETCH(int, maxLines);
    QFETCH(bool, splits);
    QFETCH(int, lineCount);
    QFETCH(QString, expected);
    QCOMPARE(shape(LyricSplitter(maxLines, splits).split(lines(lineCount))), expected);
}

void TestLyricSplitter::keepsLineOrderAndText()
{
    // The five lines under the first header exceed the limit and break 3+2. Indentation is
    // removed, but the double space inside the first line must survive.
    const Groups groups =
        LyricSplitter(4, true).split(u"[후렴]\n  주  사랑  \n\t둘째 줄\n셋째\n넷째\n다섯째\n\n(2절)\n끝"_s);
    const Groups expected{
        {u"후렴"_s, {{u"주  사랑"_s, u"둘째 줄"_s, u"셋째"_s}, {u"넷째"_s, u"다섯째"_s}}},
        {u"2절"_s, {{u"끝"_s}}},
    };
    QCOMPARE(groups, expected);
}

void TestLyricSplitter::lineEndsAreEquivalent()
{
    const QString unix = u"1절\na\nb\n\nc\n후렴\nd\n"_s;
    const LyricSplitter splitter(4, true);
    const Groups expected = splitter.split(unix);
    // Pinning the shape first keeps the comparisons below from passing on two equally wrong
    // results. The closing line break adds no slide.
    QCOMPARE(shape(expected), u"1절:2+1|후렴:1"_s);
    // replace() changes the string in place, so each comparison works on its own copy.
    QCOMPARE(splitter.split(QString(unix).replace(u'\n', u"\r\n"_s)), expected);
    QCOMPARE(splitter.split(QString(unix).replace(u'\n', u'\r')), expected);
}

void TestLyricSplitter::clampsAtConstruction()
{
    const LyricSplitter zero(0, true);
    // The constructor raises a limit of 0 to 1, which puts each line on its own slide.
    QCOMPARE(zero.maxLinesPerSlide, 1);
    QCOMPARE(shape(zero.split(u"a\nb"_s)), u":1+1"_s);

    // Written afterwards, a value below 1 means stanzas are never broken.
    LyricSplitter unclamped(4, true);
    unclamped.maxLinesPerSlide = 0;
    QCOMPARE(shape(unclamped.split(lines(6))), u":6"_s);
}

QTEST_APPLESS_MAIN(TestLyricSplitter)
#include "tst_LyricSplitter.moc"
