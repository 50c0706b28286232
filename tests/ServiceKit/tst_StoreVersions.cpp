// The format version of every store file that is a JSON object: written as 1,
// absent in what earlier releases wrote (read as before), and a newer one
// refused with the message that names the store, the file kept for the later
// release that wrote it.
#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/MediaBin/MediaSettings.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Core/Error.h>
#include <Platform/Storage/StoreHealth.h>
#include <ServiceKit/MediaBin/MediaOrderStore.h>
#include <ServiceKit/Session/SessionStore.h>
#include <SongKit/Model/SongBackup.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

using namespace vesperon;

namespace {

// Checks the format version of five stores by running three tests against each entry of stores().
// A test writes a file into a fresh temporary folder, lets the entry's read or change callback
// build a real store on it, and then looks at the bytes on disk, the logged messages and
// StoreHealth. The callbacks take just the folder, so a store built by one hands nothing to the
// next except through files. The message list and StoreHealth are process-wide, which is why
// init() empties both before each row. A store joins the tests by getting one entry in stores().
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    // The parent folder has to exist before the file can be opened for writing: the backup list
    // lies in "backup/" and the songs in "songs/", and a fresh temporary folder holds neither. A
    // short write counts as failure too, because the number of bytes written is compared with the
    // size.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// What the stores log while a test runs: the refusal of a newer file is told
// there (and to StoreHealth under the store's name).
QStringList& logged()
{
    // The list is created on the first call and lives until the program ends, so the message
    // handler can append to it at any point of the run.
    static QStringList messages;
    return messages;
}

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // The message is collected instead of printed, so a failing test has to print the list itself,
    // as newerFileIsRefusedAndKept does.
    logged().append(message);
}

QString sortedKeys(QStringList keys)
{
    // Sorting makes the result independent of the order in which a store hands out its keys:
    // "/m/z.mp4" and "/m/a.mp4" in either order give "/m/a.mp4,/m/z.mp4". The list is taken by
    // value, so the caller's copy keeps its order.
    std::sort(keys.begin(), keys.end());
    return keys.join(QLatin1Char(','));
}

MediaItem audio(const QString& path)
{
    // The name comes from the path without its last suffix, so "/music/b.mp3" gives "b". The file
    // itself need not exist, since just the path string is taken apart here.
    return MediaItem{path, QUrl::fromLocalFile(path), QFileInfo(path).completeBaseName(), MediaCue::Kind::audio,
                     1000, MediaItem::distantPast()};
}

// A fixed clock for the session store, so the outcome of loading and saving does not depend on
// when the test runs.
const QDateTime kNow = SessionStore::referenceDate().addSecs(100000);

// One real store, driven through its own interface.
struct Store {
    // The refusal test puts this name in front of the expected message, so it must match the
    // store's own wording exactly.
    QString name;     // as the operator knows it, the first words of the message
    QString fileName; // relative to the test's folder
    // A file as earlier releases wrote it, and what the store reads from it.
    QByteArray unversioned;
    // What read must return for the unversioned bytes: sorted keys for the three keyed stores, a
    // copy's file name for the song backup, and the path with the live index for the session.
    QString content;
    // Loads the store from the file; none when the store refuses the file.
    std::function<std::optional<QString>(const QString& folder)> read;
    // Loads the store, changes one thing and lets it save.
    std::function<void(const QString& folder)> change;
};

