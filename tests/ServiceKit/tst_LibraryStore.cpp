// The song library store over a real songs folder: rescans that reuse the
// index, the follow-up scan, the folder watch, which items keep their loaded
// song, and the filtered list with its categories and empty count.

#include "../Support/SongFixtures.h"

#include <ServiceKit/Library/LibraryStore.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Text/HangulSearch.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace vesperon;
using namespace vesperon::test;

// The category column of the data-driven test holds this type. Test data columns are stored by
// meta type, and the macro has to stand at global scope, hence its place above the unnamed
// namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Writes a song of one group with one slide, holding at most one text box. Empty lyrics leave the
// slide without elements, which is how a test makes a song that emptyCount() counts. Calling it
// again for the same path replaces the song; a new pointSize alone changes the look but neither
// title, lyrics nor category.
void writeSong(const QString& path, const QString& lyrics, std::optional<QString> category = std::nullopt,
               double pointSize = 40)
{
    QList<SlideElement> elements;
    if (!lyrics.isEmpty())
        elements.append(textBox({StyledRun{lyrics, textStyle(QStringLiteral("Noto Sans CJK KR"), pointSize)}}));
    // The title is the file name without its last suffix, so tests can expect "나의 등대" from "나의
    // 등대.vesperon".
    SongPtr song = songWith({groupWith({slideWith(elements)})}, QSizeF(1920, 1080), QFileInfo(path).completeBaseName(),
                            QUrl::fromLocalFile(path));
    song->category = std::move(category);
    song->write(QUrl::fromLocalFile(path));
}

// A songs folder, its index file and a store over them that counts song reads.
struct Library {
    // Declared first because songs and index are built from it. Members go in reverse order, so
    // the store is destroyed before the temporary folder is deleted.
    QTemporaryDir dir;
    QString songs = dir.filePath(QStringLiteral("곡"));
    // The index lies beside the songs folder, not in it, so saving it does not touch the folder
    // that the watch test observes.
    QString index = dir.filePath(QStringLiteral("library-index-v2.json"));
    // Shared with the indexer, which keeps its own reference, and atomic so that counting and
    // reading may happen on different threads. Nothing resets it except the tests themselves.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<LibraryStore> store;

    Library() { QDir().mkpath(songs); }

    QString path(const QString& name) const { return QDir(songs).filePath(name); }

    // Replaces any earlier store, so a reference returned by a previous call dangles afterwards.
    // The folder, the index file and the read count carry over, which is what lets a test play a
    // second program start.
    LibraryStore& open()
    {
        store = std::make_unique<LibraryStore>(QUrl::fromLocalFile(songs), nullptr, index);
        store->setIndexer([reads = reads](const QUrl& url) {
            ++*reads;
            return LibraryIndex::indexFile(url);
        });
        return *store;
    }

    // One rescan, waited for until its index is written.
    bool rescan()
    {
        // The spy must exist before reload(), and wait() counts only signals that arrive while it
        // runs the event loop. False means that no index was saved within five seconds.
        QSignalSpy saved(store.get(), &LibraryStore::indexSaved);
        store->reload();
        return saved.wait(5000);
    }

    QStringList titles(const QList<LibraryItemPtr>& items) const
    {
        QStringList result;
        for (const LibraryItemPtr& item : items)
            result << item->info.title;
        return result;
    }
};

// Waits until the store shows the answer to its newest query.
bool settle(const LibraryStore& store)
{
    // Polling this way keeps processing events, so an answer computed on another thread can be
    // delivered here. It returns at once when nothing is pending and gives false after five
    // seconds.
    return QTest::qWaitFor([&store] { return !store.isFiltering(); }, 5000);
}

QStringList titlesOf(const QList<LibraryItemPtr>& items)
{
    QStringList result;
    for (const LibraryItemPtr& item : items)
        result << item->info.title;
    return result;
}

