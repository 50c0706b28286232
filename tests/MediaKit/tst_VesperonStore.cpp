/*
 * Tests how a media library's folders are located, created and moved to another place on real
 * files. The store tests share one sandbox, which is reset before each of them, and the
 * application settings, whose quorelMediaRoot key decides whether media lie outside the data root.
 * They typically build a small folder tree, call the store, then compare its result, the settings
 * and the files at both ends. The later tests call the file mover directly in temporary folders of
 * their own and force its copying strategy, since a move within one disk would not otherwise need
 * it.
 */
#include "MediaTestSupport.h"

#include <Support/FileSizeLimit.h>

#include <MediaKit/MediaBin/FileMover.h>
#include <MediaKit/MediaBin/VesperonStore.h>

#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vesperon;

namespace {

// Decomposed Hangul: the two syllables become six code points, so the name is ten characters long
// instead of six. A move that recomposed the name would produce a different file name, and the
// reads by this name below would miss it.
const QString kNfdName = QStringLiteral("찬양.mp4").normalized(QString::NormalizationForm_D);

// Asks the store again on each call and keeps nothing, so a path taken after a sandbox reset
// belongs to the current state.
QString rootPath()
{
    return VesperonStore::root().toLocalFile();
}

// A Unix socket file: present in a listing, but no program can read it as a file.
bool makeSocketFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Zeroed throughout, so the bytes after the copied name already end it with a null.
    sockaddr_un address{};
    // The comparison uses >= because one byte must stay free for the terminating null: with 108
    // bytes of sun_path, a name of 107 bytes is the longest accepted. Sandbox paths that are too
    // long make the helper return false rather than cut the name.
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // bind() is what creates the file. Closing the descriptor afterwards leaves that file in the
    // folder, which is all the tests need.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// Device number of the file system that holds the path, used to tell whether two paths lie on
// different ones. A failed stat gives dev_t(-1).
dev_t deviceOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(-1);
}

// Flattens a folder into lines that a single QCOMPARE can check, contents included. A folder 배경
// holding a.mp4 with the text "a" gives "배경/" and "배경/a.mp4=a". Paths are relative to the given
// folder and sorted by name at each level, so the trees of a source and its destination compare
// equal when the move kept everything.
QStringList tree(const QString& folder)
{
    QStringList entries;
    // Hidden brings in dot files and System brings in sockets and the like; without them a lost
    // entry of either kind would go unnoticed.
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isDir()) {
            entries << info.fileName() + "/";
            // The recursion returns names relative to the inner folder, so each level puts its own
            // folder name in front.
            for (const QString& inner : tree(info.filePath()))
                entries << info.fileName() + "/" + inner;
        } else {
            entries << info.fileName() + "=" + QString::fromUtf8(test::readFile(info.filePath()));
        }
    }
    return entries;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a test with a _data slot
// once for each row.
class tst_VesperonStore : public QObject {
    Q_OBJECT

private slots:
    // A failure here keeps all the tests from running, so none of them touches files without a
    // valid sandbox.
    void initTestCase() { QVERIFY(m_sandbox.isValid()); }
    // Runs before each test and each data row, so the folders and settings left by one do not
    // reach the next.
    void init() { m_sandbox.reset(); }

    // Fixes the default layout. Support must exist as a folder once it has been asked for, while
    // the data root must still be absent: asking for a path is not meant to create the media
    // folders.
    void locations()
    {
        const QString home = m_sandbox.path() + "/home";
        QCOMPARE(VesperonStore::support().toLocalFile(), m_sandbox.path() + "/data/Vesperon");
        QVERIFY(QFileInfo(VesperonStore::support().toLocalFile()).isDir());
        QCOMPARE(rootPath(),
                 QStandardPaths::standardLocations(QStandardPaths::MoviesLocation).value(0) + "/Vesperon 미디어");
        QVERIFY(rootPath().startsWith(home));
        QVERIFY(!QFileInfo::exists(rootPath()));
        QCOMPARE(VesperonStore::songs().toLocalFile(), rootPath() + "/곡");
        QCOMPARE(VesperonStore::backups().toLocalFile(), rootPath() + "/Vesperon 백업");
        QCOMPARE(VesperonStore::mediaRoot(), VesperonStore::root());
        QCOMPARE(VesperonStore::slideImages().toLocalFile(), rootPath() + "/슬라이드 이미지");
        QVERIFY(!VesperonStore::usesExternalMedia());
        QVERIFY(!VesperonStore::mediaRootIsMissing());
        // QCOMPARE on lists checks the order too, so a reordering of the shelves fails here.
        QCOMPARE(VesperonStore::shelfFolderNames(), QStringList({"배경", "영상", "이미지", "음악"}));
    }