QList<Store> stores()
{
    // The position in this list is the row index the tests use to fetch their entry, and table()
    // walks the same list, so entries can be added or moved without touching the tests.
    QList<Store> all;
    all.append({QStringLiteral("미디어별 설정"), QStringLiteral("media-settings.json"),
                R"({"/m/a.mp4":{"fit":"fill"},"/m/z.mp4":{"isMuted":true}})", QStringLiteral("/m/a.mp4,/m/z.mp4"),
                [](const QString& folder) -> std::optional<QString> {
                    MediaSettings store(QUrl::fromLocalFile(folder + "/media-settings.json"));
                    store.load();
                    // A refused file and an empty one could both leave no entries, so the refusal
                    // is asked for explicitly and turned into no value. The audio details and the
                    // media order do the same.
                    if (store.isUnreadable())
                        return std::nullopt;
                    return sortedKeys(store.entries().keys());
                },
                [](const QString& folder) {
                    MediaSettings store(QUrl::fromLocalFile(folder + "/media-settings.json"));
                    store.load();
                    // The edit adds a key the file does not have yet. The test reads the file as
                    // soon as this callback returns, so the write has to be finished by then.
                    store.setFit(MediaCue::Fit::fit, QUrl::fromLocalFile("/m/b.mp4"));
                }});
    all.append({QStringLiteral("음악 정보"), QStringLiteral("audio-details.json"),
                R"({"/music/a.mp3":{"note":"전주","title":"주 하나님"}})", QStringLiteral("/music/a.mp3"),
                [](const QString& folder) -> std::optional<QString> {
                    AudioDetails store(QUrl::fromLocalFile(folder + "/audio-details.json"));
                    store.load();
                    if (store.isUnreadable())
                        return std::nullopt;
                    return sortedKeys(store.entries().keys());
                },
                [](const QString& folder) {
                    AudioDetails store(QUrl::fromLocalFile(folder + "/audio-details.json"));
                    store.load();
                    store.setNote(QStringLiteral("후주"), audio(QStringLiteral("/music/b.mp3")));
                }});
    all.append({QStringLiteral("미디어 순서"), QStringLiteral("media-order.json"),
                R"({"/folder|audio":["/folder/b.mp3","/folder/a.mp3"],"store|background":[]})",
                QStringLiteral("/folder|audio,store|background"),
                [](const QString& folder) -> std::optional<QString> {
                    MediaOrderStore store(QUrl::fromLocalFile(folder + "/media-order.json"));
                    store.load();
                    if (store.isUnreadable())
                        return std::nullopt;
                    return sortedKeys(store.orders().keys());
                },
                [](const QString& folder) {
                    MediaOrderStore store(QUrl::fromLocalFile(folder + "/media-order.json"));
                    store.load();
                    store.setOrder({QStringLiteral("/m/b.mp4")}, QStringLiteral("store|video"));
                }});
    // This store is a list inside the backup folder and has no object to load here, so it is
    // exercised through SongBackup::backUp. Its content is the name given to the new copy: the
    // list ties "Hymn.vesperon" to "/곡/Hymn.vesperon", the song being backed up lies elsewhere,
    // and the copy therefore becomes "Hymn 2.vesperon".
    all.append({QStringLiteral("곡 백업 목록"), QStringLiteral("backup/.vesperon-backups.json"),
                R"({"files":[{"name":"Hymn.vesperon","source":"/곡/Hymn.vesperon"}]})",
                QStringLiteral("Hymn 2.vesperon"),
                [](const QString& folder) -> std::optional<QString> {
                    // Another song of the same name: the list says the first copy is not its own.
                    const QString song = folder + "/songs/Hymn.vesperon";
                    // A failed setup returns a text that is neither the expected content nor "no
                    // value", so the tests that compare the result do not mistake it for a refusal
                    // or a good read.
                    if (!writeBytes(song, "song") || !writeBytes(folder + "/backup/Hymn.vesperon", "other"))
                        return QStringLiteral("<no song>");
                    try {
                        return QFileInfo(SongBackup::backUp(song, folder + "/backup").backupPath).fileName();
                    } catch (const Error& error) {
                        // The refusal arrives here as an exception, not as a log line. Its
                        // description is added to the same list so that the message check works
                        // alike for each store.
                        logged().append(error.description());
                        return std::nullopt;
                    }
                },
                [](const QString& folder) {
                    const QString song = folder + "/songs/Psalm.vesperon";
                    // Returning early leaves the list file as it was, and the test that expects a
                    // rewritten file then fails on the unchanged bytes.
                    if (!writeBytes(song, "psalm"))
                        return;
                    try {
                        SongBackup::backUp(song, folder + "/backup");
                    } catch (const Error& error) {
                        logged().append(error.description());
                    }
                }});
    all.append({QStringLiteral("세션 기록"), QStringLiteral("session.json"),
                R"({"liveIndex":3,"savedAt":99000,"songPath":"/songs/a.vesperon"})",
                QStringLiteral("/songs/a.vesperon@3"),
                [](const QString& folder) -> std::optional<QString> {
                    SessionStore store(QUrl::fromLocalFile(folder + "/session.json"));
                    // The clock is set before load(), so anything the store measures against the
                    // current time while loading uses kNow.
                    store.setTimeSource([] { return kNow; });
                    store.load();
                    const std::optional<SessionStore::Snapshot>& recovered = store.recovered();
                    if (!recovered)
                        return std::nullopt;
                    // Path and index are joined into one text, "/songs/a.vesperon@3" for the file
                    // above. A missing index would show as "@-1" and a missing path as an empty
                    // front, so either loss breaks the comparison.
                    return recovered->songPath.value_or(QString()) + QLatin1Char('@') +
                           QString::number(recovered->liveIndex.value_or(-1));
                },
                [](const QString& folder) {
                    SessionStore store(QUrl::fromLocalFile(folder + "/session.json"));
                    store.setTimeSource([] { return kNow; });
                    store.load();
                    SessionStore::Snapshot snapshot;
                    snapshot.songPath = QStringLiteral("/songs/b.vesperon");
                    snapshot.savedAt = kNow;
                    store.save(snapshot);
                    // The save goes through the background writer. Without this flush the test
                    // could read the file before the new bytes are on disk.
                    BackgroundWriter::shared().flush();
                }});
    return all;
}

} // namespace

