/*
 * Drives ControlSheets, which opens and closes dialogs over a window, and checks that its state
 * and the dialogs stay in step in both directions. Dialogs are looked up by object name among the
 * window's children; state changes at once, while dialogs come and go through the event loop, so
 * the tests poll for them. The service check is prepared on the calling thread and run on another.
 * The song tests hand files over to a LiveController and check which song is open, which slide is
 * live and the yes or no reported through a callback.
 */
#include <LiveKit/HeldReads.h>
#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <SongKit/Model/SongCodec.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Control/ServiceCheckView.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Lets one table drive four sheets by name. A name that matches none of the first three counts as
// the new-song sheet, here and in showsSheet(), so a misspelt row would test that sheet.
void setSheet(ControlSheets& sheets, const QString& which, bool shows)
{
    if (which == u"templateEditor")
        sheets.setShowsTemplateEditor(shows);
    else if (which == u"slideEditor")
        sheets.setShowsSlideEditor(shows);
    else if (which == u"bible")
        sheets.setShowsBible(shows);
    else
        sheets.setShowsNewSong(shows);
}

// Has to map the names as setSheet() does, or a test would set one flag and read another.
bool showsSheet(const ControlSheets& sheets, const QString& which)
{
    if (which == u"templateEditor")
        return sheets.showsTemplateEditor();
    if (which == u"slideEditor")
        return sheets.showsSlideEditor();
    if (which == u"bible")
        return sheets.showsBible();
    return sheets.showsNewSong();
}

// Puts the warnings first and the failures after them, each with a fresh id: checkWith(2, 1) makes
// findings 0 and 1 warnings and finding 2 a failure, three in all. checkWith(0, 0) is a result
// without findings.
ServiceCheck checkWith(int warnings, int failures)
{
    ServiceCheck check;
    for (int i = 0; i < warnings + failures; ++i)
        check.findings.append({QUuid::createUuid(),
                               i < warnings ? ServiceCheck::Severity::warning : ServiceCheck::Severity::failure,
                               QStringLiteral("문제"), QStringLiteral("설명")});
    return check;
}

// Returns an empty string while there is no sheet, so it can be polled before the sheet opens. A
// sheet that is there must hold a label named headerTitle.
QString headerTitle(QWidget& window)
{
    auto* sheet = window.findChild<QDialog*>(QStringLiteral("serviceCheckSheet"));
    return sheet ? sheet->findChild<QLabel*>(QStringLiteral("headerTitle"))->text() : QString();
}

} // namespace

class ControlSheetsTest : public QObject {
    Q_OBJECT

private slots:
    // A QSettings made without names uses the organization name, so it is set once, before the
    // first test, to one that belongs to the tests.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before each test, and for those with a table before each row.
    void init() { clearSettings(); }

    void sheetFollowsItsFlag_data();
    void sheetFollowsItsFlag();
    void newSongSheetKnowsWhetherToPaste();
    void importFailureAlertClearsOnConfirm();
    void serviceCheckOpensReplacesAndCloses_data();
    void serviceCheckOpensReplacesAndCloses();
    void serviceCheckRunsOffTheMainThread();
    void openSongFile_data();
    void openSongFile();
    void openSongFileLive_data();
    void openSongFileLive();
    void handedBackSongsAreReadOffTheMainThread_data();
    void handedBackSongsAreReadOffTheMainThread();
};

void ControlSheetsTest::sheetFollowsItsFlag_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("placeholder");
    QTest::newRow("template editor") << "templateEditor"
                                     << "templateEditorSheet"
                                     << "templateEditorPlaceholder";
    QTest::newRow("slide editor") << "slideEditor"
                                  << "slideEditorSheet"
                                  << "slideEditorPlaceholder";
    QTest::newRow("Bible") << "bible"
                           << "bibleSheet"
                           << "biblePlaceholder";
    QTest::newRow("new song") << "newSong"
                              << "newSongSheet"
                              << "newSongPlaceholder";
}

