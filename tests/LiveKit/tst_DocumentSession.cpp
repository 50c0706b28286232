/*
 * Drives the document session over song files in a rig's folder: edits go in through the song
 * edits or a request, saves go to a background writer, and the results are checked both in memory
 * and in the files. Because writing happens on another thread, a test waits for the writer to
 * settle before it trusts what is on disk. Reads can go through a replaceable reader, so some
 * tests hold them back and finish them in a chosen order. Other groups cover undo steps, backups,
 * failed writes, quitting, live and staged positions, sections and moving songs to the trash. Each
 * test builds its own rig, while the clipboard, the settings and the writer are shared by the
 * whole process.
 */
#include "EditingFixtures.h"
#include "HeldReads.h"

#include <LiveKit/Editor/DocumentSession.h>
#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <SongKit/Model/GroupPreset.h>
#include <SongKit/Values/SlideResolution.h>
#include <SongKit/Values/SongArrangement.h>
#include <Support/FileSizeLimit.h>
#include <Support/Pro6Xml.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPromise>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <thread>

using namespace vesperon;
using namespace vesperon::test;
using Mode = LiveController::OutputMode;
using SaveTiming = DocumentSession::SaveTiming;

namespace {

// Upper limit for waits on the session's own timers, the autosave and the end of a notes burst.
// The QTRY macros stop as soon as the condition holds, so a generous limit costs time just when a
// test is about to fail.
constexpr int kAutosaveWaitMs = 15000;

// Reads the song anew from its file, past the cached copy in the library item. A save merely hands
// the song to the writer, so this waits for the writer first; if it doesn't settle, the returned
// marker matches no expected lyric and the comparison shows why it failed.
QString lyricOnDisk(const QString& path, int slide)
{
    if (!EditingRig::settled())
        return QStringLiteral("<still being written>");
    const SongPtr song = SongCodec::read(QUrl::fromLocalFile(path));
    // value() gives a null slide for an index outside the song, so at() is reached just with a
    // valid index and a missing slide reads as empty text.
    return song->slides().value(slide) ? song->slides().at(slide)->lyricText() : QString();
}

// Runs one edit of the open song by its name; see the tables below.
void runEdit(EditingRig& rig, const QString& name)
{
    SongEdits& edits = rig.edits();
    // The group edits take groups by pointer, and these must belong to the open song: a group of
    // another song is refused, as the foreign rows further down check.
    const SongPtr song = rig.live->openDocument();
    // The indexes are meant for a song of four slides, 0 to 3, which is what the caller opens;
    // "move" to 4 is the place after the last one. An unknown name marks the test as failed, but
    // QFAIL returns from this helper alone, so the caller still runs on.
    if (name == u"lyric")
        edits.setSlideLyrics(QStringLiteral("고친 가사"), 1);
    else if (name == u"delete")
        edits.deleteSlides({0, 3});
    else if (name == u"move")
        edits.moveSlides({0}, 4);
    else if (name == u"move into a group")
        edits.moveSlidesToGroup({3}, song->groups.first());
    else if (name == u"new group")
        edits.groupSlidesAsNewGroup({1, 2}, GroupPreset{QStringLiteral("브리지"), RVColor::clear});
    else if (name == u"start group")
        edits.startGroupAtSlide(1, GroupPreset{QStringLiteral("간주"), RVColor::clear});
    else if (name == u"rename")
        edits.renameGroup(song->groups.last(), QStringLiteral("새 후렴"));
    else if (name == u"add")
        edits.addSlideAfter(2, SongEdits::ClearText::no);
    else if (name == u"add blank")
        edits.addSlideAfter(0, SongEdits::ClearText::yes);
    else if (name == u"paste")
        QCOMPARE(edits.copySlides({0, 1}) == 2 ? edits.pasteSlides(3) : -1, 2);
    else if (name == u"notes")
        rig.editing().setSlideNotes(QStringLiteral("메모"), rig.live->openSlides().at(2).slide);
    else if (name == u"resize")
        rig.editing().request([](Song& each) { return each.resize(SlideResolution{1280, 720}); }, SaveTiming::now);
    else
        QFAIL(qPrintable(name));
}

// Text of a slide as the controller lists it now, whether saved or not. An index past the list
// gives an entry without a slide and so an empty text, the same answer lyricOnDisk gives for a
// missing slide.
QString lyricInMemory(const LiveController& live, int slide)
{
    return live.openSlides().value(slide).slide ? live.openSlides().at(slide).slide->lyricText() : QString();
}

} // namespace

namespace {

// An item with no loaded song, so opening it has to ask the reader. Nothing is written at its
// address: the tests that use it answer the read themselves, by the file name, which is the name
// plus ".vesperon". The title is the bare name, so a script letter can be compared with it.
LibraryItemPtr unreadItem(const QString& name)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/songs/") + name + QStringLiteral(".vesperon"));
    return std::make_shared<LibraryItem>(LibraryItemInfo{name, url, name});
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class tst_DocumentSession : public QObject {
    Q_OBJECT

private slots:
    // A default-constructed QSettings finds its storage by the organization name. Qt Test calls
    // this once before the first init(), so the name is in place before settings are cleared.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before each test and before each row of a table, so a setting left by one row can't
    // change the next.
    void init() { clearSettings(); }

    // Every kind of edit, undone and saved, gives back the very bytes the song
    // was stored with.
    void anUndoneEditStoresTheOriginalBytes_data()
    {
        QTest::addColumn<QString>("edit");
        // The word is both the row's name and its data, and runEdit must know it. A new kind of
        // edit needs an entry here and a branch there.
        for (const char* edit : {"lyric", "delete", "move", "move into a group", "new group", "start group", "rename",
                                 "add", "add blank", "paste", "notes", "resize"})
            QTest::newRow(edit) << QString::fromUtf8(edit);
    }

    // Takes the file's bytes before the edit, saves the edit, undoes it and saves again. The bytes
    // must then match both in the file and in a fresh encoding of the song in memory, so an undo
    // that restores the look but loses or reorders a stored field is caught.
    void anUndoneEditStoresTheOriginalBytes()
    {
        QFETCH(QString, edit);
        EditingRig rig;
        // The clipboard belongs to the process, not to the rig, so slides copied by an earlier row
        // or test would still be there.
        QGuiApplication::clipboard()->clear();
        rig.openNew(QStringLiteral("A.vesperon"), 4);
        const QString path = rig.path(QStringLiteral("A.vesperon"));
        const QByteArray original = readFile(path);

        runEdit(rig, edit);
        // Even an edit that touches several slides or builds a new group must count as one step,
        // or the single undo below would put back just a part of it.
        QCOMPARE(rig.editing().undoManager().undoCount(), 1);
        // save() answers false when there is nothing left to save. A structural edit such as
        // "delete" has already handed over its own save, so the second half accepts that case,
        // while an edit still marked unsaved must get a save here.
        QVERIFY(rig.editing().save() || !rig.editing().hasUnsavedChanges());
        QVERIFY(rig.settled());
        // Proves that the edit reached the file. Without this, an edit that did nothing would pass
        // the final comparison.
        QVERIFY(readFile(path) != original);

        QVERIFY(rig.editing().undo());
        // The file now holds the edited song and memory the old one, so an undo after a save is
        // itself a change that has to be written.
        QVERIFY(rig.editing().hasUnsavedChanges());
        QVERIFY(rig.editing().save());
        QVERIFY(rig.settled());
        QCOMPARE(readFile(path), original);
        QCOMPARE(rig.live->openDocument()->encoded(), original);
        QVERIFY(!rig.editing().saveFailure());
    }

    // A refused edit leaves nothing behind: no undo step, no unsaved mark, no
    // autosave, no backup copy, no write, the song as it was. So does an edit
    // that fails midway: what it had changed is put back.
    void aRefusedOrFailedEditLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("edit that answers no") << "refuse";
        QTest::newRow("edit that fails midway") << "fail";
        QTest::newRow("drop where the slides are") << "drop in place";
        QTest::newRow("group of another song") << "foreign group";
        QTest::newRow("rename of another song's group") << "foreign rename";
        QTest::newRow("no valid slide to delete") << "delete nothing";
        QTest::newRow("the same lyrics again") << "same lyrics";
        QTest::newRow("empty clipboard") << "paste nothing";
    }