class tst_StoreVersions : public QObject {
    Q_OBJECT

private slots:
    // The handler stays in place for the whole run, and passing nullptr at the end puts Qt's
    // default handler back.
    void initTestCase() { qInstallMessageHandler(capture); }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
    void init()
    {
        logged().clear();
        StoreHealth::shared().reset();
    }

    void writtenFileCarriesVersion1_data() { table(); }
    // Starts from an unversioned file, so the test also covers the upgrade: one ordinary edit must
    // leave a file that carries the version, not just a file created from nothing.
    void writtenFileCarriesVersion1()
    {
        QFETCH(int, index);
        const Store store = stores().at(index);
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(store.fileName), store.unversioned));

        store.change(dir.path());

        const QByteArray written = readBytes(dir.filePath(store.fileName));
        // Proves that the edit reached the disk before the content is examined, and prints the
        // file when it did not.
        QVERIFY2(written != store.unversioned, written.constData());
        const QJsonObject object = QJsonDocument::fromJson(written).object();
        QVERIFY2(object.value("formatVersion").isDouble(), written.constData());
        QCOMPARE(object.value("formatVersion").toInteger(), 1);
        // The number is checked on the parsed object and again on the raw bytes. The raw check
        // pins the compact spelling without a space after the colon; alone it would also match a
        // version such as 10, which the comparison above rules out.
        QVERIFY(written.contains("\"formatVersion\":1"));
        // And the store reads its own file back.
        QVERIFY(store.read(dir.path()).has_value());
        QVERIFY(StoreHealth::shared().notSaved().isEmpty());
    }

    void unversionedFileReadsAsBefore_data() { table(); }
    void unversionedFileReadsAsBefore()
    {
        QFETCH(int, index);
        const Store store = stores().at(index);
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(store.fileName), store.unversioned));

        // The expected side is an optional as well, so a refusal shows up as a mismatch instead of
        // being dereferenced.
        QCOMPARE(store.read(dir.path()), std::optional<QString>(store.content));
        QVERIFY(StoreHealth::shared().notSaved().isEmpty());
    }

    void newerFileIsRefusedAndKept_data() { table(); }
    void newerFileIsRefusedAndKept()
    {
        QFETCH(int, index);
        const Store store = stores().at(index);
        QTemporaryDir dir;
        QByteArray newer = store.unversioned;
        // Position 1 is just behind the opening brace. The trailing comma is valid because each
        // sample has at least one member: {"files":[…]} becomes {"formatVersion":2,"files":[…]}.
        newer.insert(1, "\"formatVersion\":2,");
        const QString path = dir.filePath(store.fileName);
        QVERIFY(writeBytes(path, newer));

        QCOMPARE(store.read(dir.path()), std::nullopt);
        const QString message = store.name + QStringLiteral(" 파일은 형식 2으로 저장되어 있습니다. 이 버전은 1까지 "
                                                            "읽습니다 — 앱을 업데이트하세요.");
        // A logged line may hold more than the message, so containing it is enough. On failure the
        // collected lines are printed one below the other.
        QVERIFY2(std::any_of(logged().cbegin(), logged().cend(),
                             [&message](const QString& line) { return line.contains(message); }),
                 qPrintable(logged().join(QLatin1Char('\n'))));
        QCOMPARE(readBytes(path), newer);

        // Loading must leave the file alone, and so must an edit made after the refusal. The
        // callback builds a new store, which meets the newer file again, and the bytes must still
        // match exactly.
        store.change(dir.path());
        QCOMPARE(readBytes(path), newer);
    }

private:
    void table()
    {
        // Rows carry an index instead of the entry itself, which spares registering a type full of
        // callbacks with Qt's metatype system. The file name becomes the row's name in the test
        // output.
        QTest::addColumn<int>("index");
        const QList<Store> all = stores();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all[i].fileName)) << i;
    }
};

QTEST_GUILESS_MAIN(tst_StoreVersions)
#include "tst_StoreVersions.moc"