// Walks one sheet through both ways of closing: a flag cleared by a caller takes the dialog down,
// and a dialog dismissed with Escape clears the flag. Without the second, the flag would go on
// claiming a sheet that is gone.
void ControlSheetsTest::sheetFollowsItsFlag()
{
    QFETCH(QString, which);
    QFETCH(QString, dialog);
    QFETCH(QString, placeholder);
    QWidget window;
    window.show();
    ControlSheets sheets(&window);

    setSheet(sheets, which, true);
    auto* sheet = window.findChild<QDialog*>(dialog);
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    // ControlSheets was given only a window here, so each sheet holds its placeholder.
    QVERIFY(sheet->findChild<QWidget*>(placeholder));

    // Cleared by its writer: the sheet goes.
    setSheet(sheets, which, false);
    // The dialog may outlive the call that closes it, so its disappearance is polled. Until then
    // findChild() could still return the old one.
    QTRY_VERIFY(!window.findChild<QDialog*>(dialog));

    // Dismissed by the operator: the flag is written back.
    setSheet(sheets, which, true);
    // The first dialog is gone, so the pointer has to be looked up again.
    sheet = window.findChild<QDialog*>(dialog);
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The flag must be down as soon as the key has been handled; only the removal of the dialog
    // may take longer.
    QVERIFY(!showsSheet(sheets, which));
    QTRY_VERIFY(!window.findChild<QDialog*>(dialog));

    // Opens again when asked again.
    setSheet(sheets, which, true);
    QTRY_VERIFY(window.findChild<QDialog*>(dialog) && window.findChild<QDialog*>(dialog)->isVisible());
}

// Both calls raise the same flag and differ in whether the clipboard is pasted. openNewSong() has
// to reset what importLyrics() set, or a sheet meant for typing would be marked for pasting.
void ControlSheetsTest::newSongSheetKnowsWhetherToPaste()
{
    QWidget window;
    ControlSheets sheets(&window);
    sheets.importLyrics();
    QVERIFY(sheets.showsNewSong());
    QVERIFY(sheets.pastesClipboardIntoNewSong());
    sheets.setShowsNewSong(false);

    // The song list's own button right after: typed, not pasted.
    sheets.openNewSong();
    QVERIFY(sheets.showsNewSong());
    QVERIFY(!sheets.pastesClipboardIntoNewSong());
}

void ControlSheetsTest::importFailureAlertClearsOnConfirm()
{
    QWidget window;
    window.show();
    ControlSheets sheets(&window);
    // Two rounds, to check that confirming one failure leaves room for the next: the title stays
    // the same and the informative text is the new one.
    for (const QString& text : {QStringLiteral("'찬양.pro6'을 읽을 수 없습니다"), QStringLiteral("두 번째 실패")}) {
        sheets.setImportFailure(text);
        auto* alert = window.findChild<QMessageBox*>(QStringLiteral("importFailureAlert"));
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->text(), QStringLiteral("가져오기 실패"));
        QCOMPARE(alert->informativeText(), text);
        auto* confirm = alert->findChild<QPushButton*>(QStringLiteral("confirm"));
        QCOMPARE(confirm->text(), QStringLiteral("확인"));
        confirm->click();
        QVERIFY(!sheets.importFailure());
        // Waits for the old alert to go, or the next round's findChild() could pick it up instead
        // of the new one.
        QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("importFailureAlert")));
    }
}

void ControlSheetsTest::serviceCheckOpensReplacesAndCloses_data()
{
    QTest::addColumn<QString>("closeBy");
    QTest::newRow("닫기") << "button";
    QTest::newRow("Return") << "return";
    QTest::newRow("Escape") << "escape";
}

