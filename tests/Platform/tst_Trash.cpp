// Moving files to the desktop's trash by the freedesktop.org rules, and the
// Korean words for the system errors that stop it.
#include <Platform/Log/SystemErrorText.h>
#include <Platform/Storage/Trash.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace vesperon;

namespace {

// Moves files within temporary folders through FreedesktopTrash, then looks at what lies under the
// trash's "files" and "info" folders and at what stayed behind. The trash tests pass their own
// data folder, so the user's real trash is left alone; a default FreedesktopTrash is only asked
// for its path. moveToTrash() answers with an optional error number, which the tests read with
// value_or(0), so that no value counts as success. The last tests compare the texts that
// SystemErrorText gives for system and Qt file errors.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be read gives empty bytes, so the contents the tests expect are never empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_Trash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFileGoesToTheHomeTrashWithItsInfoEntry()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Hangul, a space and "#" all need escaping in the info entry, while the name under
        // "files" keeps them as they are.
        const QString song = QDir(dir.path()).filePath(QStringLiteral("주 예수 #1.vesperon"));
        writeFile(song, "가사");
        // The data folder does not exist yet: the move has to create it along with the trash.
        FreedesktopTrash trash(QDir(dir.path()).filePath(QStringLiteral("data")));
        // DeletionDate holds whole seconds. A move at 10:00:05.7 is noted as 10:00:05, which would
        // lie before a start taken at 10:00:05.3, so the start is set one second back.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        QCOMPARE(trash.moveToTrash(song).value_or(0), 0);
        QVERIFY(!QFileInfo::exists(song));
        const QString home = trash.homeTrash();
        QCOMPARE(home, QDir(dir.path()).filePath(QStringLiteral("data/Trash")));
        QCOMPARE(readFile(home + QStringLiteral("/files/주 예수 #1.vesperon")), QByteArray("가사"));

        const QList<QByteArray> lines =
            readFile(home + QStringLiteral("/info/주 예수 #1.vesperon.trashinfo")).split('\n');
        // Three lines, each ended by a newline, split into four pieces, the last one empty. A
        // missing entry would give a single piece and fail here.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QByteArray("[Trash Info]"));
        // The absolute path, URL-escaped byte by byte; "/" stays.
        QCOMPARE(lines.at(1), "Path=" + QFile::encodeName(song).toPercentEncoding("/"));
        // Spelled out for the file name: "주" is the three UTF-8 bytes EC A3 BC, the space is %20
        // and not "+", and "#" is %23.
        QVERIFY(lines.at(1).contains("%EC%A3%BC%20%EC%98%88%EC%88%98%20%231.vesperon"));
        QVERIFY(lines.at(2).startsWith("DeletionDate="));
        // "DeletionDate=" is 13 characters long; what follows is a local time without a zone.
        const QDateTime when =
            QDateTime::fromString(QString::fromLatin1(lines.at(2).mid(13)), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        QVERIFY(when.isValid());
        QVERIFY(when >= before && when <= QDateTime::currentDateTime().addSecs(1));
        QCOMPARE(lines.at(3), QByteArray());
    }

    void aSecondFileOfTheSameNameGetsANameOfItsOwn()
    {
        QTemporaryDir dir;
        FreedesktopTrash trash(QDir(dir.path()).filePath(QStringLiteral("data")));
        const QString song = QDir(dir.path()).filePath(QStringLiteral("Hymn.vesperon"));
        writeFile(song, "first");
        QCOMPARE(trash.moveToTrash(song).value_or(0), 0);
        // The first move left the path free, so the same name can be written and trashed again.
        writeFile(song, "second");
        QCOMPARE(trash.moveToTrash(song).value_or(0), 0);
        // A file left in the trash without its entry keeps its name too.
        writeFile(trash.homeTrash() + QStringLiteral("/files/Hymn 3.vesperon"), "stray");
        writeFile(song, "third");
        // "Hymn" and "Hymn 2" are taken by the earlier moves and "Hymn 3" by the stray file, so
        // the third song becomes "Hymn 4". The number goes before the extension.
        QCOMPARE(trash.moveToTrash(song).value_or(0), 0);

        const QString files = trash.homeTrash() + QStringLiteral("/files/");
        QCOMPARE(readFile(files + QStringLiteral("Hymn.vesperon")), QByteArray("first"));
        QCOMPARE(readFile(files + QStringLiteral("Hymn 2.vesperon")), QByteArray("second"));
        QCOMPARE(readFile(files + QStringLiteral("Hymn 3.vesperon")), QByteArray("stray"));
        QCOMPARE(readFile(files + QStringLiteral("Hymn 4.vesperon")), QByteArray("third"));
        QVERIFY(QFileInfo::exists(trash.homeTrash() + QStringLiteral("/info/Hymn 4.vesperon.trashinfo")));
        // The stray file must not gain an entry from a move that passed over its name.
        QVERIFY(!QFileInfo::exists(trash.homeTrash() + QStringLiteral("/info/Hymn 3.vesperon.trashinfo")));
    }

