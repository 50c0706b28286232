// The service playlists file: read all or nothing, written compact with
// upper-case UUIDs and escaped slashes, never written over when it could not be
// read; song entries re-pointed after a one-time copy; the edits of the
// sidebar, the song list and the service-order import.
#include <Platform/Storage/BackgroundWriter.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <Support/FileSizeLimit.h>
#include <Support/TestFiles.h>

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

using Kind = PlaylistStore::Item::Kind;

// Upper case without braces, the form the store writes; a lower-case copy of it is used to check
// what the store accepts when reading.
const QString playlistID = QStringLiteral("6F1D2C3B-0A4E-4F5D-8C7B-1A2B3C4D5E6F");

// Each call makes a new id, so two entries with the same path are still distinct. The title is the
// file name up to its last dot: "/s/a.pro6" gives "a".
PlaylistStore::Item entry(const QString& path, const QString& note = {}, Kind kind = Kind::song)
{
    return {QUuid::createUuid(), kind, path, QFileInfo(path).completeBaseName(), note};
}

QStringList paths(const QList<PlaylistStore::Item>& items)
{
    QStringList result;
    for (const PlaylistStore::Item& item : items)
        result << item.path;
    return result;
}

// One playlist holding one song entry at `path`, as the file stores it.
QByteArray fileWithSong(const QString& path)
{
    // Escapes the slashes and nothing else, so the path must not contain quotes or backslashes.
    // Both values go into one arg() call, which fills them in a single pass, so a percent sign in
    // the path is not taken for a placeholder.
    QString escaped = path;
    escaped.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    return QStringLiteral("[{\"id\":\"%1\",\"name\":\"주일\",\"items\":[{\"id\":\"11111111-2222-4333-8444-"
                          "555555555555\",\"kind\":\"song\",\"path\":\"%2\",\"title\":\"곡\",\"note\":\"\"}]}]")
        .arg(playlistID, escaped)
        .toUtf8();
}

} // namespace

class tst_PlaylistStore : public QObject {
    Q_OBJECT

private slots:
    void writesWhatReadsBack()
    {
        QTemporaryDir dir;
        const QUrl file = QUrl::fromLocalFile(dir.filePath(QStringLiteral("service-playlists.json")));
        PlaylistStore store(file, QUrl());
        // The file does not exist yet. That counts as an empty list and not as unreadable,
        // otherwise the first playlist could never be saved.
        store.load();
        QVERIFY(!store.isUnreadable());
        QVERIFY(store.playlists().isEmpty());

        // create() selects the new playlist and, with no writer set, has written the file by the
        // time it returns. The bytes can be read right away.
        const PlaylistStore::Playlist made = store.create(QStringLiteral("주일 1부"));
        QCOMPARE(store.selectedID(), std::optional<QUuid>(made.id));
        const QByteArray one = test::readFile(file.toLocalFile());
        QVERIFY(one.startsWith("[{") && one.endsWith("}]"));
        QCOMPARE(one.count("\"name\""), 1);
        store.append(entry(QStringLiteral("/home/찬양/주 은혜.vesperon"), QStringLiteral("봉헌")), made.id);
        store.append(entry(QStringLiteral("/m/배경.mp4"), {}, Kind::media), made.id);
        store.upsertImported(QStringLiteral("svc-7"), QStringLiteral("수요 예배"),
                             {entry(QStringLiteral("/s/a.pro6"))});

        const QByteArray bytes = test::readFile(file.toLocalFile());
        QVERIFY(bytes.contains("\\/home\\/찬양\\/주 은혜.vesperon"));
        // A quote followed directly by a slash would be a path written without its escape.
        QVERIFY(!bytes.contains("\"/"));
        // Only the imported playlist names a service; no key at all for the other, not even null.
        QCOMPARE(bytes.count("liturgoServiceID"), 1);
        QVERIFY(!bytes.contains("null"));
        QVERIFY(!bytes.contains('\n'));
        // The quote in front of id keeps the service id key out of the matches; only the ids of
        // playlists and entries are counted.
        const QRegularExpression ids(QStringLiteral("\"id\":\"([^\"]*)\""));
        int count = 0;
        for (auto it = ids.globalMatch(QString::fromUtf8(bytes)); it.hasNext(); ++count) {
            const QString id = it.next().captured(1);
            QVERIFY2(
                QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(id).hasMatch(),
                qPrintable(id));
        }
        // Two playlists, one made by hand and one imported, and three entries: two appended and
        // one imported.
        QCOMPARE(count, 2 + 3);

        PlaylistStore again(file, QUrl());
        again.load();
        QVERIFY(!again.isUnreadable());
        QCOMPARE(again.playlists(), store.playlists());
        // A fresh store has no selection of its own, so load() selects the first playlist in the
        // file.
        QCOMPARE(again.selectedID(), std::optional<QUuid>(made.id));
    }

