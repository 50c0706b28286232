/*
 * Runs the media library against real folders and settings: scanning, shelves, search, folder
 * watching, linked folders, imports and moves. init() resets the sandbox before each test and each
 * row, so a test builds the files and settings it needs and then loads a library over them. Scans
 * and copies finish later, so tests start them and poll a state, a future or a signal count while
 * the event loop runs. Signal spies count the scans and list changes, which is how merged requests
 * are told from repeated ones.
 */
#include "MediaTestSupport.h"

#include <Support/FileSizeLimit.h>

#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/MediaScanner.h>
#include <MediaKit/MediaBin/VesperonStore.h>

#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

using namespace vesperon;

namespace {

// The same text with its Hangul syllables split into separate letters. It looks like the composed
// spelling but is a different string, and so a different file name on Linux.
const QString kNfd = QStringLiteral("찬양 배경").normalized(QString::NormalizationForm_D);

// Names are brought back to composed form, so the file stored under kNfd compares equal to the
// composed literals in the tests.
QStringList names(const QList<MediaItem>& items)
{
    QStringList result;
    for (const MediaItem& item : items)
        result << item.name.normalized(QString::NormalizationForm_C);
    return result;
}

// For comparisons where the order is left open. Duplicates vanish as well, so a test that must
// notice a file listed twice has to compare the list's size too.
QSet<QString> nameSet(const QList<MediaItem>& items)
{
    const QStringList list = names(items);
    return QSet<QString>(list.begin(), list.end());
}

// True when the given names appear in `list` in this order.
bool isOrdered(const QStringList& list, const QStringList& order)
{
    // Starting at -1 makes a missing name fail as well: indexOf() returns -1, which is not greater
    // than `last`. Other names may stand between the given ones.
    qsizetype last = -1;
    for (const QString& name : order) {
        const qsizetype at = list.indexOf(name);
        if (at <= last)
            return false;
        last = at;
    }
    return true;
}

QUrl url(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

class tst_MediaLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_sandbox.isValid()); }

    void init()
    {
        m_sandbox.reset();
        // Asked for after the reset, so the path belongs to the state this test runs in.
        m_root = VesperonStore::root().toLocalFile();
        m_outside = m_sandbox.path() + "/home/elsewhere";
        // The folder is removed and not made again. Tests that need it create it by writing into
        // it, and start without files from an earlier test.
        QDir(m_outside).removeRecursively();
    }

    // The media root every scan test starts from.
    void buildMediaRoot()
    {
        QVERIFY(VesperonStore::ensureExists());
        const QString r = m_root;
        QVERIFY(test::writeFile(r + "/배경/Intro 10.mp4"));
        QVERIFY(test::writeFile(r + "/배경/Intro 2.mp4"));
        QVERIFY(test::writeFile(r + "/배경/행사/깊은 곳/Deep.JPG"));
        QVERIFY(test::writeFile(r + "/배경/" + kNfd + ".mov"));
        // This hidden file, the text file and the folder named like a video must all stay out of
        // the scan, although they lie on a shelf.
        QVERIFY(test::writeFile(r + "/배경/.숨김.mp4"));
        QVERIFY(test::writeFile(r + "/배경/notes.txt"));
        QVERIFY(QDir().mkpath(r + "/배경/Holiday.mov"));
        QVERIFY(test::writeFile(r + "/영상/clip.MOV"));
        QVERIFY(test::writeFile(r + "/이미지/사진.png"));
        QVERIFY(test::writeFile(r + "/음악/찬송.mp3"));
        // A file directly in the root is listed but belongs to no shelf.
        QVERIFY(test::writeFile(r + "/loose.png"));
        // An ordinary media file, left out because the folder around it is hidden.
        QVERIFY(test::writeFile(r + "/.hidden folder/secret.mp4"));
        // The root also holds folders the scan must not enter. This slide picture and the two
        // files after it are absent from the expected names.
        QVERIFY(test::writeFile(r + "/슬라이드 이미지/slide1.png"));
        QVERIFY(test::writeFile(r + "/곡/in-songs.mp4"));
        QVERIFY(test::writeFile(r + "/Vesperon 백업/in-backups.mp4"));
        // A linked folder is read at its top level only: linked.mp4 is expected, but neither the
        // file in the subfolder nor the hidden one.
        QVERIFY(test::writeFile(m_outside + "/linked.mp4"));
        QVERIFY(test::writeFile(m_outside + "/sub/not-entered.mp4"));
        QVERIFY(test::writeFile(m_outside + "/.hidden.mp4"));
    }

    // A failed check in here returns only from this helper. The test is marked as failed, yet its
    // remaining lines still run.
    void loadAndWait(MediaLibrary& library)
    {
        library.loadFolders();
        // The library has to report the scan before loadFolders() returns. Otherwise the wait
        // below could pass before any scanning had begun.
        QVERIFY(library.isScanning());
        QTRY_VERIFY(!library.isScanning());
    }

    void scanSortsFiltersAndShelves()
    {
        buildMediaRoot();
        // Has to be stored before the library loads its folders, or the linked folder would be
        // missing from the first scan.
        QSettings().setValue("linkedMediaFolders", QStringList{m_outside});
        MediaLibrary library;
        QSignalSpy itemsChanged(&library, &MediaLibrary::itemsChanged);
        loadAndWait(library);

        const QStringList found = names(library.items());
        QCOMPARE(
            QSet<QString>(found.begin(), found.end()),
            QSet<QString>({"clip", "Deep", "Intro 2", "Intro 10", "linked", "loose", "사진", "찬송", "찬양 배경"}));
        // The set comparison above would hide a file listed twice; nine entries for nine names
        // rule that out.
        QCOMPARE(found.size(), 9);
        // Where Hangul sorts against Latin is the locale's business; within a script the
        // order is a file browser's: case aside, numbers by value.
        QVERIFY(isOrdered(found, {"clip", "Deep", "Intro 2", "Intro 10", "linked", "loose"}));
        QVERIFY(isOrdered(found, {"사진", "찬송", "찬양 배경"}));
        // The whole scan is announced with one signal, not one for each file or folder.
        QCOMPARE(itemsChanged.count(), 1);
        // The media root comes first and the linked folders follow it.
        QCOMPARE(library.folders(), QList<QUrl>({url(m_root), url(m_outside)}));

        // The shelf follows from the folder and not from the kind. Deep.JPG is a picture, but it
        // lies two folders below 배경, so it is here and not on the image shelf, while itemsOfKind()
        // below still finds it among the pictures.
        QCOMPARE(nameSet(library.itemsOn(MediaLibrary::Shelf::background)),
                 QSet<QString>({"Deep", "Intro 2", "Intro 10", "찬양 배경"}));
        QCOMPARE(names(library.itemsOn(MediaLibrary::Shelf::video)), QStringList({"clip"}));
        QCOMPARE(names(library.itemsOn(MediaLibrary::Shelf::image)), QStringList({"사진"}));
        QCOMPARE(names(library.itemsOn(MediaLibrary::Shelf::audio)), QStringList({"찬송"}));
        QCOMPARE(names(library.itemsIn(url(m_outside))), QStringList({"linked"}));
        QCOMPARE(nameSet(library.itemsOfKind(MediaCue::Kind::image)), QSet<QString>({"Deep", "loose", "사진"}));
        // Nine items less the one from the linked folder.
        QCOMPARE(names(library.storeItems()).size(), 8);
        QVERIFY(!names(library.storeItems()).contains("linked"));

        // shelf() is asked of the class with nothing but a URL, so the answer does not depend on
        // what this library has scanned.
        QCOMPARE(MediaLibrary::shelf(url(m_root + "/배경/행사/깊은 곳/Deep.JPG")), MediaLibrary::Shelf::background);
        QCOMPARE(MediaLibrary::shelf(url(m_root + "/loose.png")), std::nullopt);
        QCOMPARE(MediaLibrary::shelf(url(m_root + "/슬라이드 이미지/slide1.png")), std::nullopt);
        QVERIFY(!library.isMissing(url(m_outside)));
        // This folder was neither linked nor created, so the question can be put about any URL.
        QVERIFY(library.isMissing(url(m_outside + "/gone")));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // A query of spaces alone filters nothing and gives the full list.
        QTest::newRow("blank") << "   " << QStringList({"Intro 2", "Intro 10", "찬양 배경"});
        QTest::newRow("numbers by value") << "Intro" << QStringList({"Intro 2", "Intro 10"});
        QTest::newRow("case-insensitive") << "intro" << QStringList({"Intro 2", "Intro 10"});
        QTest::newRow("decomposed name, composed query") << "찬양" << QStringList({"찬양 배경"});
        // ㅊ and ㅇ begin the syllables 찬 and 양. The name on disk is decomposed, so this row and the
        // one before it fail if query and name are compared as stored.
        QTest::newRow("initial consonants of a decomposed name") << "ㅊㅇ" << QStringList({"찬양 배경"});
        QTest::newRow("no match") << "없음" << QStringList();
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QVERIFY(VesperonStore::ensureExists());
        QVERIFY(test::writeFile(m_root + "/배경/Intro 2.mp4"));
        QVERIFY(test::writeFile(m_root + "/배경/Intro 10.mp4"));
        QVERIFY(test::writeFile(m_root + "/배경/" + kNfd + ".mov"));
        MediaLibrary library;
        loadAndWait(library);
        QSignalSpy queryChanged(&library, &MediaLibrary::searchQueryChanged);
        library.setSearchQuery(query);
        // Setting the same query again must stay silent, hence one signal for two calls.
        library.setSearchQuery(query);
        QCOMPARE(queryChanged.count(), 1);
        const QStringList found = names(library.searchResults());
        QCOMPARE(QSet<QString>(found.begin(), found.end()), QSet<QString>(expected.begin(), expected.end()));
        QCOMPARE(found.size(), expected.size());
        // The order between Latin and Hangul is left open, so only the two Intro names are
        // checked. Rows that do not find them pass by the first half of the condition.
        QVERIFY(!found.contains("Intro 10") || isOrdered(found, {"Intro 2", "Intro 10"}));
    }

    void insideChecksNormalisePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inStore");
        // Qt Test calls a _data function before init(), when the root of the coming test is not
        // known yet. The rows therefore carry %R for the root and %D for its decomposed spelling,
        // and the test fills them in.
        QTest::newRow("plain") << "%R/배경/a.mp4" << true;
        // As text this path starts with the root, but the two steps up lead to a sibling of the
        // root: %R/배경/../../elsewhere is elsewhere beside it. The dots have to be resolved before
        // comparing.
        QTest::newRow("climbing out with ..") << "%R/배경/../../elsewhere/a.mp4" << false;
        QTest::newRow("climbing out and back") << "%R/../Vesperon 미디어/배경/a.mp4" << true;
        // The comparison has to end at a path separator, or this folder would pass as part of the
        // root.
        QTest::newRow("a sibling sharing the prefix") << "%R-copy/배경/a.mp4" << false;
        // Being inside means being below: the root does not contain itself, with or without a
        // closing slash.
        QTest::newRow("the root itself") << "%R" << false;
        QTest::newRow("the root with a slash") << "%R/" << false;
        QTest::newRow("decomposed spelling of the root") << QStringLiteral("%R/배경/a.mp4").replace("%R", "%D") << true;
    }

    void insideChecksNormalisePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, inStore);
        const QString resolved =
            QString(path).replace("%R", m_root).replace("%D", m_root.normalized(QString::NormalizationForm_D));
        // No file is created in this test, so the answer has to come from the path alone.
        QCOMPARE(MediaLibrary::isInStore(url(resolved)), inStore);
    }

    // On Linux two names that differ only in Hangul composition are two files.
    void bothSpellingsOfANameAreScanned()
    {
        QTemporaryDir dir;
        const QString composed = QStringLiteral("찬양.mp4");
        const QString decomposed = composed.normalized(QString::NormalizationForm_D);
        QVERIFY(test::writeFile(dir.filePath(composed), "c"));
        QVERIFY(test::writeFile(dir.filePath(decomposed), "d"));
        // The scanner is called directly and returns its list, so neither a library nor the event
        // loop is needed.
        const QList<MediaItem> items =
            MediaScanner::scanFolders({QUrl::fromLocalFile(dir.path())}, MediaScanner::ScanContext{dir.path(), {}});
        // A scan that compared names in one normalised form would fold these two files into one.
        QCOMPARE(items.size(), 2);
    }

    void rescanRequestsFoldIntoOne()
    {
        buildMediaRoot();
        MediaLibrary library;
        QSignalSpy finished(&library, &MediaLibrary::rescanFinished);
        QSignalSpy scanning(&library, &MediaLibrary::isScanningChanged);
        library.loadFolders();
        // The load has already started the first scan. The three requests made while it runs
        // become a single second scan, so two scans finish and not four.
        library.rescan();
        library.rescan();
        library.rescan();
        QTRY_VERIFY(!library.isScanning());
        QCOMPARE(finished.count(), 2);
        // True once at the start, false once after the second scan.
        QCOMPARE(scanning.count(), 2);

        // A scan that finds the same files changes nothing.
        QSignalSpy itemsChanged(&library, &MediaLibrary::itemsChanged);
        library.rescan();
        // The counts go on from the two scans above: this scan is the third and the next one the
        // fourth.
        QTRY_COMPARE(finished.count(), 3);
        QCOMPARE(itemsChanged.count(), 0);

        // A file whose size changed makes the lists differ.
        QVERIFY(test::writeFile(m_root + "/음악/찬송.mp3", "longer now"));
        library.rescan();
        QTRY_COMPARE(finished.count(), 4);
        // The name stayed the same and only the content grew, so an unchanged set of names is not
        // enough to call two lists equal.
        QCOMPARE(itemsChanged.count(), 1);
    }

    void linkedInsideRootListedOnce()
    {
        buildMediaRoot();
        MediaLibrary library;
        loadAndWait(library);
        const qsizetype before = library.items().size();
        // The scan of the root covers this folder already, so its files can now be reached in two
        // ways and must still be listed once.
        library.linkFolder(url(m_root + "/배경"));
        QTRY_VERIFY(!library.isScanning());
        QCOMPARE(library.items().size(), before);
    }

    void burstOfChangesRescansOnce()
    {
        buildMediaRoot();
        QSettings().setValue("linkedMediaFolders", QStringList{m_outside});
        MediaLibrary library;
        loadAndWait(library);
        // A folder inside a shelf and a linked folder are both watched, so a write to either can
        // be noticed.
        QVERIFY(library.watchedFolders().contains(m_root + "/배경/행사"));
        QVERIFY(library.watchedFolders().contains(m_outside));

        QSignalSpy finished(&library, &MediaLibrary::rescanFinished);
        const QStringList targets{m_root + "/배경", m_root + "/이미지", m_root + "/배경/행사", m_outside};
        // Ten files go round the four folders: three each into the first two and two each into the
        // others.
        for (int i = 0; i < 10; ++i) {
            QVERIFY(test::writeFile(targets[i % targets.size()] + QString("/new %1.png").arg(i)));
            // The rescan waits for the burst to end: none runs in the middle of it.
            QTRY_VERIFY(library.isRescanPending());
            // Each write has to push the waiting rescan back. If the delay ran from the first
            // change, a scan could finish inside this loop.
            QCOMPARE(finished.count(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        // The nine items of the first scan and the ten new pictures.
        QCOMPARE(library.items().size(), 19);
        // Whatever the burst left in the event queue is handled now; with no
        // rescan waiting and none running, no second one can follow.
        QCoreApplication::processEvents();
        QVERIFY(!library.isRescanPending());
        QVERIFY(!library.isScanning());
        QCOMPARE(finished.count(), 1);
    }

    void watchesAtMost64Subfolders()
    {
        QVERIFY(VesperonStore::ensureExists());
        // Seventy folders, f00 to f69, more than the library may watch.
        for (int i = 0; i < 70; ++i)
            QVERIFY(QDir().mkpath(m_root + QString("/배경/f%1").arg(i, 2, 10, QLatin1Char('0'))));
        // Folders inside the parts that are not scanned, so that a watcher wrongly placed there
        // would show up below.
        QVERIFY(QDir().mkpath(m_root + "/곡/앨범"));
        QVERIFY(QDir().mkpath(m_root + "/Vesperon 백업/old"));
        MediaLibrary library;
        loadAndWait(library);
        const QStringList watched = library.watchedFolders();
        // The 1 is the root itself, which does not count against the limit for subfolders.
        QCOMPARE(watched.size(), 1 + MediaLibrary::kWatchedSubfolderLimit);
        for (const QString& path : watched) {
            // The prefix test covers the excluded folder itself as well as what lies in it.
            QVERIFY2(!path.startsWith(m_root + "/곡"), qPrintable(path));
            QVERIFY2(!path.startsWith(m_root + "/슬라이드 이미지"), qPrintable(path));
            QVERIFY2(!path.startsWith(m_root + "/Vesperon 백업"), qPrintable(path));
        }
        library.stopWatching();
        QVERIFY(library.watchedFolders().isEmpty());
    }

    void linkingFolders()
    {
        QVERIFY(QDir().mkpath(m_outside + "/a"));
        MediaLibrary library;
        loadAndWait(library);
        QSignalSpy finished(&library, &MediaLibrary::rescanFinished);
        QSignalSpy linkedChanged(&library, &MediaLibrary::linkedFoldersChanged);

        // The media root itself, in any spelling, is never linked.
        library.linkFolder(url(m_root + "/배경/.."));
        QCOMPARE(linkedChanged.count(), 0);
        QVERIFY(!library.isScanning());

        // Both spellings reduce to the same folder, so the second call must not add another entry
        // to the list or the settings.
        library.linkFolder(url(m_outside + "/a/../a"));
        library.linkFolder(url(m_outside + "/a/"));
        QCOMPARE(library.linkedFolders(), QList<QUrl>({url(m_outside + "/a")}));
        QCOMPARE(QSettings().value("linkedMediaFolders").toStringList(), QStringList({m_outside + "/a"}));
        QTRY_VERIFY(!library.isScanning());
        QVERIFY(library.watchedFolders().contains(m_outside + "/a"));

        // Unlinking closes the watcher at once.
        library.unlinkFolder(url(m_outside + "/a"));
        // Checked before the event loop runs again, so the watcher has to be gone when
        // unlinkFolder() returns.
        QVERIFY(!library.watchedFolders().contains(m_outside + "/a"));
        QVERIFY(library.linkedFolders().isEmpty());
        QTRY_VERIFY(!library.isScanning());

        // Unlinking what is not linked still saves and rescans.
        const int scans = int(finished.count());
        // Changed in the settings without telling the library. The unlink below removes nothing
        // from the library's list, but it has to write that empty list over this value, which
        // shows that it saves.
        QSettings().setValue("linkedMediaFolders", QStringList{"stale"});
        library.unlinkFolder(url(m_outside + "/never"));
        QCOMPARE(QSettings().value("linkedMediaFolders").toStringList(), QStringList());
        // Waits for one scan more than were counted before, so an earlier scan cannot satisfy the
        // check.
        QTRY_COMPARE(finished.count(), scans + 1);
    }

    // A link the settings cannot keep serves this run and is not taken for stored.
    void linkThatCannotBeStored()
    {
        QSettings().setValue("linkedMediaFolders", QStringList{m_outside + "/a"});
        // Makes sure the first link is in the settings file before the limit below stops further
        // writes.
        QSettings().sync();
        MediaLibrary library;
        loadAndWait(library);

        {
            // Meant for this block only: with a size limit of zero the settings file cannot be
            // written while linkFolder() tries to save.
            test::FileSizeLimit settingsCannotBeWritten(0);
            // If the limit could not be set, the save would succeed and the test would check
            // something else, so it stops here.
            QVERIFY(settingsCannotBeWritten.isActive());
            library.linkFolder(url(m_outside + "/b"));
        }

        // The library goes on using both links, although only the first one is stored.
        QCOMPARE(library.linkedFolders(), QList<QUrl>({url(m_outside + "/a"), url(m_outside + "/b")}));
        QCOMPARE(QSettings().value("linkedMediaFolders").toStringList(), QStringList({m_outside + "/a"}));
        QTRY_VERIFY(!library.isScanning());
    }

    void loadingStoredFolders_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("count");
        QTest::newRow("two paths") << QVariant(QStringList{"/x/a", "/x/b"}) << 2;
        // What the settings file gives back for a list of one after a restart.
        QTest::newRow("one path, read back as text") << QVariant(QString("/x/a")) << 1;
        // One entry that is not text discards the whole list, so the good path /x/a goes with it.
        QTest::newRow("a number among the paths") << QVariant(QVariantList{"/x/a", 5}) << 0;
        QTest::newRow("not a list") << QVariant(42) << 0;
        // An invalid QVariant tells the test to leave the key unset.
        QTest::newRow("absent") << QVariant() << 0;
    }

    void loadingStoredFolders()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, count);
        // Loading has to remove this key without taking over its path: the expected counts include
        // only what linkedMediaFolders holds.
        QSettings().setValue("mediaFolders", QStringList{"/old"});
        if (stored.isValid())
            QSettings().setValue("linkedMediaFolders", stored);
        MediaLibrary library;
        loadAndWait(library);
        // The test creates none of these folders, so a link is kept whether or not its folder can
        // be found.
        QCOMPARE(library.linkedFolders().size(), count);
        // The one more is the media root, which is listed even when nothing is linked.
        QCOMPARE(library.folders().size(), count + 1);
        QVERIFY(!QSettings().contains("mediaFolders"));
    }

    void importChoosesShelf_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QVariant>("requested");
        QTest::addColumn<QString>("shelfFolder");
        const QVariant none;
        // A shelf travels through the table as an int, and an invalid QVariant means no shelf was
        // asked for. The test turns the two into an optional.
        auto shelf = [](MediaLibrary::Shelf s) { return QVariant::fromValue(int(s)); };
        QTest::newRow("video, no shelf") << "v.mp4" << none << "배경";
        QTest::newRow("video onto video") << "v.mp4" << shelf(MediaLibrary::Shelf::video) << "영상";
        // A shelf that does not suit the kind is not an error. The file goes where it would go
        // with no shelf given: a video to 배경, a picture to 이미지, a sound to 음악.
        QTest::newRow("video onto image") << "v.mp4" << shelf(MediaLibrary::Shelf::image) << "배경";
        QTest::newRow("video onto audio") << "v.mp4" << shelf(MediaLibrary::Shelf::audio) << "배경";
        QTest::newRow("image, no shelf") << "p.png" << none << "이미지";
        QTest::newRow("image onto background") << "p.png" << shelf(MediaLibrary::Shelf::background) << "배경";
        QTest::newRow("image onto video") << "p.png" << shelf(MediaLibrary::Shelf::video) << "이미지";
        QTest::newRow("audio onto background") << "s.mp3" << shelf(MediaLibrary::Shelf::background) << "음악";
    }

    void importChoosesShelf()
    {
        QFETCH(QString, fileName);
        QFETCH(QVariant, requested);
        QFETCH(QString, shelfFolder);
        QVERIFY(test::writeFile(m_outside + "/" + fileName, "data"));
        MediaLibrary library;
        std::optional<MediaLibrary::Shelf> shelf;
        if (requested.isValid())
            shelf = MediaLibrary::Shelf(requested.toInt());
        // The test calls neither ensureExists() nor loadFolders() first, so an import has to work
        // without them.
        auto future = library.importIntoStore({url(m_outside + "/" + fileName)}, shelf);
        QTRY_VERIFY(future.isFinished());
        const QString expected = m_root + "/" + shelfFolder + "/" + fileName;
        QCOMPARE(future.result().copied, QList<QUrl>({url(expected)}));
        QCOMPARE(test::readFile(expected), QByteArray("data"));
        // An import copies, so the source stays where it was.
        QVERIFY(QFileInfo::exists(m_outside + "/" + fileName));
    }

    void importReportsAndNamesFreely()
    {
        QVERIFY(VesperonStore::ensureExists());
        QVERIFY(test::writeFile(m_root + "/배경/이름.mp4", "existing"));
        QVERIFY(test::writeFile(m_outside + "/one/이름.mp4", "first"));
        QVERIFY(test::writeFile(m_outside + "/two/이름.mp4", "second"));
        QVERIFY(test::writeFile(m_outside + "/readme.txt"));
        QVERIFY(QDir().mkpath(m_outside + "/Holiday.mov"));
        MediaLibrary library;
        loadAndWait(library);
        QSignalSpy finished(&library, &MediaLibrary::rescanFinished);

        // The order matters: the checks below refer to these entries by index, and the numbers
        // given to the copies follow it.
        const QList<QUrl> sources{
            url(m_outside + "/one/이름.mp4"), url(m_outside + "/readme.txt"),
            url(m_root + "/배경/이름.mp4"),   url(m_outside + "/two/이름.mp4"),
            url(m_outside + "/Holiday.mov"),  url(m_root + "/배경/../../Vesperon 미디어/배경/이름.mp4")};
        auto future = library.importIntoStore(sources);
        // Three of the six sources reach the copy step: the two outside files called 이름.mp4 and
        // the folder Holiday.mov. The text file and the two paths into the store are turned away
        // earlier and are not counted.
        QCOMPARE(library.importsInFlight(), 3);
        QTRY_VERIFY(future.isFinished());
        const MediaLibrary::ImportResult result = future.result();

        // 이름.mp4 is taken, so the copies get the numbers 2 and 3 in source order, and the second
        // copy also has to avoid the name given to the first.
        QCOMPARE(result.copied, QList<QUrl>({url(m_root + "/배경/이름 2.mp4"), url(m_root + "/배경/이름 3.mp4")}));
        QCOMPARE(test::readFile(m_root + "/배경/이름.mp4"), QByteArray("existing"));
        QCOMPARE(test::readFile(m_root + "/배경/이름 2.mp4"), QByteArray("first"));
        QCOMPARE(test::readFile(m_root + "/배경/이름 3.mp4"), QByteArray("second"));

        QCOMPARE(result.skipped.size(), 4);
        // Sources turned away before copying come first, in source order: entries 1, 2 and 5. The
        // failed copy, entry 4, follows them.
        QCOMPARE(result.skipped[0], MediaLibrary::Skip({sources[1], "지원하지 않는 형식"}));
        QCOMPARE(result.skipped[1], MediaLibrary::Skip({sources[2], "이미 저장소에 있음"}));
        // The path leaves the root and comes back, so it is recognised only once resolved. The
        // report still carries the URL as it was given.
        QCOMPARE(result.skipped[2], MediaLibrary::Skip({sources[5], "이미 저장소에 있음"}));
        // The folder with a video's name fails in the copy, with the system's reason.
        QCOMPARE(result.skipped[3].url, sources[4]);
        QVERIFY(!result.skipped[3].reason.isEmpty());
        // In Korean, as the operator reads it, not the platform's English.
        QVERIFY2(!result.skipped[3].reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(result.skipped[3].reason));
        // A failed copy leaves nothing behind under the target name.
        QVERIFY(!QFileInfo::exists(m_root + "/배경/Holiday.mov"));

        // The counter has to be back at zero by the time the future is seen as finished, with the
        // failed copy counted down too.
        QCOMPARE(library.importsInFlight(), 0);
        // The import asks for a rescan itself, and that scan brings the new files into the list.
        QTRY_VERIFY(finished.count() >= 1);
        QTRY_VERIFY(!library.isScanning());
        QCOMPARE(names(library.items()), QStringList({"이름", "이름 2", "이름 3"}));
        QCOMPARE(library.items().size(), 3);
    }

    void overlappingImportsAddUp()
    {
        for (int i = 0; i < 8; ++i)
            QVERIFY(test::writeFile(m_outside + QString("/f%1.png").arg(i), QByteArray(64 * 1024, 'x')));
        MediaLibrary library;
        QSignalSpy inFlight(&library, &MediaLibrary::importsInFlightChanged);
        QList<QUrl> first, second;
        for (int i = 0; i < 3; ++i)
            first << url(m_outside + QString("/f%1.png").arg(i));
        for (int i = 3; i < 8; ++i)
            second << url(m_outside + QString("/f%1.png").arg(i));
        auto a = library.importIntoStore(first);
        auto b = library.importIntoStore(second);
        // 3 and 5 add up, because both imports share one counter. It is read before the event loop
        // runs again, so no finished copy has been taken off yet.
        QCOMPARE(library.importsInFlight(), 8);
        QTRY_VERIFY(a.isFinished() && b.isFinished());
        QCOMPARE(library.importsInFlight(), 0);
        QCOMPARE(a.result().copied.size() + b.result().copied.size(), 8);
        // Two changes as the imports start, from 0 to 3 and from 3 to 8, and at least one on the
        // way back to 0. How many steps that takes is left open.
        QVERIFY(inFlight.count() >= 3);
    }

    void importOfNothingUsableReturnsAtOnce()
    {
        QVERIFY(test::writeFile(m_outside + "/a.doc"));
        MediaLibrary library;
        QSignalSpy inFlight(&library, &MediaLibrary::importsInFlightChanged);
        auto future = library.importIntoStore({url(m_outside + "/a.doc")});
        // Nothing is left to copy after the sources are sorted out, so the future is finished on
        // return. The counter never moves and no rescan is started.
        QVERIFY(future.isFinished());
        QCOMPARE(future.result().skipped,
                 QList<MediaLibrary::Skip>({{url(m_outside + "/a.doc"), "지원하지 않는 형식"}}));
        QCOMPARE(inFlight.count(), 0);
        QVERIFY(!library.isScanning());
    }

    void moveBetweenShelves_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("landsAt");
        const int video = int(MediaLibrary::Shelf::video);
        const int image = int(MediaLibrary::Shelf::image);
        const int background = int(MediaLibrary::Shelf::background);
        // An empty landsAt means the move must be refused. Here 영상 already holds a clip.mp4, so
        // the moved file gets a number instead of replacing it.
        QTest::newRow("background video onto video, name taken") << "%R/배경/clip.mp4" << video << "%R/영상/clip 2.mp4";
        QTest::newRow("loose picture onto a shelf") << "%R/loose.png" << image << "%R/이미지/loose.png";
        QTest::newRow("onto its own shelf") << "%R/배경/clip.mp4" << background << "";
        // An import would send the video to another shelf; a move to a shelf that does not suit
        // the kind is refused.
        QTest::newRow("video onto images") << "%R/배경/clip.mp4" << image << "";
        QTest::newRow("outside the root") << "%O/x.mp4" << video << "";
        // The path begins with the root as text but resolves to a file outside it, which must not
        // be moved.
        QTest::newRow("outside through ..") << "%R/배경/../../elsewhere/x.mp4" << video << "";
    }

    void moveBetweenShelves()
    {
        QFETCH(QString, file);
        QFETCH(int, target);
        QFETCH(QString, landsAt);
        QVERIFY(VesperonStore::ensureExists());
        QVERIFY(test::writeFile(m_root + "/배경/clip.mp4", "clip"));
        QVERIFY(test::writeFile(m_root + "/영상/clip.mp4", "other"));
        QVERIFY(test::writeFile(m_root + "/loose.png", "loose"));
        QVERIFY(test::writeFile(m_outside + "/x.mp4", "x"));
        auto resolve = [this](QString path) { return path.replace("%R", m_root).replace("%O", m_outside); };
        const QString source = resolve(file);
        // Read before the move, because afterwards the source path may be gone.
        const QByteArray content = test::readFile(source);

        MediaLibrary library;
        const bool moved = library.move(url(source), MediaLibrary::Shelf(target));
        QCOMPARE(moved, !landsAt.isEmpty());
        if (moved) {
            // Checked right after the call, so the file has to be in its new place when move()
            // returns; only the rescan comes later.
            QVERIFY(!QFileInfo::exists(source));
            QCOMPARE(test::readFile(resolve(landsAt)), content);
            QTRY_VERIFY(!library.isScanning());
        } else {
            // A refused move leaves the file as it was and starts no rescan.
            QCOMPARE(test::readFile(source), content);
            QVERIFY(!library.isScanning());
        }
        // Holds for each row: the file already on the video shelf is never overwritten.
        QCOMPARE(test::readFile(m_root + "/영상/clip.mp4"), QByteArray("other"));
    }

private:
    test::MediaSandbox m_sandbox;
    // Set anew by init() for each test and each row, so _data functions must not use it.
    QString m_root;
    QString m_outside;
};

// Supplies the application object whose event loop the waiting tests depend on.
QTEST_MAIN(tst_MediaLibrary)
#include "tst_MediaLibrary.moc"
