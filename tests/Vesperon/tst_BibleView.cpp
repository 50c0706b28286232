// The Bible sheet offscreen over a small Bible made here: its status line,
// clicks and Shift-clicks, one file per Return, Ctrl+Return to the go-live
// folder, and a passage that cannot be opened keeping the sheet open.
#include <Vesperon/Bible/BibleView.h>

#include <LiveKit/LiveFixtures.h>
#include <Support/BibleFixture.h>
#include <Vesperon/Control/ControlSheets.h>

#include <ServiceKit/Bible/BibleLibrary.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Templates/TemplateStore.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// Puts a BibleView into a dialog with recording callbacks, so a test can type or click and then
// read back the field, the status line, the saved files and the urls handed out. A test builds its
// own Rig, waits until krv() has a text, and then sends its input. A saved passage leaves through
// onCreated and a go-live passage through onGoLive. Both hand over a callback whose bool decides
// whether the sheet closes or stays, answered at once from opens or later from pending.
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<BibleLibrary> bible;
    std::unique_ptr<LibraryStore> library;
    TemplateStore templates;
    // Declared after the two libraries and the templates, so it is destroyed before them; it owns
    // the view, which holds on to all three.
    QDialog sheet;
    BibleView* view = nullptr;
    QList<QUrl> created;
    QList<QUrl> shown;
    // Read when a passage is handed over, so a test may change it after the Rig is built.
    bool opens = true;
    // When set, the opens are answered by the test, as a read off the main
    // thread answers later.
    bool answersLater = false;
    // Held-back answers from both hooks in call order; the size tells how many opens are still
    // waiting.
    QList<BibleView::Opened> pending;

    Rig()
    {
        // The Bible files are written before a library is pointed at their folder, so loading
        // cannot meet an empty one.
        test::writeSmallBible(dir.filePath(u"share"_s));
        QDir(dir.path()).mkpath(u"songs"_s);
        bible = std::make_unique<BibleLibrary>(ResourceLocator({dir.filePath(u"share"_s)}));
        library = std::make_unique<LibraryStore>(QUrl::fromLocalFile(dir.filePath(u"songs"_s)));
        view = new BibleView(&sheet, *bible, *library, templates);
        // The url is recorded before the answer is given, because answering true closes the sheet
        // within this same call.
        view->onCreated = [this](const QUrl& url, const BibleView::Opened& told) {
            created.append(url);
            if (answersLater)
                pending.append(told);
            else
                told(opens);
        };
        view->onGoLive = [this](const QUrl& url, const BibleView::Opened& told) {
            shown.append(url);
            if (answersLater)
                pending.append(told);
            else
                told(opens);
        };
        auto* layout = new QVBoxLayout(&sheet);
        layout->addWidget(view);
        // open() returns at once, where exec() would hold the constructor until the sheet closed.
        sheet.open();
    }

    QString status() const { return view->findChild<QLabel*>(u"status"_s)->text(); }
    QListWidget* verses() const { return view->findChild<QListWidget*>(u"verses"_s); }
    // Reads the folder anew at each call and gives bare file names, so a test sees what is on disk
    // at that moment.
    QStringList songs() const { return QDir(dir.filePath(u"songs"_s)).entryList(QDir::Files); }

    // Rows count from 0, so row 17 is verse 18. The row is scrolled into view first:
    // visualItemRect answers in viewport coordinates, and the centre of a row out of view would
    // lie outside the widget being clicked.
    void clickVerse(int row, Qt::KeyboardModifiers modifiers)
    {
        QListWidget* list = verses();
        QListWidgetItem* item = list->item(row);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
    }
};

} // namespace