    // Read in any key order, written in one: ascending keys, escaped slashes,
    // upper-case ids, no key at all for a playlist that names no service.
    void savedBytesAreFixed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-playlists.json"));
        // The input differs from the expected output in key order, in one lower-case id and in one
        // path with unescaped slashes, so each of these has to be normalised on saving.
        QVERIFY(test::writeFile(
            path, "[{\"name\":\"주일 1부\",\"liturgoServiceID\":\"svc-7\",\"items\":["
                  "{\"title\":\"곡\",\"path\":\"\\/s\\/a.pro6\",\"note\":\"봉헌 \\\"끝\\\"\",\"kind\":\"song\","
                  "\"id\":\"aaaaaaaa-0000-4000-8000-000000000002\"},"
                  "{\"note\":\"\",\"kind\":\"media\",\"id\":\"AAAAAAAA-0000-4000-8000-000000000003\","
                  "\"title\":\"\",\"path\":\"/m/배경.mp4\"}],\"id\":\"AAAAAAAA-0000-4000-8000-000000000001\"},"
                  "{\"items\":[],\"id\":\"AAAAAAAA-0000-4000-8000-000000000004\",\"name\":\"수요\"}]"));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        store.load();
        QVERIFY(!store.isUnreadable());
        // Saved by hand, because loading a file that needs no path repair does not rewrite it.
        store.save();
        // Compares every byte, so a change in key order, spacing or escaping fails. The escaped
        // quotes in the note must also survive being read and written again.
        QCOMPARE(test::readFile(path),
                 QByteArray("[{\"id\":\"AAAAAAAA-0000-4000-8000-000000000001\",\"items\":["
                            "{\"id\":\"AAAAAAAA-0000-4000-8000-000000000002\",\"kind\":\"song\","
                            "\"note\":\"봉헌 \\\"끝\\\"\",\"path\":\"\\/s\\/a.pro6\",\"title\":\"곡\"},"
                            "{\"id\":\"AAAAAAAA-0000-4000-8000-000000000003\",\"kind\":\"media\",\"note\":\"\","
                            "\"path\":\"\\/m\\/배경.mp4\",\"title\":\"\"}],"
                            "\"liturgoServiceID\":\"svc-7\",\"name\":\"주일 1부\"},"
                            "{\"id\":\"AAAAAAAA-0000-4000-8000-000000000004\",\"items\":[],\"name\":\"수요\"}]"));
    }

    void nullServiceIDReadsAsNone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-playlists.json"));
        // Three things a reader must put up with at once: a null service id, an id in lower case
        // and a key it does not know.
        QVERIFY(test::writeFile(path, "[{\"liturgoServiceID\":null,\"name\":\"a\",\"items\":[],\"id\":\"" +
                                          playlistID.toLower().toUtf8() + "\",\"later\":{\"unknown\":[1]}}]"));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        store.load();
        QVERIFY(!store.isUnreadable());
        QCOMPARE(store.playlists().size(), 1);
        QCOMPARE(store.playlists().first().id, QUuid::fromString(playlistID));
        QCOMPARE(store.playlists().first().liturgoServiceID, std::nullopt);
        // The rename makes the store write the file. A playlist without a service must then lack
        // the key altogether, so the null that was read is not written back.
        store.rename(store.playlists().first().id, QStringLiteral("b"));
        QVERIFY(!test::readFile(path).contains("liturgoServiceID"));
    }

    void damagedFileIsNeverWrittenOver_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A valid entry. Most rows below spoil exactly one part of it or of its playlist, so a row
        // that fails points at a single rule.
        const QByteArray item = "{\"id\":\"11111111-2222-4333-8444-555555555555\",\"kind\":\"song\",\"path\":\"/a\","
                                "\"title\":\"t\",\"note\":\"\"}";
        // Puts a valid playlist in front of the damaged one. The test then expects no playlists at
        // all, which shows that the good one is not kept on its own. Its unknown key "zz" is not
        // the damage.
        const auto file = [](const QByteArray& playlistBody) {
            return "[{\"id\":\"" + playlistID.toUtf8() + "\",\"name\":\"n\",\"items\":[],\"zz\":0}," + playlistBody +
                   "]";
        };
        // The valid entry comes first here too, so the reader has to check entries beyond the
        // first.
        const auto withItem = [&](QByteArray changed) {
            return file("{\"id\":\"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() +
                        "\",\"name\":\"n\",\"items\":[" + item + "," + changed + "]}");
        };
        QTest::newRow("unknown kind") << withItem(QByteArray(item).replace("\"song\"", "\"video\""));
        QTest::newRow("item without note") << withItem(QByteArray(item).replace(",\"note\":\"\"", ""));
        // QUuid itself accepts an id in braces, so parsing alone does not reject this one; the
        // store has to check the written form as well.
        QTest::newRow("item id in braces") << withItem(QByteArray(item).replace(
            "\"11111111-2222-4333-8444-555555555555\"", "\"{11111111-2222-4333-8444-555555555555}\""));
        QTest::newRow("path of another type") << withItem(QByteArray(item).replace("\"/a\"", "3"));
        // Null is allowed only where a value is optional, as for the service id; a title has to be
        // text.
        QTest::newRow("title null") << withItem(QByteArray(item).replace("\"t\"", "null"));
        QTest::newRow("playlist without items") << file("{\"id\":\"" + playlistID.toUtf8() + "\",\"name\":\"n\"}");
        QTest::newRow("playlist id not a UUID") << file("{\"id\":\"not a uuid\",\"name\":\"n\",\"items\":[]}");
        QTest::newRow("name not text") << file("{\"id\":\"" + playlistID.toUtf8() +
                                               "\",\"name\":[\"x\"],\"items\":[]}");
        QTest::newRow("items an object") << file("{\"id\":\"" + playlistID.toUtf8() +
                                                 "\",\"name\":\"n\",\"items\":{}}");
        QTest::newRow("service id a number")
            << file("{\"id\":\"" + playlistID.toUtf8() + "\",\"name\":\"n\",\"items\":[],\"liturgoServiceID\":4}");
        QTest::newRow("playlist not an object") << file("7");
        QTest::newRow("an object") << QByteArray("{\"playlists\":[]}");
        QTest::newRow("not JSON") << QByteArray("[{\"id\":");
        // An existing file with no bytes is damaged, unlike a missing file, which loads as an
        // empty list.
        QTest::newRow("empty file") << QByteArray("");
    }
    void damagedFileIsNeverWrittenOver()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-playlists.json"));
        QVERIFY(test::writeFile(path, bytes));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        // Connected before load(), since the signal is sent while loading.
        QSignalSpy unreadable(&store, &PlaylistStore::unreadableChanged);
        store.load();
        QVERIFY(store.isUnreadable());
        QCOMPARE(unreadable.count(), 1);
        QVERIFY(store.playlists().isEmpty());

        // The edits work in memory; the file stays as it was.
        const PlaylistStore::Playlist made = store.create(QStringLiteral("새"));
        store.append(entry(QStringLiteral("/s/a.vesperon")), made.id);
        store.rename(made.id, QStringLiteral("다른"));
        store.create(QStringLiteral("둘째"));
        store.deletePlaylist(made.id);
        QCOMPARE(store.playlists().size(), 1);
        QCOMPARE(store.playlists().first().name, QStringLiteral("둘째"));
        QCOMPARE(test::readFile(path), bytes);
        // The copy belongs to path repair; a file that could not be read is neither repaired nor
        // copied.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".before-repair")));
    }

    void failedWriteIsShown()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-playlists.json"));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        store.load();
        const PlaylistStore::Playlist made = store.create(QStringLiteral("주일"));
        QVERIFY(!store.lastSaveFailed());
        QSignalSpy failed(&store, &PlaylistStore::saveFailedChanged);
        // The file as create() left it, with no entries. It must come through the failed writes
        // unchanged, which a write straight into the file would not ensure.
        const QByteArray before = test::readFile(path);
        {
            // The limit lasts for this block only. The playlist's id alone takes 36 characters, so
            // with keys, name and an entry each save is longer than 64 bytes and fails.
            test::FileSizeLimit limit(64);
            QVERIFY(limit.isActive());
            for (int i = 0; i < 4; ++i)
                store.append(entry(QStringLiteral("/s/곡 %1.vesperon").arg(i)), made.id);
        }
        QVERIFY(store.lastSaveFailed());
        // Four saves failed but the state changed once, so there is one signal; the good save
        // below brings the second.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(test::readFile(path), before);
        // Saving writes the whole list, so this one success also stores the four entries whose own
        // saves failed. The reload at the end checks that.
        store.rename(made.id, QStringLiteral("주일 1부"));
        QVERIFY(!store.lastSaveFailed());
        QCOMPARE(failed.count(), 2);
        PlaylistStore again(QUrl::fromLocalFile(path), QUrl());
        again.load();
        QCOMPARE(again.playlists(), store.playlists());
    }

    void repairsPaths_data()
    {
        // Files are made relative to the temporary folder; "songs/" is the songs folder.
        // A leading "NFD:" writes the name in decomposed form.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");

        // A file of the same name beside the stored path comes before one in the songs folder,
        // although both exist here.
        QTest::newRow("extension changed") << QStringList{"old/Hymn.vesperon", "songs/Hymn.vesperon"} << "old/Hymn.pro6"
                                           << "old/Hymn.vesperon";
        QTest::newRow("no extension") << QStringList{"old/Hymn.vesperon"} << "old/Hymn"
                                      << "old/Hymn.vesperon";
        // The stored folder names are decomposed while the file in the songs folder is composed.
        // The folder must be recognised in either form, and the new extension is found in the
        // songs folder.
        QTest::newRow("legacy folder, decomposed")
            << QStringList{"songs/은혜.vesperon"}
            << QString(QStringLiteral("x/Tollmarin 미디어/곡/").normalized(QString::NormalizationForm_D) + "은혜.pro6")
            << "songs/은혜.vesperon";
        // The other way round: the file on disk is decomposed. The repaired path takes the
        // spelling of the file found and not that of the stored path.
        QTest::newRow("decomposed song name in the songs folder")
            << QStringList{"NFD:songs/은혜.vesperon"} << "x/Tollmarin 미디어/곡/은혜.pro6"
            << QString(QStringLiteral("songs/은혜.vesperon").normalized(QString::NormalizationForm_D));
        // The songs folder has a matching file, but the stored path is not under the recognised
        // folder name, so the path is left as it was.
        QTest::newRow("other folders are not looked for")
            << QStringList{"songs/은혜.vesperon"} << "x/Other 미디어/곡/은혜.pro6"
            << "x/Other 미디어/곡/은혜.pro6";
        QTest::newRow("no candidate") << QStringList{"songs/Other.vesperon"} << "old/Hymn.pro6"
                                      << "old/Hymn.pro6";
        // The stored file exists, only in decomposed spelling. It counts as present, so the
        // neighbour with the new extension must not replace it.
        QTest::newRow("found under its other form, left alone")
            << QStringList{"NFD:old/주 은혜.pro6", "old/주 은혜.vesperon"} << "old/주 은혜.pro6"
            << "old/주 은혜.pro6";
    }
    void repairsPaths()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        // Each name is taken by value because the "NFD:" mark is cut off and the rest decomposed
        // before the file is made.
        for (QString file : files) {
            if (file.startsWith(QLatin1String("NFD:")))
                file = file.mid(4).normalized(QString::NormalizationForm_D);
            QVERIFY(test::writeFile(root + file));
        }
        const QString path = root + QStringLiteral("service-playlists.json");
        const QByteArray bytes = fileWithSong(root + stored);
        QVERIFY(test::writeFile(path, bytes));

        PlaylistStore store(QUrl::fromLocalFile(path), QUrl::fromLocalFile(root + QStringLiteral("songs")));
        store.load();
        QCOMPARE(store.playlists().first().items.first().path, root + expected);
        const QString copy = path + QStringLiteral(".before-repair");
        // An equal path means there was nothing to repair. Loading must then leave the file byte
        // for byte alone and make no copy.
        if (expected == stored) {
            QCOMPARE(test::readFile(path), bytes);
            QVERIFY(!QFileInfo::exists(copy));
            return;
        }
        // The copy holds the bytes from before the repair, and load() itself has already saved the
        // repaired list without a separate save().
        QCOMPARE(test::readFile(copy), bytes);
        QVERIFY(test::readFile(path) != bytes);
        PlaylistStore again(QUrl::fromLocalFile(path), QUrl::fromLocalFile(root + QStringLiteral("songs")));
        again.load();
        QCOMPARE(again.playlists(), store.playlists());
    }

    void copyBeforeRepairIsMadeOnce()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        QVERIFY(test::writeFile(root + QStringLiteral("a.vesperon")));
        QVERIFY(test::writeFile(root + QStringLiteral("b.vesperon")));
        const QString path = root + QStringLiteral("service-playlists.json");
        const QByteArray first = fileWithSong(root + QStringLiteral("a.pro6"));
        QVERIFY(test::writeFile(path, first));
        // A temporary store is enough: without a writer, the copy and the repaired file are both
        // on disk when load() returns.
        PlaylistStore(QUrl::fromLocalFile(path), QUrl()).load();
        const QByteArray repaired = test::readFile(path);
        // The path now names an existing file, so a second load has nothing to repair and the
        // bytes stay the same.
        PlaylistStore(QUrl::fromLocalFile(path), QUrl()).load();
        QCOMPARE(test::readFile(path), repaired);

        // Replaces the file with one that needs another repair, to reach the case where a copy
        // already exists.
        QVERIFY(test::writeFile(path, fileWithSong(root + QStringLiteral("b.pro"))));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        store.load();
        QCOMPARE(store.playlists().first().items.first().path, root + QStringLiteral("b.vesperon"));
        // The copy still holds the very first file. A second repair must not replace it, or the
        // oldest state would be lost.
        QCOMPARE(test::readFile(path + QStringLiteral(".before-repair")), first);
    }

    // Through the background writer, as the program runs it: the copy is taken
    // before the repaired file replaces the old, and an edit made before the
    // repair reached the disk is what the file ends with.
    void repairAndEditThroughTheWriter()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        QVERIFY(test::writeFile(root + QStringLiteral("a.vesperon")));
        const QString path = root + QStringLiteral("service-playlists.json");
        const QByteArray original = fileWithSong(root + QStringLiteral("a.pro6"));
        QVERIFY(test::writeFile(path, original));
        // Declared before the store, so it is destroyed after it; the store is given a pointer to
        // this writer.
        BackgroundWriter writer;
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        // Set before load(), so the save that the repair causes goes through the writer as well.
        store.setWriter(&writer);
        store.load();
        // Follows load() without waiting, so the repaired list may still be on its way to the
        // disk. The later write must contain both the new name and the repaired path.
        store.rename(QUuid(playlistID), QStringLiteral("저녁"));
        // The files may be read only after the writer has finished; before that their content
        // depends on timing.
        QVERIFY(writer.flush(10000));
        QCOMPARE(test::readFile(path + QStringLiteral(".before-repair")), original);
        PlaylistStore again(QUrl::fromLocalFile(path), QUrl());
        again.load();
        QCOMPARE(again.playlists(), store.playlists());
        QCOMPARE(again.playlists().first().name, QStringLiteral("저녁"));
        QCOMPARE(again.playlists().first().items.first().path, root + QStringLiteral("a.vesperon"));
        QVERIFY(!store.lastSaveFailed());
    }

    // A write that fails on the writer's thread is reported as the store's own
    // failure, and the next good write clears it.
    void writerFailureIsReported()
    {
        QTemporaryDir dir;
        // This folder is not created yet, so the first write has no place to go and fails.
        const QString folder = dir.filePath(QStringLiteral("later"));
        BackgroundWriter writer;
        PlaylistStore store(QUrl::fromLocalFile(folder + QStringLiteral("/service-playlists.json")), QUrl());
        store.setWriter(&writer);
        QSignalSpy changed(&store, &PlaylistStore::saveFailedChanged);
        store.create(QStringLiteral("a"));
        // The failure arises on the writer's thread. By the time flush() returns, the store must
        // already know of it, as the next check shows.
        QVERIFY(writer.flush(10000));
        QVERIFY(store.lastSaveFailed());
        QVERIFY(QDir().mkpath(folder));
        // Creating a second playlist saves the whole list again, now into an existing folder, and
        // that success takes the failure back.
        store.create(QStringLiteral("b"));
        QVERIFY(writer.flush(10000));
        QVERIFY(!store.lastSaveFailed());
        QCOMPARE(changed.count(), 2);
    }

    void existingSongItems()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        // On disk the name is decomposed while the entry below spells it composed. The entry must
        // still count as existing, and it comes back with its own spelling.
        QVERIFY(test::writeFile((root + QStringLiteral("찬양.vesperon")).normalized(QString::NormalizationForm_D)));
        QVERIFY(test::writeFile(root + QStringLiteral("clip.mp4")));
        // A folder with a song's extension. The result includes it, so the check asks whether the
        // path exists and not whether it is a regular file.
        QVERIFY(QDir().mkpath(root + QStringLiteral("folder.vesperon")));
        PlaylistStore::Playlist playlist{
            QUuid::createUuid(),
            QStringLiteral("p"),
            {entry(root + QStringLiteral("찬양.vesperon")), entry(root + QStringLiteral("clip.mp4"), {}, Kind::media),
             entry(root + QStringLiteral("gone.vesperon")), entry(root + QStringLiteral("folder.vesperon"))},
            std::nullopt};
        // The clip exists but is media, and one song is missing; both drop out, while the
        // remaining entries keep their order.
        QCOMPARE(paths(playlist.existingSongItems()),
                 (QStringList{root + QStringLiteral("찬양.vesperon"), root + QStringLiteral("folder.vesperon")}));
    }

    void selectionFollowsLoadAndDelete()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-playlists.json"));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        const QUuid a = store.create(QStringLiteral("a")).id;
        const QUuid b = store.create(QStringLiteral("b")).id;

        PlaylistStore reader(QUrl::fromLocalFile(path), QUrl());
        // An id the file does not contain. Loading replaces it with the first playlist, while a
        // selection that is still present, as with b below, survives the reload.
        reader.setSelectedID(QUuid::createUuid());
        reader.load();
        QCOMPARE(reader.selectedID(), std::optional<QUuid>(a));
        reader.setSelectedID(b);
        reader.load();
        QCOMPARE(reader.selectedID(), std::optional<QUuid>(b));

        store.deletePlaylist(b);
        // b was selected because it was created last. Deleting it leaves no selection instead of
        // moving on to a.
        QCOMPARE(store.selectedID(), std::nullopt);
        QCOMPARE(store.playlists().size(), 1);
        // Unknown ids change nothing; deleting one still saves.
        const QByteArray bytes = test::readFile(path);
        store.rename(QUuid::createUuid(), QStringLiteral("x"));
        store.append(entry(QStringLiteral("/s/x.vesperon")), QUuid::createUuid());
        QCOMPARE(store.playlists().first().items.size(), 0);
        QCOMPARE(test::readFile(path), bytes);
        // Removing the file makes a save visible: if it is back with the same bytes, the delete of
        // an unknown id did write.
        QFile::remove(path);
        store.deletePlaylist(QUuid::createUuid());
        QCOMPARE(test::readFile(path), bytes);
    }

    void moveItem_data()
    {
        QTest::addColumn<QString>("moved");
        // A gap in the list as it stands before the move, so 0 is in front of A and 3 is behind C.
        QTest::addColumn<int>("destination");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("order");
        // Gap 2 lies between B and C. Once A is taken out the place shifts down by one, which
        // gives B, A, C.
        QTest::newRow("A to 2") << "A" << 2 << true << "BAC";
        QTest::newRow("A to 3") << "A" << 3 << true << "BCA";
        QTest::newRow("C to 0") << "C" << 0 << true << "CAB";
        QTest::newRow("A to 0") << "A" << 0 << false << "ABC";
        // Gaps 0 and 1 both touch A, in front of it and behind it. Neither would move it, so both
        // report false.
        QTest::newRow("A to 1") << "A" << 1 << false << "ABC";
        QTest::newRow("B to 99") << "B" << 99 << true << "ACB";
        // The order stays the same, yet the result is true and the file is saved. True therefore
        // does not prove that the order changed.
        QTest::newRow("C to 99") << "C" << 99 << true << "ABC";
        // A negative destination counts as 0, just as one past the end counts as the end.
        QTest::newRow("C to -5") << "C" << -5 << true << "CAB";
        QTest::newRow("unknown entry") << "X" << 0 << false << "ABC";
    }
    void moveItem()
    {
        QFETCH(QString, moved);
        QFETCH(int, destination);
        QFETCH(bool, result);
        QFETCH(QString, order);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-playlists.json"));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        const QUuid playlist = store.create(QStringLiteral("p")).id;
        QHash<QString, QUuid> ids;
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            PlaylistStore::Item item = entry(QStringLiteral("/s/") + name);
            // The titles are single letters so that the resulting order can be read back as one
            // word.
            item.title = name;
            ids.insert(name, item.id);
            store.append(item, playlist);
        }
        // The appends have already written the file. It is removed so that its presence afterwards
        // tells whether the move saved.
        QFile::remove(path);
        // X is not in the table of ids, so a new random id takes its place and matches no entry.
        QCOMPARE(store.moveItem(ids.value(moved, QUuid::createUuid()), playlist, destination), result);
        QString titles;
        for (const PlaylistStore::Item& item : store.playlists().first().items)
            titles += item.title;
        QCOMPARE(titles, order);
        // A move that reports true saves, one that reports false does not.
        QCOMPARE(QFileInfo::exists(path), result);
        // An unknown playlist is refused as well. This comes after the check of the file, so it
        // cannot affect that result.
        QVERIFY(!store.moveItem(ids.value(moved), QUuid::createUuid(), 0));
    }

    void upsertImported()
    {
        QTemporaryDir dir;
        PlaylistStore store(QUrl::fromLocalFile(dir.filePath(QStringLiteral("service-playlists.json"))), QUrl());
        const QUuid first = store.create(QStringLiteral("손으로")).id;
        // The same path is both first and last, once with a note and once without, so that the
        // second import has two old ids to hand out for it.
        const PlaylistStore::Playlist imported = store.upsertImported(
            QStringLiteral("svc-1"), QStringLiteral("3월 2일"),
            {entry(QStringLiteral("/s/은혜.vesperon"), QStringLiteral("특송")), entry(QStringLiteral("/s/b.vesperon")),
             entry(QStringLiteral("/s/c.vesperon")), entry(QStringLiteral("/s/은혜.vesperon"))});
        // Creating this playlist moves the selection away, so the later check shows that importing
        // again selects the imported playlist.
        const QUuid last = store.create(QStringLiteral("나중")).id;
        const QList<PlaylistStore::Item>& old = imported.items;

        // Compared with the first import, d is new, c is gone, b has another note, and the
        // recurring path comes three times for two old entries, once in decomposed spelling.
        const PlaylistStore::Playlist again =
            store.upsertImported(QStringLiteral("svc-1"), QStringLiteral("3월 9일"),
                                 {entry(QStringLiteral("/s/d.vesperon")),
                                  entry(QStringLiteral("/s/은혜.vesperon").normalized(QString::NormalizationForm_D)),
                                  entry(QStringLiteral("/s/b.vesperon"), QStringLiteral("새 메모")),
                                  entry(QStringLiteral("/s/은혜.vesperon")),
                                  entry(QStringLiteral("/s/은혜.vesperon"), QStringLiteral("셋째"))});

        // The service id decides which playlist is updated: it keeps its id and its place between
        // the other two and takes the new name.
        QCOMPARE(again.id, imported.id);
        QCOMPARE(again.name, QStringLiteral("3월 9일"));
        QCOMPARE(store.selectedID(), std::optional<QUuid>(imported.id));
        QCOMPARE(store.playlists().size(), 3);
        QCOMPARE(store.playlists().at(0).id, first);
        QCOMPARE(store.playlists().at(1), again);
        QCOMPARE(store.playlists().at(2).id, last);

        const QList<PlaylistStore::Item>& now = again.items;
        QCOMPARE(now.size(), 5);
        QVERIFY(now.at(0).id != old.at(0).id && now.at(0).id != old.at(1).id);
        // Each old entry of the recurring path lends its id once, in order.
        QCOMPARE(now.at(1).id, old.at(0).id);
        // The second import gave no note for this entry, so the old one is kept; the entry after
        // it shows that a given note replaces the old.
        QCOMPARE(now.at(1).note, QStringLiteral("특송"));
        QCOMPARE(now.at(2).id, old.at(1).id);
        QCOMPARE(now.at(2).note, QStringLiteral("새 메모"));
        // The second occurrence takes the id of the old fourth entry, since the first old id has
        // been used.
        QCOMPARE(now.at(3).id, old.at(3).id);
        // No old entry is left for the third occurrence, so it gets a new id. Reusing one would
        // give two entries in the playlist the same id.
        QVERIFY(now.at(4).id != old.at(0).id && now.at(4).id != old.at(3).id);
        QCOMPARE(now.at(4).note, QStringLiteral("셋째"));
        QSet<QUuid> ids;
        for (const PlaylistStore::Item& item : now)
            ids.insert(item.id);
        QCOMPARE(ids.size(), now.size());
    }
};

QTEST_GUILESS_MAIN(tst_PlaylistStore)
#include "tst_PlaylistStore.moc"
