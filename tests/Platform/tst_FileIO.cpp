// Whole-file reads and atomic writes: nothing is ever left half-written.
#include <Platform/Error.h>
#include <Platform/FileIO.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vesperon;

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
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("곡.vesperon")});
    }

    // 255 bytes is as long as a file name may be; the write must not need more.
    void longestFileNameCanBeWritten()
    {
        QTemporaryDir dir;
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
            QFAIL("no error");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.kind(), FileSystemError::Kind::noSuchFile);
            QVERIFY(e.description().startsWith(QStringLiteral("파일이 없습니다")));
        }
    }

    void failedWriteLeavesTheOldFile()
    {
        if (geteuid() == 0)
            QSKIP("permissions do not bind root; the folder-as-target case below still runs");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        FileIO::writeAtomically(path, "old");
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, FileIO::writeAtomically(path, "new"));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(FileIO::readAll(path), QByteArray("old"));
    }

    void writingOverAFolderFailsAndKeepsIt()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkdir(target));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, FileIO::writeAtomically(target, "x"));
        QVERIFY(QFileInfo(target).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_FileIO)
#include "tst_FileIO.moc"
