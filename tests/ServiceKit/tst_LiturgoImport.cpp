/*
 * Checks how a Liturgo service turns into a playlist. The helpers build a service and library
 * records in memory, LiturgoImport::make combines them with a songs folder and a time zone, and
 * the tests compare the resulting name, entries and list of missing titles. Matching rests on
 * titleKey, so its rows pin down the normal form of a title before the matching rows use it. The
 * paths under the folder are only compared as text, so no song file has to exist.
 */
#include <ServiceKit/Playlists/LiturgoImport.h>

#include <QDir>
#include <QtTest>

using namespace vesperon;

namespace {

// libraryOf writes the same folder into its paths by hand, so a change here has to be made there
// as well.
const QString folder = QStringLiteral("/songs");

// Id and title of the song are both derived from the item's title, so two items with equal titles
// carry the same song id. The two trailing optionals stay empty; a test that needs a key or an
// arrangement sets it afterwards.
Liturgo::Item songItem(qint64 position, const QString& title, const QString& kind = QStringLiteral("song"))
{
    Liturgo::Item item;
    item.position = position;
    item.kind = kind;
    item.title = title;
    item.song = Liturgo::Song{QStringLiteral("id-") + title, title, std::nullopt, std::nullopt};
    return item;
}

// The start is 02:00 UTC on 8 March 2026. Tests that care about the date replace startsAt; the
// others pass UTC and do not look at the name.
Liturgo::Service serviceOf(const QList<Liturgo::Item>& items)
{
    return {QStringLiteral("s1"), QStringLiteral("주일 예배"), QDateTime(QDate(2026, 3, 8), QTime(2, 0), Qt::UTC), 0,
            items};
}

QList<LibraryItemInfo> libraryOf(const QStringList& titles)
{
    QList<LibraryItemInfo> library;
    int n = 0;
    for (const QString& title : titles) {
        // The running number keeps paths apart when titles repeat: two records titled "Grace"
        // become 1-Grace.vesperon and 2-Grace.vesperon, so a test can tell which of them was
        // picked.
        const QString path = QStringLiteral("/songs/%1-%2.vesperon").arg(++n).arg(title);
        library.append(LibraryItemInfo(path, QUrl::fromLocalFile(path), title));
    }
    return library;
}

// "title→path" per entry, for compact comparison.
QStringList entries(const LiturgoImport::Result& result)
{
    // The folder is dropped from each line; where an entry's folder matters, the test checks it
    // separately.
    QStringList lines;
    for (const PlaylistStore::Item& item : result.items)
        lines.append(item.title + QStringLiteral("→") + QFileInfo(item.path).fileName());
    return lines;
}

} // namespace