// The sheet follows the stored result: it opens when one arrives, shows the next one in the same
// dialog after a recheck, and closing it by button or key clears the result.
void ControlSheetsTest::serviceCheckOpensReplacesAndCloses()
{
    QFETCH(QString, closeBy);
    QWidget window;
    window.show();
    ControlSheets sheets(&window);
    // The runs take turns between these two. Run 0 has 2 + 1 = 3 findings, run 1 has none, and run
    // 2 is back at 2 % 2 = 0, so the title names three again after the sheet was closed.
    QList<ServiceCheck> results{checkWith(2, 1), checkWith(0, 0)};
    int runs = 0;
    // Preparing and checking are two steps. The outer function picks the result and counts the
    // run; the inner one does the check and may run on another thread, so it holds its own copy of
    // the result and touches none of the test's locals.
    sheets.prepareServiceCheck = [&results, &runs] {
        const ServiceCheck result = results.at(runs++ % results.size());
        return std::function<ServiceCheck()>([result] { return result; });
    };

    sheets.runServiceCheck();
    QTRY_VERIFY(sheets.serviceCheck().has_value());
    auto* sheet = window.findChild<QDialog*>(QStringLiteral("serviceCheckSheet"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(headerTitle(window), QStringLiteral("3가지를 확인하세요"));
    QCOMPARE(sheet->findChild<ServiceCheckView*>()->width(), ServiceCheckView::sheetWidth);

    // "다시 점검" shows the new result in the same sheet.
    sheet->findChild<QPushButton*>(QStringLiteral("recheck"))->click();
    // The recheck's result arrives later as well, so the title is polled. The pointer comparison
    // after it shows that the sheet was refilled and not replaced.
    QTRY_COMPARE(headerTitle(window), QStringLiteral("이상 없습니다"));
    QCOMPARE(window.findChild<QDialog*>(QStringLiteral("serviceCheckSheet")), sheet);
    QCOMPARE(runs, 2);

    if (closeBy == u"button")
        sheet->findChild<QPushButton*>(QStringLiteral("close"))->click();
    else
        QTest::keyClick(sheet, closeBy == u"return" ? Qt::Key_Return : Qt::Key_Escape);
    QVERIFY(!sheets.serviceCheck());
    QTRY_VERIFY(!window.findChild<QDialog*>(QStringLiteral("serviceCheckSheet")));

    // The next check starts from a fresh result.
    sheets.runServiceCheck();
    QTRY_COMPARE(headerTitle(window), QStringLiteral("3가지를 확인하세요"));
}

// Stops the check at a semaphore so that the time between start and result can be looked at: the
// check is marked as running, with no result and no sheet. Were it run on the calling thread,
// runServiceCheck() would return only after the wait, with the result already there, and these
// checks would fail.
void ControlSheetsTest::serviceCheckRunsOffTheMainThread()
{
    QWidget window;
    window.show();
    ControlSheets sheets(&window);
    // The semaphore starts at zero, so the worker waits until release(). It is shared with the
    // worker, like the thread pointer below, so both stay alive even if a failed check leaves this
    // function early.
    auto gate = std::make_shared<QSemaphore>();
    // Written on the worker and read on the main thread, hence atomic.
    auto worker = std::make_shared<std::atomic<QThread*>>(nullptr);
    int prepared = 0;
    // prepared is a plain int caught by reference, which works because this outer function runs on
    // the calling thread. The comparison straight after the second press relies on that too.
    sheets.prepareServiceCheck = [&prepared, gate, worker] {
        ++prepared;
        return std::function<ServiceCheck()>([gate, worker] {
            worker->store(QThread::currentThread());
            // Bounded, so that a broken test cannot hang the run.
            gate->tryAcquire(1, 30000);
            return checkWith(1, 0);
        });
    };

    sheets.runServiceCheck();
    // The main thread is back while the check still works.
    QVERIFY(sheets.isCheckingService());
    QVERIFY(!sheets.serviceCheck());
    QVERIFY(!window.findChild<QDialog*>(QStringLiteral("serviceCheckSheet")));
    // A second press while it works asks for nothing more.
    sheets.runServiceCheck();
    QCOMPARE(prepared, 1);

    gate->release();
    QTRY_VERIFY(sheets.serviceCheck().has_value());
    QVERIFY(!sheets.isCheckingService());
    // A pointer that is set shows that the check ran; one that differs from the current thread
    // shows that it ran elsewhere.
    QVERIFY(worker->load() && worker->load() != QThread::currentThread());
    QTRY_VERIFY(window.findChild<QDialog*>(QStringLiteral("serviceCheckSheet")));
}

void ControlSheetsTest::openSongFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected"); // "library": the library's item; "new": an item of its own; "none"
    QTest::newRow("indexed by the library") << "곡/찬양.vesperon"
                                            << "library";
    // The same file as in the row above once the dot segment is resolved, so it must lead to the
    // library's item and not to a second one.
    QTest::newRow("indexed, named through a dot segment") << "곡/./찬양.vesperon"
                                                          << "library";
    QTest::newRow("not indexed yet") << "곡/새 곡.vesperon"
                                     << "new";
    // The test creates this file, so the row shows a refusal for the kind of file and not for a
    // missing one.
    QTest::newRow("not a song file") << "곡/메모.txt"
                                     << "none";
    QTest::newRow("no such file") << "곡/없는 곡.vesperon"
                                  << "none";
}

// Opens a file by its URL and checks which item stands for it. A song the library has indexed must
// come back as the library's own item; one written after the scan gets an item of its own and does
// not join the library.
void ControlSheetsTest::openSongFile()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("곡")));
    const QString folder = dir.filePath(QStringLiteral("곡"));
    SongPtr indexed = songOfSlides(3);
    SongCodec::write(*indexed, QUrl::fromLocalFile(folder + QStringLiteral("/찬양.vesperon")));
    LibraryStore library(QUrl::fromLocalFile(folder));
    library.reload();
    // The scan ends after reload() has returned, so the list is used only once it has been
    // published.
    QTRY_VERIFY(library.hasPublished());
    QCOMPARE(library.items().size(), 1);
    // Written after the scan, as the new-song sheet writes its song.
    SongPtr created = songOfSlides(2);
    SongCodec::write(*created, QUrl::fromLocalFile(folder + QStringLiteral("/새 곡.vesperon")));
    QFile note(folder + QStringLiteral("/메모.txt"));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();

    LiveRig rig;
    const LibraryItemPtr before = rig.live->openItem();
    // Turned on first, so that the check after opening can see it turned off.
    rig.live->setShowsRunningOrder(true);
    QWidget window;
    ControlSheets sheets(&window);
    sheets.setLiveController(rig.live.get());
    sheets.setLibrary(&library);

    // Joined as plain text, so that the row's "./" stays in the URL and the lookup has to resolve
    // it.
    const QUrl url = QUrl::fromLocalFile(dir.path() + QLatin1Char('/') + file);
    // Empty until the callback runs, which keeps "not told yet" apart from "told no".
    std::optional<bool> told;
    sheets.openSongFile(url, [&told](bool opened) { told = opened; });

    // A refusal is compared without waiting: the callback has to run before openSongFile()
    // returns. An accepted song is read first, hence the polling below.
    if (expected == u"none") {
        QCOMPARE(told, std::optional<bool>(false));
        QCOMPARE(rig.live->openItem(), before);
        return;
    }
    QTRY_COMPARE(told, std::optional<bool>(true));
    const LibraryItemPtr opened = rig.live->openItem();
    QVERIFY(!rig.live->showsRunningOrder());
    QCOMPARE(LibraryStore::standardizedPath(opened->info.url), LibraryStore::standardizedPath(url));
    QVERIFY(rig.live->openDocument());
    if (expected == u"library") {
        QCOMPARE(opened, library.items().first());
    } else {
        QCOMPARE(opened->info.title, QStringLiteral("새 곡"));
        QCOMPARE(library.items().size(), 1);
        // Two slides belong to the song written after the scan; the indexed one has three.
        QCOMPARE(rig.live->openDocument()->slides().size(), 2);
    }
}