// A record as a scan makes it, with its search keys, in memory.
LibraryItemInfo record(const QString& title, const QString& lyrics, std::optional<QString> category = std::nullopt)
{
    const QString path = QStringLiteral("/songs/") + title + QStringLiteral(".vesperon");
    LibraryItemInfo info(path, QUrl::fromLocalFile(path), title);
    info.slideCount = 1;
    // The category is stored composed, because categories are compared code unit by code unit and
    // a decomposed spelling of the same word would not be equal.
    info.category =
        category ? std::optional<QString>(category->normalized(QString::NormalizationForm_C)) : std::nullopt;
    info.searchText = lyrics + QLatin1Char('\n') + title;
    // Both key fields have to be filled, since referenceFilter() and the search index match
    // against these and not against searchText. The title comes first here, while searchText
    // starts with the lyrics.
    const HangulSearch::Prepared keys = HangulSearch::prepared(title + QLatin1Char('\n') + lyrics);
    info.normalizedSearch = keys.normalized;
    info.searchInitials = keys.initials;
    return info;
}

// Enough songs that a search has something to narrow: titles that share
// beginnings, lyrics in Korean and English, two categories.
QList<LibraryItemInfo> searchRecords()
{
    // Titles and lyrics are paired by position, ten of each, so an entry added to one list needs
    // its partner in the other.
    const QStringList titles{
        QStringLiteral("나의 등대"),     QStringLiteral("나의 영혼이"), QStringLiteral("나 같은 죄인"),
        QStringLiteral("놀라운 은혜"),   QStringLiteral("은혜"),        QStringLiteral("기도"),
        QStringLiteral("Amazing Grace"), QStringLiteral("주 은혜임을"), QStringLiteral("내 영혼의 그윽히"),
        QStringLiteral("하나님의 은혜")};
    const QStringList lyrics{QStringLiteral("주는 나의 등대"),      QStringLiteral("나의 영혼이 잠잠히"),
                             QStringLiteral("살리신 주"),           QStringLiteral("놀라운 은혜 나 같은 죄인"),
                             QStringLiteral("은혜 아니면"),         QStringLiteral("조용히 기도"),
                             QStringLiteral("how sweet the sound"), QStringLiteral("주 은혜임을 고백해"),
                             QStringLiteral("깊은 곳에서"),         QStringLiteral("나를 지으신 이가")};
    QList<LibraryItemInfo> infos;
    // Six rounds of ten titles give 60 records. The round number at the end keeps titles and paths
    // distinct, as in "은혜 0" to "은혜 5". Positions 0, 3, 6 and 9 of each round carry the category,
    // 24 records in all, and the rest have none.
    for (int round = 0; round < 6; ++round)
        for (qsizetype i = 0; i < titles.size(); ++i)
            infos.append(record(titles.at(i) + QStringLiteral(" %1").arg(round), lyrics.at(i),
                                i % 3 == 0 ? std::optional<QString>(QStringLiteral("찬양")) : std::nullopt));
    return infos;
}

// What the filter answered when it ran in the keystroke itself: every item in
// listing order whose record passes the category and matches the query.
QStringList referenceFilter(const QList<LibraryItemPtr>& items, const QString& text,
                            const std::optional<QString>& category)
{
    // No query comes back for text with nothing to search for, and then only the category decides.
    // An item without a category never equals a given one, so choosing a category leaves it out.
    const std::optional<HangulSearch::Query> query = HangulSearch::Query::make(text);
    const std::optional<QString> composed =
        category ? std::optional<QString>(category->normalized(QString::NormalizationForm_C)) : std::nullopt;
    QStringList titles;
    for (const LibraryItemPtr& item : items)
        if ((!composed || item->info.category == composed) &&
            (!query || query->matches(item->info.normalizedSearch, item->info.searchInitials)))
            titles << item->info.title;
    return titles;
}

