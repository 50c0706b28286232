// The slide grid over a real live controller whose song lives in a temporary
// folder: clicks and their routing, menus, the inline lyric editor, group
// headers, slide and group drags, file drops, the header rows and the
// library-wide resize.
#include <LiveKit/EditingFixtures.h>
#include <Support/SettingsSandbox.h>

#include <ServiceKit/Templates/GroupPresetStore.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/SlideGrid/SlideThumbnailSource.h>
#include <SongKit/Model/GroupPalette.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Authoring/SongLoader.h>
#include <Vesperon/Playlists/PlaylistOpening.h>
#include <Vesperon/SlideGrid/GroupColorPicker.h>
#include <Vesperon/SlideGrid/GroupHeader.h>
#include <Vesperon/SlideGrid/SlideArea.h>
#include <Vesperon/SlideGrid/SlideAreaHeader.h>
#include <Vesperon/SlideGrid/SlideGridView.h>
#include <ServiceKit/SlideGrid/GridMotion.h>

#include <Platform/Settings/Settings.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vesperon;
using Mode = LiveController::OutputMode;

namespace {

// A slide area shown on screen over an editing rig; thumbnails drawn at once.
struct GridRig : test::EditingRig {
    // Settings are cleared before the SlideArea is built, so an area never starts on values left
    // by an earlier rig. With `slides` 0 no song is opened and `item` keeps its default, which is
    // how the tests reach the empty grid.
    explicit GridRig(Mode mode = Mode::direct, int slides = 6) : test::EditingRig(mode)
    {
        test::SettingsSandbox::reset();
        if (slides > 0)
            item = openNew(QStringLiteral("곡.vesperon"), slides);
        area = std::make_unique<SlideArea>(
            *live, std::make_unique<SlideThumbnailCache>(false, std::make_shared<RendererThumbnailSource>()));
        area->setStores({nullptr, &presets, nullptr, nullptr});
        // These three hooks stand in for the rest of the program and only count or collect what
        // the grid asks for. They capture `this`, so a rig has to stay where it was constructed.
        grid().clearPlaylistSelection = [this] { ++playlistClears; };
        grid().importSongFiles = [this](const QList<QUrl>& urls) { imported.append(urls); };
        grid().showSlideEditor = [this] { ++slideEditors; };
        area->resize(900, 700);
        area->show();
    }

    SlideGridController& grid() const { return area->controller(); }
    SlideGridView& view() const { return area->grid(); }
    QWidget* viewport() const { return view().viewport(); }
    // The empty first half of the key means the open song, not another song of the running order.
    // `value()` throws when the slide has no cell, so a wrong index stops the test instead of
    // clicking somewhere else.
    QPoint centre(int slide) const { return view().cellRect({std::nullopt, slide}).value().center().toPoint(); }
    QString text(int slide) const { return live->slideLyrics(slide); }
    int undoSteps() const { return int(live->undoCount()); }

    // `presets` is declared before `area` because the area is given its address: members are
    // destroyed in reverse order, so the area goes first. The live controller belongs to the base
    // and outlives both.
    GroupPresetStore presets;
    LibraryItemPtr item;
    std::unique_ptr<SlideArea> area;
    int playlistClears = 0;
    int slideEditors = 0;
    QList<QUrl> imported;
};

// QImage picks the file format from the path's suffix, so the name must end in one that Qt can
// write. The picture is a real one, as the drop tests expect it to become a background.
QString writePicture(const QString& path)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(path);
    return path;
}

// Makes a file that exists and is not empty but holds no real song or audio, just one byte. The
// QFile closes, and so flushes, when it leaves scope, before the path is used.
QString touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