    void aMissingFileIsAnError()
    {
        QTemporaryDir dir;
        FreedesktopTrash trash(QDir(dir.path()).filePath(QStringLiteral("data")));
        QCOMPARE(trash.moveToTrash(QDir(dir.path()).filePath(QStringLiteral("없는 곡.vesperon"))).value_or(0), ENOENT);
        // An empty path gets the same answer as a file that does not exist.
        QCOMPARE(trash.moveToTrash(QString()).value_or(0), ENOENT);
    }

    // Qt 6.4's QFile::moveToTrash moved such a file into "files" under the
    // working folder and answered success.
    void aTrashThatCannotBeMadeLeavesTheFileWhereItWas()
    {
        QTemporaryDir dir;
        const QString blocked = QDir(dir.path()).filePath(QStringLiteral("data"));
        // A plain file stands where the data folder should be, so no folder can be made below it
        // and the system answers ENOTDIR.
        writeFile(blocked, "not a folder");
        const QString song = QDir(dir.path()).filePath(QStringLiteral("Hymn.vesperon"));
        writeFile(song, "가사");
        const QString workingFolder = QDir::currentPath();
        // Folders made by mistake relative to the working folder would now appear in the temporary
        // one, where the last two checks look for them.
        QVERIFY(QDir::setCurrent(dir.path()));
        const std::optional<int> error = FreedesktopTrash(blocked).moveToTrash(song);
        // Restored before the checks, because a failing check leaves the test at once and the
        // following tests would start in a deleted folder.
        QDir::setCurrent(workingFolder);

        QCOMPARE(error.value_or(0), ENOTDIR);
        QCOMPARE(readFile(song), QByteArray("가사"));
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("files"))));
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("info"))));
    }

    void theUsersDataFolderIsReadAtEachCall()
    {
        QTemporaryDir dir;
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
        // Both paths are collected first and compared only after the variable is put back, so a
        // failing check cannot leave it changed.
        const QString withVariable = FreedesktopTrash().homeTrash();
        qputenv("XDG_DATA_HOME", "relative/ignored");
        // A relative path in the variable does not count: the default below the home folder is
        // used instead.
        const QString relative = FreedesktopTrash().homeTrash();
        qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(withVariable, dir.path() + QStringLiteral("/Trash"));
        QCOMPARE(relative, QDir::homePath() + QStringLiteral("/.local/share/Trash"));
    }

    void systemErrorsInKorean_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such file") << ENOENT << QStringLiteral("파일이나 폴더가 없습니다");
        QTest::newRow("no permission") << EACCES << QStringLiteral("권한이 없습니다");
        // EPERM and EACCES are different numbers but share one text.
        QTest::newRow("not permitted") << EPERM << QStringLiteral("권한이 없습니다");
        QTest::newRow("disk full") << ENOSPC << QStringLiteral("디스크 공간이 부족합니다");
        QTest::newRow("read-only") << EROFS << QStringLiteral("읽기 전용 디스크입니다");
        QTest::newRow("not a folder") << ENOTDIR << QStringLiteral("경로 중간에 폴더가 아닌 항목이 있습니다");
        QTest::newRow("another disk") << EXDEV << QStringLiteral("다른 디스크로는 옮길 수 없습니다");
        // An error without a text of its own shows its number, taken from the constant because the
        // value depends on the platform.
        QTest::newRow("unlisted") << EPROTO << QStringLiteral("시스템 오류가 났습니다 (오류 번호 %1)").arg(EPROTO);
    }

    void systemErrorsInKorean()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(SystemErrorText::korean(error), text);
        // A Qt file error with the system's number says the same.
        QCOMPARE(SystemErrorText::korean(QFileDevice::OpenError, error), text);
    }

    void qtFileErrorsWithoutANumberInKorean()
    {
        // With 0 as the system's number there is nothing to look up, so the kind of Qt error
        // decides the text.
        QCOMPARE(SystemErrorText::korean(QFileDevice::CopyError, 0), QStringLiteral("파일을 복사할 수 없습니다"));
        QCOMPARE(SystemErrorText::korean(QFileDevice::ResourceError, 0),
                 QStringLiteral("디스크 공간이나 시스템 자원이 부족합니다"));
    }
};

QTEST_GUILESS_MAIN(tst_Trash)
#include "tst_Trash.moc"