    // Records the bytes, the layout and the slide order first, runs one edit that must not count,
    // then compares all of them. The edits without an answer leave the flag false, so for them the
    // checks after it carry the test.
    void aRefusedOrFailedEditLeavesNothingBehind()
    {
        QFETCH(QString, edit);
        EditingRig rig;
        QGuiApplication::clipboard()->clear();
        rig.openNew(QStringLiteral("A.vesperon"), 4);
        const QString path = rig.path(QStringLiteral("A.vesperon"));
        const QByteArray original = readFile(path);
        const QString layout = layoutOf(*rig.live->openDocument());
        const QString order = openOrder(*rig.live);
        // A group that was never part of the open song. The edits must notice this from the group
        // itself and not act on a similar one.
        const SlideGroupPtr foreign = std::make_shared<SlideGroup>(QStringLiteral("x"), QStringLiteral("다른 곡"),
                                                                   RVColor::clear, QList<SlidePtr>{});
        SongEdits& edits = rig.edits();
        // The edits that answer say no.
        bool answer = false;
        // The function given to request() says by its result whether it changed anything; false
        // must end the matter before an undo step or a save is made.
        if (edit == u"refuse") {
            answer = rig.editing().request([](Song&) { return false; }, SaveTiming::now);
        } else if (edit == u"fail") {
            // Has to be announced before the edit runs. Qt Test then swallows the expected
            // warning, and fails the test if it does not come.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed and was undone")));
            answer = rig.editing().request(
                [](Song& song) -> bool {
                    // Two changes are made before the throw, a deleted slide and a renamed group.
                    // The layout and slide order below cover the first, the check of the last
                    // group's name the second, so both must have been rolled back.
                    song.deleteSlide(song.slides().first());
                    song.groups.last()->name = QStringLiteral("반쯤 바뀐 이름");
                    throw FileSystemError::noSuchFile();
                },
                SaveTiming::now);
        } else if (edit == u"drop in place") {
            // The target is a gap between slides, counted before the move: gap 1 lies right behind
            // slide 0, so slide 0 would land where it already is.
            edits.moveSlides({0}, 1);
        } else if (edit == u"foreign group") {
            edits.moveSlidesToGroup({0}, foreign);
        } else if (edit == u"foreign rename") {
            answer = edits.renameGroup(foreign, QStringLiteral("이름"));
        } else if (edit == u"delete nothing") {
            // The song has slides 0 to 3, so both indexes fall outside it and nothing remains to
            // delete.
            edits.deleteSlides({-1, 9});
        } else if (edit == u"same lyrics") {
            // Slide 0 already holds exactly this text, so the edit changes nothing and must not
            // count as one.
            edits.setSlideLyrics(QStringLiteral("가사 0"), 0);
        } else if (edit == u"paste nothing") {
            QCOMPARE(edits.pasteSlides(0), 0);
        } else {
            QFAIL(qPrintable(edit));
        }
        QVERIFY(!answer);
        QCOMPARE(rig.editing().undoManager().undoCount(), 0);
        QVERIFY(!rig.editing().canUndo());
        QVERIFY(!rig.editing().hasUnsavedChanges());
        QVERIFY(!rig.editing().autosavePending());
        QCOMPARE(layoutOf(*rig.live->openDocument()), layout);
        QCOMPARE(rig.live->openDocument()->groups.last()->name, QStringLiteral("후렴"));
        QCOMPARE(openOrder(*rig.live), order);
        // Waits first, so a write or a backup copy started by mistake would have landed by the
        // time the file and the backup folder are looked at.
        QVERIFY(rig.settled());
        QCOMPARE(readFile(path), original);
        QVERIFY(!QFile::exists(rig.path(QStringLiteral("backups/A.vesperon"))));
        // Nothing was saved, so nothing was written at quit either.
        QCOMPARE(rig.editing().saveBeforeQuit(1000), DocumentSession::QuitSave::nothingPending);
    }

