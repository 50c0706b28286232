// The manifest: which files need uploading, what a record keeps, and the
// stored file "backup-manifest.json".
#include <Backup/BackupManifest.h>

#include <Support/TestFiles.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

// The quarter second checks that fractions survive. In the stored form, seconds since the start of
// 2001 UTC, this is 9190 days × 86400 + 34200 + 0.25 = 794050200.25, the number used in the JSON
// rows below. A quarter is exact in binary, so the comparison needs no tolerance.
const QDateTime kWhen = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0, 250), Qt::UTC);

} // namespace

// The first test covers the upload decision against real files, the next the in-memory records,
// and the rest the stored file, both written by save and written by hand.
class tst_BackupManifest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The file on disk has 4 bytes and the time kWhen in each row; the columns describe the record
    // instead. So "later" and "earlier" say where the recorded time lies relative to the file's,
    // and a recorded size of 3 means the file has grown by one byte.
    void decidesWhatNeedsUploading_data()
    {
        QTest::addColumn<qint64>("recordedSize");
        QTest::addColumn<qint64>("shiftMs");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("removeFile");
        QTest::addColumn<bool>("needs");
        QTest::newRow("unchanged") << qint64(4) << qint64(0) << true << false << false;
        QTest::newRow("no record") << qint64(4) << qint64(0) << false << false << true;
        QTest::newRow("one byte more") << qint64(3) << qint64(0) << true << false << true;
        // A difference of exactly 1000 ms still counts as unchanged, in both directions, so the
        // limit is inclusive. The rows with 1500 ms lie beyond it.
        QTest::newRow("exactly a second later") << qint64(4) << qint64(1000) << true << false << false;
        QTest::newRow("exactly a second earlier") << qint64(4) << qint64(-1000) << true << false << false;
        QTest::newRow("1.5 s later") << qint64(4) << qint64(1500) << true << false << true;
        QTest::newRow("1.5 s earlier") << qint64(4) << qint64(-1500) << true << false << true;
        // The record matches in size and time, so the missing file alone makes the answer true. A
        // caller must therefore be ready for a file that needs uploading but cannot be opened.
        QTest::newRow("file gone") << qint64(4) << qint64(0) << true << true << true;
    }

    void decidesWhatNeedsUploading()
    {
        QFETCH(qint64, recordedSize);
        QFETCH(qint64, shiftMs);
        QFETCH(bool, recorded);
        QFETCH(bool, removeFile);
        QFETCH(bool, needs);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("song.json"));
        QVERIFY(test::writeFile(file, "1234"));
        // Has to come after the write, which would otherwise set the time to now.
        QVERIFY(test::setModified(file, kWhen));
        BackupManifest manifest;
        if (recorded)
            manifest.record(QStringLiteral("곡/song.json"), {recordedSize, kWhen.addMSecs(shiftMs)},
                            QStringLiteral("id"));
        if (removeFile)
            QVERIFY(QFile::remove(file));
        QCOMPARE(manifest.needsUpload(file, QStringLiteral("곡/song.json")), needs);
    }

    void aRecordKeepsTheStampAndTheLatestID()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.json"));
        QVERIFY(test::writeFile(file, "12345"));
        QVERIFY(test::setModified(file, kWhen));
        BackupManifest manifest;
        manifest.record(QStringLiteral("설정/a.json"), FileStamp::of(file), QStringLiteral("first"));
        // Recording the same path again replaces the earlier entry, so one record remains and it
        // carries the newer id.
        manifest.record(QStringLiteral("설정/a.json"), FileStamp::of(file), QStringLiteral("second"));
        QCOMPARE(manifest.records.size(), std::size_t(1));
        QCOMPARE(manifest.fileID(QStringLiteral("설정/a.json")), std::optional<QString>(QStringLiteral("second")));
        QCOMPARE(manifest.records.at(QStringLiteral("설정/a.json")).size, qint64(5));
        QCOMPARE(manifest.records.at(QStringLiteral("설정/a.json")).modified, kWhen);
        QCOMPARE(manifest.fileID(QStringLiteral("설정/b.json")), std::optional<QString>());

        const QDateTime before = QDateTime::currentDateTimeUtc();
        // A stamp of a missing file is not an error: it has size 0 and the current time. The two
        // clock readings around the call bracket that time, with one millisecond of slack below
        // for rounding.
        const FileStamp gone = FileStamp::of(dir.filePath(QStringLiteral("none")));
        QCOMPARE(gone.size, qint64(0));
        QVERIFY(gone.modified >= before.addMSecs(-1) && gone.modified <= QDateTime::currentDateTimeUtc());
    }

    void savesAndLoadsBack()
    {
        QTemporaryDir dir;
        // Neither parent folder exists, so save has to create them.
        const QString path = dir.filePath(QStringLiteral("deeper/still/backup-manifest.json"));
        BackupManifest manifest;
        // The quotes in this path must be escaped when it is written as a JSON key.
        manifest.record(QStringLiteral("곡/a \"b\".json"), {12, kWhen}, QStringLiteral("id-1"));
        // Lies 10950 days before kWhen, in 1996 and so before the 2001 epoch: the stored time is
        // negative, 794050200.25 - 946080000 = -152029799.75. The size of 0 checks that an empty
        // file keeps its record.
        manifest.record(QStringLiteral("설정/x.json"), {0, kWhen.addSecs(-86400 * 365 * 30)}, QStringLiteral("id_2"));
        QVERIFY(manifest.save(path));
        // An unset completion time leaves its key out of the file instead of writing a null or
        // zero.
        QVERIFY(!test::readFile(path).contains("lastCompleted"));
        // The format version sits in its sorted place before the records.
        QVERIFY(test::readFile(path).startsWith("{\"formatVersion\":1,\"records\":{"));
        QCOMPARE(BackupManifest::load(path), manifest);

        manifest.lastCompleted = kWhen;
        manifest.rootFolderID = QStringLiteral("root");
        QVERIFY(manifest.save(path));
        QCOMPARE(BackupManifest::load(path), manifest);
    }

    // Gives the number of records and whether a completion time is expected. Rows that expect 0
    // and false describe files that load as an empty manifest, without any error for the caller.
    void readsTheStoredForm_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("hasLastCompleted");
        // There is no format version here, and the file is still read. A completion time of 0 is a
        // real date, the start of 2001, and must not be taken for "not set".
        QTest::newRow("seconds since 2001, extra keys ignored")
            << QByteArray(
                   "{\"records\":{\"곡/a\":{\"size\":3,\"modified\":794050200.25,\"driveFileID\":\"x\",\"more\":1}},"
                   "\"lastCompleted\":0,\"other\":[]}")
            << 1 << true;
        QTest::newRow("empty file") << QByteArray() << 0 << false;
        QTest::newRow("records as a list") << QByteArray("{\"records\":[]}") << 0 << false;
        // Without the records key the completion time is dropped too, although it is valid by
        // itself.
        QTest::newRow("no records") << QByteArray("{\"lastCompleted\":1}") << 0 << false;
        QTest::newRow("record without id")
            << QByteArray("{\"records\":{\"곡/a\":{\"size\":3,\"modified\":1}}}") << 0 << false;
        QTest::newRow("size not whole")
            << QByteArray("{\"records\":{\"곡/a\":{\"size\":3.5,\"modified\":1,\"driveFileID\":\"x\"}}}") << 0 << false;
        // The number is valid JSON but far outside what a date can hold, so it has to be rejected
        // before it is converted.
        QTest::newRow("date far beyond any file")
            << QByteArray("{\"records\":{\"곡/a\":{\"size\":3,\"modified\":1e300,\"driveFileID\":\"x\"}}}") << 0
            << false;
        QTest::newRow("format version 1")
            << QByteArray("{\"formatVersion\":1,\"records\":{\"곡/a\":{\"size\":3,\"modified\":794050200.25,"
                          "\"driveFileID\":\"x\"}}}")
            << 1 << false;
        // Written by a later release: read as no manifest, so every file counts as new.
        QTest::newRow("newer format version")
            << QByteArray("{\"formatVersion\":2,\"records\":{\"곡/a\":{\"size\":3,\"modified\":794050200.25,"
                          "\"driveFileID\":\"x\"}},\"lastCompleted\":0}")
            << 0 << false;
        // The version must be a number; the text "1" is not accepted in its place.
        QTest::newRow("format version as text")
            << QByteArray("{\"formatVersion\":\"1\",\"records\":{\"곡/a\":{\"size\":3,\"modified\":794050200.25,"
                          "\"driveFileID\":\"x\"}}}")
            << 0 << false;
        QTest::newRow("truncated") << QByteArray("{\"records\":{\"곡/a\":{\"size\":3,") << 0 << false;
    }

    void readsTheStoredForm()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, records);
        QFETCH(bool, hasLastCompleted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("backup-manifest.json"));
        QVERIFY(test::writeFile(path, json));
        const BackupManifest manifest = BackupManifest::load(path);
        QCOMPARE(int(manifest.records.size()), records);
        QCOMPARE(manifest.lastCompleted.has_value(), hasLastCompleted);
        // An empty manifest has no first record to look at. The rows that do have one all store
        // the same time, so one expected value serves them.
        if (records)
            QCOMPARE(manifest.records.begin()->second.modified, kWhen);
        if (hasLastCompleted)
            QCOMPARE(*manifest.lastCompleted, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    }

    void aMissingFileLoadsEmpty()
    {
        // A first run has no manifest yet, and that must look the same as a default one, with
        // nothing recorded.
        QCOMPARE(BackupManifest::load(QStringLiteral("/nonexistent/backup-manifest.json")), BackupManifest{});
    }
};

QTEST_GUILESS_MAIN(tst_BackupManifest)
#include "tst_BackupManifest.moc"