// onAir is not the same as opened: with the output locked the song still opens and is reported as
// opened, but nothing goes live. In preview/program mode the call puts the first slide on air just
// as in direct mode.
void ControlSheetsTest::openSongFileLive_data()
{
    QTest::addColumn<bool>("previewProgram");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("indexable");
    QTest::addColumn<bool>("onAir");
    QTest::newRow("direct") << false << false << true << true;
    QTest::newRow("preview/program") << true << false << true << true;
    QTest::newRow("output locked") << false << true << true << false;
    QTest::newRow("a song that cannot be opened puts nothing on air") << false << false << false << false;
}

void ControlSheetsTest::openSongFileLive()
{
    QFETCH(bool, previewProgram);
    QFETCH(bool, locked);
    QFETCH(bool, indexable);
    QFETCH(bool, onAir);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only the file name differs between the rows. The same song is written to the .txt file, so
    // that row shows a refusal by name and not by content.
    const QString path =
        dir.filePath(indexable ? QStringLiteral("창세기 1장.vesperon") : QStringLiteral("창세기 1장.txt"));
    SongPtr passage = songOfSlides(3);
    // The prefix tells these slides from those of other songs made by songOfSlides(), so
    // "passage-s0" on air can only have come from this file.
    for (const SlidePtr& slide : passage->slides())
        slide->uuid = QStringLiteral("passage-") + slide->uuid;
    SongCodec::write(*passage, QUrl::fromLocalFile(path));

    LiveRig rig(5, previewProgram ? LiveController::OutputMode::previewProgram : LiveController::OutputMode::direct);
    if (locked)
        rig.live->toggleOutputLock();
    const LibraryItemPtr before = rig.live->openItem();
    QWidget window;
    ControlSheets sheets(&window);
    sheets.setLiveController(rig.live.get());

    std::optional<bool> told;
    sheets.openSongFileLive(QUrl::fromLocalFile(path), [&told](bool opened) { told = opened; });

    QTRY_COMPARE(told, std::optional<bool>(indexable));
    // The report and the open item follow indexable, locked or not; only the live slide and its
    // index follow onAir.
    QCOMPARE(rig.live->openItem() != before, indexable);
    QCOMPARE(rig.liveSlideUuid(), onAir ? QStringLiteral("passage-s0") : QString());
    QCOMPARE(rig.live->liveIndex(), onAir ? std::optional<int>(0) : std::nullopt);
}

