// The library's search index answers every query exactly as matching each
// record in turn would, also while a query grows keystroke by keystroke.

#include <ServiceKit/Library/LibrarySearchIndex.h>
#include <SongKit/Text/HangulSearch.h>

#include <QRandomGenerator>
#include <QTest>

using namespace vesperon;

namespace {

// Songs whose titles and lyrics are drawn from a small vocabulary, so that
// queries hit often, with a few decomposed and mixed-case spellings. Every
// seventh song also holds one of a few rare words, so that some grams are in
// too few songs to be kept as bit sets and searches join both kinds.
QList<LibraryItemInfo> seededLibrary(int count, quint32 seed)
{
    static const QStringList words{
        QStringLiteral("나의"), QStringLiteral("안에"),    QStringLiteral("거하라"), QStringLiteral("주님"),
        QStringLiteral("은혜"), QStringLiteral("사랑"),    QStringLiteral("예수"),   QStringLiteral("십자가"),
        QStringLiteral("따라"), QStringLiteral("Amazing"), QStringLiteral("grace"),  QStringLiteral("Holy"),
        QStringLiteral("빛"),   QStringLiteral("까치"),    QStringLiteral("쌓인"),   QStringLiteral("등대"),
        QStringLiteral("기도"), QStringLiteral("영광"),    QStringLiteral("찬양"),   QStringLiteral("10"),
    };
    static const QStringList rareWords{
        QStringLiteral("할렐루야"),
        QStringLiteral("호산나"),
        QStringLiteral("갈릴리"),
        QStringLiteral("베들레헴"),
    };
    QRandomGenerator random(seed);
    QList<LibraryItemInfo> infos;
    infos.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList title;
        for (int w = 0, n = 1 + int(random.bounded(3)); w < n; ++w)
            title << words.at(int(random.bounded(qsizetype(words.size()))));
        QStringList lyrics;
        for (int w = 0, n = int(random.bounded(40)); w < n; ++w)
            lyrics << words.at(int(random.bounded(qsizetype(words.size()))));
        if (i % 7 == 0)
            lyrics.insert(random.bounded(lyrics.size() + 1), rareWords.at(int(random.bounded(rareWords.size()))));
        QString text = title.join(u' ') + u'\n' + lyrics.join(u' ');
        if (i % 17 == 0)
            text = text.normalized(QString::NormalizationForm_D);
        const HangulSearch::Prepared keys = HangulSearch::prepared(text);
        LibraryItemInfo info(QString::number(i), {}, title.join(u' '));
        info.normalizedSearch = keys.normalized;
        info.searchInitials = keys.initials;
        infos.append(info);
    }
    return infos;
}

QList<LibraryItemInfo> libraryOf(const QStringList& texts)
{
    QList<LibraryItemInfo> infos;
    for (const QString& text : texts) {
        const HangulSearch::Prepared keys = HangulSearch::prepared(text);
        LibraryItemInfo info(QString::number(infos.size()), {}, text);
        info.normalizedSearch = keys.normalized;
        info.searchInitials = keys.initials;
        infos.append(info);
    }
    return infos;
}

std::vector<std::uint32_t> linear(const QList<LibraryItemInfo>& infos, const HangulSearch::Query& query)
{
    std::vector<std::uint32_t> positions;
    for (qsizetype i = 0; i < infos.size(); ++i)
        if (query.matches(infos.at(i).normalizedSearch, infos.at(i).searchInitials))
            positions.push_back(std::uint32_t(i));
    return positions;
}

} // namespace

