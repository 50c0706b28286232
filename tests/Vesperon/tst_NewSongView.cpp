// The new-song sheet offscreen: "만들기" enabled exactly when a song can be
// made, Return saving only then, the "기존" menu only with categories, the
// preview following the lyrics, a failed save keeping the sheet open with its
// input, and lyrics filled from the clipboard with their notice and "비우기".
#include <Vesperon/NewSong/NewSongView.h>

#include <ServiceKit/Library/LibraryStore.h>
#include <Vesperon/Control/ControlSheets.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Song.h>

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// Key by key, as an input method delivers Korean text: QTest::keyClicks knows only ASCII.
void typeText(QWidget* widget, const QString& text)
{
    // One key event goes out per character, so whatever the widget does on a change, such as
    // updating the preview or the button, runs for each character and not once for the whole
    // string.
    for (const QChar c : text) {
        // A line break has to be a real Return key press to start a new line in a text editor. In
        // a line edit the same key would submit, so only text for the lyrics may contain one.
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Member order matters: the sheet owns the view and is declared after the library, the templates
// and the clipboard values, so it is destroyed before the things the view was given. The temporary
// folder goes last.
struct Rig {
    QTemporaryDir dir;
    std::optional<QString> clipboardText;
    quint64 clipboardCount = 7;
    std::unique_ptr<LibraryStore> library;
    TemplateStore templates;
    std::unique_ptr<QDialog> sheet;
    // Owned by the sheet and null until open(), so find() and the helpers built on it may only be
    // called after that.
    NewSongView* view = nullptr;
    QList<QUrl> created;

    explicit Rig(const QString& songsFolderName = u"곡"_s)
    {
        // This folder is made whatever name is passed in. A test that passes another path gets a
        // library whose folder does not exist, which is how a failing save is set up.
        QDir(dir.path()).mkpath(u"곡"_s);
        library = std::make_unique<LibraryStore>(QUrl::fromLocalFile(dir.filePath(songsFolderName)), nullptr,
                                                 dir.filePath(u"index.json"_s));
    }
    // Tests set clipboardText before calling this, because the view may fill itself from the
    // clipboard while it opens.
    void open(bool pastesClipboard = false)
    {
        sheet = std::make_unique<QDialog>();
        // Both closures read the members through this at the time of the call, so later changes to
        // them are seen and the Rig must not be moved.
        NewSongSheet::Clipboard clipboard{[this] { return clipboardText; }, [this] { return clipboardCount; }};
        view = new NewSongView(sheet.get(), *library, templates, pastesClipboard, std::move(clipboard));
        view->onCreated = [this](const QUrl& url) { created.append(url); };
        auto* layout = new QVBoxLayout(sheet.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        // open() returns at once, unlike exec(), so the test keeps control while the dialog is up.
        sheet->open();
    }
    // A wrong name or type gives null after the warning. Callers dereference the result directly,
    // so the warning is the clue to the crash that follows.
    template <typename T> T* find(const QString& name) const
    {
        T* found = view->findChild<T*>(name);
        if (!found)
            qWarning() << "no" << name;
        return found;
    }
    QPushButton* create() const { return find<QPushButton>(u"create"_s); }
    // Lists the folder the constructor made, not the one named by songsFolderName; the two differ
    // in the failed-save test.
    QStringList songs() const { return QDir(dir.filePath(u"곡"_s)).entryList(QDir::Files); }
    void typeLyrics(const QString& text)
    {
        QPlainTextEdit* editor = find<QPlainTextEdit>(u"lyrics"_s);
        editor->setFocus();
        typeText(editor, text);
    }
    // A line edit passes Return on to its dialog, which clicks the default button only if that
    // button is enabled. This is the route by which the keyboard saves.
    void pressReturnInTitle()
    {
        QLineEdit* title = find<QLineEdit>(u"title"_s);
        title->setFocus();
        QTest::keyClick(title, Qt::Key_Return);
    }
};

} // namespace

class tst_NewSongView : public QObject {
    Q_OBJECT

private slots:
    // The consumed count is static and outlives each sheet, while every Rig starts with the same
    // count of 7. Without this reset a save in one test could affect the clipboard filling of the
    // next.
    void init() { NewSongSheet::setLastConsumedChangeCount(std::nullopt); }

    // "만들기" follows canSave through typing; Return saves only while it is enabled.
    void createFollowsCanSave()
    {
        Rig rig;
        rig.open();
        QVERIFY(QTest::qWaitForWindowExposed(rig.sheet.get()));
        QCOMPARE(rig.sheet->width(), 780);
        QVERIFY(!rig.create()->isEnabled());
        QVERIFY(rig.create()->isDefault());
        QCOMPARE(rig.find<QLabel>(u"footer"_s)->text(), u"저장 위치: 곡/"_s);

        // Two spaces leave the title blank while the lyrics are filled in, so the title alone is
        // what holds saving back.
        typeText(rig.find<QLineEdit>(u"title"_s), u"  "_s);
        rig.typeLyrics(u"주 은혜\n날 보듬으시고"_s);
        QCOMPARE(rig.view->state().canSave(), false);
        QVERIFY(!rig.create()->isEnabled());
        rig.pressReturnInTitle();
        QVERIFY(rig.sheet->isVisible());
        QVERIFY(rig.songs().isEmpty());

        // Typed after the two spaces already there, so the field now holds "  은혜". The file name
        // and stored title checked below show that saving trims it.
        typeText(rig.find<QLineEdit>(u"title"_s), u"은혜"_s);
        QVERIFY(rig.create()->isEnabled());
        QCOMPARE(rig.view->state().canSave(), true);
        // The opposite case: a good title with no lyrics must disable the button again.
        rig.find<QPlainTextEdit>(u"lyrics"_s)->clear();
        QVERIFY(!rig.create()->isEnabled());
        rig.pressReturnInTitle();
        QVERIFY(rig.songs().isEmpty());

        rig.typeLyrics(u"1절\n가\n나"_s);
        QVERIFY(rig.create()->isEnabled());
        // Has to be attached before Return is pressed, since the dialog emits finished during that
        // key press.
        QSignalSpy finished(rig.sheet.get(), &QDialog::finished);
        rig.pressReturnInTitle();
        QCOMPARE(rig.songs(), QStringList{u"은혜.vesperon"_s});
        QCOMPARE(rig.created, QList<QUrl>{QUrl::fromLocalFile(rig.dir.filePath(u"곡/은혜.vesperon"_s))});
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(SongLoader::load(rig.created.first())->storedTitle, u"  은혜"_s.trimmed());
    }

    void existingMenuOnlyWithCategories()
    {
        Rig rig;
        rig.open();
        // isVisibleTo() tells whether the button would show once the view does, so this test need
        // not wait for the window to be exposed.
        QVERIFY(!rig.find<QToolButton>(u"existingCategories"_s)->isVisibleTo(rig.view));
        // Saves a song straight into the library's folder without going through the view. The
        // library learns of it only from the reload() below, whose result is waited for.
        NewSongSheet song({}, false);
        song.title = u"있던 곡"_s;
        song.category = u"어린이"_s;
        song.setLyrics(u"가"_s);
        QVERIFY(song.save(rig.dir.filePath(u"곡"_s), {}));
        rig.library->reload();
        QTRY_COMPARE(rig.library->categories(), QStringList{u"어린이"_s});
        QToolButton* existing = rig.find<QToolButton>(u"existingCategories"_s);
        QVERIFY(existing->isVisibleTo(rig.view));
        const QList<QAction*> actions = existing->menu()->actions();
        QCOMPARE(actions.size(), 1);
        // Triggering the action picks the category without popping up the menu, which would need a
        // mouse or keys to close.
        actions.first()->trigger();
        QCOMPARE(rig.find<QLineEdit>(u"category"_s)->text(), u"어린이"_s);
        QCOMPARE(rig.view->state().category, u"어린이"_s);
    }

    // The count follows each keystroke; the thumbnails follow after the refresh;
    // empty lyrics show the message.
    void previewFollowsTheLyrics()
    {
        Rig rig;
        rig.open();
        QLabel* count = rig.find<QLabel>(u"slideCount"_s);
        QCOMPARE(count->text(), u"0장"_s);
        QVERIFY(rig.find<QLabel>(u"emptyPreview"_s)->isVisibleTo(rig.view));
        // With two lines to a slide, 가/나/다 under 1절 makes two slides and 라 under 후렴 makes one:
        // three in all. The headings name groups and take no line.
        rig.typeLyrics(u"1절\n가\n나\n다\n\n후렴\n라"_s);
        QCOMPARE(count->text(), u"3장"_s);
        QVERIFY(!rig.find<QLabel>(u"emptyPreview"_s)->isVisibleTo(rig.view));
        QTRY_COMPARE(rig.view->previews().size(), 3);
        QCOMPARE(rig.view->previews().at(0).groupName, std::optional(u"1절"_s));
        QCOMPARE(rig.view->previews().at(2).groupName, std::optional(u"후렴"_s));
        // Three slides but two labels: a group is labelled once, not on each of its slides.
        QTRY_COMPARE(rig.view->findChildren<QLabel*>(u"groupLabel"_s).size(), 2);

        // Three lines now fit on one slide, so 1절 shrinks to one and the total falls from three to
        // two.
        rig.find<QSpinBox>(u"maxLines"_s)->setValue(3);
        QCOMPARE(count->text(), u"2장"_s);
        QTRY_COMPARE(rig.view->previews().size(), 2);
        // Zero is below the spin box's range and is clamped to 1, so a slide always has room for a
        // line.
        rig.find<QSpinBox>(u"maxLines"_s)->setValue(0);
        QCOMPARE(rig.find<QSpinBox>(u"maxLines"_s)->value(), 1);
    }

    // A save that cannot write leaves the sheet open with its message and input.
    void failedSaveKeepsTheSheet()
    {
        // The parent folder is missing, so there is nowhere to write. The footer looks the same as
        // usual because it shows just the last part of the path.
        Rig rig(u"없는 폴더/곡"_s);
        rig.open();
        QCOMPARE(rig.find<QLabel>(u"footer"_s)->text(), u"저장 위치: 곡/"_s);
        typeText(rig.find<QLineEdit>(u"title"_s), u"은혜"_s);
        rig.typeLyrics(u"가\n나"_s);
        rig.create()->click();
        QVERIFY(rig.sheet->isVisible());
        QVERIFY(rig.created.isEmpty());
        QVERIFY(rig.find<QLabel>(u"footer"_s)->text().startsWith(u"저장하지 못했습니다: "_s));
        QCOMPARE(rig.find<QLineEdit>(u"title"_s)->text(), u"은혜"_s);
        QCOMPARE(rig.find<QPlainTextEdit>(u"lyrics"_s)->toPlainText(), u"가\n나"_s);
    }

    // Lyrics filled in on opening show the notice; "비우기" empties them and the title.
    void clipboardFillAndClear()
    {
        Rig rig;
        // Two lines are enough to be taken without asking for a paste; the title is then filled
        // from the first of them.
        rig.clipboardText = u"주 은혜\n날 보듬으시고"_s;
        rig.open();
        QCOMPARE(rig.find<QPlainTextEdit>(u"lyrics"_s)->toPlainText(), u"주 은혜\n날 보듬으시고"_s);
        QCOMPARE(rig.find<QLineEdit>(u"title"_s)->text(), u"주 은혜"_s);
        QVERIFY(rig.find<QWidget>(u"clipboardNotice"_s)->isVisibleTo(rig.view));
        QVERIFY(rig.find<QToolButton>(u"paste"_s)->isEnabled());
        // The first filling needs no wait: the thumbnails come as soon as they are drawn.
        QTRY_COMPARE_WITH_TIMEOUT(rig.view->previews().size(), 1, 200);
        rig.find<QToolButton>(u"clearLyrics"_s)->click();
        QVERIFY(rig.find<QPlainTextEdit>(u"lyrics"_s)->toPlainText().isEmpty());
        QVERIFY(rig.find<QLineEdit>(u"title"_s)->text().isEmpty());
        QVERIFY(!rig.find<QWidget>(u"clipboardNotice"_s)->isVisibleTo(rig.view));
        // Clearing undoes what the clipboard filled in and leaves the category at its default.
        QCOMPARE(rig.find<QLineEdit>(u"category"_s)->text(), u"찬양"_s);
    }

    void textFileLoadsAndRefusesBinary()
    {
        Rig rig;
        rig.open();
        const QString lyrics = rig.dir.filePath(u"주 은혜.txt"_s);
        const QString binary = rig.dir.filePath(u"사진.txt"_s);
        QFile file(lyrics);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These bytes are not valid UTF-8, so the text must be read in another encoding. The \r\n
        // between the lines is expected to arrive as a single \n.
        file.write(QByteArray("\xc0\xba\xc7\xfd\r\n\xc1\xd6\xb4\xd4"));
        file.close();
        QFile picture(binary);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        // The length is given because the data contains zero bytes, where a plain C string would
        // end. The file is named .txt, so the refusal has to come from its content.
        picture.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
        picture.close();
        QString picked = binary;
        // picked is captured by reference, so assigning to it later changes what the next click
        // loads, and no file dialog opens.
        rig.view->askForTextFile = [&picked] { return std::optional(picked); };
        rig.find<QToolButton>(u"loadTextFile"_s)->click();
        QCOMPARE(rig.find<QLabel>(u"footer"_s)->text(), u"사진.txt: 글자를 읽지 못했습니다"_s);
        QVERIFY(rig.find<QPlainTextEdit>(u"lyrics"_s)->toPlainText().isEmpty());
        picked = lyrics;
        rig.find<QToolButton>(u"loadTextFile"_s)->click();
        QCOMPARE(rig.find<QPlainTextEdit>(u"lyrics"_s)->toPlainText(), u"은혜\n주님"_s);
        // The title comes from the file's name, not from the first line of its lyrics, which is
        // 은혜.
        QCOMPARE(rig.find<QLineEdit>(u"title"_s)->text(), u"주 은혜"_s);
        QCOMPARE(rig.find<QLabel>(u"footer"_s)->text(), u"저장 위치: 곡/"_s);
    }

    // Through the control window's sheets and the desktop's clipboard: one
    // line is taken only when the settings asked to paste, and lyrics saved
    // from the clipboard are not offered again until something new is copied.
    void controlWindowSheetAndTheDesktopClipboard()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"곡"_s));
        LibraryStore library(QUrl::fromLocalFile(dir.filePath(u"곡"_s)), nullptr, dir.filePath(u"index.json"_s));
        TemplateStore templates;
        // Declared after the library and templates so that it is destroyed before them, along with
        // the view still open in it when the test ends.
        QWidget window;
        window.resize(900, 700);
        window.show();
        ControlSheets sheets(&window);
        sheets.setLibrary(&library);
        installNewSongSheet(sheets, library, templates);
        // A QPointer turns null when the view is deleted. Each round waits for that before opening
        // again, or findChild() could return the old view.
        const auto openView = [&window] { return QPointer<NewSongView>(window.findChild<NewSongView*>()); };
        const auto lyricsOf = [](NewSongView* view) { return view->state().lyrics(); };

        QGuiApplication::clipboard()->setText(u"할렐루야"_s);
        sheets.openNewSong();
        QPointer<NewSongView> view = openView();
        QVERIFY(view);
        QVERIFY(lyricsOf(view).isEmpty());
        sheets.setShowsNewSong(false);
        QTRY_VERIFY(!view);

        // The same single line is still on offer, since the sheet before was closed without
        // saving.
        sheets.importLyrics();
        view = openView();
        QVERIFY(view);
        QCOMPARE(lyricsOf(view), u"할렐루야"_s);
        sheets.setShowsNewSong(false);
        QTRY_VERIFY(!view);

        QGuiApplication::clipboard()->setText(u"주 은혜\n날 보듬으시고"_s);
        sheets.openNewSong();
        view = openView();
        QVERIFY(view);
        QCOMPARE(lyricsOf(view), u"주 은혜\n날 보듬으시고"_s);
        // No typing is needed: the clipboard filled both lyrics and title, so the button is
        // already enabled.
        view->findChild<QPushButton*>(u"create"_s)->click();
        QVERIFY(!sheets.showsNewSong());
        QCOMPARE(QDir(dir.filePath(u"곡"_s)).entryList(QDir::Files), QStringList{u"주 은혜.vesperon"_s});
        QTRY_VERIFY(!view);

        // The clipboard still holds the two lines that were taken before, so an empty sheet here
        // shows that the save marked them as used.
        sheets.openNewSong();
        view = openView();
        QVERIFY(view);
        QVERIFY(lyricsOf(view).isEmpty());
        sheets.setShowsNewSong(false);
        QTRY_VERIFY(!view);

        QGuiApplication::clipboard()->setText(u"새 가사\n둘째 줄"_s);
        sheets.openNewSong();
        view = openView();
        QVERIFY(view);
        QCOMPARE(lyricsOf(view), u"새 가사\n둘째 줄"_s);
    }
};

QTEST_MAIN(tst_NewSongView)
#include "tst_NewSongView.moc"