class TestLiturgoImport : public QObject {
    Q_OBJECT

private slots:
    // A leading number goes together with its 장, 번 or full stop, then spaces, punctuation and
    // symbols go, and letters become lower case. "3. Amazing Grace!" thus gives "amazinggrace",
    // while the 23 in "Psalm 23" stays because it does not lead.
    void titleKey_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("hymn number and 장") << "  305장 나 같은 죄인 살리신"
                                            << "나같은죄인살리신";
        QTest::newRow("번") << "12번 주 하나님"
                            << "주하나님";
        QTest::newRow("full stop") << "3. Amazing Grace!"
                                   << "amazinggrace";
        QTest::newRow("digits later stay") << "Psalm 23"
                                           << "psalm23";
        // Nothing is left once the number is gone. An empty key is contained in any other key, so
        // matching has to treat it apart; the "number only" rows below cover that.
        QTest::newRow("only a number") << "305장"
                                       << "";
        QTest::newRow("fullwidth digits") << "３０５장 은혜"
                                          << "은혜";
        QTest::newRow("punctuation and case") << "Holy, Holy, HOLY!"
                                              << "holyholyholy";
        // Form D splits each syllable into its jamo. The key has to come out composed, or one
        // title spelled in two ways would give two keys.
        QTest::newRow("decomposed Hangul") << QString("은혜").normalized(QString::NormalizationForm_D) << "은혜";
        QTest::newRow("emoji dropped") << "기쁨 🎵"
                                       << "기쁨";
        // U+10400 takes two UTF-16 units, and neither half is a letter by itself. The key must be
        // built by code point to keep it and to lower it to U+10428; the emoji above is also a
        // pair, but no letter, so it goes.
        QTest::newRow("supplementary letter kept") << "𐐀 song"
                                                   << "𐐨song";
        QTest::newRow("empty") << ""
                               << "";
    }
    void titleKey()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        QCOMPARE(LiturgoImport::titleKey(title), key);
    }

    // The rows go from the strictest match to the loosest: the title itself, then equal keys, then
    // one key contained in the other. An empty third column means that the title is expected to be
    // reported as missing.
    void matching_data()
    {
        QTest::addColumn<QStringList>("library");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("found"); // library title, or empty when missing
        QTest::newRow("exact title") << QStringList{"은혜", "Grace"} << "Grace"
                                     << "Grace";
        QTest::newRow("decomposed library title")
            << QStringList{QString("은혜").normalized(QString::NormalizationForm_D)} << "은혜"
            << QString("은혜").normalized(QString::NormalizationForm_D);
        QTest::newRow("key with hymn number") << QStringList{"나 같은 죄인 살리신"} << "305장 나 같은 죄인 살리신"
                                              << "나 같은 죄인 살리신";
        // Keys are compared, not titles: "다시오실" lies inside "주님다시오실때까지" and in no other key of
        // this library.
        QTest::newRow("contained in one") << QStringList{"주님 다시 오실 때까지", "은혜"} << "다시 오실"
                                          << "주님 다시 오실 때까지";
        // Containment also counts the other way round: the service's key "놀라운은혜live" holds the
        // library's key "은혜".
        QTest::newRow("contains one") << QStringList{"은혜", "사랑"} << "놀라운 은혜 (Live)"
                                      << "은혜";
        // "주사랑" lies in both "주사랑1" and "주사랑2". With two candidates neither is picked, since a
        // wrong song would be worse than a missing one.
        QTest::newRow("contained in two") << QStringList{"주 사랑 1", "주 사랑 2"} << "주 사랑"
                                          << "";
        // Equal titles are no such ambiguity: the first record in library order wins, which the
        // path comparison in matching() confirms.
        QTest::newRow("first of equal titles") << QStringList{"Grace", "Grace"} << "Grace"
                                               << "Grace";
        // The key is empty here, so this match can come from the title alone.
        QTest::newRow("number only, exact title") << QStringList{"305장"} << "305장"
                                                  << "305장";
        // "305장" and "306장" both have an empty key. Comparing those keys would wrongly make them
        // the same song.
        QTest::newRow("number only, no exact title") << QStringList{"306장", "1."} << "305장"
                                                     << "";
        QTest::newRow("empty library") << QStringList{} << "Grace"
                                       << "";
        // There is no minimum length for containment: the single letter "a" is found in "banana",
        // and "은혜" does not compete.
        QTest::newRow("one letter key") << QStringList{"a", "은혜"} << "banana"
                                        << "a";
    }
    void matching()
    {
        QFETCH(QStringList, library);
        QFETCH(QString, title);
        QFETCH(QString, found);
        const QList<LibraryItemInfo> records = libraryOf(library);
        const LiturgoImport::Result result =
            LiturgoImport::make(serviceOf({songItem(1, title)}), records, folder, QTimeZone::utc());
        QCOMPARE(result.items.size(), 1);
        const PlaylistStore::Item& entry = result.items[0];
        QCOMPARE(entry.kind, PlaylistStore::Item::Kind::song);
        // A title without a match still gets its entry, with the service's title and a path in the
        // songs folder, and is listed in missing besides.
        if (found.isEmpty()) {
            QCOMPARE(result.missing, QStringList{title});
            QCOMPARE(entry.title, title);
            QCOMPARE(QFileInfo(entry.path).absolutePath(), folder);
        } else {
            QVERIFY(result.missing.isEmpty());
            QCOMPARE(entry.title, found);
            // The first record with that title in the library's order.
            const auto record = std::find_if(records.begin(), records.end(),
                                             [&](const LibraryItemInfo& r) { return r.title == found; });
            QCOMPARE(entry.path, record->url.toLocalFile());
        }
    }

    // The sheet keeps the prepared titles across answers of the feed: they own
    // what they point at, so a caller's list that changes or goes leaves them whole.
    void preparedTitlesOwnTheirRecords()
    {
        // The optional lives outside the inner block, so the prepared titles outlast the list they
        // were built from.
        std::optional<LiturgoImport::LibraryTitles> titles;
        {
            QList<LibraryItemInfo> records = libraryOf({QStringLiteral("은혜"), QStringLiteral("사랑")});
            titles.emplace(records);
            // The record is overwritten before the list is cleared. If the prepared titles still
            // looked into the caller's list, "다른 노래" could turn up in the search below.
            records[0] = libraryOf({QStringLiteral("다른 노래")})[0];
            records.clear();
        }
        const LibraryItemInfo* found = titles->find(QStringLiteral("12장 은혜"));
        QVERIFY(found);
        QCOMPARE(found->title, QStringLiteral("은혜"));
        QCOMPARE(titles->find(QStringLiteral("다른 노래")), nullptr);
        // make also takes prepared titles in place of a record list. The 2 in the expected file
        // name shows that the second record kept its own path.
        const LiturgoImport::Result first =
            LiturgoImport::make(serviceOf({songItem(1, QStringLiteral("사랑"))}), *titles, folder, QTimeZone::utc());
        QCOMPARE(entries(first), QStringList{QStringLiteral("사랑→2-사랑.vesperon")});
    }

    void orderAndSkipped()
    {
        // Three items must drop out without being reported as missing: one of another kind, one
        // whose kind is "Song" with a capital S, and one of kind "song" that carries no song.
        Liturgo::Item prayer = songItem(0, QStringLiteral("기도"), QStringLiteral("prayer"));
        Liturgo::Item upperCase = songItem(1, QStringLiteral("A"), QStringLiteral("Song"));
        Liturgo::Item noSong = songItem(1, QStringLiteral("B"));
        noSong.song.reset();
        const QList<Liturgo::Item> items{songItem(3, QStringLiteral("셋")),   prayer,
                                         songItem(1, QStringLiteral("하나")), upperCase,
                                         songItem(2, QStringLiteral("둘가")), noSong,
                                         songItem(2, QStringLiteral("둘나")), songItem(3, QStringLiteral("셋"))};
        const LiturgoImport::Result result =
            LiturgoImport::make(serviceOf(items), libraryOf({QStringLiteral("하나")}), folder, QTimeZone::utc());
        // The remaining positions arrive as 3, 1, 2, 2, 3 and are sorted. Items at equal positions
        // keep the order they arrived in, so 둘가 stays ahead of 둘나.
        QCOMPARE(entries(result), QStringList({"하나→1-하나.vesperon", "둘가→둘가.vesperon", "둘나→둘나.vesperon",
                                               "셋→셋.vesperon", "셋→셋.vesperon"}));
        QCOMPARE(result.missing, QStringList({"둘가", "둘나", "셋", "셋"}));
        // The same song sung twice makes two entries, and they need different ids to be told apart
        // in the playlist.
        QVERIFY(result.items[3].id != result.items[4].id);
    }

    void missingPaths_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("slash") << "../../etc/passwd";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("leading dot") << ".hidden";
        QTest::newRow("nested") << "a/b/c";
        QTest::newRow("control") << "a\nb\tc";
        // The limit is in bytes: 400 syllables of three UTF-8 bytes make 1200. With the nine bytes
        // of ".vesperon", at most 82 syllables fit into 255.
        QTest::newRow("very long") << QString(400, QChar(u'가'));
        // An empty title still needs some stem, because a bare ".vesperon" would begin with a dot.
        QTest::newRow("empty") << "";
    }
    // However the service writes a title, the entry names one file directly in the songs folder.
    void missingPaths()
    {
        QFETCH(QString, title);
        const LiturgoImport::Result result =
            LiturgoImport::make(serviceOf({songItem(1, title)}), {}, folder, QTimeZone::utc());
        QCOMPARE(result.items.size(), 1);
        const QString path = result.items[0].path;
        const QFileInfo info(path);
        QCOMPARE(info.absolutePath(), folder);
        // A path that cleanPath leaves unchanged holds no "..", no "." step and no doubled slash.
        QCOMPARE(QDir::cleanPath(path), path);
        QVERIFY(!info.fileName().startsWith(u'.'));
        QVERIFY(info.fileName().endsWith(QStringLiteral(".vesperon")));
        QVERIFY(info.fileName().toUtf8().size() <= 255);
        // Only the path is adapted to the file system; the entry shows the title as the service
        // wrote it.
        QCOMPARE(result.items[0].title, title);
    }

    void note_data()
    {
        QTest::addColumn<std::optional<QString>>("itemKey");
        QTest::addColumn<std::optional<QString>>("songKey");
        QTest::addColumn<std::optional<QString>>("leader");
        QTest::addColumn<std::optional<QStringList>>("arrangement");
        QTest::addColumn<std::optional<QString>>("itemNote");
        QTest::addColumn<QString>("note");
        using S = std::optional<QString>;
        using L = std::optional<QStringList>;
        QTest::newRow("all four") << S("A") << S("G") << S("김") << L({"1절", "후렴", "2절"}) << S("조용히")
                                  << "키 A · 인도 김 · 1절 → 후렴 → 2절 · 조용히";
        QTest::newRow("song key") << S() << S("G") << S() << L() << S() << "키 G";
        // An empty string counts as a value given for the item: it takes precedence over the
        // song's G and then adds no part itself. Only an absent item key falls back to the song's,
        // as in the row above.
        QTest::newRow("empty element key hides song key") << S("") << S("G") << S("김") << L() << S() << "인도 김";
        // Empty parts leave no separators behind, so the whole note is empty.
        QTest::newRow("empty parts") << S() << S("") << S("") << L(QStringList{}) << S("") << "";
    }
    void note()
    {
        QFETCH(std::optional<QString>, itemKey);
        QFETCH(std::optional<QString>, songKey);
        QFETCH(std::optional<QString>, leader);
        QFETCH(std::optional<QStringList>, arrangement);
        QFETCH(std::optional<QString>, itemNote);
        QFETCH(QString, note);
        Liturgo::Item item = songItem(1, QStringLiteral("t"));
        item.key = itemKey;
        item.leader = leader;
        item.note = itemNote;
        item.song->key = songKey;
        item.song->arrangement = arrangement;
        QCOMPARE(LiturgoImport::note(item, *item.song), note);
        // The library is empty, which shows that a missing song's entry carries its note too.
        const LiturgoImport::Result result = LiturgoImport::make(serviceOf({item}), {}, folder, QTimeZone::utc());
        QCOMPARE(result.items[0].note, note);
    }

    // The date is the day in the given zone, written without leading zeros. Seoul is nine hours
    // ahead, so 15:30 UTC on 8 March is already 00:30 on the 9th; New York in December is five
    // behind, so 00:30 UTC on 1 December is still 30 November.
    void playlistName_data()
    {
        QTest::addColumn<QDateTime>("startsAt");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("name");
        QTest::newRow("11:00 Seoul") << QDateTime(QDate(2026, 3, 9), QTime(2, 0), Qt::UTC) << QByteArray("Asia/Seoul")
                                     << "주일 예배 3/9";
        QTest::newRow("after midnight UTC, Seoul")
            << QDateTime(QDate(2026, 3, 8), QTime(15, 30), Qt::UTC) << QByteArray("Asia/Seoul") << "주일 예배 3/9";
        QTest::newRow("after midnight UTC, New York") << QDateTime(QDate(2026, 12, 1), QTime(0, 30), Qt::UTC)
                                                      << QByteArray("America/New_York") << "주일 예배 11/30";
    }
    void playlistName()
    {
        QFETCH(QDateTime, startsAt);
        QFETCH(QByteArray, zone);
        QFETCH(QString, name);
        Liturgo::Service service = serviceOf({});
        service.startsAt = startsAt;
        // A system without this zone's data fails here, with a clear cause, and not later with a
        // wrong date.
        QVERIFY(QTimeZone(zone).isValid());
        const LiturgoImport::Result result = LiturgoImport::make(service, {}, folder, QTimeZone(zone));
        QCOMPARE(result.name, name);
        QVERIFY(result.items.isEmpty());
        QVERIFY(result.missing.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLiturgoImport)
#include "tst_LiturgoImport.moc"