// The sheets' songs are read where the operator's opens are read, never on
// the main thread: a call asks the session's reader for the file and changes
// nothing until the read ends. Only the latest open is opened, and only a
// live open that is still the latest when its read ends puts a slide on air.
// Words: liveX / openX hand song X back to go live / to be opened, finishX
// ends its read, failX ends it with the reader's error.
void ControlSheetsTest::handedBackSongsAreReadOffTheMainThread_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("openAfter"); // the open song's name, "-" for none
    QTest::addColumn<QString>("onAir");     // the live slide's uuid, empty for none
    QTest::addColumn<QString>("told");
    QTest::newRow("read, then on air") << "liveA finishA"
                                       << "A"
                                       << "A-s0"
                                       << "A:yes";
    // The live request for A is outdated once B is asked for. B was only to be opened, so nothing
    // goes live, and the late read of A is answered with no and leaves B open.
    QTest::newRow("overtaken by an open, read last") << "liveA openB finishB finishA"
                                                     << "B"
                                                     << ""
                                                     << "B:yes A:no";
    // The same with the reads ending in the order they were asked for. A is turned down although B
    // is still being read, so the order of the calls counts and not that of the reads.
    QTest::newRow("overtaken by an open, read first") << "liveA openB finishA finishB"
                                                      << "B"
                                                      << ""
                                                      << "A:no B:yes";
    // Here B was asked for live as well, so its first slide goes on air, and A's read, which ends
    // later, must not replace it.
    QTest::newRow("the later live open wins") << "liveA liveB finishB finishA"
                                              << "B"
                                              << "B-s0"
                                              << "B:yes A:no";
    QTest::newRow("a read that fails puts nothing on air") << "liveA failA"
                                                           << "-"
                                                           << ""
                                                           << "A:no";
}

