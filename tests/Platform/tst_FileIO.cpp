// Whole-file reads and atomic writes: nothing is ever left half-written.
#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vesperon;

// Tests that write files do so in a QTemporaryDir of their own, which is deleted with its contents
// at the end of the scope. Failures arrive as FileSystemError, whose kind, reason and full
// description are checked separately.
class tst_FileIO : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writeThenRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("곡.vesperon"));
        FileIO::writeAtomically(path, "first");
        FileIO::writeAtomically(path, "second");
        QCOMPARE(FileIO::readAll(path), QByteArray("second"));
        // The second write must replace the first under the same name, with no other visible file
        // beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("곡.vesperon")});
    }

    // 255 bytes is as long as a file name may be; the write must not need more.
    void longestFileNameCanBeWritten()
    {
        QTemporaryDir dir;
        // U+AC00 takes three bytes in UTF-8, so 82 of them make 246, and the nine bytes of
        // ".vesperon" bring the name to 255. A temporary name made by adding to this one would be
        // too long for the file system.
        const QString name = QString(82, QChar(0xAC00)) + QStringLiteral(".vesperon");
        QCOMPARE(QFile::encodeName(name).size(), 255);
        FileIO::writeAtomically(dir.filePath(name), "song");
        QCOMPARE(FileIO::readAll(dir.filePath(name)), QByteArray("song"));
    }

    void readingAMissingFileSaysSo()
    {
        QTemporaryDir dir;
        try {
            FileIO::readAll(dir.filePath(QStringLiteral("없음")));
            // QFAIL records the failure and returns; it throws nothing, so the catch below sees
            // only what readAll throws.
            QFAIL("no error");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.kind(), FileSystemError::Kind::noSuchFile);
            QVERIFY(e.description().startsWith(QStringLiteral("파일이 없습니다")));
        }
    }

    // The system's reason inside the Korean message is Korean too.
    void failuresGiveTheirReasonInKorean()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("없음"));
        try {
            FileIO::readAll(missing);
            QFAIL("no error");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.description(),
                     QStringLiteral("파일이 없습니다 (") + missing + QStringLiteral("): 파일이나 폴더가 없습니다"));
        }
        QByteArray buffer;
        try {
            // A folder exists, so this is not the missing-file case: the reason must say that the
            // path is a folder.
            FileIO::readAll(dir.path(), buffer);
            QFAIL("no error");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.reason(), QStringLiteral("파일이 아니라 폴더입니다"));
        }
        // The writer does not create missing parent folders. The message opens with the failed
        // save, yet ends with the same reason as a read of a missing file.
        const QString inMissingFolder = dir.filePath(QStringLiteral("없는 폴더/a.json"));
        try {
            FileIO::writeAtomically(inMissingFolder, "x");
            QFAIL("no error");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.description(), QStringLiteral("파일을 저장하지 못했습니다 (") + inMissingFolder +
                                          QStringLiteral("): 파일이나 폴더가 없습니다"));
        }
    }

    // Reading into a buffer gives exactly the file's bytes whatever the buffer
    // held before, and keeps the buffer's allocation when the file fits in it.
    void readIntoABuffer_data()
    {
        // allocationKept is a promise only where it is true; false leaves the buffer's address
        // unchecked and does not demand a new one.
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("allocationKept");
        const QByteArray large(100'000, 'x');
        QTest::newRow("empty buffer") << QByteArray() << QByteArray("<song/>") << false;
        QTest::newRow("larger buffer") << large << QByteArray("<song/>") << true;
        // The contents are 100,004 bytes and cannot fit in a buffer made for two.
        QTest::newRow("smaller buffer") << QByteArray("ab") << large + "tail" << false;
        // The buffer must shrink to zero bytes and still keep its memory, which
        // QByteArray::clear() would give up.
        QTest::newRow("empty file") << large << QByteArray() << true;
        QTest::newRow("same size") << QByteArray(4096, 'y') << QByteArray(4096, 'z') << true;
    }

    void readIntoABuffer()
    {
        QFETCH(QByteArray, held);
        QFETCH(QByteArray, contents);
        QFETCH(bool, allocationKept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("곡.pro6"));
        FileIO::writeAtomically(path, contents);
        QByteArray buffer = held;
        // The copy shares its bytes with held, so the first write to it would move it to new
        // memory. Detaching beforehand makes the address taken next the buffer's own, and a later
        // change of address is then due to readAll.
        buffer.detach();
        const char* before = buffer.constData();
        FileIO::readAll(path, buffer);
        QCOMPARE(buffer, contents);
        if (allocationKept)
            QCOMPARE(buffer.constData(), before);
    }

    // A file that the system reports no size for (as those under /proc) is read to its end.
    void readIntoABufferWithoutAStatedSize()
    {
        // The 16 bytes held beforehand must vanish, and the "Pid:" line lies further into the file
        // than 16 bytes. The test therefore fails if the read stops at the reported size of zero
        // or at the old length of the buffer.
        QByteArray buffer(16, 'x');
        FileIO::readAll(QStringLiteral("/proc/self/status"), buffer);
        QVERIFY(buffer.startsWith("Name:"));
        QVERIFY(buffer.contains("\nPid:"));
    }

    void readingAMissingFileIntoABufferSaysSoAndKeepsTheBuffer()
    {
        QTemporaryDir dir;
        QByteArray buffer("kept");
        try {
            FileIO::readAll(dir.filePath(QStringLiteral("없음")), buffer);
            QFAIL("no error");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.kind(), FileSystemError::Kind::noSuchFile);
        }
        // A failed read must not clear or shorten the buffer, so the caller still has its earlier
        // contents.
        QCOMPARE(buffer, QByteArray("kept"));
    }

    void failedWriteLeavesTheOldFile()
    {
        // Root may write into a folder whatever its mode, so the write below would succeed and
        // nothing would be tested.
        if (geteuid() == 0)
            QSKIP("permissions do not bind root; the folder-as-target case below still runs");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        FileIO::writeAtomically(path, "old");
        // The folder is made read-only, not the file. Creating and renaming files needs write
        // permission on the folder, so an atomic write fails here, while overwriting the file in
        // place would still be allowed.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, FileIO::writeAtomically(path, "new"));
        // Write permission comes back so that the temporary folder can delete its contents.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(FileIO::readAll(path), QByteArray("old"));
    }

    void writingOverAFolderFailsAndKeepsIt()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkdir(target));
        // A file cannot be renamed over a folder, so the write fails at its target and not for
        // want of permission.
        QVERIFY_THROWS_EXCEPTION(FileSystemError, FileIO::writeAtomically(target, "x"));
        QVERIFY(QFileInfo(target).isDir());
        // Hidden files are listed too, because the writer's temporary names begin with a dot: the
        // failed write must have removed its own.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The limit is inclusive: with 4096, a file of 4096 bytes is read whole and one of 4097 is
    // refused, not cut short.
    void readWithALimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("read");
        QTest::newRow("empty") << qint64(0) << qint64(0) << true;
        QTest::newRow("at the limit") << qint64(4096) << qint64(4096) << true;
        QTest::newRow("one byte over") << qint64(4097) << qint64(4096) << false;
        QTest::newRow("far over") << qint64(1 << 20) << qint64(10) << false;
    }

    void readWithALimit()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        const QByteArray bytes(size, 'x');
        FileIO::writeAtomically(path, bytes);
        if (read) {
            QCOMPARE(FileIO::readAll(path, limit), bytes);
            return;
        }
        try {
            (void)FileIO::readAll(path, limit);
            QFAIL("an oversize file was read");
        } catch (const FileSystemError& error) {
            // Too large counts as a failed read, so the caller cannot confuse it with a missing
            // file.
            QCOMPARE(error.kind(), FileSystemError::Kind::readFailed);
        }
    }

    // A file that states no size (a pipe's, /proc's) is cut off at the limit all the same.
    void readWithALimitFromAFileThatStatesNoSize()
    {
        // The system reports size zero for this file, so a check of the size beforehand would let
        // it through; the bytes have to be counted while reading. With 16 MiB allowed, the same
        // file is read.
        QVERIFY_THROWS_EXCEPTION(FileSystemError, FileIO::readAll(QStringLiteral("/proc/self/maps"), 16));
        QVERIFY(!FileIO::readAll(QStringLiteral("/proc/self/maps"), 16 * 1024 * 1024).isEmpty());
    }

    // What a write killed midway left behind: only the writer's own temporary
    // files from before the run are removed.
    void staleTemporaryFilesAreRemoved()
    {
        QTemporaryDir dir;
        // The cutoff for removal. Every file below gets its modification time set relative to it,
        // so the result does not depend on how fast the test runs.
        const QDateTime runStarted = QDateTime::currentDateTimeUtc();
        const auto make = [&](const QString& name, const QDateTime& changed) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("partial");
            QVERIFY(file.flush()); // or closing would write, and date, the file afresh
            QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
        };
        const QDateTime earlier = runStarted.addSecs(-3600);
        // This file and the next match the writer's pattern, ".vesperon-" up front and ".tmp" at
        // the end, and are older than the run. What stands between the two does not matter, nor
        // does the age beyond the cutoff.
        make(QStringLiteral(".vesperon-1a2b3c.tmp"), earlier);
        make(QStringLiteral(".vesperon-zz9.tmp"), earlier.addDays(-30));
        make(QStringLiteral(".vesperon-now.tmp"), runStarted.addSecs(5)); // a write of this run
        make(QStringLiteral("곡.vesperon"), earlier);
        // This name has the ending without the prefix, and the next has the prefix but goes on
        // after ".tmp"; both must stay.
        make(QStringLiteral("notes.tmp"), earlier);
        make(QStringLiteral(".vesperon-1a2b3c.tmp.keep"), earlier);
        // A folder stays even though its name matches.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".vesperon-folder.tmp")));
        QDir sub(dir.filePath(QStringLiteral("sub")));
        QVERIFY(sub.mkpath(QStringLiteral(".")));
        // The removal does not descend, so a matching old file in a subfolder stays.
        make(QStringLiteral("sub/.vesperon-deep.tmp"), earlier);
        // What the settings check links under a name of its own.
        const QString checkLink = FileIO::temporaryPath(dir.path());
        QVERIFY(!QFile::exists(checkLink));
        QCOMPARE(QFileInfo(checkLink).absolutePath(), QDir(dir.path()).absolutePath());
        make(QFileInfo(checkLink).fileName(), earlier);

        // The three are 1a2b3c, zz9 and the one named by temporaryPath.
        QCOMPARE(FileIO::removeStaleTemporaryFiles(dir.path(), runStarted), 3);
        QVERIFY(!QFile::exists(checkLink));

        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        // Sorted by character code: the names with a leading dot come first, then the Latin ones,
        // and the Korean one last.
        QCOMPARE(left, (QStringList{QStringLiteral(".vesperon-1a2b3c.tmp.keep"), QStringLiteral(".vesperon-folder.tmp"),
                                    QStringLiteral(".vesperon-now.tmp"), QStringLiteral("notes.tmp"),
                                    QStringLiteral("sub"), QStringLiteral("곡.vesperon")}));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sub/.vesperon-deep.tmp"))));
        // A folder that does not exist counts as nothing to remove and raises no error.
        QCOMPARE(FileIO::removeStaleTemporaryFiles(dir.filePath(QStringLiteral("missing")), runStarted), 0);
    }
};

QTEST_GUILESS_MAIN(tst_FileIO)
#include "tst_FileIO.moc"
