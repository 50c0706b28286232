#include <SongKit/Text/HangulSearch.h>

#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

class TestHangulSearch : public QObject {
    Q_OBJECT

private slots:
    void initialConsonants_data();
    void initialConsonants();
    void prepared_data();
    void prepared();
    void query_data();
    void query();
    void matches_data();
    void matches();
    void matchesAny_data();
    void matchesAny();
    void isJamo_data();
    void isJamo();
    void composed_data();
    void composed();
};

void TestHangulSearch::initialConsonants_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("mixed title keeps case and spaces") << u"주 예수 Love"_s << u"ㅈ ㅇㅅ Love"_s;
    QTest::newRow("tense initials are not folded here") << u"까치"_s << u"ㄲㅊ"_s;
    QTest::newRow("first and last syllables") << u"가힣"_s << u"ㄱㅎ"_s;
    QTest::newRow("syllables with finals") << u"찬양합니다"_s << u"ㅊㅇㅎㄴㄷ"_s;
    QTest::newRow("jamo stay") << u"ㄱㅏ"_s << u"ㄱㅏ"_s;
    QTest::newRow("decomposed syllable stays") << u"\u1100\u1161"_s << u"\u1100\u1161"_s;
    QTest::newRow("syllable with a combining mark stays") << u"가\u0301나"_s << u"가\u0301ㄴ"_s;
    QTest::newRow("syllable joined to a decomposed final stays") << u"가\u11A8나"_s << u"가\u11A8ㄴ"_s;
    QTest::newRow("syllable after a leading jamo stays") << u"\u1100가나"_s << u"\u1100가ㄴ"_s;
    QTest::newRow("emoji and punctuation around syllables") << u"“은혜” 🎵 (Live)"_s << u"“ㅇㅎ” 🎵 (Live)"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestHangulSearch::initialConsonants()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(HangulSearch::initialConsonants(text), expected);
}

void TestHangulSearch::prepared_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<QString>("initials");

    QTest::newRow("korean and english") << u"까치 Song"_s << u"까치song"_s << u"ㄱㅊsong"_s;
    QTest::newRow("inner spaces removed") << u"Amazing Grace"_s << u"amazinggrace"_s << u"amazinggrace"_s;
    QTest::newRow("every kind of white space")
        << u"\t주\u00A0예수\u3000나의\r\n 기쁨\u2028"_s << u"주예수나의기쁨"_s << u"ㅈㅇㅅㄴㅇㄱㅂ"_s;
    QTest::newRow("tense jamo folded in both keys") << u"ㄲㄸㅃㅆㅉ"_s << u"ㄱㄷㅂㅅㅈ"_s << u"ㄱㄷㅂㅅㅈ"_s;
    QTest::newRow("tense initials folded")
        << u"따뜻한 빛 쓰다 짜다"_s << u"따뜻한빛쓰다짜다"_s << u"ㄷㄷㅎㅂㅅㄷㅈㄷ"_s;
    QTest::newRow("full lower-casing") << u"İSAİAH ΣΟΦΙΑ"_s << u"i\u0307sai\u0307ahσοφια"_s
                                       << u"i\u0307sai\u0307ahσοφια"_s;
    QTest::newRow("space carrying a combining mark goes whole") << u"a \u0301b"_s << u"ab"_s << u"ab"_s;
    QTest::newRow("decomposed syllable not reduced")
        << u"\u1100\u1161 노래"_s << u"\u1100\u1161노래"_s << u"\u1100\u1161ㄴㄹ"_s;
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestHangulSearch::prepared()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QFETCH(QString, initials);
    const HangulSearch::Prepared keys = HangulSearch::prepared(text);
    QCOMPARE(keys.normalized, normalized);
    QCOMPARE(keys.initials, initials);
}