// A filter that holds its answers until the test lets them go, and notes
// which queries it ran and on which threads.
struct HeldFilter {
    // Held by shared pointer because the store keeps a copy of the filter. In the tests the
    // HeldFilter is declared after the store and so destroyed before it, yet the filter's gate and
    // lists must stay alive.
    struct Shared {
        // Starts with no permits, so each run of the filter blocks until release() lets it
        // through.
        QSemaphore gate;
        // Guards queries and threads, which the worker appends to while the test reads them.
        QMutex mutex;
        QStringList queries;
        QList<QThread*> threads;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    LibraryStore::Filter filter() const
    {
        return [shared = shared](const LibraryStore::FilterRequest& request) {
            {
                // The run is noted before it blocks, so a test that sees the query in the list
                // knows that its answer is still held. The lock ends with this inner block: kept
                // across the gate, it would make queries() and threads() block the test, which
                // could then never call release().
                QMutexLocker lock(&shared->mutex);
                shared->queries << request.query;
                shared->threads << QThread::currentThread();
            }
            shared->gate.acquire();
            // Once let through, the store's own filter does the work, so the answers are real and
            // only their timing is controlled.
            return LibraryStore::filter(request);
        };
    }
    // Permits add up and can be given ahead of a run. A test has to release at least as many as
    // the runs it starts, or a worker stays blocked at the gate.
    void release(int answers) const { shared->gate.release(answers); }
    QStringList queries() const
    {
        QMutexLocker lock(&shared->mutex);
        return shared->queries;
    }
    QList<QThread*> threads() const
    {
        QMutexLocker lock(&shared->mutex);
        return shared->threads;
    }
};

} // namespace

// The tests up to the category test work on real files through Library, with rescan() to drive the
// store. The later ones hand searchRecords() straight to apply() and compare with
// referenceFilter(), using HeldFilter where the order of keystrokes and answers matters. Items are
// compared as shared pointers, so equality there means the same object and not just an equal
// record.
class tst_LibraryStore : public QObject {
    Q_OBJECT

private slots:
    void unchangedFolderReadsNoSong()
    {
        Library library;
        // Twelve songs show that numbers in titles sort by value: the checks below expect "곡 2"
        // second and "곡 12" last, where a plain text sort would put "곡 10" second and "곡 9" last.
        for (int i = 1; i <= 12; ++i)
            writeSong(library.path(QStringLiteral("곡 %1.vesperon").arg(i)), QStringLiteral("가사 %1").arg(i));
        LibraryStore& store = library.open();
        QVERIFY(!store.hasPublished());
        QVERIFY(library.rescan());
        QCOMPARE(library.reads->load(), 12);
        QCOMPARE(store.items().size(), 12);
        QCOMPARE(store.items().at(1)->info.title, QStringLiteral("곡 2"));
        QCOMPARE(store.items().last()->info.title, QStringLiteral("곡 12"));

        *library.reads = 0;
        QVERIFY(library.rescan());
        QCOMPARE(library.reads->load(), 0);

        // A new store over the same index: a warm start reads nothing either.
        LibraryStore& warm = library.open();
        // The new store starts without items, so the records can only come from the index file.
        // That file is complete, because the earlier rescan() waited for it to be saved.
        QVERIFY(library.rescan());
        QCOMPARE(library.reads->load(), 0);
        QCOMPARE(warm.items().size(), 12);
    }

    // Four calls give two publications: the first call's scan, and one follow-up for the three
    // that arrive while it runs.
    void reloadsDuringAScanRunOnceMore()
    {
        Library library;
        for (int i = 0; i < 30; ++i)
            writeSong(library.path(QStringLiteral("%1.vesperon").arg(i)), QStringLiteral("가사"));
        LibraryStore& store = library.open();
        QSignalSpy published(&store, &LibraryStore::published);
        QSignalSpy loading(&store, &LibraryStore::isLoadingChanged);
        store.reload();
        QVERIFY(store.isLoading());
        store.reload();
        store.reload();
        store.reload();
        QTRY_COMPARE(published.size(), 2);
        // Time for a third publication to show up, should the calls not have been merged.
        QTest::qWait(300);
        QCOMPARE(published.size(), 2);
        QVERIFY(!store.isLoading());
    }

