// The session snapshot file: written compactly and read back exactly, judged
// by age and content at start-up, rewritten only when the place changes.
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Storage/StoreHealth.h>
#include <ServiceKit/Session/SessionStore.h>
#include <Support/FileSizeLimit.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

using Snapshot = SessionStore::Snapshot;

// Turns the number stored in the file into a time: 1.5 becomes the reference date plus 1500 ms.
// Anything finer than a millisecond is cut off, and negative values lie before the reference date.
QDateTime at(double secondsSince2001)
{
    return SessionStore::referenceDate().addMSecs(qint64(secondsSince2001 * 1000));
}

// A snapshot with values for song, slide, background, playlist and both displays; the logo flag
// keeps its default. Tests compare against repeated calls, so it has to give the same values each
// time.
Snapshot fullSnapshot()
{
    Snapshot s;
    s.songPath = QStringLiteral("/곡/주 은혜임을.pro6");
    s.liveIndex = 3;
    s.backgroundPath = QStringLiteral("/미디어/배경/파도.mp4");
    s.playlistID = QUuid(QStringLiteral("6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b"));
    // The largest value 32 bits can hold, to show that display ids pass through JSON unsigned and
    // without loss.
    s.audienceDisplayID = 4294967295u;
    s.stageDisplayID = 2;
    s.savedAt = at(787000000.25);
    return s;
}

// Gives empty bytes for a file that cannot be opened, so a comparison with an encoded snapshot
// then fails normally.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the content completely; the file is flushed and closed when the local QFile goes out of
// scope. The folder has to exist already.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Allows a whole snapshot to be a column of the data table for roundTrips().
Q_DECLARE_METATYPE(SessionStore::Snapshot)

