// The folder walk lists what Qt's iterator lists, with each file's size and time.
#include <Platform/Storage/FolderWalk.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vesperon;

namespace {

// Creates the missing parent folders first. The file is closed on return, so its size on disk is
// final before the walk looks at it.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class tst_FolderWalk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsWhatQtListsWithStamps()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("곡"));
        write(root + QStringLiteral("/주일/1부/찬양.json"), "{}");
        write(root + QStringLiteral("/주일/a b.txt"), "twelve bytes");
        write(root + QStringLiteral("/top.json"), "");
        // Hidden files, and everything inside hidden folders, are left out of the walk.
        write(root + QStringLiteral("/.hidden.json"), "x");
        write(root + QStringLiteral("/.숨김/inside.json"), "x");
        write(dir.filePath(QStringLiteral("outside/far.json")), "far");
        // Of the three links only this one is listed, since it leads to a file. The dangling one
        // leads nowhere, and the linked folder is not entered, so far.json must not appear.
        QVERIFY(QFile::link(root + QStringLiteral("/top.json"), root + QStringLiteral("/link to top")));
        QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), root + QStringLiteral("/linked folder")));
        // A named pipe is neither a regular file nor a folder, so it must be passed over.
        QCOMPARE(mkfifo(QFile::encodeName(root + QStringLiteral("/pipe")).constData(), 0600), 0);

        QStringList expected;
        // Without the Hidden and FollowSymlinks flags Qt skips dot names and does not enter linked
        // folders; these are the rules the walk has to match.
        QDirIterator qt(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (qt.hasNext())
            expected << QDir(root).relativeFilePath(qt.next());
        expected.sort();
        // Qt's own list is pinned down first, so that agreeing with it below means these four
        // names and not, say, two empty lists.
        QCOMPARE(expected, (QStringList{QStringLiteral("link to top"), QStringLiteral("top.json"),
                                        QStringLiteral("주일/1부/찬양.json"), QStringLiteral("주일/a b.txt")}));

        QStringList walked;
        QVERIFY(FolderWalk::files(root, [&](const FolderWalk::File& file) {
            walked << file.relative;
            QCOMPARE(file.path, root + QLatin1Char('/') + file.relative);
            const QFileInfo info(file.path);
            QCOMPARE(file.isLink, info.isSymLink());
            // QFileInfo follows links, so "link to top" must report the size of top.json, 0 bytes,
            // and not the length of the link's own text; the same goes for the time.
            QCOMPARE(file.size, info.size());
            QCOMPARE(file.modified, info.lastModified().toUTC());
            // Equal QDateTimes may still be in different time zones, so the zone is checked by
            // itself.
            QCOMPARE(file.modified.timeSpec(), Qt::UTC);
        }));
        // Sorted like the expected list, because the order in which a folder yields its entries is
        // not fixed.
        walked.sort();
        QCOMPARE(walked, expected);
    }

    void aMissingRootIsReported()
    {
        QTemporaryDir dir;
        int visited = 0;
        // A root that is not there gives false without a single visit, which sets it apart from an
        // empty folder.
        QVERIFY(!FolderWalk::files(dir.filePath(QStringLiteral("gone")), [&](const FolderWalk::File&) { ++visited; }));
        write(dir.filePath(QStringLiteral("plain")), "x");
        // A plain file as the root is refused too and is not reported as its own single entry.
        QVERIFY(!FolderWalk::files(dir.filePath(QStringLiteral("plain")), [&](const FolderWalk::File&) { ++visited; }));
        QCOMPARE(visited, 0);
    }
};

QTEST_GUILESS_MAIN(tst_FolderWalk)
#include "tst_FolderWalk.moc"