    // Follows one lyric edit through its whole life: pending in memory, written by the autosave,
    // read back from the file. The encoding after reopening must equal the saved bytes, so reading
    // and writing a song does not alter it.
    void editAutosaveAndReopenGiveTheSameBytes()
    {
        EditingRig rig;
        const LibraryItemPtr item = rig.openNew(QStringLiteral("곡.vesperon"));
        rig.edits().setSlideLyrics(QStringLiteral("고친 가사"), 1);
        QVERIFY(rig.editing().hasUnsavedChanges());
        QVERIFY(rig.editing().autosavePending());
        // A lyric edit waits for the autosave, so right after it the file still has the old text.
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("곡.vesperon")), 1), QStringLiteral("가사 1"));

        QTRY_VERIFY_WITH_TIMEOUT(!rig.editing().hasUnsavedChanges(), kAutosaveWaitMs);
        QVERIFY(rig.settled());
        const QByteArray saved = readFile(rig.path(QStringLiteral("곡.vesperon")));
        QVERIFY(rig.editing().lastSavedAt());
        QVERIFY(!rig.editing().saveFailure());

        // Drops the cached song, so that opening has to read the file; with the cache in place the
        // comparison would just meet the edited object again.
        item->loaded.reset();
        rig.live->openNow(item);
        QVERIFY(rig.live->openDocument());
        QCOMPARE(lyricInMemory(*rig.live, 1), QStringLiteral("고친 가사"));
        QCOMPARE(rig.live->openDocument()->encoded(), saved);
        // Opening saves nothing when nothing changed.
        QVERIFY(!rig.editing().save());
        QCOMPARE(readFile(rig.path(QStringLiteral("곡.vesperon"))), saved);
    }

    // Operations: "lyric:T" (quick edit of slide 0, autosave pending), "save",
    // "undo", "redo". After the script: slide 0's text in memory and on disk,
    // the unsaved flag and the two undo flags.
    void undoRedoAcrossSaves_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<QString>("disk");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<bool>("canRedo");

        QTest::newRow("edit") << "lyric:A"
                              << "A"
                              << "가사 0" << true << true << false;
        QTest::newRow("edit, save") << "lyric:A save"
                                    << "A"
                                    << "A" << false << true << false;
        // After "lyric:A save undo" the file holds A and memory the stored text. The two differ,
        // so the song is unsaved; the single step has moved from undo to redo.
        QTest::newRow("edit, save, undo") << "lyric:A save undo"
                                          << "가사 0"
                                          << "A" << true << false << true;
        // Saving the undone state makes file and memory agree again but leaves the redo step
        // alone: a save is no edit and must not cut the history.
        QTest::newRow("edit, save, undo, save") << "lyric:A save undo save"
                                                << "가사 0"
                                                << "가사 0" << false << false << true;
        // Two edits, two undos and one redo leave the history in the middle: the text is A, one
        // step can be undone (A) and one redone (B).
        QTest::newRow("undo, redo, save") << "lyric:A lyric:B undo undo redo save"
                                          << "A"
                                          << "A" << false << true << true;
        // C is typed where B had been undone, so B can't be redone any more, while A remains below
        // C to go back to.
        QTest::newRow("new edit after undo") << "lyric:A lyric:B undo lyric:C save"
                                             << "C"
                                             << "C" << false << true << false;
        QTest::newRow("undo with nothing to undo") << "undo"
                                                   << "가사 0"
                                                   << "가사 0" << false << false << false;
    }

    void undoRedoAcrossSaves()
    {
        QFETCH(QString, script);
        QFETCH(QString, memory);
        QFETCH(QString, disk);
        QFETCH(bool, unsaved);
        QFETCH(bool, canUndo);
        QFETCH(bool, canRedo);

        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"));
        for (const QString& word : script.split(u' ')) {
            // mid(6) cuts off the six characters of "lyric:", and the rest is the new text of
            // slide 0.
            if (word.startsWith(u"lyric:"))
                rig.edits().setSlideLyrics(word.mid(6), 0);
            else if (word == u"save")
                rig.editing().save();
            else if (word == u"undo")
                rig.editing().undo();
            else if (word == u"redo")
                rig.editing().redo();
            else
                QFAIL(qPrintable(word));
        }
        QCOMPARE(lyricInMemory(*rig.live, 0), memory);
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("곡.vesperon")), 0), disk);
        QCOMPARE(rig.editing().hasUnsavedChanges(), unsaved);
        QCOMPARE(rig.editing().canUndo(), canUndo);
        QCOMPARE(rig.editing().canRedo(), canRedo);
    }

    // The backup is the file as it stood before the session touched it. Two edits, each saved,
    // tell a backup made once from one refreshed at each save: the second kind would hold the
    // first edit's text at the end.
    void firstEditOfARunIsBackedUpOnce()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"));
        const QByteArray original = readFile(rig.path(QStringLiteral("곡.vesperon")));
        const QString backup = rig.path(QStringLiteral("backups/곡.vesperon"));
        QVERIFY(!QFile::exists(backup));

        rig.edits().setSlideLyrics(QStringLiteral("첫 편집"), 0);
        rig.editing().save();
        QVERIFY(rig.settled());
        QCOMPARE(readFile(backup), original);
        rig.edits().setSlideLyrics(QStringLiteral("둘째 편집"), 0);
        rig.editing().save();
        QVERIFY(rig.settled());
        // The backup keeps the file as it was before the first edit.
        QCOMPARE(readFile(backup), original);
    }

    // A song opened from a .pro6 file is saved beside it as a native file: Song.pro6 becomes
    // Song.vesperon, and the source keeps its bytes. The session must remember that new address,
    // through later saves and through undo, or each save would go looking for a free name again.
    void proPresenterSongIsNeverWritten()
    {
        EditingRig rig;
        const QString document = rig.path(QStringLiteral("Song.pro6"));
        const QByteArray xml = pro6::withDeclaration(pro6::presentation(
            "width=\"1024\" height=\"768\" CCLISongTitle=\"Song\"",
            pro6::groups(pro6::group("name=\"1절\" uuid=\"G1\"",
                                     pro6::slide("uuid=\"S1\"", pro6::displayElements(pro6::textBox("Amen")))))));
        QVERIFY(writeFile(document, xml));
        const auto item = std::make_shared<LibraryItem>(
            LibraryItemInfo{QStringLiteral("pro6"), QUrl::fromLocalFile(document), QStringLiteral("Song")});
        rig.live->openNow(item);
        // Makes sure that the document was understood as one slide; otherwise the edit of slide 0
        // would have nothing to change.
        QCOMPARE(rig.live->openSlides().size(), 1);

        rig.edits().setSlideLyrics(QStringLiteral("아멘"), 0);
        QVERIFY(rig.editing().save());
        QVERIFY(rig.settled());
        QCOMPARE(readFile(document), xml);
        QCOMPARE(readFile(rig.path(QStringLiteral("backups/Song.pro6"))), xml);
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("Song.vesperon")), 0), QStringLiteral("아멘"));

        // Later saves go to the same native file.
        rig.edits().setSlideLyrics(QStringLiteral("아멘 아멘"), 0);
        QVERIFY(rig.editing().save());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("Song.vesperon")), 0), QStringLiteral("아멘 아멘"));
        // A restored undo step keeps writing to that file too.
        QVERIFY(rig.editing().undo());
        QVERIFY(rig.editing().save());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("Song.vesperon")), 0), QStringLiteral("아멘"));
        // A numbered name would be the sign that a later save or the undone song had lost the
        // address of the native file and made a second one.
        QVERIFY(!QFile::exists(rig.path(QStringLiteral("Song 2.vesperon"))));
        QCOMPARE(readFile(document), xml);
    }

    // A failed write must not cost the edit. The song is left while writing is still impossible,
    // so the text exists in memory alone; opening it again has to bring back both the text and the
    // unsaved mark, and the next save then succeeds.
    void editsThatCouldNotBeSavedStayUnsavedAcrossOpenings()
    {
        EditingRig rig;
        const LibraryItemPtr first = rig.openNew(QStringLiteral("A.vesperon"));
        const LibraryItemPtr second = writtenItem(rig.path(QStringLiteral("B.vesperon")), songOfSlides(3));
        rig.edits().setSlideLyrics(QStringLiteral("꼭 남을 편집"), 0);
        {
            // Writing the song fails as long as this object lives. The block ends after the switch
            // to the second song and the writer's last work, because a write let through earlier
            // would put the edit on disk and void the check of the old text below.
            FileSizeLimit limit(64);
            QVERIFY(limit.isActive());
            // True says that a save was handed over, not that it succeeded. The failure is known
            // after the writer has settled, and the unsaved mark must then be set.
            QVERIFY(rig.editing().save());
            QVERIFY(rig.settled());
            QVERIFY(rig.editing().saveFailure());
            QVERIFY(rig.editing().hasUnsavedChanges());
            rig.live->openNow(second);
            QVERIFY(rig.settled());
        }
        // The new song has nothing unsaved of its own.
        QVERIFY(!rig.editing().hasUnsavedChanges());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 0), QStringLiteral("가사 0"));

        rig.live->openNow(first);
        QVERIFY(rig.editing().hasUnsavedChanges());
        QCOMPARE(lyricInMemory(*rig.live, 0), QStringLiteral("꼭 남을 편집"));
        QVERIFY(rig.editing().save());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 0), QStringLiteral("꼭 남을 편집"));
        QVERIFY(!rig.editing().saveFailure());
    }

    // Saving hands the song to the writer: this thread never waits on the disk.
    void savingWaitsOnNoDiskOnThisThread()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 4);
        // The count is kept per thread, so the writer's own syncs don't show in it. Comparing it
        // before and after the saves reveals any sync made on this thread.
        const quint64 fsyncsHere = FileIO::fsyncCallsOnThisThread();
        for (int i = 0; i < 20; ++i) {
            rig.edits().setSlideLyrics(QStringLiteral("편집 %1").arg(i), i % 4);
            QVERIFY(rig.editing().save());
        }
        // Deleting is a structural edit and hands over its save itself, so no save() follows.
        rig.edits().deleteSlides({3});
        QCOMPARE(FileIO::fsyncCallsOnThisThread(), fsyncsHere);
        QVERIFY(rig.settled());
        // Slide 0 is edited when i is a multiple of 4, that is at 0, 4, 8, 12 and 16, so 16 is its
        // last text. Slide 3, edited last at 19, has been deleted, which leaves three slides.
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 0), QStringLiteral("편집 16"));
        QCOMPARE(SongCodec::read(QUrl::fromLocalFile(rig.path(QStringLiteral("A.vesperon"))))->slides().size(), 3);
        QVERIFY(rig.editing().lastSavedAt());
        QVERIFY(!rig.editing().saveFailure());
    }

    // The write asked for when another song was opened fails after the switch:
    // the edits stay with their song, unsaved, for the next time it is opened.
    void aWriteThatFailsAfterTheSongWasLeftKeepsItsEdits()
    {
        EditingRig rig;
        const LibraryItemPtr first = rig.openNew(QStringLiteral("A.vesperon"));
        const LibraryItemPtr second = writtenItem(rig.path(QStringLiteral("B.vesperon")), songOfSlides(3));
        rig.edits().setSlideLyrics(QStringLiteral("늦게 실패할 편집"), 0);
        {
            FileSizeLimit limit(64);
            QVERIFY(limit.isActive());
            // No save() came before this: opening the second song is what hands over the pending
            // edit of the first. The failure therefore arrives when another song is already open.
            rig.live->openNow(second);
            QVERIFY(!rig.editing().hasUnsavedChanges());
            QVERIFY(rig.settled());
        }
        // The failure is told although its song is no longer open, but the unsaved mark must stay
        // with that song: the open one has no edits.
        QVERIFY(rig.editing().saveFailure());
        QVERIFY(!rig.editing().hasUnsavedChanges());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 0), QStringLiteral("가사 0"));

        rig.live->openNow(first);
        QVERIFY(rig.editing().hasUnsavedChanges());
        QCOMPARE(lyricInMemory(*rig.live, 0), QStringLiteral("늦게 실패할 편집"));
        QVERIFY(rig.editing().save());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 0), QStringLiteral("늦게 실패할 편집"));
        QVERIFY(!rig.editing().saveFailure());
    }

    void undoneEditsDoNotComeBackWhenTheSongIsOpenedAgain()
    {
        EditingRig rig;
        const LibraryItemPtr first = rig.openNew(QStringLiteral("A.vesperon"));
        const LibraryItemPtr second = writtenItem(rig.path(QStringLiteral("B.vesperon")), songOfSlides(3));
        rig.edits().setSlideLyrics(QStringLiteral("되돌릴 편집"), 0);
        QVERIFY(rig.editing().undo());
        QCOMPARE(lyricInMemory(*rig.live, 0), QStringLiteral("가사 0"));
        // The library item must cache the undone song, the same object the session has open. If it
        // kept the edited one, opening the item again would bring the undone text back.
        QCOMPARE(first->loaded, rig.live->openDocument());

        rig.live->openNow(second);
        rig.live->openNow(first);
        QCOMPARE(lyricInMemory(*rig.live, 0), QStringLiteral("가사 0"));
        // The next edit of another slide writes the undone state, not the undone edit.
        rig.edits().setSlideLyrics(QStringLiteral("다른 편집"), 1);
        QVERIFY(rig.editing().save());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 0), QStringLiteral("가사 0"));
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 1), QStringLiteral("다른 편집"));
    }

    // Songs are read off the main thread and the latest open wins, however
    // the reads finish: A, B and D are read (D fails) with 2, 3 and no
    // slides, C is cached with 4. "-" for no open song.
    void theLatestOpenWins_data()
    {
        // The words are "load" (open through the reader, with a report), "open" (a cached song,
        // without a report) and "finish" (the held read comes back), each followed by the song's
        // letter.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("openAfter");
        // How each load was told it ended, in the order it was told.
        QTest::addColumn<QString>("told");

        QTest::newRow("one read") << "loadA finishA"
                                  << "A"
                                  << "A:opened";
        QTest::newRow("nothing before the read is back") << "loadA"
                                                         << "-"
                                                         << "";
        // B was asked for last and opens as soon as it is back. A comes later and is dropped, and
        // it is told so when its read ends, not at the moment B overtook it; hence B stands first
        // in the reports.
        QTest::newRow("the later read comes back first") << "loadA loadB finishB finishA"
                                                         << "B"
                                                         << "B:opened A:overtaken";
        // A comes back while B is still being read. It is no longer wanted, so it must not open
        // even for a moment, and the window stays empty until B arrives.
        QTest::newRow("the earlier read comes back first") << "loadA loadB finishA"
                                                           << "-"
                                                           << "A:overtaken";
        QTest::newRow("then the later one") << "loadA loadB finishA finishB"
                                            << "B"
                                            << "A:overtaken B:opened";
        // The cached song needs no read and opens at once. It must still count as a newer request,
        // or A's late read would replace it.
        QTest::newRow("a cached song overtakes a read") << "loadA openC finishA"
                                                        << "C"
                                                        << "A:overtaken";
        QTest::newRow("a read overtakes a cached song") << "openC loadA finishA"
                                                        << "A"
                                                        << "A:opened";
        QTest::newRow("a song open stays while one is read") << "openC loadA"
                                                             << "C"
                                                             << "";
        // Once a read is overtaken, its outcome no longer matters: D's failure is told as
        // overtaken and must not put an error over the open A.
        QTest::newRow("a failed read overtaken") << "loadD loadA finishA finishD"
                                                 << "A"
                                                 << "A:opened D:overtaken";
        QTest::newRow("a cached song is told at once") << "loadC"
                                                       << "C"
                                                       << "C:opened";
    }

    void theLatestOpenWins()
    {
        QFETCH(QString, script);
        QFETCH(QString, openAfter);
        QFETCH(QString, told);
        EditingRig rig;
        HeldReads reads;
        // From here a read ends when the script says so, which makes the order of the answers
        // exact without threads or waiting.
        rig.editing().setSongReader(reads.reader());
        const QHash<QString, int> slideCounts{{QStringLiteral("A"), 2}, {QStringLiteral("B"), 3}};
        QStringList reports;
        const auto report = [&reports](const QString& name) {
            return [&reports, name](DocumentSession::OpenOutcome outcome, const QString&) {
                static const QHash<DocumentSession::OpenOutcome, QString> words{
                    {DocumentSession::OpenOutcome::opened, QStringLiteral("opened")},
                    {DocumentSession::OpenOutcome::failed, QStringLiteral("failed")},
                    {DocumentSession::OpenOutcome::overtaken, QStringLiteral("overtaken")},
                    {DocumentSession::OpenOutcome::nothingToOpen, QStringLiteral("nothing")}};
                reports << name + u':' + words.value(outcome);
            };
        };
        for (const QString& word : script.split(u' ')) {
            // Song names are a single letter, so the last character is the name and the rest the
            // operation.
            const QString name = word.right(1);
            if (word.startsWith(u"load")) {
                const LibraryItemPtr item = unreadItem(name);
                // With a song in its cache the item needs no read, so no "finish" follows and the
                // report comes from within load().
                if (name == u"C")
                    item->loaded = songOfSlides(4);
                rig.editing().load(item, {}, report(name));
            } else if (word.startsWith(u"open")) {
                const LibraryItemPtr cached = unreadItem(name);
                cached->loaded = songOfSlides(4);
                rig.editing().open(cached);
            } else if (name == u"D")
                reads.finish(name + QStringLiteral(".vesperon"), {nullptr, QStringLiteral("읽지 못했습니다"), {}});
            else
                reads.finish(name + QStringLiteral(".vesperon"), {songOfSlides(slideCounts.value(name)), {}, {}});
        }
        QCOMPARE(reports.join(u' '), told);
        const LibraryItemPtr open = rig.editing().openItem();
        QCOMPARE(open ? open->info.title : QStringLiteral("-"), openAfter);
        if (open) {
            // The item and the session must share one song object: edits change the open document,
            // and a later opening of the item takes the cached one.
            QVERIFY(open->loaded);
            QCOMPARE(rig.editing().openDocument(), open->loaded);
            QCOMPARE(rig.editing().openSlides().size(), open->loaded->slides().size());
            QVERIFY(!rig.editing().openFailure());
        }
    }

    // Reloading reads the open song's file again off the main thread, after
    // the writes asked for before, and says when it is done; a song opened
    // meanwhile overtakes it, and nothing open is said at once.
    void reloadingSaysWhenTheSongIsBack()
    {
        EditingRig rig;
        QList<DocumentSession::OpenOutcome> told;
        const auto tell = [&told](DocumentSession::OpenOutcome outcome, const QString&) { told << outcome; };
        // With no song open, the answer arrives inside the call, so a caller waiting for it isn't
        // left hanging.
        rig.editing().reloadOpenSong(tell);
        QCOMPARE(told, QList<DocumentSession::OpenOutcome>{DocumentSession::OpenOutcome::nothingToOpen});

        told.clear();
        const LibraryItemPtr item = rig.openNew(QStringLiteral("A.vesperon"), 2);
        QVERIFY(rig.edits().renameGroup(rig.editing().openDocument()->groups.first(), QStringLiteral("고친 이름")));
        // The save is asked for before the reload: the file is read after it lands.
        QVERIFY(rig.editing().save());
        HeldReads reads;
        rig.editing().setSongReader(reads.reader());
        const quint64 generation = rig.live->thumbnailGeneration();
        rig.editing().reloadOpenSong(tell);
        QVERIFY(told.isEmpty());
        // The read starts once the earlier write is done, so it reaches the held reader some time
        // after the call. The wait keeps the event loop running until then; that the read was
        // asked for must not be told as finished.
        QTRY_VERIFY(reads.pending.contains(QStringLiteral("A.vesperon")));
        QVERIFY(told.isEmpty());
        // Three slides instead of the two in the file prove that the session shows what the reader
        // handed back, under the same library item.
        reads.finish(QStringLiteral("A.vesperon"), {songOfSlides(3), {}, {}});
        QCOMPARE(told, QList<DocumentSession::OpenOutcome>{DocumentSession::OpenOutcome::opened});
        QCOMPARE(rig.editing().openItem(), item);
        QCOMPARE(rig.editing().openSlides().size(), 3);
        // The item stays the same while its slides are replaced, so the generation has to rise for
        // thumbnails of the old slides to be told from new ones.
        QVERIFY(rig.live->thumbnailGeneration() > generation);

        told.clear();
        rig.editing().reloadOpenSong(tell);
        // Opened before the reload could get as far as its read. The reload must then end as
        // overtaken, and the empty list below shows that it asked the reader for nothing more.
        rig.openNew(QStringLiteral("C.vesperon"), 1);
        QTRY_COMPARE(told, QList<DocumentSession::OpenOutcome>{DocumentSession::OpenOutcome::overtaken});
        QVERIFY(reads.pending.isEmpty());
        QCOMPARE(rig.editing().openSlides().size(), 1);
    }

    // A song that cannot be read ends as an open on this thread ends, with
    // the same Korean text; the control window's own open keeps the song
    // that was open and gets the reader's description.
    void aFailedReadSaysWhy()
    {
        EditingRig rig;
        HeldReads reads;
        rig.editing().setSongReader(reads.reader());
        const LibraryItemPtr first = rig.openNew(QStringLiteral("A.vesperon"));
        const DocumentSession::SongRead failed{nullptr, QStringLiteral("깨진 곡: 열 수 있는 형식이 아닙니다"), {}};

        QString told;
        QStringList outcomes;
        const auto outcome = [&outcomes](DocumentSession::OpenOutcome result, const QString& description) {
            outcomes << QString::number(int(result)) + u' ' + description;
        };
        const QString failedOutcome =
            QString::number(int(DocumentSession::OpenOutcome::failed)) + u' ' + failed.failure;
        // With a function for the error text, the failure goes to that function: the open song
        // stays, and the session's own failure text stays unset. The outcome report comes in
        // addition and carries the reader's words unchanged.
        rig.editing().load(
            unreadItem(QStringLiteral("깨진 곡")), [&told](const QString& text) { told = text; }, outcome);
        reads.finish(QStringLiteral("깨진 곡.vesperon"), failed);
        QCOMPARE(told, failed.failure);
        QCOMPARE(outcomes, QStringList{failedOutcome});
        QCOMPARE(rig.editing().openItem(), first);
        QVERIFY(!rig.editing().openFailure());

        // Without such a function the same failure closes the open song and is kept by the
        // session, with the song's title put before the reader's description. The outcome report
        // is the same as before.
        rig.editing().load(unreadItem(QStringLiteral("깨진 곡")), {}, outcome);
        reads.finish(QStringLiteral("깨진 곡.vesperon"), failed);
        QCOMPARE(outcomes, (QStringList{failedOutcome, failedOutcome}));
        QVERIFY(!rig.editing().openDocument());
        QCOMPARE(rig.editing().openFailure(),
                 std::optional<QString>(
                     QStringLiteral("'깨진 곡'을(를) 열지 못했습니다: 깨진 곡: 열 수 있는 형식이 아닙니다")));
    }

    // The reader of the program reads on a worker and hands back what the
    // file holds, or the error text an open on this thread would show.
    void theWorkerReadsTheFile()
    {
        EditingRig rig;
        const LibraryItemPtr written = writtenItem(rig.path(QStringLiteral("B.vesperon")), songOfSlides(3));
        rig.live->open(written);
        // open() returns before the worker has read the file, so nothing is open yet; the song
        // appears while the wait below runs the event loop.
        QVERIFY(!rig.editing().openItem());
        QTRY_COMPARE(rig.editing().openItem(), written);
        QCOMPARE(rig.editing().openSlides().size(), 3);

        QVERIFY(writeFile(rig.path(QStringLiteral("깨진 곡.vesperon")), "{ not a song"));
        const auto broken = std::make_shared<LibraryItem>(
            LibraryItemInfo{QStringLiteral("broken"), QUrl::fromLocalFile(rig.path(QStringLiteral("깨진 곡.vesperon"))),
                            QStringLiteral("깨진 곡")});
        // This open reads on the calling thread, and its failure text is the measure for the
        // worker's.
        rig.editing().open(broken);
        const std::optional<QString> onThisThread = rig.editing().openFailure();
        QVERIFY(onThisThread);
        broken->loaded.reset();
        // A song that opens well clears the failure text first. Otherwise the last comparison
        // would meet the text of the direct open and pass before the worker had read anything.
        rig.live->open(written);
        QTRY_VERIFY(!rig.editing().openFailure());
        rig.live->open(broken);
        QTRY_COMPARE(rig.editing().openFailure(), onThisThread);
    }

    void unreadableSongLeavesNoPositionBehind()
    {
        EditingRig rig(Mode::previewProgram);
        rig.openNew(QStringLiteral("A.vesperon"));
        // Puts slide 2 on air and leaves a staged position too, so that the failed open below has
        // both a live and a preview index to clear.
        rig.live->stageSlide(2);
        rig.live->take();
        QCOMPARE(rig.live->liveIndex(), 2);
        QVERIFY(rig.live->previewIndex());

        QVERIFY(writeFile(rig.path(QStringLiteral("깨진 곡.vesperon")), "{ not a song"));
        const auto broken = std::make_shared<LibraryItem>(
            LibraryItemInfo{QStringLiteral("broken"), QUrl::fromLocalFile(rig.path(QStringLiteral("깨진 곡.vesperon"))),
                            QStringLiteral("깨진 곡")});
        rig.live->openNow(broken);
        QVERIFY(!rig.live->openDocument());
        QVERIFY(rig.live->openSlides().isEmpty());
        QCOMPARE(rig.live->liveIndex(), std::nullopt);
        QCOMPARE(rig.live->previewIndex(), std::nullopt);
        QVERIFY(rig.editing().slideSections().isEmpty());
        QVERIFY(rig.editing().openFailure());
        QVERIFY2(rig.editing().openFailure()->startsWith(QStringLiteral("'깨진 곡'을(를) 열지 못했습니다: ")),
                 qPrintable(*rig.editing().openFailure()));
        // What was on air stays on air, and navigation finds nothing to go to.
        QVERIFY(rig.live->state().slide);
        rig.live->advance();
        QCOMPARE(rig.live->liveIndex(), std::nullopt);
        // A failed read must leave the item's cache empty, so that the next opening tries the file
        // again.
        QVERIFY(!broken->loaded);
    }

    // Typing notes opens a burst that gathers further typing into one undo step. Leaving the song
    // must close it: a burst still open would swallow the first note in the second song, which
    // would then get no undo step and no backup of its own.
    void notesBurstEndsWithTheSong()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"));
        rig.editing().setSlideNotes(QStringLiteral("메모"), rig.live->openSlides().at(0).slide);
        QVERIFY(rig.editing().canUndo());
        const LibraryItemPtr second = writtenItem(rig.path(QStringLiteral("B.vesperon")), songOfSlides(3));
        rig.live->openNow(second);
        QVERIFY(!rig.editing().canUndo());

        rig.editing().setSlideNotes(QStringLiteral("둘째 곡 메모"), rig.live->openSlides().at(0).slide);
        QVERIFY(rig.editing().canUndo());
        QVERIFY(rig.editing().hasUnsavedChanges());
        QVERIFY(rig.settled());
        QVERIFY(QFile::exists(rig.path(QStringLiteral("backups/B.vesperon"))));
        QVERIFY(rig.editing().undo());
        QCOMPARE(rig.live->openSlides().at(0).slide->notes, QString());
    }

    // Three quick notes make one step, and after the burst has ended a fourth makes a second. Undo
    // thus goes from the last text to the end of the first burst, and from there to no notes at
    // all, skipping the two texts in between.
    void notesBurstIsOneUndoStep()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"));
        const SlidePtr slide = rig.live->openSlides().at(0).slide;
        rig.editing().setSlideNotes(QStringLiteral("ㄱ"), slide);
        rig.editing().setSlideNotes(QStringLiteral("가"), slide);
        rig.editing().setSlideNotes(QStringLiteral("가나"), slide);
        QCOMPARE(rig.editing().undoManager().undoCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editing().notesBurstOpen(), kAutosaveWaitMs);
        rig.editing().setSlideNotes(QStringLiteral("가나다"), rig.live->openSlides().at(0).slide);
        QCOMPARE(rig.editing().undoManager().undoCount(), 2);
        // The same text again is no edit at all.
        rig.editing().setSlideNotes(QStringLiteral("가나다"), rig.live->openSlides().at(0).slide);
        QCOMPARE(rig.editing().undoManager().undoCount(), 2);

        rig.editing().undo();
        QCOMPARE(rig.live->openSlides().at(0).slide->notes, QStringLiteral("가나"));
        rig.editing().undo();
        QCOMPARE(rig.live->openSlides().at(0).slide->notes, QString());
    }

    // Whoever hears of a notes edit finds the typed notes on the slide already:
    // a view that redraws from the song then keeps the character just typed.
    void notesAreOnTheSlideWhenTheEditIsAnnounced()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"));
        const SlidePtr slide = rig.live->openSlides().at(0).slide;
        QStringList seen;
        // The receiver of the connection, declared after the list and the slide the handler uses.
        // It is destroyed before them, which cuts the connection while what the handler refers to
        // still exists.
        QObject context;
        connect(&rig.editing(), &DocumentSession::changed, &context, [&] { seen << slide->notes; });
        rig.editing().setSlideNotes(QStringLiteral("A"), slide);
        // An empty list would let the loop below pass without having checked anything.
        QVERIFY(!seen.isEmpty());
        for (const QString& notes : std::as_const(seen))
            QCOMPARE(notes, QStringLiteral("A"));
        QCOMPARE(rig.editing().undoManager().undoCount(), 1);
        QVERIFY(rig.editing().hasUnsavedChanges());
        rig.editing().undo();
        QCOMPARE(rig.live->openSlides().at(0).slide->notes, QString());
    }

    // The program is ending: an edit waiting for its autosave is written now.
    void aPendingEditIsWrittenBeforeQuitting()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"));
        // An opened but unedited song gives the quit nothing to write, and the answer must say so
        // and not claim a save.
        QCOMPARE(rig.editing().saveBeforeQuit(1000), DocumentSession::QuitSave::nothingPending);
        rig.edits().setSlideLyrics(QStringLiteral("마지막 편집"), 2);
        QVERIFY(rig.editing().autosavePending());
        QCOMPARE(rig.editing().saveBeforeQuit(10000), DocumentSession::QuitSave::saved);
        QVERIFY(!rig.editing().autosavePending());
        QVERIFY(!rig.editing().hasUnsavedChanges());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 2), QStringLiteral("마지막 편집"));
    }

    // The quit waits for the outcome of its write and can therefore answer that it failed. The
    // edit stays marked as unsaved, and the file must hold its earlier bytes in full, not a
    // shortened new version.
    void aQuitSaveThatFailsIsReportedAndLeavesTheFileWhole()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"));
        const QByteArray before = readFile(rig.path(QStringLiteral("A.vesperon")));
        rig.edits().setSlideLyrics(QStringLiteral("쓰지 못할 편집"), 0);
        {
            FileSizeLimit limit(64);
            QVERIFY(limit.isActive());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not saved at quit")));
            QCOMPARE(rig.editing().saveBeforeQuit(10000), DocumentSession::QuitSave::failed);
        }
        QVERIFY(rig.editing().saveFailure());
        QVERIFY(rig.editing().hasUnsavedChanges());
        QCOMPARE(readFile(rig.path(QStringLiteral("A.vesperon"))), before);
    }

    // Ten lyric edits wait for one autosave and leave the file alone. Deleting a slide writes the
    // whole song at once, the waiting text included ("편집 9" is the last), so the autosave has
    // nothing left to do and must be cancelled.
    void structuralEditSavesAtOnceAndCancelsTheAutosave()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 4);
        for (int i = 0; i < 10; ++i)
            rig.edits().setSlideLyrics(QStringLiteral("편집 %1").arg(i), 0);
        QVERIFY(rig.editing().autosavePending());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 0), QStringLiteral("가사 0"));
        rig.edits().deleteSlides({3});
        QVERIFY(!rig.editing().autosavePending());
        // Asked before the writer has been waited for: the mark goes when the save is handed over,
        // and a write that fails sets it again.
        QVERIFY(!rig.editing().hasUnsavedChanges());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 0), QStringLiteral("편집 9"));
        QCOMPARE(SongCodec::read(QUrl::fromLocalFile(rig.path(QStringLiteral("A.vesperon"))))->slides().size(), 3);
    }

    // Positions after an edit: the live slide followed by uuid, the staged one clamped.
    void positionsAfterAnEdit_data()
    {
        QTest::addColumn<int>("live");
        QTest::addColumn<int>("staged");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<int>("liveAfter");
        QTest::addColumn<int>("stagedAfter");

        // The slide on air is gone from the song, so no live index is left; -1 stands for none in
        // this table. The staged slide 0 lies before the deleted one and keeps its place.
        QTest::newRow("slide on air deleted") << 1 << 0 << QList<int>{1} << -1 << 0;
        QTest::newRow("slide before the one on air deleted") << 3 << 0 << QList<int>{0} << 2 << 0;
        // Of six slides four remain, 0 to 3, so the staged index 5 is pulled back to the new last
        // slide. In the next row none remain, and there is no index left to clamp to.
        QTest::newRow("last two deleted while the last is staged") << 0 << 5 << QList<int>{4, 5} << 0 << 3;
        QTest::newRow("every slide deleted") << 0 << 5 << QList<int>{0, 1, 2, 3, 4, 5} << -1 << -1;
    }

    void positionsAfterAnEdit()
    {
        QFETCH(int, live);
        QFETCH(int, staged);
        QFETCH(QList<int>, deleted);
        QFETCH(int, liveAfter);
        QFETCH(int, stagedAfter);

        EditingRig rig(Mode::previewProgram);
        rig.openNew(QStringLiteral("A.vesperon"), 6);
        // Stage, take, stage again: in preview and program mode this puts the live and the staged
        // position on two slides chosen apart from each other.
        rig.live->stageSlide(live);
        rig.live->take();
        rig.live->stageSlide(staged);
        // The slide's uuid and the number of output updates are noted before the edit, so that a
        // silent replacement of the picture on air would show, even one with the same content.
        const QString onAir = rig.live->state().slide->uuid;
        const int pushes = int(rig.outputs->applied.size());

        rig.edits().deleteSlides(deleted);
        const auto index = [](int i) { return i < 0 ? std::nullopt : std::optional<int>(i); };
        QCOMPARE(rig.live->liveIndex(), index(liveAfter));
        QCOMPARE(rig.live->previewIndex(), index(stagedAfter));
        // The picture on air is not touched by an edit.
        QCOMPARE(int(rig.outputs->applied.size()), pushes);
        QCOMPARE(rig.live->state().slide->uuid, onAir);
    }

    void sectionsFollowTheArrangement()
    {
        EditingRig rig;
        const SongPtr song = songOfSlides(4);
        // A group without slides, placed first: it must still get a section of its own, or it
        // would vanish from the list in which groups are shown.
        song->groups.prepend(std::make_shared<SlideGroup>(QStringLiteral("g0"), QStringLiteral("도입"), RVColor::clear,
                                                          QList<SlidePtr>{}));
        const LibraryItemPtr item = writtenItem(rig.path(QStringLiteral("A.vesperon")), song);
        rig.live->openNow(item);
        QStringList ids;
        for (const SlideSection& section : rig.editing().slideSections())
            ids << section.id;
        QCOMPARE(ids, QStringList({"g0-empty-0", "g1-1", "g2-2"}));

        // The arrangement names two groups twice, so the four slides are listed twice, eight
        // entries in all. The number in a section's id tells the repeats apart, as "g1-1" and
        // "g1-3" are the same group; the empty g0 isn't named and gets no section.
        rig.editing().selectArrangement(
            SongArrangement{QStringLiteral("반복"),
                            QStringLiteral("A"),
                            {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g1"), QStringLiteral("g2")}});
        ids.clear();
        for (const SlideSection& section : rig.editing().slideSections())
            ids << section.id;
        QCOMPARE(ids, QStringList({"g1-1", "g2-2", "g1-3", "g2-4"}));
        QCOMPARE(openOrder(*rig.live), QStringLiteral("s0,s1,s2,s3,s0,s1,s2,s3"));

        // After an edit the song is listed in document order; the arrangement stays recorded.
        rig.edits().setSlideLyrics(QStringLiteral("새 가사"), 0);
        QCOMPARE(openOrder(*rig.live), QStringLiteral("s0,s1,s2,s3"));
        QVERIFY(rig.editing().arrangement());
    }

    void undoTellsObserversOfChangedSlidesOnly()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 4);
        rig.edits().setSlideLyrics(QStringLiteral("바뀐 가사"), 2);
        QStringList told;
        int key = 0;
        // Registered after the edit, so the list holds just what the undo tells. The address of
        // the key identifies the observer and is what removes it later; the redo that follows
        // changes the same slide, yet adds nothing to the list.
        rig.editing().setSlideContentObserver(&key, [&told](const QString& id) { told << id; });
        QVERIFY(rig.editing().undo());
        QCOMPARE(told, QStringList{QStringLiteral("s2")});
        rig.editing().removeSlideContentObserver(&key);
        QVERIFY(rig.editing().redo());
        QCOMPARE(told, QStringList{QStringLiteral("s2")});
    }

    void deletingASongMovesItToTheTrash()
    {
        EditingRig rig;
        const LibraryItemPtr item = rig.openNew(QStringLiteral("지울 곡.vesperon"));
        rig.edits().setSlideLyrics(QStringLiteral("버릴 편집"), 0);
        // Read after the edit but before any autosave, so these are the bytes without the edit.
        // Finding the same bytes in the trash shows that deleting did not save first.
        const QByteArray bytes = readFile(rig.path(QStringLiteral("지울 곡.vesperon")));

        QVERIFY(rig.editing().deleteSong(item));
        QVERIFY(!rig.live->openItem());
        QVERIFY(!rig.editing().hasUnsavedChanges());
        QVERIFY(!QFile::exists(rig.path(QStringLiteral("지울 곡.vesperon"))));
        const QString trashed = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                QStringLiteral("/Trash/files/지울 곡.vesperon");
        // The unsaved edit was discarded, the file itself kept in the trash.
        QCOMPARE(readFile(trashed), bytes);
        QVERIFY(!rig.editing().deleteFailure());
    }

    // A structural edit hands its save to the writer at once; deleting the
    // song right after must not let that write bring the file back.
    void aSaveOnItsWayDoesNotBringADeletedSongBack()
    {
        EditingRig rig;
        const LibraryItemPtr item = rig.openNew(QStringLiteral("지울 곡.vesperon"));
        // The writer is busy for a while, so the save waits behind other work.
        BackgroundWriter::shared().run([]() -> BackgroundWriter::Outcome {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return std::nullopt;
        });
        // This save now waits in the queue behind the sleeping task, so the deletion is sure to be
        // asked for before the write has run.
        rig.edits().deleteSlides({0});
        QVERIFY(rig.editing().deleteSong(item));
        // Without this wait the file could be missing simply because the queued write had not had
        // its turn yet.
        QVERIFY(rig.settled());
        QVERIFY(!QFile::exists(rig.path(QStringLiteral("지울 곡.vesperon"))));
    }

    void failedDeletionSaysWhichSong()
    {
        EditingRig rig;
        // Nothing was written at this address, so the deletion must fail. The title differs from
        // the file name, which shows that the message uses the title.
        const auto item = std::make_shared<LibraryItem>(
            LibraryItemInfo{QStringLiteral("gone"), QUrl::fromLocalFile(rig.path(QStringLiteral("없는 곡.vesperon"))),
                            QStringLiteral("Amazing Grace")});
        QVERIFY(!rig.editing().deleteSong(item));
        QVERIFY(rig.editing().deleteFailure());
        QVERIFY2(rig.editing().deleteFailure()->startsWith(QStringLiteral("'Amazing Grace'을(를) 지우지 못했습니다: ")),
                 qPrintable(*rig.editing().deleteFailure()));
        // The system's reason in Korean, not the platform's English.
        QCOMPARE(*rig.editing().deleteFailure(),
                 QStringLiteral("'Amazing Grace'을(를) 지우지 못했습니다: 파일이나 폴더가 없습니다"));
    }

    // Qt 6.4's own trash call, when the trash cannot be made, moved the file
    // into "files" under the working folder and answered success.
    void aTrashThatCannotBeMadeKeepsTheSong()
    {
        EditingRig rig;
        const LibraryItemPtr item = rig.openNew(QStringLiteral("남을 곡.vesperon"));
        const QString song = rig.path(QStringLiteral("남을 곡.vesperon"));
        const QByteArray bytes = readFile(song);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        // The data folder is a plain file: no trash can be made inside it.
        const QString blocked = QDir(scratch.path()).filePath(QStringLiteral("data"));
        QFile blocker(blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The data folder and the working folder belong to the whole process. Both are put back
        // right after the deletion and before its result is checked, because a failing check
        // returns from the function and would leave them changed for the tests that follow.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const QString workingFolder = QDir::currentPath();
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocked));
        // A file moved to a relative "files" folder would land here, where the check below looks
        // for it.
        QVERIFY(QDir::setCurrent(scratch.path()));
        const bool deleted = rig.editing().deleteSong(item);
        QDir::setCurrent(workingFolder);
        qputenv("XDG_DATA_HOME", dataHome);

        QVERIFY(!deleted);
        QCOMPARE(readFile(song), bytes);
        QVERIFY(!QFileInfo::exists(QDir(scratch.path()).filePath(QStringLiteral("files"))));
        QCOMPARE(*rig.editing().deleteFailure(),
                 QStringLiteral("'남을 곡'을(를) 지우지 못했습니다: 경로 중간에 폴더가 아닌 항목이 있습니다"));
    }

    // Opening the song that is already open is a full opening: the pending edit is handed to the
    // writer, so its text is in the file, but the undo history and the live position are gone.
    void openingTheOpenSongAgainStartsAfresh()
    {
        EditingRig rig;
        const LibraryItemPtr item = rig.openNew(QStringLiteral("A.vesperon"));
        rig.live->goLive(1);
        rig.edits().setSlideLyrics(QStringLiteral("편집"), 0);
        rig.live->openNow(item);
        QVERIFY(!rig.editing().canUndo());
        QCOMPARE(rig.live->liveIndex(), std::nullopt);
        QVERIFY(!rig.editing().hasUnsavedChanges());
        QCOMPARE(lyricOnDisk(rig.path(QStringLiteral("A.vesperon")), 0), QStringLiteral("편집"));
        QCOMPARE(rig.editing().openSongSize(), QSize(1920, 1080));
    }
};

// The clipboard used above needs a GUI application object, which this main function creates. The
// generated file is included last because the class with Q_OBJECT is declared in this source and
// not in a header.
QTEST_MAIN(tst_DocumentSession)
#include "tst_DocumentSession.moc"
