/*
 * Checks that a batch of song files can be brought to one slide size, with backups, without losing
 * edits. The direct tests write files into a temporary folder, call BulkResize::run and compare
 * its tallies with what is then on disk. The other tests go through an editing rig, where the work
 * is queued on the shared background writer and the result comes back through a callback, so they
 * run the event loop until it arrives.
 */
#include "EditingFixtures.h"

#include <LiveKit/Editor/BulkResize.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <Support/Pro6Xml.h>

#include <atomic>
#include <thread>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

Q_DECLARE_METATYPE(BulkResizeResult)

namespace {

// An upper limit and not a delay: the QTRY macros go on as soon as their condition holds.
constexpr int kWaitMs = 15000;

// The same size must give the same bytes on each call, because the tests build the document a
// second time to compare it with the file and its backup.
QByteArray pro6Document(int width, int height)
{
    return pro6::withDeclaration(pro6::presentation(
        "width=\"" + QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) +
            "\" CCLISongTitle=\"Song\"",
        pro6::groups(pro6::group("name=\"1절\" uuid=\"G1\"",
                                 pro6::slide("uuid=\"S1\"", pro6::displayElements(pro6::textBox("Amen")))))));
}

// Reads the file afresh, so it checks what was written and not a song in memory. The result is
// dereferenced at once, so the path must name a file the codec can read.
QSizeF sizeOnDisk(const QString& path)
{
    return SongCodec::read(QUrl::fromLocalFile(path))->authoredSize;
}

} // namespace

class tst_BulkResize : public QObject {
    Q_OBJECT

private slots:
    // Default QSettings are located by the organization name, so it is set once here, before the
    // first init() clears them.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { clearSettings(); }

    // Six files go in, and each ends in exactly one tally: two changed, two failed, two skipped.
    void eachFileCountsOnce()
    {
        QTemporaryDir dir;
        const auto at = [&dir](const QString& name) { return dir.filePath(name); };
        writtenItem(at("old.vesperon"), songOfSlides(2, QSizeF(1024, 768)));
        writtenItem(at("wide.vesperon"), songOfSlides(2, QSizeF(1920, 1080)));
        // Expected to count as already 1920 by 1080 although it is 0.6 wider and 0.2 higher.
        // Comparing exact sizes, or rounding 1920.6 to 1921, would make it a changed file.
        writtenItem(at("almost.vesperon"), songOfSlides(2, QSizeF(1920.6, 1080.2)));
        // Two ways to fail with the same reason: a native file with unreadable content, and below
        // it a file that is no song at all.
        QVERIFY(writeFile(at("broken.vesperon"), "{ 깨짐"));
        QVERIFY(writeFile(at("notes.txt"), "가사"));
        QVERIFY(writeFile(at("Song.pro6"), pro6Document(1024, 768)));
        // Taken before the run, since the file itself is about to be rewritten and only the backup
        // will still hold these bytes.
        const QByteArray oldBytes = readFile(at("old.vesperon"));
        const QList<QUrl> urls{QUrl::fromLocalFile(at("old.vesperon")),    QUrl::fromLocalFile(at("wide.vesperon")),
                               QUrl::fromLocalFile(at("broken.vesperon")), QUrl::fromLocalFile(at("almost.vesperon")),
                               QUrl::fromLocalFile(at("notes.txt")),       QUrl::fromLocalFile(at("Song.pro6"))};
        const QUrl backups = QUrl::fromLocalFile(at("backups"));

        const BulkResizeResult result = BulkResize::run(urls, 1920, 1080, backups);
        // The lists are compared in order, and that order is the one of the urls passed in, not an
        // alphabetical one.
        QCOMPARE(result.changed, QList<QString>({"old.vesperon", "Song.pro6"}));
        QCOMPARE(result.failed,
                 QList<BulkResizeResult::Failure>({{"broken.vesperon", "열 수 없음"}, {"notes.txt", "열 수 없음"}}));
        // These are wide.vesperon and almost.vesperon.
        QCOMPARE(result.skipped, 2);
        QCOMPARE(sizeOnDisk(at("old.vesperon")), QSizeF(1920, 1080));
        // The test never creates the backups folder, so the run has to make it.
        QCOMPARE(readFile(at("backups/old.vesperon")), oldBytes);
        // A skipped file gets no backup.
        QVERIFY(!QFile::exists(at("backups/wide.vesperon")));
        // The document keeps its bytes although it is listed as changed: the resized song goes to
        // Song.vesperon beside it.
        QCOMPARE(readFile(at("Song.pro6")), pro6Document(1024, 768));
        QCOMPARE(readFile(at("backups/Song.pro6")), pro6Document(1024, 768));
        QCOMPARE(sizeOnDisk(at("Song.vesperon")), QSizeF(1920, 1080));

        // A second run: the native files are at the size, and the document's
        // song now lives in its native file, which is not written over.
        const QByteArray native = readFile(at("Song.vesperon"));
        const BulkResizeResult again = BulkResize::run(urls, 1920, 1080, backups);
        QVERIFY(again.changed.isEmpty());
        // The three native songs and Song.pro6. The two files that cannot be opened are not among
        // the skipped ones.
        QCOMPARE(again.skipped, 4);
        QCOMPARE(readFile(at("Song.vesperon")), native);
        // Nor may the run step aside to a numbered name and leave a second copy of the song.
        QVERIFY(!QFile::exists(at("Song 2.vesperon")));
        QCOMPARE(readFile(at("backups/Song.pro6")), pro6Document(1024, 768));
    }