// Plays a file drag from outside as the two events a widget needs: the enter, which gives it the
// chance to accept, then the drop. `sendEvent` returns only after delivery, so the mime data on
// the stack outlives both.
void dropOn(QWidget* viewport, const QPoint& at, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

// Flattens a menu to one string per action so that a whole menu can be compared at once. A
// separator becomes "-" and a disabled entry gets " (off)", so wording, order and enabled state
// are checked together. Submenus show only their title.
QStringList titles(const QMenu& menu)
{
    QStringList list;
    for (QAction* action : menu.actions())
        list << (action->isSeparator() ? QStringLiteral("-")
                                       : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return list;
}

} // namespace

namespace {

// The rows of a test run once in motion and once with reduced motion.
void motionRows()
{
    // The `_data` slots of the motion tests call this, so such a test and its data share the
    // column name `reduced`. A test that uses the rows must fetch it as a bool.
    QTest::addColumn<bool>("reduced");
    QTest::newRow("in motion") << false;
    QTest::newRow("reduced motion") << true;
}

// The grid's motion on a clock the test moves by setting `now`.
GridMotion& steppedMotion(GridRig& rig, double& now, bool reduced)
{
    // The clock reads the caller's variable through a reference, so assigning `now` moves the
    // animation time with no waiting. Timers and events that do not go through this clock still
    // run in real time, which is why the tests mix `now` with QTRY checks.
    GridMotion& motion = rig.view().motion();
    motion.setClock([&now] { return now; });
    motion.setReducedMotion(reduced);
    return motion;
}

} // namespace

// Drives the grid in two ways: through synthetic mouse, key and drop events where routing matters,
// and through direct controller or drag calls where exact positions matter. Test functions build
// their own GridRig, so songs, selections and undo counts do not carry over. Edits are mostly
// judged by the song's resulting layout together with the number of undo steps, which catches both
// a lost edit and a doubled one.
class tst_SlideGrid : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    // Rows pair one click on slide 2 with the state it must leave. With slides 0 and 4 selected
    // beforehand, a plain click leaves {2}, Ctrl leaves {0, 2, 4}, and Shift leaves the run from
    // the anchor, {0, 1, 2}, dropping 4.
    void clicks_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("doubleClick");
        // An empty `live` means the live slide must stay as it was before the click. An empty
        // `preview` is literal: nothing may be staged.
        QTest::addColumn<std::optional<int>>("live");
        QTest::addColumn<std::optional<int>>("preview");
        QTest::addColumn<QSet<int>>("selection");
        QTest::addColumn<std::optional<int>>("edited");
        // Before each click slide 0 is selected (the anchor) and slide 4 too.
        QTest::newRow("direct: on air") << Mode::direct << Qt::KeyboardModifiers() << false << std::optional(2)
                                        << std::optional<int>() << QSet<int>{2} << std::optional<int>();
        QTest::newRow("preview/program: staged")
            << Mode::previewProgram << Qt::KeyboardModifiers() << false << std::optional<int>() << std::optional(2)
            << QSet<int>{2} << std::optional<int>();
        QTest::newRow("Ctrl adds, nothing on air")
            << Mode::direct << Qt::KeyboardModifiers(Qt::ControlModifier) << false << std::optional<int>()
            << std::optional<int>() << QSet<int>{0, 2, 4} << std::optional<int>();
        QTest::newRow("Ctrl+Shift toggles too")
            << Mode::direct << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << false
            << std::optional<int>() << std::optional<int>() << QSet<int>{0, 2, 4} << std::optional<int>();
        QTest::newRow("Shift extends from the anchor")
            << Mode::direct << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << std::optional<int>()
            << std::optional<int>() << QSet<int>{0, 1, 2} << std::optional<int>();
        QTest::newRow("double: on air, then edited in place")
            << Mode::direct << Qt::KeyboardModifiers() << true << std::optional(2) << std::optional<int>()
            << QSet<int>{2} << std::optional(2);
    }

    void clicks()
    {
        QFETCH(Mode, mode);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, doubleClick);
        QFETCH(std::optional<int>, live);
        QFETCH(std::optional<int>, preview);
        QFETCH(QSet<int>, selection);
        QFETCH(std::optional<int>, edited);
        GridRig rig(mode);
        rig.grid().selection().setIndices({0, 4});
        rig.grid().selection().setAnchor(0);
        // Clears the preview so that a staged slide found afterwards can only come from the click.
        rig.live->setPreviewIndex(std::nullopt);
        const std::optional<int> liveBefore = rig.live->liveIndex();
        // A real double click begins with an ordinary press and release, so the single click is
        // sent in both cases and the double click event follows it. That is why the double click
        // row also expects slide 2 on air.
        QTest::mouseClick(rig.viewport(), Qt::LeftButton, modifiers, rig.centre(2));
        if (doubleClick)
            QTest::mouseDClick(rig.viewport(), Qt::LeftButton, modifiers, rig.centre(2));
        QCOMPARE(rig.live->liveIndex(), live ? live : liveBefore);
        QCOMPARE(rig.live->previewIndex(), preview);
        QCOMPARE(rig.grid().selection().indices(), selection);
        // Polled, because the in-place edit need not have begun by the time the mouse event
        // returns.
        QTRY_COMPARE(rig.grid().inlineEdit().index, edited);
        // Every single click on the open song's cells (the first press of a
        // double click too) clears the playlist's row selection.
        QCOMPARE(rig.playlistClears, 1);
    }

    // Runs the same expectations twice: once with an opener written in the test, once with the one
    // PlaylistOpening installs. The second also lets the running order be checked against the
    // playlist.
    void slidesOfAnotherSongOfTheRunningOrder_data()
    {
        QTest::addColumn<bool>("asTheProgramWiresIt");
        QTest::newRow("injected opener") << false;
        QTest::newRow("the program's opener") << true;
    }
    void slidesOfAnotherSongOfTheRunningOrder()
    {
        QFETCH(bool, asTheProgramWiresIt);
        GridRig rig;
        // The second song has three slides while the rig's own has six, so the slide count later
        // tells which of the two is open.
        const QString second = rig.path(QStringLiteral("둘째.vesperon"));
        test::writtenItem(second, test::songOfSlides(3));
        const QString list = rig.path(QStringLiteral("service-playlists.json"));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The list holds three songs, the middle one pointing at a path that does not exist. Only
        // existing songs are counted, so "곡" has song index 0 and "둘째" has index 1, although it is
        // third in the list. Passing both paths to one `arg` call keeps the text of the first from
        // being scanned for the second placeholder.
        file.write(QStringLiteral(R"([{"id":"11111111-1111-1111-1111-111111111111","name":"주일","items":[
            {"id":"22222222-2222-2222-2222-222222222222","kind":"song","note":"","path":"%1","title":"곡"},
            {"id":"33333333-3333-3333-3333-333333333333","kind":"song","note":"","path":"/nowhere/없는 곡.vesperon","title":"없음"},
            {"id":"44444444-4444-4444-4444-444444444444","kind":"song","note":"","path":"%2","title":"둘째"}]}])")
                       .arg(rig.item->info.url.toLocalFile(), second)
                       .toUtf8());
        file.close();
        PlaylistStore playlists(QUrl::fromLocalFile(list), QUrl::fromLocalFile(rig.dir.path()));
        playlists.load();
        // Loading chooses the first playlist; the test starts with none chosen.
        playlists.setSelectedID(std::nullopt);
        // Repeats the rig's `setStores` call, this time with a playlist store. The preset store
        // has to be passed again, since the call takes the whole set.
        rig.area->setStores({nullptr, &rig.presets, nullptr, &playlists});
        QList<PlaylistStore::Item> opened;
        const LibraryStore library(QUrl::fromLocalFile(rig.dir.path()), nullptr,
                                   rig.path(QStringLiteral("index.json")));
        if (asTheProgramWiresIt) {
            PlaylistOpening::connectGrid(rig.grid(), playlists, library, *rig.live);
            const auto programOpener = rig.grid().openPlaylistItem;
            // Wraps the installed opener so that opened items are recorded and the real work still
            // happens. The opener is copied out first: calling the grid's hook from inside its own
            // replacement would recurse without end.
            rig.grid().openPlaylistItem = [&opened, programOpener](const PlaylistStore::Item& item) {
                opened.append(item);
                programOpener(item);
            };
        } else {
            rig.grid().openPlaylistItem = [&](const PlaylistStore::Item& item) {
                opened.append(item);
                // At once, as the grid selects a slide of the song right after.
                rig.live->openNow(
                    test::writtenItem(item.path, SongLoader::load(QUrl::fromLocalFile(item.path)), item.path));
            };
        }
        // A copy of the open song's first section, relabelled with song index 1, is enough to look
        // like a cell of the second song. The slide number is passed separately, so the section's
        // own slides do not matter here.
        SlideGridRules::GridSection other = rig.grid().gridSections().at(0);
        other.songIndex = 1;
        // A known selection, so that the checks below can tell "left alone" from "emptied".
        rig.grid().selection().setIndices({0, 1});

        // No playlist chosen: a click, a double click and a drag do nothing.
        rig.grid().handleSlideClick(1, {}, other, 2);
        // The first argument is the click count, so this is the double click that follows the
        // single one above.
        rig.grid().handleSlideClick(2, {}, other, 2);
        // The leading 1 is the song index. Where the other drag tests pass an empty value for the
        // open song, this names the second song of the running order.
        rig.view().drags().dragSlides(1, std::nullopt, 2, false, QPointF(10, 10));
        QVERIFY(opened.isEmpty());
        QCOMPARE(rig.live->liveIndex(), std::optional<int>());
        QCOMPARE(rig.grid().selection().indices(), (QSet<int>{0, 1}));

        // The second existing song of the list (the missing one does not count)
        // opens, the selection empties and the slide goes on air; Ctrl changes nothing.
        playlists.setSelectedID(QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111")));
        rig.grid().handleSlideClick(1, Qt::ControlModifier, other, 2);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).title, QStringLiteral("둘째"));
        QVERIFY(rig.grid().selection().indices().isEmpty());
        // Index 2 is the last slide of the three-slide song. It can only go live if the song was
        // already open when the slide was chosen, so opening and choosing must happen in that
        // order.
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(2));
        QCOMPARE(rig.live->openDocument()->slides().size(), 3);
        if (asTheProgramWiresIt) {
            // The running order follows the playlist and points at the song now open.
            QTRY_VERIFY(rig.live->browseSongIndex() &&
                        *rig.live->browseSongIndex() < rig.live->browseSongList().size());
            QCOMPARE(rig.live->browseSongList().at(*rig.live->browseSongIndex()).url, QUrl::fromLocalFile(second));
        }
        // The chosen playlist has two existing songs, indices 0 and 1. Index 5 matches neither, so
        // `ensureSongOpen` must report failure.
        other.songIndex = 5;
        QVERIFY(!rig.grid().ensureSongOpen(5));
    }

    // The point (5, 5) lies in the margin, outside the cells. The same click is tried in both
    // output modes; in neither may it put a slide on air.
    void aClickBetweenCellsStagesABlankOnlyInPreviewProgram()
    {
        for (const Mode mode : {Mode::direct, Mode::previewProgram}) {
            GridRig rig(mode);
            QTest::mouseClick(rig.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(rig.live->stagedBlank(), mode == Mode::previewProgram);
            QCOMPARE(rig.live->liveIndex(), std::optional<int>());
        }
    }

    void aSlideThatCannotBeEditedInPlaceOpensTheEditor()
    {
        GridRig rig;
        // The second text element is what rules out in-place editing here; the slides as the rig
        // makes them can be edited in place. It is added straight to the model, so it leaves no
        // undo step.
        rig.live->openDocument()->slides().at(3)->addTextElement(QStringLiteral("둘째"), RVRect3D{0, 0, 0, 10, 10});
        QTest::mouseDClick(rig.viewport(), Qt::LeftButton, {}, rig.centre(3));
        QCOMPARE(rig.live->editingSlideIndex(), std::optional<int>(3));
        QCOMPARE(rig.slideEditors, 1);
        // Exactly one of the two editors may take the double click: the full editor was asked for
        // once, so no inline edit may be running beside it.
        QVERIFY(!rig.grid().inlineEdit().index);
    }

    void contextMenus()
    {
        GridRig rig;
        // Slides 0 to 2 are the whole first group. The first menu is opened on slide 1, inside the
        // selection; the later ones are opened on slide 4, outside it.
        rig.grid().selection().setIndices({0, 1, 2});
        const QList<SlideGridRules::GridSection> sections = rig.grid().gridSections();
        // Built without a parent, so the test owns the menu and `unique_ptr` deletes it.
        std::unique_ptr<QMenu> menu(rig.grid().slideContextMenu(sections.at(0), 1, nullptr));
        // The indices used below count separators too: copy is 8, paste 9 and delete 11. Adding an
        // entry or a separator to this menu shifts them. Paste is off because nothing has been
        // copied yet, and clearing the background is off because the slide has none.
        QCOMPARE(titles(*menu),
                 (QStringList{"그룹으로 이동", "그룹 추가", "-", "이 슬라이드 배경 지우기 (off)", "-", "가사 빠른 편집",
                              "슬라이드 편집…", "-", "복사  Ctrl+C", "붙여넣기  Ctrl+V (off)", "-", "슬라이드 삭제"}));
        QMenu* moveTo = menu->actions().at(0)->menu();
        // The cell's own group is offered but greyed out.
        QCOMPARE(titles(*moveTo), (QStringList{"1절 (off)", "후렴"}));
        QMenu* add = menu->actions().at(1)->menu();
        // One entry for each preset plus two more, the last of which leads to editing the presets.
        QCOMPARE(add->actions().size(), rig.presets.presets().size() + 2);
        QCOMPARE(add->actions().last()->text(), QStringLiteral("그룹 종류 편집…"));

        // Copy outside the selection copies that slide alone and keeps the selection.
        std::unique_ptr<QMenu> outside(rig.grid().slideContextMenu(sections.at(1), 4, nullptr));
        outside->actions().at(8)->trigger();
        QVERIFY(rig.live->canPasteSlides());
        QCOMPARE(rig.grid().selection().indices(), (QSet<int>{0, 1, 2}));
        // A fresh menu is built after the copy, and in this one paste must be enabled. It was off
        // in the first menu.
        std::unique_ptr<QMenu> again(rig.grid().slideContextMenu(sections.at(1), 4, nullptr));
        QVERIFY(again->actions().at(9)->isEnabled());
        // Delete outside the selection deletes that slide only.
        again->actions().at(11)->trigger();
        QCOMPARE(rig.live->openSlides().size(), 5);
        // The deleted slide was not in the selection, yet the selection {0, 1, 2} must be empty
        // afterwards.
        QVERIFY(rig.grid().selection().indices().isEmpty());

        // A slide of another song of the running order offers only to open it.
        SlideGridRules::GridSection other = sections.at(0);
        other.songIndex = 1;
        std::unique_ptr<QMenu> foreign(rig.grid().slideContextMenu(other, 0, nullptr));
        QCOMPARE(titles(*foreign), QStringList{"이 곡 열기"});
    }

    // `keys` is a list of words separated by spaces, played in order after "새" has been typed at
    // the end of slide 1's "가사 1". An empty `text` does not mean an empty slide: it marks the row
    // where editing must still be going on.
    void inlineEdits_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("steps");
        QTest::newRow("Return keeps") << "return"
                                      << "가사 1새" << 1;
        QTest::newRow("Shift+Return adds a line feed") << "shift-return return"
                                                       << "가사 1새\n"
                                                       << 1;
        QTest::newRow("Escape drops") << "escape"
                                      << "가사 1" << 0;
        QTest::newRow("Return while composing finishes the syllable only") << "preedit return"
                                                                           << "" << 0;
        QTest::newRow("leaving the editor keeps") << "focus-away"
                                                  << "가사 1새" << 1;
        QTest::newRow("a click on empty grid space keeps") << "background"
                                                           << "가사 1새" << 1;
        QTest::newRow("another song opening keeps it in its own song") << "open-other"
                                                                       << "가사 1새" << 1;
    }

    void inlineEdits()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, steps);
        GridRig rig;
        // Somewhere for the focus to go in the "focus-away" row. It is a child of the area and is
        // deleted with it.
        auto* away = new QLineEdit(rig.area.get());
        away->show();
        QApplication::setActiveWindow(rig.area.get());
        // Qt gives keyboard focus only within the active window, so without this wait the editor's
        // focus check below could not succeed.
        QVERIFY(QTest::qWaitForWindowActive(rig.area.get()));
        QTest::mouseDClick(rig.viewport(), Qt::LeftButton, {}, rig.centre(1));
        QTRY_VERIFY(rig.view().inlineEditor() && rig.view().inlineEditor()->hasFocus());
        SlideTextEditor* editor = rig.view().inlineEditor();
        // The cursor goes to the end first, so the typed syllable follows the old text and gives
        // "가사 1새" wherever the editor had placed the cursor.
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(QStringLiteral("새"));
        // Holding the song keeps it alive and reachable after another one has been opened, so the
        // last row can check that the text went into the song it was typed in.
        const SongPtr song = rig.live->openDocument();
        for (const QString& key : keys.split(u' ')) {
            if (key == u"return")
                QTest::keyClick(editor, Qt::Key_Return);
            else if (key == u"shift-return")
                QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
            else if (key == u"escape")
                QTest::keyClick(editor, Qt::Key_Escape);
            else if (key == u"preedit") {
                // An event with preedit text and no commit string leaves the editor in the middle
                // of a composition, as an input method would. The Return that follows must then
                // not end the edit.
                QInputMethodEvent composing(QStringLiteral("ㅎ"), {});
                QApplication::sendEvent(editor, &composing);
            } else if (key == u"focus-away")
                away->setFocus(Qt::MouseFocusReason);
            else if (key == u"background")
                QTest::mouseClick(rig.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            else if (key == u"open-other") {
                // The pending text is committed while its own song is still the open document.
                // After `open` returns, the controller's open document is the other song.
                rig.grid().commitPendingEdits();
                rig.live->open(test::writtenItem(rig.path(QStringLiteral("둘째.vesperon")), test::songOfSlides(2)));
            }
        }
        // The composing row ends here: slide 1 is still being edited and the song has no undo
        // step.
        if (text.isEmpty()) {
            // Still editing: nothing written yet.
            QCOMPARE(rig.grid().inlineEdit().index, std::optional<int>(1));
            QCOMPARE(rig.undoSteps(), 0);
            return;
        }
        QVERIFY(!rig.grid().inlineEdit().index);
        QCOMPARE(song->slides().at(1)->combinedText(), text);
        // If another song has been opened, the change of document alone satisfies this check, as
        // the undo count no longer speaks for the edited song. The exact count is compared only
        // while the same song is open.
        QCOMPARE(rig.undoSteps() > 0 || rig.live->openDocument() != song, steps > 0);
        if (rig.live->openDocument() == song)
            QCOMPARE(rig.undoSteps(), steps);
        // The edit ends at once, but the editor widget may go a little later, so its removal is
        // polled.
        QTRY_VERIFY(!rig.view().inlineEditor());
    }

    void groupHeaders()
    {
        GridRig rig;
        QList<GroupHeader*> headers = rig.view().headers();
        QCOMPARE(headers.size(), 2);
        GroupHeader* chorus = headers.at(1);
        QCOMPARE(chorus->group()->name, QStringLiteral("후렴"));

        // Renaming trims spaces and tabs; the same name or Escape edits nothing.
        chorus->startRenaming();
        // The same field is used for all three renames below, so the header must still be alive
        // after the first rename has changed the song.
        auto* field = chorus->findChild<QLineEdit*>(QStringLiteral("groupNameField"));
        field->setText(QStringLiteral("  Verse\t "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(rig.live->openDocument()->groups.at(1)->name, QStringLiteral("Verse"));
        QCOMPARE(rig.undoSteps(), 1);
        // Return on the unchanged name and Escape after typing both end the renaming, and the undo
        // count must still be 1 after the two.
        chorus->startRenaming();
        QTest::keyClick(field, Qt::Key_Return);
        chorus->startRenaming();
        field->setText(QStringLiteral("버려짐"));
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(rig.live->openDocument()->groups.at(1)->name, QStringLiteral("Verse"));
        QCOMPARE(rig.undoSteps(), 1);

        // A colour from the palette; the popup closes.
        GroupColorPicker* picker = rig.view().headers().at(1)->openColorPicker();
        // Watches for the picker being destroyed, not just hidden. Deletion may wait for the event
        // loop, so the count is polled further down.
        QSignalSpy closed(picker, &QObject::destroyed);
        // The colour and the place to click are taken from two lists by the same index, which
        // relies on the picker laying out its swatches in palette order.
        const GroupPalette::Swatch swatch = GroupPalette::swatches().at(3);
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->swatchRects().at(3).center());
        QCOMPARE(rig.live->openDocument()->groups.at(1)->color, swatch.color);
        QCOMPARE(rig.undoSteps(), 2);
        QTRY_COMPARE(closed.size(), 1);

        // Deleting is offered while the song has two groups, and puts the slides in the other group.
        std::unique_ptr<QMenu> menu(rig.view().headers().at(0)->buildMenu(nullptr));
        QCOMPARE(titles(*menu), (QStringList{"이름 바꾸기…", "-", "그룹 삭제 (슬라이드는 앞 그룹으로)"}));
        // Index 2 is the delete entry, after rename and the separator. The first group has no
        // group before it, so its three slides join the one that remains, which then holds all
        // six. This is the third undo step, after the rename and the colour.
        menu->actions().at(2)->trigger();
        QCOMPARE(rig.live->openDocument()->groups.size(), 1);
        QCOMPARE(rig.live->openDocument()->groups.at(0)->slides.size(), 6);
        QCOMPARE(rig.undoSteps(), 3);
        QTRY_COMPARE(rig.view().headers().size(), 1);
        std::unique_ptr<QMenu> single(rig.view().headers().at(0)->buildMenu(nullptr));
        QVERIFY(!single->actions().at(2)->isEnabled());
        // Calls the controller directly, past the greyed menu entry: the last group must also be
        // kept there, with no step added.
        rig.grid().deleteGroup(rig.live->openDocument()->groups.at(0));
        QCOMPARE(rig.undoSteps(), 3);
    }

    void aGroupDraggedPastAnEmptyGroupLandsWhereItsBlockWent()
    {
        GridRig rig;
        // 1절 (s0–s2), an empty group, 후렴 (s3–s5).
        QVERIFY(rig.live->requestSongEdit(
            [](Song& song) {
                // Inserted at index 1, so the order becomes g1, ge, g2. An empty group still gets
                // a header and a block, and that block is what the drag has to pass.
                song.groups.insert(1, std::make_shared<SlideGroup>(QStringLiteral("ge"), QStringLiteral("빈"),
                                                                   RVColor::clear, QList<SlidePtr>{}));
                return true;
            },
            LiveController::SaveTiming::later));
        // Taken after the insertion, so the comparisons below count only what the drag adds.
        const int steps = rig.undoSteps();
        // Gives the view a chance to lay out the new group before block frames and headers are
        // read.
        QCoreApplication::processEvents();
        const QHash<QString, QRectF> blocks = rig.view().drags().groupBlockFrames();
        QCOMPARE(blocks.size(), 3);
        // 후렴's handle goes up by the mouse, its block's centre just above the
        // empty group's top and below 1절's centre.
        QVERIFY(blocks.value("ge").top() - 2 > blocks.value("g1").center().y());
        const SlideGroupPtr chorus = rig.live->openDocument()->groups.at(2);
        QList<GroupHeader*> headers = rig.view().headers();
        QCOMPARE(headers.size(), 3);
        QWidget* handle = headers.at(2)->dragHandle();
        QVERIFY(handle);
        // Fixed points of the window: the handle itself rises with its block.
        QWidget* window = rig.area.get();
        // The mouse events are sent to the handle's child widget, not to the handle itself.
        auto* catcher = handle->findChild<QWidget*>();
        QVERIFY(catcher);
        const QPoint press = handle->mapTo(window, handle->rect().center());
        // Maps from window coordinates again on each use, because the handle moves with its block
        // during the drag. A point mapped once would drift along with it and understate the
        // distance.
        const auto at = [&](int up) { return catcher->mapFrom(window, press - QPoint(0, up)); };
        // The distance that brings the centre of g2's block 2 points above the top of the empty
        // block. With the centre at 500 and that top at 300, the rise is 202 and the centre ends
        // at 298.
        const int rise = int(blocks.value("g2").center().y() - blocks.value("ge").top()) + 2;
        QTest::mousePress(catcher, Qt::LeftButton, {}, at(0));
        // Multiplying before dividing makes the last move land exactly on the full rise. For a
        // rise of 202 the moves go to 25, 50, 75 and so on up to 202.
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(catcher, at(rise * step / 8));
        QVERIFY(rig.grid().groupReorder().dragging());
        QTest::mouseRelease(catcher, Qt::LeftButton, {}, at(rise));
        QCOMPARE(test::layoutOf(*rig.live->openDocument()), QStringLiteral("g1:s0,s1,s2 g2:s3,s4,s5 ge:"));
        QCOMPARE(rig.undoSteps(), steps + 1);
        // Let go where it started: nothing edited.
        rig.view().drags().dragGroup(chorus, std::nullopt, false);
        // The last argument tells whether the drag has ended. The pointer did not move between the
        // two calls, so the group is let go in its own place and no step is added.
        rig.view().drags().dragGroup(chorus, std::nullopt, true);
        QCOMPARE(rig.undoSteps(), steps + 1);
    }

    void aSlideDraggedByTheMouseMovesOnceAndLands()
    {
        GridRig rig;
        // The drag starts on slide 0, which belongs to the selection, so slide 1 must travel with
        // it.
        rig.grid().selection().setIndices({0, 1});
        const QPoint from = rig.centre(0);
        const QPoint to = rig.view().cellRect({std::nullopt, 4}).value().center().toPoint() + QPoint(30, 0);
        QTest::mousePress(rig.viewport(), Qt::LeftButton, {}, from);
        // Moves in small steps, as a hand would, so that the grid sees the drag start and then
        // follow.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(rig.viewport(), from + (to - from) * step / 10);
        // Checked before the release, while the drag is still on: the ghost has a place and the
        // two carried cells are hidden from the grid.
        QVERIFY(rig.grid().dragGhost().location());
        QCOMPARE(rig.grid().reflow().hidden(), (QSet<int>{0, 1}));
        QTest::mouseRelease(rig.viewport(), Qt::LeftButton, {}, to);
        // The preview made room at the head of the chorus, where the two slides went.
        QCOMPARE(test::layoutOf(*rig.live->openDocument()), QStringLiteral("g1:s2 g2:s0,s1,s3,s4,s5"));
        QCOMPARE(rig.undoSteps(), 1);
        // Landed slides are named by their new positions. The order is now s2, s0, s1, s3 and so
        // on, so the two dropped slides are at 1 and 2.
        QCOMPARE(rig.grid().reflow().landed(), (QSet<int>{1, 2}));
        QVERIFY(rig.grid().selection().indices().isEmpty());
        QVERIFY(!rig.grid().dragGhost().location());
        QTRY_VERIFY(rig.grid().reflow().offsets().isEmpty());
    }

    void noSlideIsDraggedInAnArrangement()
    {
        GridRig rig;
        const SongPtr song = rig.live->openDocument();
        // The arrangement plays the two groups in reverse. It is appended to the song directly,
        // not through a song edit, so the undo count can still be expected to be 0 at the end.
        const SongArrangement reversed{QStringLiteral("역순"), QStringLiteral("a1"), {"g2", "g1"}};
        song->arrangements.append(reversed);
        rig.live->selectArrangement(reversed);
        QCoreApplication::processEvents();
        const QString before = test::openOrder(*rig.live);
        const QPoint from = rig.centre(0);
        QTest::mousePress(rig.viewport(), Qt::LeftButton, {}, from);
        // The same kind of press and move that starts a drag elsewhere. Here no ghost may appear,
        // and the release must leave the order alone.
        QTest::mouseMove(rig.viewport(), from + QPoint(200, 0));
        QVERIFY(!rig.grid().dragGhost().location());
        QTest::mouseRelease(rig.viewport(), Qt::LeftButton, {}, from + QPoint(200, 0));
        QCOMPARE(test::openOrder(*rig.live), before);
        QCOMPARE(rig.undoSteps(), 0);
    }

    // A group dragged by its handle on a stepped clock: the other block makes
    // room along the drag spring, the dropped block is first drawn where it
    // was let go and glides home along the drop spring, and its glow fades
    // once its landing time is over; with reduced motion each change is drawn
    // at once.
    void groupBlocksSpringAndTheDroppedOneGlidesHome_data() { motionRows(); }

    void groupBlocksSpringAndTheDroppedOneGlidesHome()
    {
        QFETCH(bool, reduced);
        GridRig rig;
        double now = 0;
        GridMotion& motion = steppedMotion(rig, now, reduced);
        // Advances the motion to `now` before reading, so the geometry belongs to the time just
        // set. Headers are looked up by name on each call, which keeps working after the groups
        // change places. A missing header gives -1000, which no expected position here comes near.
        const auto headerTop = [&](const QString& name) {
            rig.view().stepMotion();
            for (GroupHeader* header : rig.view().headers())
                if (header->group()->name == name)
                    return header->geometry().top();
            return -1000;
        };
        const int verseTop = headerTop("1절");
        const int chorusTop = headerTop("후렴");
        const SlideGroupPtr chorus = rig.live->openDocument()->groups.at(1);
        SlideGridDrags& drags = rig.view().drags();

        // 후렴's block goes 20 points above 1절's place: 1절 makes room below it.
        const int rise = chorusTop - verseTop + 20;
        // Only the difference between pointer positions counts, so 1000 is an arbitrary start.
        // With 1절 at 40 and 후렴 at 240, the rise is 220, and the dragged header must stand at 20,
        // which is 20 above 1절's place. It follows the pointer directly, with no spring.
        rig.grid().groupPointerY = 1000;
        drags.dragGroup(chorus, std::nullopt, false);
        rig.grid().groupPointerY = 1000 - rise;
        drags.dragGroup(chorus, std::nullopt, false);
        QCOMPARE(headerTop("후렴"), verseTop - 20);
        // The controller holds the final offset of the other block, while the header's geometry
        // shows how far the spring has brought it. The offset is rounded to whole pixels for the
        // comparison.
        const int room = int(std::lround(rig.grid().groupReorder().offsets().value("g1")));
        QVERIFY(room > 0);
        const int spring = Motion::dragSpring().durationMs;
        // At time 0 the block has not moved yet, and at a tenth of the spring's duration it must
        // be on its way. With reduced motion there is no in-between position to check.
        if (!reduced) {
            QCOMPARE(headerTop("1절"), verseTop);
            now = spring / 10.0;
            QVERIFY(headerTop("1절") > verseTop && headerTop("1절") < verseTop + room);
        }
        now = spring;
        QCOMPARE(headerTop("1절"), verseTop + room);

        // Let go 10 points above the new first place.
        rig.grid().groupPointerY = 1000 - rise + 10;
        drags.dragGroup(chorus, std::nullopt, false);
        // Ends the drag at the position just set. The pointer is 10 lower than before, so the
        // header is released at 10 above the first place, and the glide home starts there.
        drags.dragGroup(chorus, std::nullopt, true);
        QCOMPARE(test::layoutOf(*rig.live->openDocument()), QStringLiteral("g2:s3,s4,s5 g1:s0,s1,s2"));
        QCOMPARE(headerTop("후렴"), verseTop - 10);
        // 1절 must not jump on the drop: the place it gets in the new order is the one it had
        // already made room for.
        QCOMPARE(headerTop("1절"), verseTop + room);
        QCOMPARE(motion.blockGlow.value("g2", now), 1.0);
        // The offsets are cleared in real time, while `now` stands still. That is why the dropped
        // header can still be expected at its release point on the lines after this.
        QTRY_VERIFY(rig.grid().groupReorder().offsets().isEmpty());
        const double settled = now;
        if (!reduced) {
            QCOMPARE(headerTop("후렴"), verseTop - 10);
            // The release point is above the target, so moving home means a growing top edge.
            // After the full duration it must be exactly at the first place.
            now = settled + Motion::dropSpring().durationMs / 10.0;
            QVERIFY(headerTop("후렴") > verseTop - 10);
        }
        now = settled + Motion::dropSpring().durationMs;
        QCOMPARE(headerTop("후렴"), verseTop);

        // The glow holds for the landing time, then fades.
        QTRY_VERIFY(!rig.grid().groupReorder().landed());
        if (!reduced) {
            QCOMPARE(motion.blockGlow.value("g2", now), 1.0);
            // Asks for the glow at a later time without moving the clock, to see it halfway
            // through the fade.
            const double glow = motion.blockGlow.value("g2", now + GridMotion::blockGlowFadeMs / 2.0);
            QVERIFY(glow > 0 && glow < 1);
            now += GridMotion::blockGlowFadeMs;
        }
        QCOMPARE(motion.blockGlow.value("g2", now), 0.0);
        // Once the springs and the glow have run out, the motion must report that it is at rest.
        QVERIFY(!motion.isMoving());
    }

    // A slide dragged into the group above on a stepped clock: the header
    // below moves down a row along the drag spring, the landed cells are lit
    // at once, and their glow fades after the landing time.
    void headersFollowASlideDragAndTheLandingFades_data() { motionRows(); }

    void headersFollowASlideDragAndTheLandingFades()
    {
        QFETCH(bool, reduced);
        GridRig rig;
        double now = 0;
        GridMotion& motion = steppedMotion(rig, now, reduced);
        const auto chorusTop = [&] {
            rig.view().stepMotion();
            return rig.view().headers().at(1)->geometry().top();
        };
        const int before = chorusTop();
        SlideGridDrags& drags = rig.view().drags();
        // Slide 3 is the first of the lower group and slide 2 the last of the upper one, so the
        // drag crosses the border between the groups.
        const QRectF from = rig.view().cellRect({std::nullopt, 3}).value();
        const QRectF last = rig.view().cellRect({std::nullopt, 2}).value();
        // `dragSlides` takes its point relative to the top left of the dragged cell. The first
        // call therefore passes the cell's own centre, and later calls subtract `from.topLeft()`
        // from a point in the grid.
        const QPointF grab(from.width() / 2, from.height() / 2);
        drags.dragSlides(std::nullopt, std::nullopt, 3, false, grab);
        // Past the end of 1절's row.
        drags.dragSlides(std::nullopt, std::nullopt, 3, false,
                         last.center() + QPointF(last.width() * 0.4, 0) - from.topLeft());
        // The aim is 0.4 of a cell's width right of slide 2's centre, or 180 into a cell 200 wide,
        // so the slide goes after it. 1절 then needs space for a fourth slide, which shows as a
        // positive offset of the next header.
        const double down = rig.grid().reflow().headerOffsets().value(rig.view().sections().at(1).id);
        QVERIFY(down > 0);
        if (!reduced) {
            QCOMPARE(chorusTop(), before);
            now = Motion::dragSpring().durationMs / 10.0;
            QVERIFY(chorusTop() > before && chorusTop() < before + down);
        }
        now = Motion::dragSpring().durationMs;
        QCOMPARE(chorusTop(), before + int(std::lround(down)));

        // Drops at the very point of the last move, so the song must take the order that the
        // preview showed.
        drags.dragSlides(std::nullopt, std::nullopt, 3, true,
                         last.center() + QPointF(last.width() * 0.4, 0) - from.topLeft());
        QCOMPARE(test::layoutOf(*rig.live->openDocument()), QStringLiteral("g1:s0,s1,s2,s3 g2:s4,s5"));
        // The slide has changed its group but not its index: after s0, s1 and s2 it is still
        // number 3. Landed cells and their glow are both keyed by that index.
        QCOMPARE(rig.grid().reflow().landed(), QSet<int>{3});
        QCOMPARE(motion.cellGlow.value(3, now), 1.0);
        // The landing time runs on real time, so it is waited out here. The glow stays full until
        // then and starts to fade from the unchanged `now`.
        QTRY_VERIFY(rig.grid().reflow().landed().isEmpty());
        if (!reduced) {
            QCOMPARE(motion.cellGlow.value(3, now), 1.0);
            const double glow = motion.cellGlow.value(3, now + GridMotion::cellGlowFadeMs / 2.0);
            QVERIFY(glow > 0 && glow < 1);
            now += GridMotion::cellGlowFadeMs;
        }
        QCOMPARE(motion.cellGlow.value(3, now), 0.0);
    }

    // `background` is the file name slide 2 must end up with, or empty for none, and `imported` is
    // how many files reach the import hook. The order of the files matters: a picture behind a
    // song file still becomes the background and nothing is imported, but behind an audio file
    // both go to the import.
    void fileDrops_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("onSlide");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("background");
        QTest::addColumn<int>("imported");
        QTest::newRow("picture on a slide") << QStringList{"bg.png"} << true << false << "bg.png" << 0;
        QTest::newRow("picture with a song file, song first")
            << QStringList{"곡.pro6", "bg.png"} << true << false << "bg.png" << 0;
        QTest::newRow("audio first goes to the import")
            << QStringList{"hymn.mp3", "bg.png"} << true << false << "" << 2;
        QTest::newRow("song file on a slide") << QStringList{"곡.pro6"} << true << false << "" << 1;
        QTest::newRow("empty grid space") << QStringList{"bg.png"} << false << false << "" << 1;
        QTest::newRow("locked: the slide, not the air") << QStringList{"bg.png"} << true << true << "bg.png" << 0;
    }

    void fileDrops()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, onSlide);
        QFETCH(bool, locked);
        QFETCH(QString, background);
        QFETCH(int, imported);
        GridRig rig;
        if (locked)
            rig.live->toggleOutputLock();
        QList<QUrl> urls;
        for (const QString& name : files) {
            const QString path = rig.path(name);
            // Pictures are written as real images and the others as one-byte files, since only the
            // pictures have to serve as a background.
            urls << QUrl::fromLocalFile(name.endsWith(u".png") ? writePicture(path) : touch(path));
        }
        dropOn(rig.viewport(), onSlide ? rig.centre(2) : QPoint(5, 5), urls);
        // The highlight of the drop target must be gone as soon as the drop has been handled,
        // whatever happens to the files.
        QVERIFY(!rig.grid().dropFeedback().target());
        // Waits for whichever result the row expects, since neither need be there when the drop
        // event returns. The exact checks follow once it has arrived.
        QTRY_VERIFY(!background.isEmpty() ? rig.live->openSlides().at(2).slide->background.has_value()
                                          : rig.imported.size() == imported);
        const auto cue = rig.live->openSlides().at(2).slide->background;
        QCOMPARE(cue ? cue->url.fileName() : QString(), background);
        QCOMPARE(rig.imported.size(), imported);
        // The background dropped on a slide also goes on air, except under the output lock: there
        // the slide keeps it, the air stays without one, and the refusal is noted.
        const auto& air = rig.live->backgroundMedia();
        QCOMPARE(air ? air->url.fileName() : QString(), locked ? QString() : background);
        QCOMPARE(rig.live->lockRefusedAt().has_value(), locked);
    }

    void headerRows()
    {
        GridRig empty(Mode::direct, 0);
        auto* title = empty.area->findChild<QLabel*>(QStringLiteral("songTitle"));
        QCOMPARE(title->text(), QStringLiteral("곡 없음"));
        // `isHidden` looks at the widget's own hidden state and not at its ancestors, so these
        // checks do not pass merely because a parent is not shown.
        QVERIFY(empty.area->findChild<QLabel*>(QStringLiteral("slideCount"))->isHidden());
        QVERIFY(empty.area->findChild<QToolButton*>(QStringLiteral("groupStartMenu"))->isHidden());
        QVERIFY(empty.area->findChild<QPushButton*>(QStringLiteral("editSlideButton"))->isHidden());
        QVERIFY(empty.area->showsEmptyState());

        GridRig rig;
        QCOMPARE(rig.area->findChild<QLabel*>(QStringLiteral("songTitle"))->text(), QStringLiteral("곡"));
        QCOMPARE(rig.area->findChild<QLabel*>(QStringLiteral("slideCount"))->text(), QStringLiteral("6장"));
        auto* strip = rig.area->findChild<QWidget*>(QStringLiteral("selectionStrip"));
        // One selected slide is not enough for the strip; it appears for the three selected next.
        rig.grid().selection().setIndices({1});
        QVERIFY(strip->isHidden());
        rig.grid().selection().setIndices({1, 3, 4});
        QVERIFY(!strip->isHidden());
        QCOMPARE(rig.area->findChild<QLabel*>(QStringLiteral("selectionCount"))->text(), QStringLiteral("3장 선택됨"));
        // Deletes through the strip's button, so three of the six slides remain and the undo
        // button has something to undo.
        rig.area->findChild<QPushButton*>(QStringLiteral("deleteSelectionButton"))->click();
        QCOMPARE(rig.live->openSlides().size(), 3);
        auto* undo = rig.area->findChild<QToolButton*>(QStringLiteral("undoButton"));
        QVERIFY(undo->isEnabled());
        // Undo waits while a lyric is edited in place.
        rig.grid().beginSlideEdit(0);
        QVERIFY(!undo->isEnabled());
        rig.grid().cancelInlineEdit();
        QVERIFY(undo->isEnabled());
        QCOMPARE(rig.area->findChild<QToolButton*>(QStringLiteral("slideSizeMenu"))->text(),
                 QStringLiteral("1920×1080 · 16:9"));
    }

    void aResizeThatChangesNothingLeavesNoStep()
    {
        GridRig rig;
        // The song already has this size, so there must be no undo step and no unsaved change. The
        // second call, with a different size, must add exactly one.
        rig.grid().resizeOpenSong(1920, 1080);
        QCOMPARE(rig.undoSteps(), 0);
        QVERIFY(!rig.live->hasUnsavedChanges());
        rig.grid().resizeOpenSong(1024, 768);
        QCOMPARE(rig.undoSteps(), 1);
        QCOMPARE(rig.live->openDocument()->authoredSize, QSizeF(1024, 768));
    }

    void theLibraryIsResizedUnderItsOwnTitle()
    {
        GridRig rig(Mode::direct, 0);
        const QString songs = rig.path(QStringLiteral("songs"));
        // One song has the default size and the other is already 1024×768, so the resize must
        // change one file and pass over the other. The summary checked below counts the two
        // separately.
        test::writtenItem(songs + QStringLiteral("/가.vesperon"), test::songOfSlides(2));
        test::writtenItem(songs + QStringLiteral("/나.vesperon"), test::songOfSlides(2, QSizeF(1024, 768)));
        LibraryStore library(QUrl::fromLocalFile(songs), nullptr, rig.path(QStringLiteral("index.json")));
        library.reload();
        // `reload` may finish later, so the test waits for both songs before the library is handed
        // to the area.
        QTRY_COMPARE(library.items().size(), 2);
        rig.area->setStores({&library, &rig.presets, nullptr, nullptr});
        QMenu sizes;
        rig.grid().fillSlideSizeMenu(sizes);
        QCOMPARE(sizes.actions().size(), 6);
        // The last entry is the submenu for the whole library, and its third size is 1024×768, as
        // the question checked below confirms. `trigger` returns with the dialog still open, so
        // the test can answer it.
        sizes.actions().last()->menu()->actions().at(2)->trigger();
        QMessageBox* ask = rig.area->libraryResizeDialog();
        QVERIFY(ask);
        QCOMPARE(ask->text(), QStringLiteral("라이브러리 전체를 1024×768 · 4:3로 바꿀까요?"));
        // The confirm button is found by its label, so changing that word would leave the question
        // unanswered and the wait below would time out.
        for (QAbstractButton* button : ask->buttons())
            if (button->text() == QStringLiteral("바꾸기"))
                button->click();
        // The summary appears only after the library has been worked through, hence a limit longer
        // than the usual QTRY one.
        QTRY_VERIFY_WITH_TIMEOUT(rig.area->librarySummary(), 10000);
        QCOMPARE(rig.area->librarySummary()->windowTitle(), QStringLiteral("라이브러리 비율 변경"));
        QCOMPARE(rig.area->librarySummary()->text(), QStringLiteral("1곡을 바꿨습니다. 1곡은 이미 그 비율입니다."));
        // Reads the file again from disk, which shows that the new size was saved and not just
        // held in memory.
        const SongPtr reread = SongLoader::load(QUrl::fromLocalFile(songs + QStringLiteral("/가.vesperon")));
        QCOMPARE(reread->authoredSize, QSizeF(1024, 768));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it.
QTEST_MAIN(tst_SlideGrid)
#include "tst_SlideGrid.moc"