// Plays the script word by word. HeldReads keeps each read open until finish() is called with its
// answer, so the script decides in which order reads end and the test needs no waiting.
void ControlSheetsTest::handedBackSongsAreReadOffTheMainThread()
{
    QFETCH(QString, script);
    QFETCH(QString, openAfter);
    QFETCH(QString, onAir);
    QFETCH(QString, told);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The files have to exist, since a missing one is refused at once and would not reach the
    // reader.
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")})
        SongCodec::write(*songOfSlides(2), QUrl::fromLocalFile(dir.filePath(name + QStringLiteral(".vesperon"))));

    LiveRig rig;
    HeldReads reads;
    rig.live->setSongReader(reads.reader());
    QWidget window;
    ControlSheets sheets(&window);
    sheets.setLiveController(rig.live.get());

    QStringList reports;
    for (const QString& word : script.split(u' ')) {
        // The song's name is the last letter of the word, so names in a script are one letter
        // long: "finishA" gives A and the file A.vesperon.
        const QString name = word.right(1);
        const QString file = name + QStringLiteral(".vesperon");
        if (word.startsWith(u"finish") || word.startsWith(u"fail")) {
            // The answer differs from the file on disk: three slides instead of two, with the
            // song's name in front of their ids. "A-s0" on air can therefore only have come from
            // the reader.
            SongPtr song = songOfSlides(3);
            for (const SlidePtr& slide : song->slides())
                slide->uuid = name + u'-' + slide->uuid;
            reads.finish(file, word.startsWith(u"finish")
                                   ? LiveController::SongRead{song, {}, {}}
                                   : LiveController::SongRead{nullptr, QStringLiteral("읽지 못했습니다"), {}});
            continue;
        }
        const LibraryItemPtr openBefore = rig.live->openItem();
        // Compared as a difference, because earlier words of the script may have asked already.
        const int askedBefore = reads.asked;
        // name is copied, because the callback runs in a later round, when this round's variable
        // is gone. reports outlives the loop and can be caught by reference.
        const auto report = [&reports, name](bool opened) {
            reports << name + (opened ? QStringLiteral(":yes") : QStringLiteral(":no"));
        };
        if (word.startsWith(u"live"))
            sheets.openSongFileLive(QUrl::fromLocalFile(dir.filePath(file)), report);
        else
            sheets.openSongFile(QUrl::fromLocalFile(dir.filePath(file)), report);
        // Asked of the reader, and nothing read here: the open song stays until the read ends.
        QCOMPARE(reads.asked, askedBefore + 1);
        QVERIFY(reads.pending.contains(file));
        QCOMPARE(rig.live->openItem(), openBefore);
    }
    // The order of the reports is part of the check: a request is answered when its read ends,
    // even if it has been overtaken by then.
    QCOMPARE(reports.join(u' '), told);
    const LibraryItemPtr open = rig.live->openItem();
    // An item without a document does not count as open and reads as "-", as the row with the
    // failed read expects.
    QCOMPARE(open && rig.live->openDocument() ? open->info.title : QStringLiteral("-"), openAfter);
    QCOMPARE(rig.liveSlideUuid(), onAir);
    QCOMPARE(rig.live->liveIndex(), onAir.isEmpty() ? std::nullopt : std::optional<int>(0));
}

QTEST_MAIN(ControlSheetsTest)
#include "tst_ControlSheets.moc"