class tst_BibleView : public QObject {
    Q_OBJECT

private slots:
    void browsingRewritesTheText()
    {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.sheet));
        QCOMPARE(rig.sheet.size(), QSize(860, 620));
        QTRY_VERIFY(rig.bible->krv());
        QCOMPARE(rig.status(), u"왼쪽에서 책을 고르거나 구절을 입력하세요 · 절 클릭은 선택, Shift-클릭은 범위"_s);
        QVERIFY(!rig.view->findChild<QPushButton*>(u"create"_s)->isEnabled());
        // With nothing typed the list still holds one row; an unknown passage, tried at the end,
        // leaves it with none.
        QCOMPARE(rig.verses()->count(), 1);

        auto* books = rig.view->findChild<QListWidget*>(u"books"_s);
        const QList<QListWidgetItem*> psalms = books->findItems(u"시편"_s, Qt::MatchExactly);
        QCOMPARE(psalms.size(), 1);
        books->scrollToItem(psalms[0]);
        QTest::mouseClick(books->viewport(), Qt::LeftButton, {}, books->visualItemRect(psalms[0]).center());
        QCOMPARE(rig.view->field()->text(), u"시 1"_s);
        // The chapter area is 50 high for 시편 and 24 for 요한복음 further down, so its height has to
        // follow the chosen book.
        QCOMPARE(rig.view->findChild<QWidget*>(u"chapters"_s)->height(), 50);

        rig.view->setTyped(u"요 3"_s);
        // A chapter button replaces the chapter and keeps the typed book: 요 3 becomes 요 2.
        QTest::mouseClick(rig.view->findChild<QToolButton*>(u"chapter2"_s), Qt::LeftButton);
        QCOMPARE(rig.view->field()->text(), u"요 2"_s);
        QCOMPARE(rig.view->findChild<QWidget*>(u"chapters"_s)->height(), 24);

        rig.view->setTyped(u"요 3:16"_s);
        QCOMPARE(rig.status(), u"개역한글 요한복음 3:16 · 1절 · 슬라이드 1장"_s);
        // Row 17 is verse 18, so the single verse 16 grows into 16-18.
        rig.clickVerse(17, Qt::ShiftModifier);
        QCOMPARE(rig.view->field()->text(), u"요 3:16-18"_s);
        // Row 9 is verse 10, ahead of the range. The range widens to take it in and keeps its end
        // at 18; measured from the first verse 16 it would have become 10-16.
        rig.clickVerse(9, Qt::ShiftModifier);
        QCOMPARE(rig.view->field()->text(), u"요 3:10-18"_s);
        // A plain click drops the range and starts again with one verse.
        rig.clickVerse(4, Qt::NoModifier);
        QCOMPARE(rig.view->field()->text(), u"요 3:5"_s);

        rig.view->setTyped(u"요 99"_s);
        QCOMPARE(rig.status(), u"요한복음 99 — 그런 구절이 없습니다"_s);
        QCOMPARE(rig.verses()->count(), 0);
    }

    void oneReturnSavesOneFile()
    {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.sheet));
        QTRY_VERIFY(rig.bible->krv());
        rig.view->setTyped(u"요 3:16-18"_s);
        rig.view->field()->setFocus();
        // A dialog can also answer Return through its default button, so one key press could save
        // twice. One file and one recorded call show that it did not.
        QTest::keyClick(rig.view->field(), Qt::Key_Return);
        QCOMPARE(rig.songs(), QStringList{u"요한복음 3장 16-18절.vesperon"_s});
        QCOMPARE(rig.created.size(), 1);
        QVERIFY(!rig.sheet.isVisible());
        QCOMPARE(rig.sheet.result(), int(QDialog::Accepted));
    }

    // Holds the first answer back and presses again, with and without Ctrl. While an open is
    // waiting, neither key may write a file or hand over another passage; the sheet stays up until
    // the answer comes.
    void aSecondReturnWhileThePassageOpensWritesNothing()
    {
        Rig rig;
        rig.answersLater = true;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.sheet));
        QTRY_VERIFY(rig.bible->krv());
        rig.view->setTyped(u"요 3:16-18"_s);
        rig.view->field()->setFocus();
        QTest::keyClick(rig.view->field(), Qt::Key_Return);
        QTest::keyClick(rig.view->field(), Qt::Key_Return);
        QTest::keyClick(rig.view->field(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(rig.songs(), QStringList{u"요한복음 3장 16-18절.vesperon"_s});
        QCOMPARE(rig.created.size(), 1);
        QVERIFY(rig.shown.isEmpty());
        QVERIFY(rig.sheet.isVisible());
        QCOMPARE(rig.pending.size(), 1);
        // The answer is taken out of the list before it is called; true then closes the sheet as
        // accepted, just as an immediate answer does.
        rig.pending.takeFirst()(true);
        QVERIFY(!rig.sheet.isVisible());
        QCOMPARE(rig.sheet.result(), int(QDialog::Accepted));
    }

    void ctrlReturnShowsAtOnce()
    {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.sheet));
        QTRY_VERIFY(rig.bible->krv());
        rig.view->setTyped(u"시 23"_s);
        QTest::keyClick(rig.view->field(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(rig.shown.size(), 1);
        QVERIFY(rig.created.isEmpty());
        // The go-live passage must leave the song folder untouched.
        QVERIFY(rig.songs().isEmpty());
        const QFileInfo file(rig.shown[0].toLocalFile());
        QCOMPARE(file.absolutePath(), BibleLibrary::goLiveFolder());
        // The prefix ends in a space because more text follows the title in the file name, so the
        // whole name cannot be compared.
        QVERIFY(file.fileName().startsWith(u"시편 23장 "_s));
        QVERIFY(file.exists());
    }

    // Through the control window's sheets to a real live controller: the
    // passage written to the go-live folder opens and its first slide is on air.
    void ctrlReturnPutsTheFirstSlideOnAir()
    {
        // Lends its Bible, song store and templates; the sheet under test is a second one, made
        // through ControlSheets.
        Rig rig;
        QTRY_VERIFY(rig.bible->krv());
        test::LiveRig live;
        QWidget window;
        ControlSheets sheets(&window);
        sheets.setLiveController(live.live.get());
        sheets.setLibrary(rig.library.get());
        // Has to come before makeBible, which builds its view from what is installed here.
        installBibleSheet(sheets, *rig.bible, *rig.library, rig.templates, *live.live);
        QDialog sheet;
        auto* view = qobject_cast<BibleView*>(sheets.makeBible(&sheet));
        QVERIFY(view);
        auto* layout = new QVBoxLayout(&sheet);
        layout->addWidget(view);
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        view->setTyped(u"요 3:16-17"_s);
        QTest::keyClick(view->field(), Qt::Key_Return, Qt::ControlModifier);

        // The passage is read off the main thread; the sheet waits for it.
        QTRY_VERIFY(!sheet.isVisible());
        const LibraryItemPtr opened = live.live->openItem();
        QVERIFY(opened);
        QCOMPARE(QFileInfo(opened->info.url.toLocalFile()).absolutePath(), BibleLibrary::goLiveFolder());
        // The time that keeps the file's name unique stays out of the title.
        QCOMPARE(opened->info.title, u"요한복음 3장 16-17절"_s);
        QVERIFY(QFileInfo(opened->info.url.toLocalFile()).completeBaseName().startsWith(u"요한복음 3장 16-17절 "_s));
        QCOMPARE(live.live->liveIndex(), std::optional<int>(0));
        QVERIFY(live.live->state().slide);
        // Compared by uuid, so the slide on air must be the first one of the document just opened,
        // not merely some slide at index 0.
        QCOMPARE(live.liveSlideUuid(), live.live->openDocument()->slides().first()->uuid);
        QVERIFY(!sheet.isVisible());
    }

    void aPassageThatCannotBeOpenedKeepsTheSheetOpen()
    {
        Rig rig;
        // The hook now answers false, which must leave the sheet open with a message, although the
        // passage was already saved and handed over.
        rig.opens = false;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.sheet));
        QTRY_VERIFY(rig.bible->krv());
        rig.view->setTyped(u"요 3:16"_s);
        QTest::mouseClick(rig.view->findChild<QPushButton*>(u"create"_s), Qt::LeftButton);
        QCOMPARE(rig.created.size(), 1);
        QVERIFY(rig.sheet.isVisible());
        QVERIFY(rig.view->findChild<QLabel*>(u"info"_s)->text().startsWith(u"구절을 저장했지만 열지 못했습니다"_s));
    }
};

QTEST_MAIN(tst_BibleView)
#include "tst_BibleView.moc"
