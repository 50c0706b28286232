/*
 * Exercises a playlist store against real JSON files, each in a temporary folder of its own. Edits
 * change the list in memory and reach the file with no separate save call, while reading happens
 * only when load() is called; tests therefore compare memory, file bytes and a second instance on
 * the same file. Signal counts and untouched bytes show which calls count as no change. Files that
 * cannot be decoded are loaded too, to show that later edits leave them as they are.
 */
#include "MediaTestSupport.h"

#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/MediaBin/VesperonStore.h>

#include <Support/TestSupport.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;

namespace {

// Builds an item from the path text alone, so the file need not exist. The id keeps the spelling
// it is given: a decomposed path yields a decomposed id, which the duplicate and library lookups
// below depend on.
MediaItem itemAt(const QString& path)
{
    MediaItem item;
    item.id = path;
    item.url = QUrl::fromLocalFile(path);
    item.name = QFileInfo(path).completeBaseName();
    item.kind = MediaCue::kindOf(item.url);
    item.modifiedAt = MediaItem::distantPast();
    return item;
}

} // namespace

class tst_MediaPlaylists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_sandbox.isValid()); }
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what another left in the sandbox.
    void init() { m_sandbox.reset(); }

    void defaultLocation()
    {
        MediaPlaylists playlists;
        // The expected path is derived from the store's own support folder, because that location
        // varies between runs and machines.
        QCOMPARE(playlists.fileURL().toLocalFile(), VesperonStore::support().toLocalFile() + "/media-playlists.json");
    }

    void editsAndRoundTrip()
    {
        QTemporaryDir dir;
        const QUrl file = QUrl::fromLocalFile(dir.filePath("media-playlists.json"));
        MediaPlaylists playlists(file);
        playlists.load();
        // A file that does not exist yet is no error: the store starts empty and may save. An
        // existing file of zero bytes is treated differently, as the undecodable rows show.
        QVERIFY(!playlists.isUnreadable());

        // Names are taken as typed: the surrounding spaces stay, and an empty name is accepted.
        // Creating a playlist does not select it.
        const auto sunday = playlists.create(" 주일 예배 ");
        const auto empty = playlists.create("");
        QCOMPARE(playlists.playlists().size(), 2);
        QCOMPARE(playlists.playlists()[0].name, " 주일 예배 ");
        QVERIFY(!playlists.selectedID());

        const QString composed = "/m/배경/찬양.mp4";
        playlists.add(itemAt("/m/a.mp4"), sunday.id);
        playlists.add(itemAt(composed), sunday.id);
        playlists.add(itemAt("/m/b.mp4"), sunday.id);
        // The spy starts after the three real additions, so its count covers the two repeated ones
        // alone.
        QSignalSpy changed(&playlists, &MediaPlaylists::playlistsChanged);
        // The same file in decomposed spelling is already there.
        playlists.add(itemAt(composed.normalized(QString::NormalizationForm_D)), sunday.id);
        playlists.add(itemAt("/m/a.mp4"), sunday.id);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(playlists.playlists()[0].paths, QStringList({"/m/a.mp4", composed, "/m/b.mp4"}));

        playlists.rename(empty.id, "수요 예배");
        // The target is a gap counted before the item is taken out. From a, composed, b, moving
        // index 0 to gap 3 puts a behind b and gives composed, b, a.
        playlists.move(sunday.id, 0, 3);
        QCOMPARE(playlists.playlists()[0].paths, QStringList({composed, "/m/b.mp4", "/m/a.mp4"}));

        // The file holds what memory holds, with upper-case identifiers.
        const QJsonArray written = QJsonDocument::fromJson(test::readFile(file.toLocalFile())).array();
        QCOMPARE(written.size(), 2);
        const QString idText = written[0].toObject()["id"].toString();
        QVERIFY(test::isFreshUuid(idText));
        // A second instance shares no memory with the first, so whatever it reads must have been
        // saved by the edits above.
        MediaPlaylists reread(file);
        reread.load();
        QCOMPARE(reread.playlists(), playlists.playlists());
        QCOMPARE(reread.playlists()[1].name, "수요 예배");

        // Removal matches across Unicode forms as adding does: the decomposed spelling takes out
        // the composed entry.
        playlists.removePath(composed.normalized(QString::NormalizationForm_D), sunday.id);
        QCOMPARE(playlists.playlists()[0].paths, QStringList({"/m/b.mp4", "/m/a.mp4"}));
    }

    void move_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");
        // Three items have indexes 0 to 2 but gaps 0 to 3, so 3 is a valid target here.
        QTest::newRow("first to the end") << 0 << 3 << QStringList({"b", "c", "a"});
        QTest::newRow("last to the front") << 2 << 0 << QStringList({"c", "a", "b"});
        // The same 3 is no valid source, since no item has that index; the order stays.
        QTest::newRow("from past the end") << 3 << 0 << QStringList({"a", "b", "c"});
        // Gap 4 lies beyond the last one, and the call is ignored, not clamped to the end.
        QTest::newRow("to past the end") << 0 << 4 << QStringList({"a", "b", "c"});
        QTest::newRow("negative") << -1 << 0 << QStringList({"a", "b", "c"});
    }

    void move()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        MediaPlaylists playlists(QUrl::fromLocalFile(dir.filePath("p.json")));
        const auto list = playlists.create("x");
        for (const QString& name : {QString("a"), QString("b"), QString("c")})
            playlists.add(itemAt("/m/" + name + ".png"), list.id);
        playlists.move(list.id, from, to);
        // Only base names are compared, which lets the rows use single letters: /m/a.png becomes
        // a.
        QStringList names;
        for (const QString& path : playlists.playlists()[0].paths)
            names << QFileInfo(path).completeBaseName();
        QCOMPARE(names, expected);
    }

    void reorder_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("accepted");
        // A new order must hold each path as often as the old one does; /a appears twice in the
        // file, so it appears twice here.
        QTest::newRow("rearranged") << QStringList({"/c", "/a", "/b", "/a"}) << true;
        // The distinct paths are the same, but one of the two /a entries is gone.
        QTest::newRow("one missing") << QStringList({"/c", "/a", "/b"}) << false;
        QTest::newRow("one new") << QStringList({"/c", "/a", "/b", "/d"}) << false;
        // Length 4 and the distinct paths both match the stored list; only the counts differ, with
        // /b twice and /a once. Comparing lengths or sets would let this through.
        QTest::newRow("count changed") << QStringList({"/c", "/a", "/b", "/b"}) << false;
    }

    void reorder()
    {
        QFETCH(QStringList, paths);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString file = dir.filePath("p.json");
        // A list written by another program may hold a path twice.
        const QByteArray json =
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"x","paths":["/a","/b","/c","/a"]}])";
        QVERIFY(test::writeFile(file, json));
        MediaPlaylists playlists(QUrl::fromLocalFile(file));
        playlists.load();
        const QUuid id = playlists.playlists()[0].id;
        playlists.reorder(id, paths);
        QCOMPARE(playlists.playlists()[0].paths, accepted ? paths : QStringList({"/a", "/b", "/c", "/a"}));
        // An accepted order must change the file, and a refused one must leave its bytes as they
        // were.
        QCOMPARE(test::readFile(file) == json, !accepted);
    }

    // Composed and decomposed spellings of one path are one path: nothing to save.
    void reorderInAnotherUnicodeFormIsNoChange()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("p.json");
        MediaPlaylists playlists(QUrl::fromLocalFile(file));
        const auto list = playlists.create("주일");
        playlists.add(itemAt(QStringLiteral("/m/찬양.mp4")), list.id);
        // Taken after the addition has been saved, so any later difference comes from reorder.
        const QByteArray saved = test::readFile(file);
        QSignalSpy changed(&playlists, &MediaPlaylists::playlistsChanged);
        playlists.reorder(list.id, {QStringLiteral("/m/찬양.mp4").normalized(QString::NormalizationForm_D)});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(test::readFile(file), saved);
    }

    void allZeroIdIsAUuid()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("p.json");
        QVERIFY(test::writeFile(file, R"([{"id":"00000000-0000-0000-0000-000000000000","name":"a","paths":[]}])"));
        MediaPlaylists playlists(QUrl::fromLocalFile(file));
        playlists.load();
        QVERIFY(!playlists.isUnreadable());
        QCOMPARE(playlists.playlists().size(), 1);
        // QUuid reports the all-zero value as null although it was read from valid text, so a null
        // id cannot be used as the sign of a failed parse.
        QVERIFY(playlists.playlists()[0].id.isNull());
    }

    void deleteClearsSelection()
    {
        QTemporaryDir dir;
        MediaPlaylists playlists(QUrl::fromLocalFile(dir.filePath("p.json")));
        const auto a = playlists.create("a");
        const auto b = playlists.create("b");
        playlists.setSelectedID(a.id);
        QCOMPARE(playlists.selected()->name, "a");
        // The unselected playlist goes first, to show that only removing the selected one clears
        // the selection.
        playlists.remove(b.id);
        QCOMPARE(playlists.selectedID(), a.id);
        playlists.remove(a.id);
        QVERIFY(!playlists.selectedID());
        QVERIFY(!playlists.selected());
        QVERIFY(playlists.playlists().isEmpty());
        // The last removal saves an empty array, not an empty file: the first loads again as no
        // playlists, the second counts as unreadable.
        QCOMPARE(test::readFile(dir.filePath("p.json")), QByteArray("[]"));
    }

    void unknownPlaylistChangesNothing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("p.json");
        MediaPlaylists playlists(QUrl::fromLocalFile(file));
        playlists.create("a");
        // Without the file, any save would show by making it again.
        QVERIFY(QFile::remove(file));
        // A random id matches no playlist, so every edit below has nothing to act on and must not
        // save.
        const QUuid unknown = QUuid::createUuid();
        playlists.rename(unknown, "b");
        playlists.add(itemAt("/m/a.mp4"), unknown);
        playlists.removePath("/m/a.mp4", unknown);
        playlists.move(unknown, 0, 0);
        playlists.reorder(unknown, {});
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(playlists.playlists()[0].name, "a");
        QVERIFY(playlists.playlists()[0].paths.isEmpty());
    }

    // A file as earlier versions wrote it: read whole, and written again byte for byte.
    void olderFileIsReadAndRewrittenUnchanged()
    {
        // Fixes the byte format: no whitespace between tokens, keys in the order id, name, paths,
        // upper-case ids, quote, tab and backslash escaped, slashes and non-ASCII text written
        // plainly.
        const QByteArray old = "[{\"id\":\"6F1D2C3B-0A4E-4F5D-8C7B-1A2B3C4D5E6F\",\"name\":\" 주일 \\\"예배\\\"\\t\","
                               "\"paths\":[\"/m/배경/찬양.mp4\",\"/m/a\\\\b.mp4\",\"/m/🎵.mp3\"]},"
                               "{\"id\":\"00000000-0000-0000-0000-000000000000\",\"name\":\"\",\"paths\":[]}]";
        QTemporaryDir dir;
        const QString path = dir.filePath("media-playlists.json");
        QVERIFY(test::writeFile(path, old));
        MediaPlaylists playlists(QUrl::fromLocalFile(path));
        playlists.load();
        QVERIFY(!playlists.isUnreadable());
        QCOMPARE(playlists.playlists().size(), 2);
        const MediaPlaylists::Playlist first = playlists.playlists()[0];
        // QUuid compares by value, so lower-case text here equals the upper-case text in the file.
        QCOMPARE(first.id, QUuid::fromString(QStringLiteral("6f1d2c3b-0a4e-4f5d-8c7b-1a2b3c4d5e6f")));
        QCOMPARE(first.name, QStringLiteral(" 주일 \"예배\"\t"));
        QCOMPARE(first.paths, QStringList({"/m/배경/찬양.mp4", "/m/a\\b.mp4", "/m/🎵.mp3"}));

        playlists.rename(first.id, first.name);
        QCOMPARE(test::readFile(path), old);
    }

    void emptyArrayLoads()
    {
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath("p.json"), "[]"));
        MediaPlaylists playlists(QUrl::fromLocalFile(dir.filePath("p.json")));
        playlists.load();
        QVERIFY(!playlists.isUnreadable());
        QVERIFY(playlists.playlists().isEmpty());
    }

    void undecodableFileIsNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not an array") << QByteArray(R"({"id":"x"})");
        QTest::newRow("no paths") << QByteArray(R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"x"}])");
        QTest::newRow("id not a UUID") << QByteArray(R"([{"id":"sunday","name":"x","paths":[]}])");
        // One entry of the wrong type makes the whole file unreadable; it is not skipped, since
        // the next save would then drop it from the file.
        QTest::newRow("path not text") << QByteArray(
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"x","paths":[3]}])");
    }

    void undecodableFileIsNeverOverwritten()
    {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        const QString file = dir.filePath("p.json");
        QVERIFY(test::writeFile(file, json));
        MediaPlaylists playlists(QUrl::fromLocalFile(file));
        playlists.load();
        QVERIFY(playlists.isUnreadable());
        // Creating, adding and removing are all tried, because each saves when the file is
        // readable.
        const auto created = playlists.create("new");
        playlists.add(itemAt("/m/a.mp4"), created.id);
        playlists.remove(created.id);
        QCOMPARE(test::readFile(file), json);
    }

    void entriesResolve()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath("외부 사진.png");
        QVERIFY(test::writeFile(existing));
        // This path does not exist on disk, so it can resolve only through the library item.
        const QString inLibrary = "/library/배경/intro.mp4";
        MediaPlaylists::Playlist playlist{
            QUuid::createUuid(), "p", {dir.filePath("gone.mp4"), inLibrary, existing, inLibrary}};
        // The library spells the path decomposed while the playlist has it composed; the two must
        // still meet.
        const MediaItem libraryItem = itemAt(inLibrary.normalized(QString::NormalizationForm_D));

        // One entry comes back per path, in playlist order, and the path listed twice yields two
        // entries.
        const auto entries = MediaPlaylists::entries(playlist, {libraryItem});
        QCOMPARE(entries.size(), 4);
        // A path found neither in the library nor on disk keeps its place as a missing entry,
        // shown by its file name with the extension.
        QVERIFY(entries[0].isMissing());
        QCOMPARE(entries[0].displayName(), "gone.mp4");
        QCOMPARE(entries[0].id(), dir.filePath("gone.mp4"));
        QCOMPARE(entries[1].item, libraryItem);
        QCOMPARE(entries[3].item, libraryItem);
        // A file outside the library but present on disk is not missing, and is shown without its
        // extension.
        QVERIFY(!entries[2].isMissing());
        QCOMPARE(entries[2].displayName(), "외부 사진");
    }

private:
    test::MediaSandbox m_sandbox;
};

QTEST_MAIN(tst_MediaPlaylists)
#include "tst_MediaPlaylists.moc"