    // The scan's worker matches records against the items of its start; an
    // item removed meanwhile must not come back as the removed object (its
    // song was moved away), while the untouched items keep theirs.
    void itemRemovedDuringAScanIsNotRevived()
    {
        Library library;
        for (const char* name : {"a.vesperon", "b.vesperon", "c.vesperon"})
            writeSong(library.path(QString::fromUtf8(name)), QStringLiteral("가사"));
        LibraryStore& store = library.open();
        QVERIFY(library.rescan());
        const QList<LibraryItemPtr> before = store.items();
        QCOMPARE(before.size(), 3);

        QSignalSpy published(&store, &LibraryStore::published);
        store.reload();
        // Removed right after reload(), before the event loop runs again, so the scan's result
        // cannot have been taken over yet.
        store.remove(before.at(1));
        QCOMPARE(library.titles(store.items()), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QVERIFY(published.wait(5000));
        // The file is still there, so the scan lists it again, as a new item.
        QCOMPARE(library.titles(store.items()),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(store.items().at(0), before.at(0));
        // The list before still owns the removed item, so its address cannot be reused and a
        // different pointer really means a new item.
        QVERIFY(store.items().at(1) != before.at(1));
        QCOMPARE(store.items().at(2), before.at(2));
        QCOMPARE(store.filteredItems(), store.items());
    }

    void changedRecordsGetNewItemsOthersKeepTheirSong()
    {
        Library library;
        const QString a = library.path(QStringLiteral("a.vesperon"));
        const QString b = library.path(QStringLiteral("b.vesperon"));
        const QString c = library.path(QStringLiteral("c.vesperon"));
        writeSong(a, QStringLiteral("첫 가사"));
        writeSong(b, QStringLiteral("둘째 가사"));
        writeSong(c, QStringLiteral("셋째 가사"));
        LibraryStore& store = library.open();
        QVERIFY(library.rescan());
        const LibraryItemPtr itemA = store.items().at(0);
        const LibraryItemPtr itemB = store.items().at(1);
        const LibraryItemPtr itemC = store.items().at(2);
        // Every item gets a loaded song, so the checks after the rescan can tell a kept song from
        // a dropped one.
        for (const LibraryItemPtr& item : {itemA, itemB, itemC})
            item->loaded = SongLoader::load(item->info.url);

        // a: the lyrics change (the row shows it); b: only the look changes, so
        // size and date move but the listing stays; c: untouched.
        QTest::qWait(1100); // a date at least a second later
        writeSong(a, QStringLiteral("바뀐 가사"), QStringLiteral("찬양"));
        writeSong(b, QStringLiteral("둘째 가사"), std::nullopt, 72);
        QSignalSpy filtered(&store, &LibraryStore::filteredItemsChanged);
        QVERIFY(library.rescan());

        QCOMPARE(store.items().size(), 3);
        QVERIFY(store.items().at(0) != itemA);
        QCOMPARE(store.items().at(0)->info.category, QStringLiteral("찬양"));
        QVERIFY(!store.items().at(0)->loaded);
        // The list on show contains the replaced row, so its watchers have to be told even though
        // the number of rows is unchanged.
        QVERIFY(filtered.size() >= 1);
        QCOMPARE(store.filteredItems().at(0), store.items().at(0));
        // A file changed on disk is read again when reopened, never shown or saved from memory.
        QVERIFY(!store.items().at(1)->loaded);
        // The item is no longer the same, yet sameListing() holds, because only the point size
        // went from 40 to 72 and nothing a row shows has changed.
        QVERIFY(store.items().at(1)->info.sameListing(itemB->info));
        // An unchanged record keeps its item and its song.
        QCOMPARE(store.items().at(2), itemC);
        QVERIFY(itemC->loaded);

        // A rescan with nothing changed keeps every item and tells nobody.
        const QList<LibraryItemPtr> before = store.items();
        // These spies see only the second rescan: the first one's signals came before items was
        // created, and filtered is cleared below.
        QSignalSpy items(&store, &LibraryStore::itemsChanged);
        filtered.clear();
        QVERIFY(library.rescan());
        QCOMPARE(store.items(), before);
        QCOMPARE(items.size(), 0);
        QCOMPARE(filtered.size(), 0);
    }

    void damagedSongIsRetriedUntilRepaired()
    {
        Library library;
        const QString broken = library.path(QStringLiteral("깨진.vesperon"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An unfinished JSON object, which cannot be parsed as a song.
        file.write("{");
        file.close();
        writeSong(library.path(QStringLiteral("좋은.vesperon")), QStringLiteral("가사"));
        LibraryStore& store = library.open();
        QVERIFY(library.rescan());
        QCOMPARE(library.titles(store.items()), QStringList{QStringLiteral("좋은")});
        *library.reads = 0;
        QVERIFY(library.rescan());
        // The one read is the damaged file, tried again although it has not changed; the good song
        // comes from the index.
        QCOMPARE(library.reads->load(), 1);
        writeSong(broken, QStringLiteral("고친 가사"));
        QVERIFY(library.rescan());
        QCOMPARE(library.titles(store.items()), (QStringList{QStringLiteral("깨진"), QStringLiteral("좋은")}));
    }

    void folderEventsRescanOnceAfterTheBurst()
    {
        Library library;
        writeSong(library.path(QStringLiteral("0.vesperon")), QStringLiteral("가사"));
        LibraryStore& store = library.open();
        QVERIFY(library.rescan());
        store.startWatching();
        // Created after the first rescan, so only publications caused by the folder events are
        // counted.
        QSignalSpy published(&store, &LibraryStore::published);
        for (int i = 1; i <= 20; ++i)
            writeSong(library.path(QStringLiteral("%1.vesperon").arg(i)), QStringLiteral("가사 %1").arg(i));
        QTest::qWait(250);
        QCOMPARE(published.size(), 0); // still within the burst's quiet time
        QTRY_COMPARE(published.size(), 1);
        // Long enough for a second rescan to appear if the burst had been split.
        QTest::qWait(700);
        QCOMPARE(published.size(), 1);
        // The song written at the start plus the twenty of the burst.
        QCOMPARE(store.items().size(), 21);

        // Deleting the folder empties the library and leaves an empty index.
        QVERIFY(QDir(library.songs).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(store.items().isEmpty(), 5000);
        // The index is saved after the items change, so this has to be waited for as well. The
        // bytes are compared below because a count of zero alone does not show what the file
        // holds.
        QTRY_COMPARE(LibraryIndex::load(library.index).size(), 0);
        QFile index(library.index);
        QVERIFY(index.open(QIODevice::ReadOnly));
        QCOMPARE(index.readAll(), QByteArray("[]"));
        QVERIFY(store.filteredItems().isEmpty());
        QCOMPARE(store.emptyCount(), 0);
    }

    void filterCategoriesAndEmptyCount()
    {
        Library library;
        writeSong(library.path(QStringLiteral("나의 등대.vesperon")), QStringLiteral("주는 나의 등대"),
                  QStringLiteral("찬양"));
        writeSong(library.path(QStringLiteral("Deck.vesperon")), QString(), QStringLiteral("Presentation"));
        // This category is the same word as the first song's but decomposed. It must fold into one
        // entry, so categories() lists two names and the selection further down finds both songs.
        writeSong(library.path(QStringLiteral("은혜.vesperon")), QStringLiteral("놀라운 은혜"),
                  QStringLiteral("찬양").normalized(QString::NormalizationForm_D));
        writeSong(library.path(QStringLiteral("기도.vesperon")), QStringLiteral("조용히 기도"));
        LibraryStore& store = library.open();
        QVERIFY(library.rescan());

        QCOMPARE(store.categories(), (QStringList{QStringLiteral("Presentation"), QStringLiteral("찬양")}));
        QCOMPARE(store.emptyCount(), 1); // Deck: no text, no picture
        QCOMPARE(store.filteredItems().size(), 4);

        // The initials of 나, 의, 등 and 대; the space in the title does not break the match.
        store.setSearchQuery(QStringLiteral("ㄴㅇㄷㄷ"));
        QVERIFY(settle(store));
        QCOMPARE(library.titles(store.filteredItems()), QStringList{QStringLiteral("나의 등대")});
        store.setSearchQuery(QStringLiteral("은혜"));
        QVERIFY(settle(store));
        QCOMPARE(library.titles(store.filteredItems()), QStringList{QStringLiteral("은혜")});
        // Blanks alone count as no query, so only the category chosen next narrows the list. One
        // wait after both setters is enough, since it lasts until the newest request is answered.
        store.setSearchQuery(QStringLiteral("   "));
        store.setSelectedCategory(QStringLiteral("찬양"));
        QVERIFY(settle(store));
        QCOMPARE(library.titles(store.filteredItems()),
                 (QStringList{QStringLiteral("나의 등대"), QStringLiteral("은혜")}));
        // These initials fit 기도, which has no category, so it stays hidden until the category is
        // cleared below.
        store.setSearchQuery(QStringLiteral("ㄱㄷ"));
        QVERIFY(settle(store));
        QVERIFY(store.filteredItems().isEmpty());
        store.setSelectedCategory(std::nullopt);
        QVERIFY(settle(store));
        QCOMPARE(library.titles(store.filteredItems()), QStringList{QStringLiteral("기도")});

        // item() standardizes both paths.
        const QString odd = library.songs + QStringLiteral("/./기도.vesperon").replace(u'/', QStringLiteral("//"));
        QVERIFY(store.item(QUrl::fromLocalFile(odd)));
        QCOMPARE(store.item(QUrl::fromLocalFile(odd))->info.title, QStringLiteral("기도"));

        // remove: the row goes at once; an unknown item changes nothing.
        QSignalSpy items(&store, &LibraryStore::itemsChanged);
        store.remove(std::make_shared<LibraryItem>(LibraryItemInfo{QStringLiteral("/none"), {}, {}}));
        QCOMPARE(items.size(), 0);
        QCOMPARE(store.items().size(), 4);
        // The query still shows just this song, so the filtered list must be empty at once, before
        // settle(), and must stay empty once the new answer is in.
        store.remove(store.item(QUrl::fromLocalFile(library.path(QStringLiteral("기도.vesperon")))));
        QCOMPARE(items.size(), 1);
        QCOMPARE(store.items().size(), 3);
        QVERIFY(store.filteredItems().isEmpty());
        QVERIFY(settle(store));
        QVERIFY(store.filteredItems().isEmpty());
        // Deck was the only empty song and the only one in its category, so both the count and the
        // category entry go with it.
        store.remove(store.item(QUrl::fromLocalFile(library.path(QStringLiteral("Deck.vesperon")))));
        QCOMPARE(store.emptyCount(), 0);
        QCOMPARE(store.categories(), QStringList{QStringLiteral("찬양")});
    }

    void searchAnswersAsTheFilterInTheKeystrokeDid_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("category");
        // A typed constant, because a bare std::nullopt in a row would not have the type declared
        // for the column.
        const std::optional<QString> none;
        const std::optional<QString> praise = QStringLiteral("찬양");
        QTest::newRow("initials") << QStringLiteral("ㄴㅇㄷㄷ") << none;
        QTest::newRow("one initial, broad") << QStringLiteral("ㅇ") << none;
        QTest::newRow("syllables") << QStringLiteral("은혜") << none;
        QTest::newRow("one syllable, broad") << QStringLiteral("나") << none;
        QTest::newRow("across a space") << QStringLiteral("나의 영혼") << none;
        QTest::newRow("lyrics only") << QStringLiteral("잠잠히") << none;
        QTest::newRow("latin, any case") << QStringLiteral("GRACE") << none;
        QTest::newRow("decomposed query") << QStringLiteral("은혜").normalized(QString::NormalizationForm_D) << none;
        QTest::newRow("no match") << QStringLiteral("ㅋㅋㅋ") << none;
        QTest::newRow("blank with category") << QStringLiteral("   ") << praise;
        QTest::newRow("query with category") << QStringLiteral("ㄴㅇ") << praise;
        QTest::newRow("decomposed category")
            << QStringLiteral("은혜") << std::optional<QString>(praise->normalized(QString::NormalizationForm_D));
        QTest::newRow("unknown category") << QStringLiteral("나") << std::optional<QString>(QStringLiteral("없음"));
    }

    void searchAnswersAsTheFilterInTheKeystrokeDid()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, category);
        // Neither the folder nor the index exists. The test never scans, and apply() supplies the
        // records directly.
        LibraryStore store(QUrl::fromLocalFile(QStringLiteral("/nonexistent")), nullptr,
                           QStringLiteral("/nonexistent/index.json"));
        const QList<LibraryItemInfo> infos = searchRecords();
        // The index has to be built from the very list passed with it, since its answers are
        // positions in that list.
        store.apply(infos, std::make_shared<const LibrarySearchIndex>(infos));
        const QStringList expected = referenceFilter(store.items(), query, category);

        // All at once.
        store.setSelectedCategory(category);
        store.setSearchQuery(query);
        QVERIFY(settle(store));
        QCOMPARE(titlesOf(store.filteredItems()), expected);

        // Typed a character at a time, each answer shown before the next key,
        // so that every search narrows the one before.
        store.setSearchQuery(QString());
        QVERIFY(settle(store));
        // Prefixes are cut by code unit, so the decomposed 은혜 takes five keys, three for 은 and two
        // for 혜, and passes through incomplete syllables that have to match the reference as well.
        for (qsizetype length = 1; length <= query.size(); ++length) {
            store.setSearchQuery(query.left(length));
            QVERIFY(settle(store));
            QCOMPARE(titlesOf(store.filteredItems()), referenceFilter(store.items(), query.left(length), category));
        }

        // Typed faster than the answers come.
        store.setSearchQuery(QString());
        // Nothing is waited for between the keys, so answers can be overtaken. Only the final list
        // has to be right, and expected still holds because the items have not changed.
        for (qsizetype length = 1; length <= query.size(); ++length)
            store.setSearchQuery(query.left(length));
        QVERIFY(settle(store));
        QCOMPARE(titlesOf(store.filteredItems()), expected);
    }

    void typingFastShowsOnlyTheNewestAnswer()
    {
        LibraryStore store(QUrl::fromLocalFile(QStringLiteral("/nonexistent")), nullptr,
                           QStringLiteral("/nonexistent/index.json"));
        const QList<LibraryItemInfo> infos = searchRecords();
        store.apply(infos, std::make_shared<const LibrarySearchIndex>(infos));
        HeldFilter held;
        store.setFilter(held.filter());
        // The whole list, taken while no query is set, to show below that neither a held nor an
        // outdated answer replaces it.
        const QList<LibraryItemPtr> everything = store.filteredItems();
        QSignalSpy shown(&store, &LibraryStore::filteredItemsChanged);

        // The first key's filter is held on its worker: the keystrokes return
        // at once, and the list stays as it was meanwhile.
        for (const QString& typed : {QStringLiteral("ㄴ"), QStringLiteral("ㄴㅇ"), QStringLiteral("ㄴㅇㄷ")})
            store.setSearchQuery(typed);
        QVERIFY(QTest::qWaitFor([&held] { return held.queries().size() == 1; }, 5000));
        QCOMPARE(store.filteredItems(), everything);
        QVERIFY(store.isFiltering());
        QCOMPARE(shown.size(), 0);

        // The late answer to the first key is dropped; the newest query runs
        // next, the one between is skipped, and only its answer is shown.
        held.release(1);
        // A second run starts only after the first has ended, so by now the store has dealt with
        // the answer to "ㄴ". The short wait that follows gives a wrongly shown list time to
        // appear.
        QVERIFY(QTest::qWaitFor([&held] { return held.queries().size() == 2; }, 5000));
        QTest::qWait(50);
        QCOMPARE(store.filteredItems(), everything);
        QCOMPARE(shown.size(), 0);
        held.release(1);
        QVERIFY(settle(store));
        QCOMPARE(held.queries(), (QStringList{QStringLiteral("ㄴ"), QStringLiteral("ㄴㅇㄷ")}));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(titlesOf(store.filteredItems()), referenceFilter(store.items(), QStringLiteral("ㄴㅇㄷ"), {}));
        QVERIFY(!store.filteredItems().isEmpty());

        // Every filter ran off the GUI thread.
        for (QThread* thread : held.threads())
            QVERIFY(thread != QThread::currentThread());
    }

    void aClearedFieldShowsEverySongAtOnceAndDropsTheLateAnswer()
    {
        LibraryStore store(QUrl::fromLocalFile(QStringLiteral("/nonexistent")), nullptr,
                           QStringLiteral("/nonexistent/index.json"));
        const QList<LibraryItemInfo> infos = searchRecords();
        store.apply(infos, std::make_shared<const LibrarySearchIndex>(infos));
        HeldFilter held;
        store.setFilter(held.filter());
        store.setSearchQuery(QStringLiteral("은혜"));
        QVERIFY(QTest::qWaitFor([&held] { return held.queries().size() == 1; }, 5000));
        // An empty query needs no filter run: the full list is back before the setter returns, and
        // the count of queries stays at one to the end.
        store.setSearchQuery(QString());
        QVERIFY(!store.isFiltering());
        QCOMPARE(store.filteredItems(), store.items());
        held.release(1);
        // The released answer for "은혜" arrives during this wait and must not replace the full
        // list.
        QTest::qWait(100);
        QCOMPARE(store.filteredItems(), store.items());
        QCOMPARE(held.queries().size(), 1);
    }

    void aSongRemovedWhileTheFilterRunsDoesNotComeBack()
    {
        LibraryStore store(QUrl::fromLocalFile(QStringLiteral("/nonexistent")), nullptr,
                           QStringLiteral("/nonexistent/index.json"));
        const QList<LibraryItemInfo> infos = searchRecords();
        store.apply(infos, std::make_shared<const LibrarySearchIndex>(infos));
        store.setSearchQuery(QStringLiteral("은혜"));
        QVERIFY(settle(store));
        // A hit for "은혜" also contains "은", so the held search below finds this song too and would
        // bring it back if its answer were shown as it stands.
        const LibraryItemPtr removed = store.filteredItems().first();
        HeldFilter held;
        // Set only after the first search has settled, so that search runs unheld and the gate
        // concerns just the next one.
        store.setFilter(held.filter());
        store.setSearchQuery(QStringLiteral("은"));
        QVERIFY(QTest::qWaitFor([&held] { return held.queries().size() == 1; }, 5000));
        store.remove(removed);
        QVERIFY(!store.filteredItems().contains(removed));
        // One permit for the run already waiting, and one for a further run in case the removal
        // makes the store filter again.
        held.release(2);
        QVERIFY(settle(store));
        QVERIFY(!store.filteredItems().contains(removed));
        QCOMPARE(titlesOf(store.filteredItems()), referenceFilter(store.items(), QStringLiteral("은"), {}));
    }
};

// No GUI is needed, but this main still provides the application object and event loop on which
// the signals, waits and folder watch depend.
QTEST_GUILESS_MAIN(tst_LibraryStore)
#include "tst_LibraryStore.moc"