class tst_LibrarySearchIndex : public QObject {
    Q_OBJECT

private slots:
    void equalsTheLinearFilterForEveryPrefix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("initials") << QStringLiteral("ㄴㅇㅇㅇㄱㅎㄹ");
        QTest::newRow("tense initials") << QStringLiteral("ㄲㅊ");
        QTest::newRow("syllables") << QStringLiteral("나의 안에 거하라");
        QTest::newRow("across words") << QStringLiteral("은혜사랑");
        QTest::newRow("decomposed query") << QStringLiteral("주님 은혜").normalized(QString::NormalizationForm_D);
        QTest::newRow("latin with case") << QStringLiteral("AMAZING Grace");
        QTest::newRow("digits") << QStringLiteral("10 빛");
        QTest::newRow("no match") << QStringLiteral("없는노래제목");
        QTest::newRow("mixed initials and syllable") << QStringLiteral("ㅈ님");
        QTest::newRow("rare word") << QStringLiteral("할렐루야 은혜");
        QTest::newRow("rare then common") << QStringLiteral("베들레헴주님");
        QTest::newRow("rare initials") << QStringLiteral("ㅎㅅㄴㅈㄴ");
    }

    void equalsTheLinearFilterForEveryPrefix()
    {
        QFETCH(QString, typed);
        const QList<LibraryItemInfo> infos = seededLibrary(3000, 36);
        const LibrarySearchIndex index(infos);
        QCOMPARE(index.size(), infos.size());
        std::optional<LibrarySearchIndex::Result> previous;
        bool someHit = false;
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            const std::optional<HangulSearch::Query> query = HangulSearch::Query::make(typed.left(length));
            if (!query)
                continue;
            const std::vector<std::uint32_t> expected = linear(infos, *query);
            // Narrowed from the keystroke before, and afresh.
            const LibrarySearchIndex::Result narrowed = index.search(*query, previous ? &*previous : nullptr);
            QCOMPARE(narrowed.positions, expected);
            QCOMPARE(index.search(*query).positions, expected);
            someHit = someHit || !expected.empty();
            previous = narrowed;
        }
        // Deleting back to a shorter query must not narrow from the longer one.
        for (qsizetype length = typed.size() - 1; length >= 1; --length) {
            const std::optional<HangulSearch::Query> query = HangulSearch::Query::make(typed.left(length));
            if (!query)
                continue;
            const LibrarySearchIndex::Result shorter = index.search(*query, previous ? &*previous : nullptr);
            QCOMPARE(shorter.positions, linear(infos, *query));
            previous = shorter;
        }
        QVERIFY(someHit || typed == QStringLiteral("없는노래제목"));
    }

    // Keystrokes that grow a query at its end are checked only where the
    // shorter query was found: a record whose first find does not continue,
    // but a later one does, must stay; one whose find ends with its key must
    // not be read past its end; a query grown at its start or changed in the
    // middle is answered afresh.
    void equalsTheLinearFilterAlongASequence_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sequence");
        const QStringList texts{
            QStringLiteral("가나다라마 가나다라바"),
            QStringLiteral("가나다라"),
            QStringLiteral("나다라바"),
            QStringLiteral("가나다라마"),
            QStringLiteral("가나 다라 바사"),
            QStringLiteral("ㄱㄴㄷㄹ 가나다라바사"),
            QStringLiteral("xx가나다라바"),
            QStringLiteral("가나다가나다라바"),
        };
        QTest::newRow("later find continues")
            << texts
            << QStringList{QStringLiteral("가나다라"), QStringLiteral("가나다라바"), QStringLiteral("가나다라바사")};
        QTest::newRow("find at the key's end")
            << texts << QStringList{QStringLiteral("가나다라"), QStringLiteral("가나다라마")};
        QTest::newRow("grown at the start")
            << texts
            << QStringList{QStringLiteral("나다라바"), QStringLiteral("가나다라바"), QStringLiteral("가나다라바사")};
        QTest::newRow("changed in the middle")
            << texts
            << QStringList{QStringLiteral("가나다라바"), QStringLiteral("가나다마바"), QStringLiteral("가나다라바")};
        QTest::newRow("overlapping repeat") << texts
                                            << QStringList{QStringLiteral("가나다가"), QStringLiteral("가나다가나"),
                                                           QStringLiteral("가나다가나다라바")};
        QTest::newRow("initials") << texts
                                  << QStringList{QStringLiteral("ㄱㄴㄷㄹ"), QStringLiteral("ㄱㄴㄷㄹㅂ"),
                                                 QStringLiteral("ㄱㄴㄷㄹㅂㅅ")};
    }

    void equalsTheLinearFilterAlongASequence()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sequence);
        const QList<LibraryItemInfo> infos = libraryOf(texts);
        const LibrarySearchIndex index(infos);
        std::optional<LibrarySearchIndex::Result> previous;
        for (const QString& typed : sequence) {
            const HangulSearch::Query query = *HangulSearch::Query::make(typed);
            const LibrarySearchIndex::Result result = index.search(query, previous ? &*previous : nullptr);
            QCOMPARE(result.positions, linear(infos, query));
            previous = result;
        }
        QVERIFY(!previous->positions.empty());
    }

    void emptyIndexFindsNothing()
    {
        const LibrarySearchIndex index;
        QVERIFY(index.search(*HangulSearch::Query::make(QStringLiteral("ㄱ"))).positions.empty());
        QVERIFY(index.search(*HangulSearch::Query::make(QStringLiteral("가나다라"))).positions.empty());
    }
};

QTEST_GUILESS_MAIN(tst_LibrarySearchIndex)
#include "tst_LibrarySearchIndex.moc"
