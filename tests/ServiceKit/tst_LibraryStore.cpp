// The song library store over a real songs folder: rescans that reuse the
// index, the follow-up scan, the folder watch, which items keep their loaded
// song, and the filtered list with its categories and empty count.

#include "../Support/SongFixtures.h"

#include <ServiceKit/LibraryStore.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

void writeSong(const QString& path, const QString& lyrics, std::optional<QString> category = std::nullopt,
               double pointSize = 40)
{
    QList<SlideElement> elements;
    if (!lyrics.isEmpty())
        elements.append(textBox({StyledRun{lyrics, textStyle(QStringLiteral("Noto Sans CJK KR"), pointSize)}}));
    SongPtr song = songWith({groupWith({slideWith(elements)})}, QSizeF(1920, 1080), QFileInfo(path).completeBaseName(),
                            QUrl::fromLocalFile(path));
    song->category = std::move(category);
    song->write(QUrl::fromLocalFile(path));
}

// A songs folder, its index file and a store over them that counts song reads.
struct Library {
    QTemporaryDir dir;
    QString songs = dir.filePath(QStringLiteral("곡"));
    QString index = dir.filePath(QStringLiteral("library-index-v2.json"));
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<LibraryStore> store;

    Library() { QDir().mkpath(songs); }

    QString path(const QString& name) const { return QDir(songs).filePath(name); }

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

} // namespace

class tst_LibraryStore : public QObject {
    Q_OBJECT

private slots:
    void unchangedFolderReadsNoSong()
    {
        Library library;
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
        QVERIFY(library.rescan());
        QCOMPARE(library.reads->load(), 0);
        QCOMPARE(warm.items().size(), 12);
    }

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
        store.remove(before.at(1));
        QCOMPARE(library.titles(store.items()), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QVERIFY(published.wait(5000));
        // The file is still there, so the scan lists it again, as a new item.
        QCOMPARE(library.titles(store.items()),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(store.items().at(0), before.at(0));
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
        QVERIFY(filtered.size() >= 1);
        QCOMPARE(store.filteredItems().at(0), store.items().at(0));
        // A file changed on disk is read again when reopened, never shown or saved from memory.
        QVERIFY(!store.items().at(1)->loaded);
        QVERIFY(store.items().at(1)->info.sameListing(itemB->info));
        // An unchanged record keeps its item and its song.
        QCOMPARE(store.items().at(2), itemC);
        QVERIFY(itemC->loaded);

        // A rescan with nothing changed keeps every item and tells nobody.
        const QList<LibraryItemPtr> before = store.items();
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
        file.write("{");
        file.close();
        writeSong(library.path(QStringLiteral("좋은.vesperon")), QStringLiteral("가사"));
        LibraryStore& store = library.open();
        QVERIFY(library.rescan());
        QCOMPARE(library.titles(store.items()), QStringList{QStringLiteral("좋은")});
        *library.reads = 0;
        QVERIFY(library.rescan());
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
        QSignalSpy published(&store, &LibraryStore::published);
        for (int i = 1; i <= 20; ++i)
            writeSong(library.path(QStringLiteral("%1.vesperon").arg(i)), QStringLiteral("가사 %1").arg(i));
        QTest::qWait(250);
        QCOMPARE(published.size(), 0); // still within the burst's quiet time
        QTRY_COMPARE(published.size(), 1);
        QTest::qWait(700);
        QCOMPARE(published.size(), 1);
        QCOMPARE(store.items().size(), 21);

        // Deleting the folder empties the library and leaves an empty index.
        QVERIFY(QDir(library.songs).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(store.items().isEmpty(), 5000);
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
        writeSong(library.path(QStringLiteral("은혜.vesperon")), QStringLiteral("놀라운 은혜"),
                  QStringLiteral("찬양").normalized(QString::NormalizationForm_D));
        writeSong(library.path(QStringLiteral("기도.vesperon")), QStringLiteral("조용히 기도"));
        LibraryStore& store = library.open();
        QVERIFY(library.rescan());

        QCOMPARE(store.categories(), (QStringList{QStringLiteral("Presentation"), QStringLiteral("찬양")}));
        QCOMPARE(store.emptyCount(), 1); // Deck: no text, no picture
        QCOMPARE(store.filteredItems().size(), 4);

        store.setSearchQuery(QStringLiteral("ㄴㅇㄷㄷ"));
        QCOMPARE(library.titles(store.filteredItems()), QStringList{QStringLiteral("나의 등대")});
        store.setSearchQuery(QStringLiteral("은혜"));
        QCOMPARE(library.titles(store.filteredItems()), QStringList{QStringLiteral("은혜")});
        store.setSearchQuery(QStringLiteral("   "));
        store.setSelectedCategory(QStringLiteral("찬양"));
        QCOMPARE(library.titles(store.filteredItems()),
                 (QStringList{QStringLiteral("나의 등대"), QStringLiteral("은혜")}));
        store.setSearchQuery(QStringLiteral("ㄱㄷ"));
        QVERIFY(store.filteredItems().isEmpty());
        store.setSelectedCategory(std::nullopt);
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
        store.remove(store.item(QUrl::fromLocalFile(library.path(QStringLiteral("기도.vesperon")))));
        QCOMPARE(items.size(), 1);
        QCOMPARE(store.items().size(), 3);
        QVERIFY(store.filteredItems().isEmpty());
        store.remove(store.item(QUrl::fromLocalFile(library.path(QStringLiteral("Deck.vesperon")))));
        QCOMPARE(store.emptyCount(), 0);
        QCOMPARE(store.categories(), QStringList{QStringLiteral("찬양")});
    }
};

QTEST_GUILESS_MAIN(tst_LibraryStore)
#include "tst_LibraryStore.moc"