void TestHangulSearch::query_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isInitials");

    QTest::newRow("empty") << QString() << false << QString() << false;
    QTest::newRow("spaces") << u"   "_s << false << QString() << false;
    QTest::newRow("tabs and line breaks") << u"\t\n\r\n\u2029"_s << false << QString() << false;
    QTest::newRow("ideographic and no-break spaces") << u"\u3000\u00A0"_s << false << QString() << false;
    QTest::newRow("initials") << u"ㄱㅊ"_s << true << u"ㄱㅊ"_s << true;
    QTest::newRow("initials with spaces") << u" ㄱ ㅊ "_s << true << u"ㄱㅊ"_s << true;
    QTest::newRow("tense initial folded") << u"ㄲ"_s << true << u"ㄱ"_s << true;
    QTest::newRow("vowel jamo") << u"ㅏ"_s << true << u"ㅏ"_s << true;
    QTest::newRow("jamo and syllable") << u"ㄱ가"_s << true << u"ㄱ가"_s << false;
    QTest::newRow("jamo with a combining mark") << u"ㄱ\u0301"_s << true << u"ㄱ\u0301"_s << false;
    QTest::newRow("decomposed leading consonant") << u"\u1100"_s << true << u"\u1100"_s << false;
    QTest::newRow("latin") << u" Ing GR "_s << true << u"inggr"_s << false;
}

void TestHangulSearch::query()
{
    QFETCH(QString, query);
    QFETCH(bool, exists);
    QFETCH(QString, text);
    QFETCH(bool, isInitials);

    const std::optional<HangulSearch::Query> built = HangulSearch::Query::make(query);
    QCOMPARE(built.has_value(), exists);
    if (built) {
        QCOMPARE(built->text, text);
        QCOMPARE(built->isInitials, isInitials);
    }
}

void TestHangulSearch::matches_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("initials find a title") << u"ㅈㅇㅅ"_s << u"주 예수 나의 산 소망"_s << true;
    QTest::newRow("initials find inside a title") << u"ㄴㅇㅅ"_s << u"주 예수 나의 산 소망"_s << true;
    QTest::newRow("initials find tense initials") << u"ㄱㅊ"_s << u"까치 노래"_s << true;
    QTest::newRow("initials find plain initials") << u"ㄱㅊ"_s << u"강철"_s << true;
    QTest::newRow("initials miss") << u"ㄱㅊ"_s << u"고양이"_s << false;
    QTest::newRow("tense query finds plain 가") << u"ㄲ"_s << u"가"_s << true;
    QTest::newRow("tense query finds tense 까") << u"ㄲ"_s << u"까"_s << true;
    QTest::newRow("tense query finds plain 그") << u"ㄲ"_s << u"그"_s << true;
    QTest::newRow("tense ㅆ query finds plain 사") << u"ㅆㄹ"_s << u"사랑"_s << true;
    QTest::newRow("plain ㅂ query finds tense 빛") << u"ㅂ"_s << u"빛"_s << true;
    QTest::newRow("initials do not search the text key") << u"ㄱ"_s << u"Grace"_s << false;
    QTest::newRow("jamo and syllable against the text") << u"ㄱ가"_s << u"ㄱ가나다"_s << true;
    QTest::newRow("jamo and syllable not against initials") << u"ㄱ가"_s << u"가가"_s << false;
    QTest::newRow("vowel misses syllables") << u"ㅏ"_s << u"가나"_s << false;
    QTest::newRow("vowel finds a written vowel") << u"ㅏ"_s << u"ㅏ 모음"_s << true;
    QTest::newRow("spaces and case on both sides") << u"ing gr"_s << u"Amazing GRACE"_s << true;
    QTest::newRow("query without spaces") << u"zinggr"_s << u"Amazing GRACE"_s << true;
    QTest::newRow("order matters") << u"grace amazing"_s << u"Amazing GRACE"_s << false;
    QTest::newRow("syllables") << u"은 혜"_s << u"나의 은혜 (Live)"_s << true;
    QTest::newRow("latin in a korean title") << u"LOVE"_s << u"주 예수 Love"_s << true;
    QTest::newRow("initials with latin use the text key") << u"ㅈㅇㅅlove"_s << u"주 예수 Love"_s << false;
    QTest::newRow("decomposed syllable has no initials") << u"ㄱ"_s << u"\u1100\u1161"_s << false;
    QTest::newRow("precomposed query finds decomposed text") << u"가"_s << u"\u1100\u1161"_s << true;
    QTest::newRow("decomposed query finds precomposed text") << u"\u1100\u1161\u11A8"_s << u"각"_s << true;
    QTest::newRow("emoji title by initials") << u"ㅇㅎ"_s << u"🎵 은혜"_s << true;
    QTest::newRow("blank query, empty text") << u"  "_s << QString() << true;
    QTest::newRow("line breaks, any text") << u"\n\t"_s << u"강철"_s << true;
    QTest::newRow("empty query, empty text") << QString() << QString() << true;
    QTest::newRow("query, empty text") << u"ㄱ"_s << QString() << false;
}