    // In the spellings, %1 stands for the sandbox folder and %2 for the data root. The last three
    // rows all name the data root itself, which counts as no external place, so no key may remain.
    void setMediaRoot_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("storesKey");
        QTest::newRow("another folder") << "%1/external" << true;
        QTest::newRow("the data root") << "%2" << false;
        QTest::newRow("the data root with a trailing slash") << "%2/" << false;
        QTest::newRow("the data root through ..") << "%2/곡/.." << false;
    }

    void setMediaRoot()
    {
        QFETCH(QString, spelling);
        QFETCH(bool, storesKey);
        // An older value is stored first, so the rows that expect no key prove that setMediaRoot
        // removes it, not merely that it writes nothing.
        QSettings().setValue("quorelMediaRoot", "/somewhere/else");
        // This test creates none of these folders, so "%2/곡/.." has to be recognised as the data
        // root from its text, without help from the disk.
        const QString path = QString(spelling).replace("%1", m_sandbox.path()).replace("%2", rootPath());
        VesperonStore::setMediaRoot(QUrl::fromLocalFile(path));
        QCOMPARE(QSettings().contains("quorelMediaRoot"), storesKey);
        QCOMPARE(VesperonStore::usesExternalMedia(), storesKey);
        if (storesKey) {
            // The setting holds the plain local path, not a file URL.
            QCOMPARE(QSettings().value("quorelMediaRoot").toString(), path);
            QCOMPARE(VesperonStore::mediaRoot().toLocalFile(), path);
            QCOMPARE(VesperonStore::slideImages().toLocalFile(), path + "/슬라이드 이미지");
            // Songs and backups stay with the data root.
            QCOMPARE(VesperonStore::songs().toLocalFile(), rootPath() + "/곡");
        }
    }

    // The data root starts out absent and must gain the songs folder, the slide images and the
    // four shelves in one call. The backups folder is not part of that.
    void ensureExistsMakesEveryFolder()
    {
        QVERIFY(VesperonStore::ensureExists());
        // The list holds C strings, so each one is converted into a QString of its own; a plain
        // reference would bind to that same temporary.
        for (const QString name : {"곡", "슬라이드 이미지", "배경", "영상", "이미지", "음악"})
            QVERIFY2(QFileInfo(rootPath() + "/" + name).isDir(), qPrintable(name));
        QVERIFY(!QFileInfo::exists(VesperonStore::backups().toLocalFile()));
    }

    // A media root that is absent may be a disk that is not plugged in. ensureExists still
    // succeeds and makes the songs folder under the data root, but must not create the absent
    // path, not even its parent.
    void ensureExistsWithAbsentMediaRoot()
    {
        const QString absent = m_sandbox.path() + "/unplugged-disk/media";
        VesperonStore::setMediaRoot(QUrl::fromLocalFile(absent));
        QVERIFY(VesperonStore::mediaRootIsMissing());
        QVERIFY(VesperonStore::ensureExists());
        QVERIFY(QFileInfo(rootPath() + "/곡").isDir());
        QVERIFY(!QFileInfo::exists(m_sandbox.path() + "/unplugged-disk"));
    }

    // Shows the order inside ensureExists: the songs folder comes first, and its failure ends the
    // call before any shelf is made, although the external media root exists and could take them.
    void ensureExistsStopsAtSongsFolder()
    {
        // A plain file where the data root should be: the songs folder cannot be made.
        QVERIFY(test::writeFile(rootPath()));
        const QString external = m_sandbox.path() + "/external";
        QVERIFY(QDir().mkpath(external));
        VesperonStore::setMediaRoot(QUrl::fromLocalFile(external));
        QVERIFY(!VesperonStore::ensureExists());
        QVERIFY(!QFileInfo::exists(external + "/배경"));
    }

    // The trailing slash makes the target differ as text from the current root, yet it is the same
    // folder. The result must equal a default-constructed one: not run, nothing moved and nothing
    // failed.
    void moveToCurrentRootDoesNothing()
    {
        QVERIFY(VesperonStore::ensureExists());
        QVERIFY(test::writeFile(rootPath() + "/배경/a.mp4"));
        const QStringList before = tree(rootPath());
        const MigrationResult result = VesperonStore::moveMedia(QUrl::fromLocalFile(rootPath() + "/"));
        QCOMPARE(result, MigrationResult());
        QCOMPARE(tree(rootPath()), before);
    }

    // The reasons are compared as whole texts, so a change of wording in the store has to be made
    // here as well.
    void moveRefusesTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("below a plain file") << "%1/blocker/media"
                                            << "쓸 수 없는 위치입니다";
        QTest::newRow("inside the media root") << "%2/배경/new"
                                               << "지금의 미디어 폴더 안으로는 옮길 수 없습니다";
        // Spelled out instead of using %2, so that the ".." sits in the middle of the path. A
        // simple check for the root as a prefix would miss this one, and the shelves would be
        // moved into their own parent.
        QTest::newRow("inside the media root through ..") << "%1/home/../home/Videos/Vesperon 미디어/sub"
                                                          << "지금의 미디어 폴더 안으로는 옮길 수 없습니다";
    }

    // A refused target is reported as a single failure named after the last part of the path, such
    // as "media" for "%1/blocker/media", with didRun false and the tree and settings unchanged.
    void moveRefusesTarget()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QVERIFY(VesperonStore::ensureExists());
        QVERIFY(test::writeFile(rootPath() + "/배경/a.mp4"));
        // A plain file in the middle of a path: no folder can be made below it, whatever the
        // permissions.
        QVERIFY(test::writeFile(m_sandbox.path() + "/blocker"));
        const QString path = QString(target).replace("%1", m_sandbox.path()).replace("%2", rootPath());
        const QStringList before = tree(rootPath());

        const MigrationResult result = VesperonStore::moveMedia(QUrl::fromLocalFile(path));
        QCOMPARE(result.didRun, false);
        QCOMPARE(result.moved, QStringList());
        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(result.failed[0].name, QFileInfo(path).fileName());
        QCOMPARE(result.failed[0].reason, reason);
        QVERIFY(!QSettings().contains("quorelMediaRoot"));
        QCOMPARE(tree(rootPath()), before);
        // The trial file used to test for writing must not stay behind at the target.
        QVERIFY(!QFileInfo::exists(path + "/.quorel-write-test"));
    }

    // A move whose new place the settings cannot keep would leave the media in
    // a folder that the next start does not look in: nothing moves.
    void moveWhenTheNewPlaceCannotBeStored()
    {
        QVERIFY(VesperonStore::ensureExists());
        QVERIFY(test::writeFile(rootPath() + "/배경/a.mp4", "a"));
        const QString target = m_sandbox.path() + "/external/미디어";
        // Taken before the limit applies, so it shows the tree exactly as the move finds it.
        const QStringList before = tree(rootPath());

        // Declared outside the block because the limit must cover the move alone, while the result
        // is examined after it.
        MigrationResult result;
        {
            test::FileSizeLimit settingsCannotBeWritten(0);
            QVERIFY(settingsCannotBeWritten.isActive());
            result = VesperonStore::moveMedia(QUrl::fromLocalFile(target));
        }

        QCOMPARE(result.didRun, false);
        QCOMPARE(result.moved, QStringList());
        QCOMPARE(result.failed,
                 QList<MigrationResult::Failure>({{"미디어", "새 미디어 폴더 위치를 설정에 저장할 수 없습니다"}}));
        QCOMPARE(tree(rootPath()), before);
        QVERIFY(!QSettings().contains("quorelMediaRoot"));
        QCOMPARE(VesperonStore::mediaRoot(), VesperonStore::root());
        // Looks for the media file alone; empty folders made at the target are not ruled out here.
        QVERIFY(!QFileInfo::exists(target + "/배경/a.mp4"));
    }

    // One move that meets each case at once: a plain file, a decomposed name, a hidden file, a
    // name clash, a nested folder, a slide image, an absent shelf and a song.
    void moveCarriesShelvesOver()
    {
        QVERIFY(VesperonStore::ensureExists());
        const QString root = rootPath();
        QVERIFY(test::writeFile(root + "/배경/a.mp4", "a"));
        QVERIFY(test::writeFile(root + "/배경/" + kNfdName, "nfd"));
        QVERIFY(test::writeFile(root + "/배경/.hidden.mp4", "h"));
        QVERIFY(test::writeFile(root + "/배경/clash.mp4", "old"));
        QVERIFY(test::writeFile(root + "/이미지/행사/사진.jpg", "p"));
        QVERIFY(test::writeFile(root + "/슬라이드 이미지/s1.png", "s"));
        // Takes one shelf away, so the move also meets a source folder that does not exist.
        QVERIFY(QDir(root + "/음악").removeRecursively());
        QVERIFY(test::writeFile(root + "/곡/song.vesperon", "song"));

        const QString target = m_sandbox.path() + "/external/미디어";
        // Puts a file of the same name at the target beforehand, with other contents so that the
        // two can be told apart afterwards.
        QVERIFY(test::writeFile(target + "/배경/clash.mp4", "new"));

        const MigrationResult result = VesperonStore::moveMedia(QUrl::fromLocalFile(target));
        QVERIFY(result.didRun);
        // Compared as sets because the order of moved items is not part of the test. Items are the
        // direct entries of a shelf: the folder 행사 is listed once, and 사진.jpg inside it is not
        // listed.
        QCOMPARE(QSet<QString>(result.moved.begin(), result.moved.end()),
                 QSet<QString>({"a.mp4", kNfdName, "행사", "s1.png"}));
        QCOMPARE(result.failed, QList<MigrationResult::Failure>({{"clash.mp4", "같은 이름이 이미 있음"}}));

        QCOMPARE(test::readFile(target + "/배경/" + kNfdName), QByteArray("nfd"));
        QCOMPARE(test::readFile(target + "/이미지/행사/사진.jpg"), QByteArray("p"));
        // On a clash both files keep their contents and their places, and the rest of the move
        // goes on.
        QCOMPARE(test::readFile(target + "/배경/clash.mp4"), QByteArray("new"));
        QCOMPARE(test::readFile(root + "/배경/clash.mp4"), QByteArray("old"));
        // The hidden file stays behind and appears in neither list, so it counts as neither moved
        // nor failed.
        QVERIFY(QFileInfo::exists(root + "/배경/.hidden.mp4"));
        QVERIFY(!QFileInfo::exists(target + "/배경/.hidden.mp4"));
        // The absent shelf is made at the new place; songs never move.
        QVERIFY(QFileInfo(target + "/음악").isDir());
        QVERIFY(QFileInfo::exists(root + "/곡/song.vesperon"));

        QCOMPARE(VesperonStore::mediaRoot().toLocalFile(), target);
        QVERIFY(VesperonStore::usesExternalMedia());

        // And back home: the key goes away.
        const MigrationResult back = VesperonStore::moveMedia(VesperonStore::root());
        QVERIFY(back.didRun);
        // clash.mp4 still exists at both ends, so the way back meets the same clash. That is why
        // one moved name is looked for here instead of comparing the whole lists.
        QVERIFY(back.moved.contains("a.mp4"));
        QVERIFY(!QSettings().contains("quorelMediaRoot"));
        QVERIFY(!VesperonStore::usesExternalMedia());
        QVERIFY(!VesperonStore::mediaRootIsMissing());
        QCOMPARE(test::readFile(root + "/배경/a.mp4"), QByteArray("a"));
    }

    // With the old root absent there is nothing to carry over, but the move still counts as run:
    // it makes the folders at the new place and stores that place. This is the way out for someone
    // whose disk is gone.
    void moveAwayFromAbsentRoot()
    {
        VesperonStore::setMediaRoot(QUrl::fromLocalFile(m_sandbox.path() + "/unplugged"));
        const QString target = m_sandbox.path() + "/new-disk";
        const MigrationResult result = VesperonStore::moveMedia(QUrl::fromLocalFile(target));
        QVERIFY(result.didRun);
        QVERIFY(result.moved.isEmpty());
        QVERIFY(result.failed.isEmpty());
        for (const QString name : {"슬라이드 이미지", "배경", "영상", "이미지", "음악"})
            QVERIFY2(QFileInfo(target + "/" + name).isDir(), qPrintable(name));
        QCOMPARE(VesperonStore::mediaRoot().toLocalFile(), target);
    }

    // The copy path of a move across disks, forced on one disk.
    void copyingMoveKeepsEverything()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("행사");
        // 3 × 1024 × 1024 = 3,145,728 bytes, so a copy that stopped after a small first buffer
        // would differ in the tree comparison.
        QVERIFY(test::writeFile(source + "/a.mp4", QByteArray(3 * 1024 * 1024, 'v')));
        QVERIFY(test::writeFile(source + "/안쪽/.keep", "k"));
        QVERIFY(test::writeFile(source + "/안쪽/" + kNfdName, "nfd"));
        QFile file(source + "/a.mp4");
        // setFileTime works on an open file, hence the handle. It is closed again before the move.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A fixed moment in the past, in whole seconds: a copy that did not carry the time over
        // would show the present, and no fraction of a second can be lost in storage.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1650000000, Qt::UTC);
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        const QStringList before = tree(source);

        const QString destination = dir.filePath("moved/행사");
        QVERIFY(QDir().mkpath(dir.filePath("moved")));
        // moveItem returns nothing on success and a text with the reason on failure.
        QCOMPARE(FileMover::moveItem(source, destination, FileMover::Strategy::copyOnly), std::nullopt);
        QVERIFY(!QFileInfo::exists(source));
        QCOMPARE(tree(destination), before);
        QCOMPARE(QFileInfo(destination + "/a.mp4").lastModified().toUTC(), stamp);
        // The destination's parent must hold the moved folder and nothing else, so a temporary
        // copy left beside it would show, even under a dot name.
        QCOMPARE(QDir(dir.filePath("moved")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"행사"}));
    }

    // The folder holds a good file and a socket that cannot be copied. The name zz-socket sorts
    // last, so a walk by name has already copied a.mp4 when it fails and has something to clean
    // up.
    void copyingMoveThatFailsLosesNothing()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("행사");
        QVERIFY(test::writeFile(source + "/a.mp4", "a"));
        QVERIFY(makeSocketFile(source + "/zz-socket"));
        const QStringList before = tree(source);

        QVERIFY(QDir().mkpath(dir.filePath("moved")));
        const auto failure = FileMover::moveItem(source, dir.filePath("moved/행사"), FileMover::Strategy::copyOnly);
        QVERIFY(failure.has_value());
        QVERIFY(!failure->isEmpty());
        QCOMPARE(tree(source), before);
        QCOMPARE(QDir(dir.filePath("moved")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void copyingMoveKeepsRelativeLinksRelative()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("행사");
        QVERIFY(test::writeFile(source + "/sub/a.mp4", "a"));
        // The link stores just "a.mp4", which is resolved from the link's own folder. Rewritten as
        // an absolute path it would point into the source, which is gone after the move.
        QVERIFY(QFile::link("a.mp4", source + "/sub/link.mp4"));
        const QString destination = dir.filePath("moved");
        QCOMPARE(FileMover::moveItem(source, destination, FileMover::Strategy::copyOnly), std::nullopt);
        QVERIFY(!QFileInfo::exists(source));
        const QFileInfo link(destination + "/sub/link.mp4");
        QVERIFY(link.isSymLink());
        // exists() follows the link, so it is false for a dangling one; isSymLink() above rules
        // out that the link was replaced by a copy of its target.
        QVERIFY(link.exists());
        QCOMPARE(test::readFile(link.filePath()), QByteArray("a"));
    }

    // A pipe is no media file, and opening it would wait for a writer forever.
    void copyingMoveRefusesAPipeWithoutWaiting()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("행사");
        QVERIFY(test::writeFile(source + "/a.mp4", "a"));
        // Created in the same folder as a good file, so the refusal must cover the whole folder,
        // not just the pipe.
        QCOMPARE(::mkfifo(QFile::encodeName(source + "/pipe.mp4").constData(), 0600), 0);
        const auto failure = FileMover::moveItem(source, dir.filePath("moved"), FileMover::Strategy::copyOnly);
        QVERIFY(failure.has_value());
        // Listed, not read: reading the pipe would wait just the same.
        QCOMPARE(QDir(source).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"a.mp4", "pipe.mp4"}));
        QCOMPARE(test::readFile(source + "/a.mp4"), QByteArray("a"));
        // The refused move must leave no partial destination.
        QVERIFY(!QFileInfo::exists(dir.filePath("moved")));
    }

    void copyingMoveNeverReplaces()
    {
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath("a.mp4"), "new"));
        QVERIFY(test::writeFile(dir.filePath("b.mp4"), "old"));
        // Both strategies need the check: a POSIX rename replaces an existing file without a word,
        // just as a careless copy would overwrite it.
        for (auto strategy : {FileMover::Strategy::renameOrCopy, FileMover::Strategy::copyOnly}) {
            QVERIFY(FileMover::moveItem(dir.filePath("a.mp4"), dir.filePath("b.mp4"), strategy).has_value());
            QCOMPARE(test::readFile(dir.filePath("a.mp4")), QByteArray("new"));
            QCOMPARE(test::readFile(dir.filePath("b.mp4")), QByteArray("old"));
        }
    }

    // A real move to another file system, where one is at hand.
    void moveAcrossFileSystems()
    {
        // The path names a memory file system common on Linux. Where it is absent the folder
        // cannot be made, and the test is skipped below.
        QTemporaryDir other(QStringLiteral("/dev/shm/vesperon-media-XXXXXX"));
        // A rename works within one file system, so on a shared device the test would not reach
        // the copying it is meant for.
        if (!other.isValid() || deviceOf(other.path()) == deviceOf(m_sandbox.path()))
            QSKIP("no second file system to move to");
        QVERIFY(VesperonStore::ensureExists());
        const QString root = rootPath();
        QVERIFY(test::writeFile(root + "/배경/a.mp4", "a"));
        QVERIFY(test::writeFile(root + "/영상/행사/b.mp4", "b"));
        QVERIFY(test::writeFile(root + "/이미지/깨진/p.png", "p"));
        // A rename would carry a socket along without trouble; it is copying that fails on it. The
        // failure expected below therefore also shows that the items really were copied.
        QVERIFY(makeSocketFile(root + "/이미지/깨진/sock"));

        const MigrationResult result = VesperonStore::moveMedia(QUrl::fromLocalFile(other.path()));
        // One failed item does not undo the run: the others move, and the failure is reported for
        // 깨진 as a whole.
        QVERIFY(result.didRun);
        QCOMPARE(QSet<QString>(result.moved.begin(), result.moved.end()), QSet<QString>({"a.mp4", "행사"}));
        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(result.failed[0].name, QStringLiteral("깨진"));
        QCOMPARE(test::readFile(other.path() + "/영상/행사/b.mp4"), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(root + "/영상/행사"));
        // The folder that could not be copied is still whole where it was, and nothing half-copied is left.
        QCOMPARE(test::readFile(root + "/이미지/깨진/p.png"), QByteArray("p"));
        QCOMPARE(QDir(other.path() + "/이미지").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

private:
    // Lives as long as the test object and is shared by the slots; init() brings it back to a
    // fresh state.
    test::MediaSandbox m_sandbox;
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(tst_VesperonStore)
#include "tst_VesperonStore.moc"