    void emptyListDoesNothing()
    {
        // With no files the result equals a default one, whatever backup folder is named.
        QCOMPARE(BulkResize::run({}, 1920, 1080, QUrl::fromLocalFile(QStringLiteral("/nonexistent"))),
                 BulkResizeResult());
    }

    void editsSavedBesideADocumentAreKept()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("Song.pro6"), pro6Document(1024, 768)));
        // The operator's edits, saved from the program beside the document.
        const SongPtr edited = songOfSlides(1, QSizeF(1024, 768));
        // The changed words make this file differ from anything converted from the document, so
        // the byte comparison below would show an overwrite.
        edited->slides().first()->setLyricText(QStringLiteral("고친 가사"));
        writtenItem(dir.filePath("Song.vesperon"), edited);
        const QByteArray saved = readFile(dir.filePath("Song.vesperon"));

        // Only the document is passed in. The run has to notice the native file beside it by
        // itself.
        const BulkResizeResult result = BulkResize::run({QUrl::fromLocalFile(dir.filePath("Song.pro6"))}, 1920, 1080,
                                                        QUrl::fromLocalFile(dir.filePath("backups")));
        QCOMPARE(result.skipped, 1);
        QCOMPARE(readFile(dir.filePath("Song.vesperon")), saved);
        // QDir::Files leaves folders out, so the list proves that no further song file appeared.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"Song.pro6", "Song.vesperon"}));
    }

    void openSongKeepsTheResizeAndItsEdits()
    {
        EditingRig rig;
        const LibraryItemPtr item =
            writtenItem(rig.path(QStringLiteral("A.vesperon")), songOfSlides(2, QSizeF(1024, 768)));
        rig.live->openNow(item);
        rig.edits().setSlideLyrics(QStringLiteral("저장 전 편집"), 0);
        // The edit must still be unsaved here. Had it been written already, the test would only
        // cover a resize of a saved song.
        QVERIFY(rig.editing().autosavePending());

        std::optional<BulkResizeResult> result;
        rig.editing().bulkResize({item->info.url}, 1920, 1080,
                                 [&result](const BulkResizeResult& done) { result = done; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWaitMs);
        QCOMPARE(result->changed, QList<QString>{QStringLiteral("A.vesperon")});
        // The open song in memory takes the new size too. If only the file changed, the next
        // autosave would write the old size back.
        QCOMPARE(rig.live->openDocument()->authoredSize, QSizeF(1920, 1080));
        QCOMPARE(rig.editing().openSongSize(), QSize(1920, 1080));

        // The next autosave writes the edit at the new size.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editing().hasUnsavedChanges(), kWaitMs);
        QVERIFY(rig.settled());
        const SongPtr onDisk = SongCodec::read(item->info.url);
        QCOMPARE(onDisk->authoredSize, QSizeF(1920, 1080));
        QCOMPARE(onDisk->slides().first()->lyricText(), QStringLiteral("저장 전 편집"));
        // The resize of the open song is one undo step of its own.
        QVERIFY(rig.editing().undo());
        QCOMPARE(rig.live->openDocument()->authoredSize, QSizeF(1024, 768));
    }

    // The resize runs on the song files' writer, in turn with their saves:
    // while a save asked before it is still waiting, no file is touched.
    void resizeWaitsItsTurnOnTheWriter()
    {
        EditingRig rig;
        const QString path = rig.path(QStringLiteral("B.vesperon"));
        const LibraryItemPtr item = writtenItem(path, songOfSlides(2, QSizeF(1024, 768)));
        const QByteArray before = readFile(path);

        // Atomic because the writer's thread polls it while the test thread sets it.
        std::atomic<bool> release = false;
        // Occupies the shared writer until release is set, in the place of a slow save asked for
        // earlier.
        BackgroundWriter::shared().run([&release]() -> BackgroundWriter::Outcome {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::nullopt;
        });
        std::optional<BulkResizeResult> result;
        rig.editing().bulkResize({item->info.url}, 1920, 1080,
                                 [&result](const BulkResizeResult& done) { result = done; });
        // That something does not happen cannot be waited for by condition, so this gives it a
        // fixed time. qWait keeps the event loop running, so a callback that came too early would
        // be delivered and seen.
        QTest::qWait(200);
        QVERIFY(!result);
        QCOMPARE(readFile(path), before);

        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWaitMs);
        QCOMPARE(result->changed, QList<QString>{QStringLiteral("B.vesperon")});
        QCOMPARE(sizeOnDisk(path), QSizeF(1920, 1080));
    }
};

QTEST_MAIN(tst_BulkResize)
#include "tst_BulkResize.moc"