void TestHangulSearch::matches()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(bool, expected);

    QCOMPARE(HangulSearch::matches(query, text), expected);

    // The prepared road gives the same answer; a blank query has no Query and matches all.
    const std::optional<HangulSearch::Query> built = HangulSearch::Query::make(query);
    const bool prepared = built ? built->matches(HangulSearch::prepared(text)) : true;
    QCOMPARE(prepared, expected);
}

void TestHangulSearch::matchesAny_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("expected");

    QTest::newRow("blank query, no texts") << u" \t"_s << QStringList() << true;
    QTest::newRow("empty query, no texts") << QString() << QStringList() << true;
    QTest::newRow("query, no texts") << u"ㄱ"_s << QStringList() << false;
    QTest::newRow("second text matches") << u"ㄱㅊ"_s << QStringList{u"고양이"_s, u"까치"_s} << true;
    QTest::newRow("none matches") << u"ㄱㅊ"_s << QStringList{u"고양이"_s, u"Grace"_s} << false;
    QTest::newRow("blank query, texts") << u"\n"_s << QStringList{u"고양이"_s} << true;
}

void TestHangulSearch::matchesAny()
{
    QFETCH(QString, query);
    QFETCH(QStringList, texts);
    QFETCH(bool, expected);
    QCOMPARE(HangulSearch::matchesAny(query, texts), expected);
}

void TestHangulSearch::isJamo_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<bool>("expected");

    QTest::newRow("consonant") << u"ㄱ"_s << true;
    QTest::newRow("vowel") << u"ㅏ"_s << true;
    QTest::newRow("archaic letter") << u"ㆎ"_s << true;
    QTest::newRow("block start") << u"\u3130"_s << true;
    QTest::newRow("block end") << u"\u318F"_s << true;
    QTest::newRow("before the block") << u"\u312F"_s << false;
    QTest::newRow("after the block") << u"\u3190"_s << false;
    QTest::newRow("syllable") << u"가"_s << false;
    QTest::newRow("conjoining jamo") << u"\u1100"_s << false;
    QTest::newRow("jamo with a combining mark") << u"ㄱ\u0301"_s << false;
    QTest::newRow("latin") << u"g"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestHangulSearch::isJamo()
{
    QFETCH(QString, character);
    QFETCH(bool, expected);
    QCOMPARE(HangulSearch::isJamo(character), expected);
}

void TestHangulSearch::composed_data()
{
    QTest::addColumn<QString>("fetched");

    QTest::newRow("syllables and latin") << u"주 예수 Love, 1절"_s;
    QTest::newRow("jamo") << u"ㄱㅊ ㅏ"_s;
    QTest::newRow("decomposed syllable") << u"\u1100\u1161\u11A8 가"_s;
    QTest::newRow("syllable and trailing conjoining jamo") << u"가\u11A8"_s;
    QTest::newRow("latin and combining mark") << u"Cafe\u0301"_s;
    QTest::newRow("empty") << QString();
}

void TestHangulSearch::composed()
{
    QFETCH(QString, fetched);
    // Text of its own: a literal's static text is never counted as shared.
    const QString text(fetched.constData(), fetched.size());
    const QString result = HangulSearch::composed(text);
    QCOMPARE(result, text.normalized(QString::NormalizationForm_C));
    // A text that is composed already is handed back, not copied.
    if (result == text && !text.isEmpty())
        QVERIFY(result.isSharedWith(text));
}

QTEST_APPLESS_MAIN(TestHangulSearch)
#include "tst_HangulSearch.moc"