class tst_SessionStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesCompactlyWithAbsentFieldsLeftOut()
    {
        Snapshot s;
        s.songPath = QStringLiteral("/songs/a.pro6");
        s.playlistID = QUuid(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b}"));
        s.savedAt = at(1.5);
        const QByteArray bytes = SessionStore::encode(s);
        // This works as a test of compactness because none of the values used here contains a
        // space or a line break.
        QVERIFY(!bytes.contains(' '));
        QVERIFY(!bytes.contains('\n'));
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        // QJsonObject lists its keys in sorted order, so the comparison does not depend on how
        // they were written. The fields that were not set are left out altogether, not written as
        // null.
        QCOMPARE(object.keys(), (QStringList{"formatVersion", "playlistID", "savedAt", "songPath"}));
        QCOMPARE(object.value("formatVersion").toInteger(), 1);
        // Built from a lower-case identifier in braces, but written in upper case and without
        // them.
        QCOMPARE(object.value("playlistID").toString(), QStringLiteral("6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B"));
        QCOMPARE(object.value("savedAt").toDouble(), 1.5);
    }

    void roundTrips_data()
    {
        QTest::addColumn<Snapshot>("snapshot");
        QTest::newRow("every field") << fullSnapshot();
        Snapshot onlyBackground;
        onlyBackground.backgroundPath = QStringLiteral("/b.png");
        // 10.5 seconds before the reference date, so the stored number is negative and has a
        // fraction.
        onlyBackground.savedAt = at(-10.5);
        QTest::newRow("background before 2001") << onlyBackground;
        // Index 0 is the first slide and 0 is a valid display id, so zero must not be mistaken for
        // "absent" when writing or reading.
        Snapshot zeroes;
        zeroes.liveIndex = 0;
        zeroes.audienceDisplayID = 0;
        zeroes.savedAt = at(0);
        QTest::newRow("zero values stay present") << zeroes;
        Snapshot logo = fullSnapshot();
        logo.showsLogo = true;
        QTest::newRow("the logo on air") << logo;
    }

    void roundTrips()
    {
        QFETCH(Snapshot, snapshot);
        const std::optional<Snapshot> read = SessionStore::decode(SessionStore::encode(snapshot));
        QVERIFY(read);
        QCOMPARE(*read == snapshot, true);
        // Encoding the result once more also shows a difference that operator== might not look at.
        QCOMPARE(SessionStore::encode(*read), SessionStore::encode(snapshot));
    }

    // Files earlier versions wrote (through Qt's JSON writer) read back and
    // are written again byte for byte, with only the format version added.
    void readsAndRewritesWhatEarlierVersionsWrote_data()
    {
        QTest::addColumn<QString>("savedAt");
        // Kept as text because the rewritten file has to match byte for byte: 10000000000 must not
        // come back in exponent form, nor 787654321 with a decimal point added.
        for (const char* seconds :
             {"1.5", "-10.5", "0", "787654321.123", "787654321", "10000000000", "99999999999.999", "0.001"})
            QTest::newRow(seconds) << QString::fromLatin1(seconds);
    }

    void readsAndRewritesWhatEarlierVersionsWrote()
    {
        QFETCH(QString, savedAt);
        // The paths mix an escaped control character, two characters that are written unescaped,
        // quotes and a backslash, as each has exactly one accepted spelling here. The index is
        // 2^53 - 1, the top of the range in which a double holds each integer exactly; a larger
        // one could change on its way through JSON. The keys stand in sorted order, which the
        // writer has to keep.
        const QByteArray written =
            QStringLiteral("{\"audienceDisplayID\":4294967295,\"backgroundPath\":\"/b\\u0001\u007f\u2028.png\","
                           "\"liveIndex\":9007199254740991,\"playlistID\":\"6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B\","
                           "\"savedAt\":%1,\"songPath\":\"/노래/a \\\"q\\\"\\\\b/c.pro6\",\"stageDisplayID\":0}")
                .arg(savedAt)
                .toUtf8();
        const std::optional<Snapshot> read = SessionStore::decode(written);
        QVERIFY(read);
        QCOMPARE(read->backgroundPath, QStringLiteral("/b\u0001\u007f\u2028.png"));
        QCOMPARE(read->songPath, QStringLiteral("/노래/a \"q\"\\b/c.pro6"));
        QCOMPARE(read->liveIndex, std::optional<qint64>(9007199254740991LL));
        QCOMPARE(read->stageDisplayID, std::optional<quint32>(0));
        QByteArray rewritten = written;
        // Sorted order puts the new key between backgroundPath and liveIndex, so this is the one
        // place where it may appear.
        rewritten.insert(rewritten.indexOf("\"liveIndex\""), "\"formatVersion\":1,");
        QCOMPARE(SessionStore::encode(*read), rewritten);
        // The file this version writes reads back the same.
        QVERIFY(SessionStore::decode(rewritten) == read);
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("usable");
        // A null counts as absent, and the identifier is read in lower case although it is written
        // in upper case.
        QTest::newRow("lower-case identifier and nulls")
            << QByteArray("{\"playlistID\":\"6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b\",\"songPath\":null,\"savedAt\":1}")
            << true;
        QTest::newRow("unknown keys ignored") << QByteArray("{\"savedAt\":2,\"colour\":\"red\"}") << true;
        // savedAt is the one field a snapshot cannot do without, as its age is judged from it.
        QTest::newRow("no savedAt") << QByteArray("{\"songPath\":\"/a.pro6\"}") << false;
        QTest::newRow("savedAt as text") << QByteArray("{\"savedAt\":\"2024\"}") << false;
        // A field with an unfit value makes the whole snapshot unusable; it is not merely dropped
        // while the rest is kept.
        QTest::newRow("index with a fraction") << QByteArray("{\"savedAt\":1,\"liveIndex\":1.5}") << false;
        QTest::newRow("negative display") << QByteArray("{\"savedAt\":1,\"stageDisplayID\":-1}") << false;
        // 4294967296 is 2^32, one more than a display id can hold. It has to be refused instead of
        // wrapping round to 0.
        QTest::newRow("display beyond 32 bits")
            << QByteArray("{\"savedAt\":1,\"audienceDisplayID\":4294967296}") << false;
        QTest::newRow("path as number") << QByteArray("{\"savedAt\":1,\"songPath\":5}") << false;
        QTest::newRow("logo flag") << QByteArray("{\"savedAt\":1,\"showsLogo\":true}") << true;
        // Types are not converted: 1 does not pass for true.
        QTest::newRow("logo flag as number") << QByteArray("{\"savedAt\":1,\"showsLogo\":1}") << false;
        // QUuid itself accepts this form, so decode() has to be stricter than QUuid's own parsing.
        QTest::newRow("braced identifier")
            << QByteArray("{\"savedAt\":1,\"playlistID\":\"{6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b}\"}") << false;
        QTest::newRow("identifier not a UUID") << QByteArray("{\"savedAt\":1,\"playlistID\":\"service\"}") << false;
        // Valid JSON, but not an object.
        QTest::newRow("array") << QByteArray("[1]") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut short") << QByteArray("{\"savedAt\":1,\"songP") << false;
    }

    void decodes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, usable);
        QCOMPARE(SessionStore::decode(json).has_value(), usable);
    }

    void loadsOnlyRecentSnapshotsThatRecordSomething_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("nowSeconds");
        QTest::addColumn<bool>("restored");
        const double saved = 700000000;
        const QByteArray song = "{\"songPath\":\"/s.pro6\",\"savedAt\":700000000}";
        // 43140 seconds against a limit of 43200. The next row sits exactly on the limit and is
        // already too old, so the age has to be strictly below twelve hours.
        QTest::newRow("11 h 59 min old") << song << saved + 11 * 3600 + 59 * 60 << true;
        QTest::newRow("exactly 12 h old") << song << saved + 12 * 3600 << false;
        QTest::newRow("a day old") << song << saved + 24 * 3600 << false;
        // An hour before savedAt the age is negative, which counts as recent. A clock set back
        // after the crash therefore does not cost the operator the place.
        QTest::newRow("from the future") << song << saved - 3600 << true;
        // Neither the playlist nor an index without its song is enough to restore, while a single
        // display id is, as the next row shows.
        QTest::newRow("playlist and index only")
            << QByteArray(
                   "{\"playlistID\":\"6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B\",\"liveIndex\":2,\"savedAt\":700000000}")
            << saved + 60 << false;
        QTest::newRow("only a stage display")
            << QByteArray("{\"stageDisplayID\":7,\"savedAt\":700000000}") << saved + 60 << true;
        QTest::newRow("without savedAt") << QByteArray("{\"songPath\":\"/s.pro6\"}") << saved << false;
        QTest::newRow("empty file") << QByteArray() << saved << false;
        QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n") << saved << false;
    }

    void loadsOnlyRecentSnapshotsThatRecordSomething()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, nowSeconds);
        QFETCH(bool, restored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        writeFile(path, json);
        SessionStore store(QUrl::fromLocalFile(path));
        // Replaces the clock, so the age of the file is exact and the test does not depend on
        // today's date.
        store.setTimeSource([&] { return at(nowSeconds); });
        store.load();
        QCOMPARE(store.recovered().has_value(), restored);
        // Reading a snapshot does not count as having written it. Otherwise the first save of a
        // run could be skipped as unchanged.
        QVERIFY(!store.lastWritten());
    }

    void aMissingFileRestoresNothing()
    {
        QTemporaryDir dir;
        SessionStore store(QUrl::fromLocalFile(dir.filePath(QStringLiteral("session.json"))));
        store.load();
        QVERIFY(!store.recovered());
    }

    // A media move asks the snapshot file to follow: success only for a file
    // that was read (or is not there); one that cannot be read stays as it is.
    void relocationAnswersForTheFileItRead_data()
    {
        QTest::addColumn<QByteArray>("onDisk"); // empty: no file; "<folder>": a folder in its place
        QTest::addColumn<bool>("relocated");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("no file") << QByteArray() << true << false;
        QTest::newRow("snapshot with a background") << SessionStore::encode(fullSnapshot()) << true << true;
        // Nothing in it has to move, so the answer is success and the bytes stay as they are.
        Snapshot songOnly = fullSnapshot();
        songOnly.backgroundPath.reset();
        QTest::newRow("snapshot without a background") << SessionStore::encode(songOnly) << true << false;
        // The closing brace is missing, so this is not JSON. The old path does occur in the text,
        // but it must not be replaced there.
        QTest::newRow("not a snapshot") << QByteArray("{\"backgroundPath\":\"/미디어/배경/파도.mp4\"") << false
                                        << false;
        QTest::newRow("cannot be read") << QByteArray("<folder>") << false << false;
        QByteArray huge = SessionStore::encode(fullSnapshot());
        // Spaces after the object are still valid JSON, so the size is the only reason to refuse
        // this file.
        huge.append(QByteArray(SessionStore::kMaximumFileBytes, ' '));
        QTest::newRow("over the size cap") << huge << false << false;
        // Nothing of this run is in it; the release that wrote it keeps it.
        QByteArray later = SessionStore::encode(fullSnapshot());
        // Format version 2 is newer than the version 1 written here. The move is answered with
        // success and the file is left untouched.
        later.replace("\"formatVersion\":1", "\"formatVersion\":2");
        QTest::newRow("a later release's snapshot") << later << true << false;
    }

    void relocationAnswersForTheFileItRead()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(bool, relocated);
        QFETCH(bool, rewritten);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        if (onDisk == "<folder>")
            QVERIFY(QDir().mkpath(path));
        else if (!onDisk.isEmpty())
            writeFile(path, onDisk);
        SessionStore store(QUrl::fromLocalFile(path));
        // Knows exactly one path and returns nothing for others, so a rewrite can only come from
        // the recorded background.
        const bool answer = store.relocate([](const QString& old) -> std::optional<QString> {
            return old == QStringLiteral("/미디어/배경/파도.mp4")
                       ? std::optional(QStringLiteral("/새 미디어/배경/파도.mp4"))
                       : std::nullopt;
        });
        QCOMPARE(answer, relocated);
        // Without a regular file there is no content to compare.
        if (onDisk.isEmpty() || onDisk == "<folder>")
            return;
        // Read without a flush: relocate() has to have finished its write by the time it answers.
        const QByteArray after = readFile(path);
        QCOMPARE(after != onDisk, rewritten);
        if (rewritten)
            QCOMPARE(SessionStore::decode(after)->backgroundPath,
                     std::optional(QStringLiteral("/새 미디어/배경/파도.mp4")));
    }

    void anOversizeSnapshotIsNotRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        Snapshot recent = fullSnapshot();
        QByteArray bytes = SessionStore::encode(recent);
        // Takes the file over the cap by the length of the snapshot itself, while its JSON stays
        // valid.
        bytes.append(QByteArray(SessionStore::kMaximumFileBytes, ' '));
        writeFile(path, bytes);
        SessionStore store(QUrl::fromLocalFile(path));
        // One minute old, so age cannot be the reason why the first load restores nothing.
        store.setTimeSource([&] { return recent.savedAt.addSecs(60); });
        store.load();
        QVERIFY(!store.recovered());
        // The same snapshot within the cap is restored.
        writeFile(path, SessionStore::encode(recent));
        // The same store loads a second time, which shows that the refusal did not stick to it.
        store.load();
        QVERIFY(store.recovered());
    }

    void aChangeOfTimeAloneWritesNothing()
    {
        QTemporaryDir dir;
        // The folder "nested" does not exist yet; saving has to create it.
        const QString path = dir.filePath(QStringLiteral("nested/session.json"));
        SessionStore store(QUrl::fromLocalFile(path));
        QSignalSpy written(&store, &SessionStore::lastWrittenChanged);
        Snapshot first = fullSnapshot();
        store.save(first);
        QVERIFY(BackgroundWriter::shared().flush());
        QCOMPARE(written.count(), 1);
        QCOMPARE(readFile(path), SessionStore::encode(first));

        Snapshot later = first;
        // Only the time differs, so the save is dropped: no second signal, and the file keeps the
        // first time. An unchanged place thus causes no writes, however often it is saved.
        later.savedAt = first.savedAt.addSecs(30);
        store.save(later);
        QVERIFY(BackgroundWriter::shared().flush());
        QCOMPARE(written.count(), 1);
        QCOMPARE(SessionStore::decode(readFile(path))->savedAt, first.savedAt);

        Snapshot moved = later;
        // The index goes from 3 to 4. That is a new place, so it is written, together with its
        // later time.
        moved.liveIndex = 4;
        store.save(moved);
        QVERIFY(BackgroundWriter::shared().flush());
        QCOMPARE(written.count(), 2);
        QCOMPARE(*store.lastWritten() == moved, true);
    }

    void aFailedWriteDoesNotCountAsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        SessionStore store(QUrl::fromLocalFile(path));
        const Snapshot snapshot = fullSnapshot();
        {
            // Makes the write fail by limiting the file size. The limit ends with this block, so
            // the flush has to happen inside it; a write left waiting would otherwise run later
            // without the limit.
            test::FileSizeLimit limit(8);
            QVERIFY(limit.isActive());
            store.save(snapshot);
            // The flush succeeds although the write failed: it tells that nothing is waiting any
            // more, not that the data reached the disk.
            QVERIFY(BackgroundWriter::shared().flush());
        }
        QVERIFY(!store.lastWritten());
        // The failed attempt must not leave a truncated file behind for the next start to read.
        QVERIFY(!QFile::exists(path));
        // The operator learns that a crash now would lose the place.
        QVERIFY(StoreHealth::shared().notSaved().contains(SessionStore::storeName()));

        // The same place saved again, now that the disk takes it, reaches the file.
        store.save(snapshot);
        QVERIFY(BackgroundWriter::shared().flush());
        // The snapshot equals the one that failed. It is written only because the failure was not
        // remembered as the last state written.
        QVERIFY(store.lastWritten());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), SessionStore::encode(snapshot));
    }

    void clearRemovesTheFileAndForgetsTheLastSnapshot()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        SessionStore store(QUrl::fromLocalFile(path));
        store.save(fullSnapshot());
        QVERIFY(BackgroundWriter::shared().flush());
        QVERIFY(QFile::exists(path));
        store.clear();
        // Checked without a flush, so the file has to be gone when clear() returns.
        QVERIFY(!QFile::exists(path));
        // If the last snapshot were remembered, the save at the end of this test would be skipped
        // as unchanged and no file would appear.
        QVERIFY(!store.lastWritten());
        store.clear(); // a missing file is no error
        // After clearing, the same place is written again.
        store.save(fullSnapshot());
        QVERIFY(BackgroundWriter::shared().flush());
        QVERIFY(QFile::exists(path));
    }

    // The program ends while snapshots are still waiting for the disk: the
    // file is removed after them, so no snapshot of an orderly end survives.
    void clearComesAfterTheSnapshotsStillWaiting()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        SessionStore store(QUrl::fromLocalFile(path));
        Snapshot snapshot = fullSnapshot();
        for (int index = 0; index < 50; ++index) {
            // A different index each time, so none of the fifty saves is dropped as unchanged and
            // the writer has work waiting.
            snapshot.liveIndex = index;
            store.save(snapshot);
        }
        store.clear();
        // No flush comes first: clear() itself has to wait for the queue, or a late write would
        // bring the file back after its removal.
        QVERIFY(BackgroundWriter::shared().isIdle());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!store.lastWritten());
    }

    // A later release's snapshot is refused and kept for that release through
    // everything a run does with its file: the live changes, a media move and
    // the quit, also a quit that comes before the start-up read the file. The
    // operator is told nothing more than before.
    void aLaterReleasesSnapshotOutlivesTheRun_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("moved");
        QTest::newRow("read, live changes, quit") << true << false;
        QTest::newRow("read, media move, live changes, quit") << true << true;
        // The hardest order: clear() runs without load(), so the store has not yet learned that
        // the file belongs to a later release.
        QTest::newRow("quit before it was read") << false << false;
    }

    void aLaterReleasesSnapshotOutlivesTheRun()
    {
        QFETCH(bool, read);
        QFETCH(bool, moved);
        // The health record is shared by the whole process, so an entry from an earlier test could
        // fail the last check here.
        StoreHealth::shared().reset();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        Snapshot recent = fullSnapshot();
        QByteArray later = SessionStore::encode(recent);
        later.replace("\"formatVersion\":1", "\"formatVersion\":2");
        // replace() changes nothing when the text is not found. This makes sure the file really
        // carries version 2.
        QVERIFY(later.contains("\"formatVersion\":2"));
        writeFile(path, later);

        SessionStore store(QUrl::fromLocalFile(path));
        // Well within the age limit, so load() can only refuse the file for its version.
        store.setTimeSource([&] { return recent.savedAt.addSecs(60); });
        if (read) {
            store.load();
            QVERIFY(!store.recovered());
            if (moved)
                QVERIFY(
                    store.relocate([](const QString& old) { return std::optional(old + QStringLiteral(".moved")); }));
            Snapshot next = recent;
            // The indices 7 and 8 differ from the recorded 3 and from each other, so the saves are
            // refused because of the file and not as unchanged.
            next.liveIndex = 7;
            QVERIFY(!store.save(next));
            next.liveIndex = 8;
            QVERIFY(!store.save(next));
            QVERIFY(BackgroundWriter::shared().flush());
            QVERIFY(!store.lastWritten());
            // Compared byte for byte after the flush, so neither the media move nor a waiting
            // write has touched the file.
            QCOMPARE(readFile(path), later);
        }
        // Has to judge the file by its content before removing it, as one row gets here without
        // any load().
        store.clear();
        QCOMPARE(readFile(path), later);
        QVERIFY(!store.lastWritten());
        // Leaving the later release's file alone is intended, so it must not appear among the
        // stores that could not be saved.
        QVERIFY(StoreHealth::shared().notSaved().isEmpty());
    }

    // Once its own snapshot replaced an unusable one, the run clears it at the end.
    void anUnusableSnapshotIsReplacedAndCleared()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        // Text in place of a number makes this unusable, but it does not claim a later format
        // version. It may therefore be overwritten, and after that the file belongs to this run.
        writeFile(path, "{\"savedAt\":\"yesterday\"}");
        SessionStore store(QUrl::fromLocalFile(path));
        store.load();
        QVERIFY(!store.recovered());
        // True means the snapshot was accepted for writing; the file itself is compared after the
        // flush.
        QVERIFY(store.save(fullSnapshot()));
        QVERIFY(BackgroundWriter::shared().flush());
        QCOMPARE(readFile(path), SessionStore::encode(fullSnapshot()));
        store.clear();
        QVERIFY(!QFile::exists(path));
    }

    void theDefaultFileIsInTheSupportFolder()
    {
        // Only asks for the path. Nothing is loaded or saved, so a real session file of the user
        // is not touched.
        SessionStore store;
        QVERIFY(store.fileURL().toLocalFile().endsWith(QStringLiteral("/Vesperon/session.json")));
    }
};

// The snapshot store needs no fonts or windows, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_SessionStore)
#include "tst_SessionStore.moc"
