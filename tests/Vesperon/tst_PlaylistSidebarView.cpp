// The playlist sidebar under the offscreen platform: creating, renaming and
// deleting playlists; rows with their marks and the status line; clicks that
// open only at a release that was no drag; the row menu; reordering by real
// mouse drags; dropped files; the control window's keys on the rows.
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Playlists/PlaylistOpening.h>
#include <Vesperon/Playlists/PlaylistRowView.h>
#include <Vesperon/Playlists/PlaylistSidebarView.h>
#include <Vesperon/Widgets/ClickCatcher.h>
#include <Vesperon/Widgets/PanelSlot.h>

#include <ServiceKit/Library/LibrarySearchIndex.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistSelection.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <ServiceKit/SlideGrid/PanelReorder.h>
#include <Support/TestFiles.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesperon;

namespace {

using Kind = PlaylistStore::Item::Kind;

// Members are built in this order and destroyed in reverse: root needs dir, the stores need root,
// and the folder is deleted only after the view and the stores are gone.
struct Rig {
    QTemporaryDir dir;
    QString root = dir.path() + QLatin1Char('/');
    PlaylistStore store{QUrl::fromLocalFile(root + QStringLiteral("service-playlists.json")),
                        QUrl::fromLocalFile(root + QStringLiteral("songs"))};
    LibraryStore library{QUrl::fromLocalFile(root + QStringLiteral("songs")), nullptr,
                         root + QStringLiteral("index.json")};
    PlaylistSelection selection;
    std::unique_ptr<PlaylistSidebarView> view;
    QList<PlaylistStore::Item> opened;
    int selects = 0;
    QStringList revealed;

    Rig()
    {
        view = std::make_unique<PlaylistSidebarView>(store, library, selection);
        // The callbacks only record what the view reports, so a test can count opens, selections
        // and reveals. They capture this, so a Rig has to stay where it was built.
        view->onOpen = [this](const PlaylistStore::Item& item) { opened.append(item); };
        view->onSelect = [this] { ++selects; };
        view->onReveal = [this](const QString& path) { revealed << path; };
        view->resize(280, 420);
    }

    // A playlist of entries "kind:name[:note]"; files are made for names not starting with "gone".
    QUuid playlist(const QStringList& entries)
    {
        // The tests read this playlist back through selectedPlaylist() without selecting it, so
        // they rely on create() also making the new playlist the selected one.
        const QUuid id = store.create(QStringLiteral("주일")).id;
        for (const QString& entry : entries) {
            // "media:clip.mp4:전주 없이" gives the kind, the file name and the note. An entry without
            // a note has two parts, and value(2) then yields an empty string, where at(2) would be
            // out of range. A colon inside a name or note would split it.
            const QStringList parts = entry.split(QLatin1Char(':'));
            const QString path = root + parts.at(1);
            if (!parts.at(1).startsWith(QLatin1String("gone")))
                [&] { QVERIFY(test::writeFile(path)); }();
            // The title is the file name without its last suffix, so "a.vesperon" becomes "a"; the
            // expected orders in the tests are written with these titles.
            store.append({QUuid::createUuid(), parts.at(0) == QLatin1String("media") ? Kind::media : Kind::song, path,
                          QFileInfo(path).completeBaseName(), parts.value(2)},
                         id);
        }
        return id;
    }

    // Gives an empty list both for an empty playlist and when no playlist is selected.
    QStringList titles() const
    {
        QStringList names;
        if (const auto playlist = store.selectedPlaylist())
            for (const PlaylistStore::Item& item : playlist->items)
                names << item.title;
        return names;
    }

    PlaylistRowView* row(int index) const { return view->rows().at(index); }
    QString text(const char* name) const { return view->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    bool shows(const char* name) const
    {
        // isVisibleTo() asks whether the widget would be visible if the view were, so this also
        // works in tests that never show the view.
        return view->findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(view.get());
    }
    // The page currently on top of the stack; the tests tell the empty state from the rows by its
    // object name.
    QWidget* body() const { return view->findChild<QStackedWidget*>()->currentWidget(); }

    void show()
    {
        view->show();
        // On failure this returns from show() only. The test is marked as failed but still runs
        // on.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
};

// A mouse event at a point of the screen: the dragged row moves under the
// pointer, so its own coordinates of the pointer change as it follows.
void mouseAt(QWidget* target, QEvent::Type type, QPoint global, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // button names what caused the event and buttons what is held down after it: a move has no
    // cause but keeps the left button held, and a release names the left button with nothing held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The reorder model reads the pointer from the platform, as it does on a desktop.
    QCursor::setPos(global);
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons, modifiers);
    // sendEvent() delivers at once, so the view's direct reactions are done when this returns and
    // can be checked without waiting.
    QApplication::sendEvent(target, &event);
}

void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The point is turned into a screen position at the time of the call. For a row that follows
    // the pointer, each call would start from a shifted origin, so drag() works with screen points
    // instead.
    mouseAt(target, type, target->mapToGlobal(at), modifiers);
}

void click(PlaylistRowView* row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The centre is measured on the row but sent to its catcher, which holds as long as the
    // catcher covers the row from the same corner.
    const QPoint centre = row->rect().center();
    mouse(row->catcher(), QEvent::MouseButtonPress, centre, modifiers);
    mouse(row->catcher(), QEvent::MouseButtonRelease, centre, modifiers);
}

// Presses the row, moves just past the drag threshold (where the drag
// begins), then on by `travel` in steps, and releases.
void drag(PlaylistRowView* row, int travel)
{
    ClickCatcher* catcher = row->catcher();
    // Taken once, before the press, so all later points count from where the row stood at the
    // start.
    const QPoint start = catcher->mapToGlobal(row->rect().center());
    // The 7 pixels go in the direction of travel, so the drag never begins by moving the opposite
    // way.
    const QPoint begun = start + QPoint(0, travel < 0 ? -7 : 7);
    mouseAt(catcher, QEvent::MouseButtonPress, start);
    mouseAt(catcher, QEvent::MouseMove, begun);
    // Multiplying before dividing makes the last step exact: a travel of 96 gives 19, 38, 57, 76
    // and 96, so the release happens where the last move ended.
    for (int step = 1; step <= 5; ++step)
        mouseAt(catcher, QEvent::MouseMove, begun + QPoint(0, travel * step / 5));
    mouseAt(catcher, QEvent::MouseButtonRelease, begun + QPoint(0, travel));
}

QStringList texts(const QMenu& menu)
{
    QStringList result;
    // Separators keep a place in the list, so an index into these texts is also the index into
    // menu.actions().
    for (QAction* action : menu.actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// The caller owns the returned object.
QMimeData* urls(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> list;
    for (const QString& path : paths)
        list << QUrl::fromLocalFile(path);
    data->setUrls(list);
    return data;
}

// Drops the files on the view; whether the drop was taken.
bool drop(QWidget* view, const QStringList& paths)
{
    // The events only point to the data, so it has to outlive both of them.
    std::unique_ptr<QMimeData> data(urls(paths));
    const QPoint at = view->rect().center();
    // The enter event has to come first: QApplication hands a drop to the widget that accepted the
    // enter. If it is refused, the drop reaches no widget and stays unaccepted, which drop()
    // reports as false.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &dropped);
    return dropped.isAccepted();
}

} // namespace

class tst_PlaylistSidebarView : public QObject {
    Q_OBJECT

private slots:
    void createRenameDelete()
    {
        Rig rig;
        rig.show();
        auto* picker = rig.view->findChild<QComboBox*>(QStringLiteral("playlistPicker"));
        auto* menu = rig.view->findChild<QToolButton*>(QStringLiteral("playlistMenuButton"));
        QCOMPARE(rig.body()->objectName(), QStringLiteral("playlistsEmptyState"));
        QVERIFY(!picker->isEnabled());
        QVERIFY(!menu->isEnabled());

        // Types a name into the open dialog and presses the button with the given label. The
        // dialog must be open beforehand, and must be gone or hidden afterwards whichever button
        // was pressed.
        const auto answer = [&](const QString& name, const QString& button) {
            QDialog* dialog = rig.view->nameDialog();
            QVERIFY(dialog && dialog->isVisible());
            dialog->findChild<QLineEdit*>()->setText(name);
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == button)
                    b->click();
            QVERIFY(!rig.view->nameDialog() || !rig.view->nameDialog()->isVisible());
        };

        rig.view->findChild<QPushButton*>(QStringLiteral("emptyStateNewPlaylist"))->click();
        QVERIFY(rig.view->isCreating());
        QCOMPARE(rig.view->nameDialog()->findChild<QLineEdit*>()->placeholderText(),
                 QStringLiteral("이름 (예: 주일 1부)"));
        // Space and tab only: confirming such a name creates nothing, yet it closes the dialog and
        // ends the creating state.
        answer(QStringLiteral(" \t "), QStringLiteral("만들기"));
        QVERIFY(rig.store.playlists().isEmpty());
        QVERIFY(!rig.view->isCreating());

        rig.view->findChild<QToolButton*>(QStringLiteral("newPlaylistButton"))->click();
        // The blank text of the attempt before must not reappear when the dialog opens again.
        QCOMPARE(rig.view->newName(), QString());
        answer(QStringLiteral("  주일 1부\t"), QStringLiteral("만들기"));
        rig.view->startCreating();
        answer(QStringLiteral("수요 예배"), QStringLiteral("만들기"));
        QCOMPARE(rig.store.playlists().size(), 2);
        QCOMPARE(rig.store.playlists().first().name, QStringLiteral("주일 1부"));
        // The playlist created last is the selected one, while the store keeps them in order of
        // creation.
        QCOMPARE(rig.store.selectedPlaylist()->name, QStringLiteral("수요 예배"));
        QCOMPARE(picker->currentText(), QStringLiteral("수요 예배"));
        // Entry 0 stands for no playlist, so playlist i of the store is entry i + 1 of the picker.
        QCOMPARE(picker->itemText(0), QStringLiteral("선택 안 함"));
        QCOMPARE(rig.body()->objectName(), QStringLiteral("playlistRows"));
        QVERIFY(menu->isEnabled());

        rig.view->startRenaming();
        QCOMPARE(rig.view->newName(), QStringLiteral("수요 예배"));
        // A blank name leaves the old one in place but still ends the renaming.
        answer(QStringLiteral("   "), QStringLiteral("변경"));
        QCOMPARE(rig.store.selectedPlaylist()->name, QStringLiteral("수요 예배"));
        QCOMPARE(rig.view->renamingID(), std::nullopt);
        rig.view->startRenaming();
        answer(QStringLiteral("다른 이름"), QStringLiteral("취소"));
        QCOMPARE(rig.store.selectedPlaylist()->name, QStringLiteral("수요 예배"));
        rig.view->startRenaming();
        answer(QStringLiteral(" 수요 저녁 "), QStringLiteral("변경"));
        QCOMPARE(rig.store.selectedPlaylist()->name, QStringLiteral("수요 저녁"));
        QCOMPARE(picker->currentText(), QStringLiteral("수요 저녁"));

        picker->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated(), which QComboBox sends only for a choice by
        // the user, so the test emits it itself.
        emit picker->activated(0);
        QCOMPARE(rig.store.selectedID(), std::nullopt);
        QVERIFY(!menu->isEnabled());
        // Playlists exist but none is chosen, so the body shows a prompt to pick one and the hint
        // about dropping.
        QVERIFY(rig.body()->findChild<QLabel*>()->text() == QStringLiteral("플레이리스트를 고르세요"));
        QVERIFY(rig.shows("dropHint"));

        picker->setCurrentIndex(1);
        emit picker->activated(1);
        // Entry 1 is the first playlist. Deleting it must not move the selection on to the one
        // that remains: the picker falls back to entry 0.
        rig.view->deleteSelectedPlaylist();
        QCOMPARE(rig.store.playlists().size(), 1);
        QCOMPARE(rig.store.selectedID(), std::nullopt);
        QCOMPARE(picker->currentIndex(), 0);
    }

    void rowsMarksAndStatus()
    {
        Rig rig;
        // Only the second file is not created, so one of the four entries counts as missing.
        rig.playlist({"song:a.vesperon", "song:gone.vesperon", "media:clip.mp4:전주 없이", "song:b.vesperon"});
        rig.show();
        QCOMPARE(rig.view->rows().size(), 4);
        QCOMPARE(rig.text("entryCount"), QStringLiteral("4개"));
        QVERIFY(rig.shows("missingCount"));
        QVERIFY(rig.view->findChild<QWidget*>(QStringLiteral("missingCount"))
                    ->findChild<QLabel*>()
                    ->text()
                    .startsWith(QStringLiteral("1개 없음")));
        QVERIFY(rig.row(1)->marks().isMissing);
        // The missing text takes the detail line, where the media row below shows its note.
        QCOMPARE(rig.row(1)->findChild<QLabel*>(QStringLiteral("rowDetail"))->text(), QStringLiteral("파일 없음"));
        QVERIFY(rig.row(1)->findChild<QWidget*>(QStringLiteral("missingIcon"))->isVisibleTo(rig.row(1)));
        QCOMPARE(rig.row(2)->findChild<QLabel*>(QStringLiteral("rowDetail"))->text(), QStringLiteral("전주 없이"));
        QVERIFY(!rig.shows("notSavingLine"));

        rig.view->setOpenPath(rig.root + QStringLiteral("b.vesperon"));
        QVERIFY(rig.row(3)->marks().isOpen);
        QVERIFY(rig.row(3)->findChild<QLabel*>(QStringLiteral("rowTitle"))->font().weight() > QFont::Normal);

        // A file that goes away is marked at the next redraw, and no longer opens.
        QVERIFY(QFile::remove(rig.root + QStringLiteral("a.vesperon")));
        // The click causes the redraw that notices the removed file. The row is selected all the
        // same, but nothing is reported as opened, and the missing count goes from 1 to 2.
        click(rig.row(0));
        QVERIFY(rig.row(0)->marks().isMissing);
        QVERIFY(rig.row(0)->marks().isSelected);
        QVERIFY(rig.opened.isEmpty());
        QVERIFY(rig.view->findChild<QWidget*>(QStringLiteral("missingCount"))
                    ->findChild<QLabel*>()
                    ->text()
                    .startsWith(QStringLiteral("2개 없음")));
    }

    void notSavingIsShown()
    {
        Rig rig;
        // This is well-formed JSON, but its id is a number, so the store has to report the file as
        // unreadable after load().
        QVERIFY(test::writeFile(rig.root + QStringLiteral("service-playlists.json"), "[{\"id\":3}]"));
        rig.store.load();
        QVERIFY(rig.store.isUnreadable());
        // The view was built before load() and no event loop has run since, so the line must
        // follow the store's change directly.
        QVERIFY(rig.shows("notSavingLine"));
        QCOMPARE(rig.text("notSavingLine"), PlaylistSidebarView::notSavingText(true, false));
        QCOMPARE(PlaylistSidebarView::notSavingText(false, false), QString());
    }

    void clicksOpenAtAReleaseThatWasNoDrag()
    {
        Rig rig;
        rig.playlist({"song:a.vesperon", "song:b.vesperon", "media:clip.mp4", "song:c.vesperon", "song:d.vesperon"});
        rig.show();
        click(rig.row(1));
        QCOMPARE(rig.opened.size(), 1);
        QCOMPARE(rig.opened.last().title, QStringLiteral("b"));
        QCOMPARE(rig.selection.itemIDs(), (QSet<QUuid>{rig.row(1)->item().id}));
        click(rig.row(3), Qt::ControlModifier);
        click(rig.row(4), Qt::ShiftModifier);
        QCOMPARE(rig.opened.size(), 1);
        // Row 1 was clicked, row 3 added with Ctrl, and the Shift click on row 4 leaves two
        // selected. That fits the range 3 to 4 replacing the earlier set; keeping row 1 as well
        // would give three, and a range from row 1 would give four.
        QCOMPARE(rig.selection.itemIDs().size(), 2);
        // Each of the three clicks reports a selection once, but only the plain one opens.
        QCOMPARE(rig.selects, 3);

        // A press that becomes a drag on a media row: selected, never opened.
        const QStringList before = rig.titles();
        mouse(rig.row(2)->catcher(), QEvent::MouseButtonPress, rig.row(2)->rect().center());
        QVERIFY(rig.opened.size() == 1);
        // 10 pixels are past the drag threshold, yet too short a way to reach another place, so
        // the order stays as it was.
        mouse(rig.row(2)->catcher(), QEvent::MouseMove, rig.row(2)->rect().center() + QPoint(0, 10));
        mouse(rig.row(2)->catcher(), QEvent::MouseButtonRelease, rig.row(2)->rect().center() + QPoint(0, 10));
        QCOMPARE(rig.opened.size(), 1);
        // The press without modifiers has replaced the two rows selected before.
        QCOMPARE(rig.selection.itemIDs(), (QSet<QUuid>{rig.row(2)->item().id}));
        QCOMPARE(rig.titles(), before);
    }

    void rowMenu_data()
    {
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("selectedAfter");
        // The menu is made for row 0 while only row 2 is selected, so removing takes row 0 alone
        // and the selection of one survives.
        QTest::newRow("outside the selection")
            << QList<int>{2} << QStringList{"열기", "-", "목록에서 제거", "파일 관리자에서 보기"}
            << QStringList{"b", "c", "d"} << 1;
        // Row 0 belongs to the selection here, so the remove entry covers all three rows, leaving
        // "d" and an empty selection.
        QTest::newRow("inside a selection of three")
            << QList<int>{0, 1, 2} << QStringList{"열기", "-", "선택한 3개 제거", "파일 관리자에서 보기"}
            << QStringList{"d"} << 0;
    }
    void rowMenu()
    {
        QFETCH(QList<int>, selectedRows);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, left);
        QFETCH(int, selectedAfter);
        Rig rig;
        rig.playlist({"song:a.vesperon", "song:b.vesperon", "song:c.vesperon", "song:d.vesperon"});
        rig.show();
        QSet<QUuid> chosen;
        for (int i : selectedRows)
            chosen.insert(rig.row(i)->item().id);
        rig.selection.setItemIDs(chosen);
        // This is a copy, so it stays valid after the remove action has taken the row away.
        const PlaylistStore::Item first = rig.row(0)->item();
        // Made without a parent, so the test owns the menu and deletes it through the unique_ptr.
        std::unique_ptr<QMenu> made(rig.view->rowMenu(first, nullptr));
        QCOMPARE(texts(*made), menu);
        // Actions are picked by index: 0 opens, 1 is the separator, 2 removes and 3 reveals.
        // Removing comes last because the other two need the entry still in the list.
        made->actions().at(3)->trigger();
        QCOMPARE(rig.revealed, QStringList{first.path});
        made->actions().at(0)->trigger();
        QCOMPARE(rig.opened.size(), 1);
        made->actions().at(2)->trigger();
        QCOMPARE(rig.titles(), left);
        QCOMPARE(rig.selection.itemIDs().size(), selectedAfter);
    }

    void rowsReorderByDragging_data()
    {
        QTest::addColumn<int>("row");
        // The travel is counted in row heights, negative for upwards, so the cases do not depend
        // on the size of a row.
        QTest::addColumn<double>("rowsDown");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("lands");
        // Leaving aside the few pixels that begin the drag, 0 + 2.4 is nearest to index 2, where
        // "a" ends up.
        QTest::newRow("first below the third") << 0 << 2.4 << QStringList{"b", "c", "a", "d"} << true;
        // 3 - 2.4 = 0.6 is nearest to index 1, so "d" lands between "a" and "b".
        QTest::newRow("last above the second") << 3 << -2.4 << QStringList{"a", "d", "b", "c"} << true;
        // 1 + 0.3 stays nearest to index 1, so nothing lands and nothing is written.
        QTest::newRow("back at its own place") << 1 << 0.3 << QStringList{"a", "b", "c", "d"} << false;
    }
    void rowsReorderByDragging()
    {
        QFETCH(int, row);
        QFETCH(double, rowsDown);
        QFETCH(QStringList, order);
        QFETCH(bool, lands);
        Rig rig;
        rig.playlist({"song:a.vesperon", "song:b.vesperon", "song:c.vesperon", "song:d.vesperon"});
        rig.show();
        // The travel is computed from the row height, so the layout has to be done first; with a
        // height of 0 the row would hardly move.
        QTRY_VERIFY(rig.row(0)->height() > 0);
        const QString file = rig.root + QStringLiteral("service-playlists.json");
        const QByteArray before = test::readFile(file);
        const QString dragged = rig.row(row)->item().title;
        drag(rig.row(row), int(rig.row(row)->height() * rowsDown));
        QCOMPARE(rig.titles(), order);
        // The file is compared directly after the release: a real move must be saved by then, and
        // a drag back to its own place must leave the bytes untouched.
        QCOMPARE(test::readFile(file) != before, lands);
        QCOMPARE(rig.view->rowReorder().landed().has_value(), lands);
        // The press opened nothing: only a release that was no drag opens.
        QVERIFY(rig.opened.isEmpty());
        // The offsets may outlast the release while the rows settle, so the test waits for them to
        // clear before it checks which row sits where.
        QTRY_VERIFY(rig.view->rowReorder().offsets().isEmpty());
        QCOMPARE(rig.row(int(order.indexOf(dragged)))->item().title, dragged);
    }

    void droppedFiles()
    {
        Rig rig;
        QVERIFY(test::writeFile(rig.root + QStringLiteral("songs/나의 등대.pro6")));
        QVERIFY(test::writeFile(rig.root + QStringLiteral("x/Hymn.PRO6")));
        QVERIFY(test::writeFile(rig.root + QStringLiteral("x/전주.mp4")));
        QVERIFY(test::writeFile(rig.root + QStringLiteral("x/설교.pdf")));
        // A folder with a movie suffix: the name alone must not be enough for it to be taken.
        QVERIFY(QDir().mkpath(rig.root + QStringLiteral("x/folder.mp4")));
        const QUrl listed = QUrl::fromLocalFile(rig.root + QStringLiteral("songs/나의 등대.pro6"));
        const QList<LibraryItemInfo> infos{
            LibraryItemInfo(listed.toLocalFile(), listed, QStringLiteral("주는 나의 등대"))};
        // The library is filled by hand with a title that differs from the file name, so the check
        // below can tell which of the two an entry got.
        rig.library.apply(infos, std::make_shared<LibrarySearchIndex>(infos));

        // No playlist selected: refused.
        QVERIFY(!drop(rig.view.get(), {rig.root + QStringLiteral("x/전주.mp4")}));
        const QUuid id = rig.playlist({"song:a.vesperon"});
        rig.show();
        // None of these can be listed, so the whole drop is refused and the playlist stays
        // unchanged.
        QVERIFY(!drop(rig.view.get(),
                      {rig.root + QStringLiteral("x/설교.pdf"), rig.root + QStringLiteral("x/folder.mp4")}));
        QCOMPARE(rig.titles(), QStringList{"a"});

        // One usable file is enough for the drop to be taken. Of the five, the PDF and the folder
        // are skipped, and the other three are appended in the order given.
        QVERIFY(drop(rig.view.get(), {rig.root + QStringLiteral("x/전주.mp4"), rig.root + QStringLiteral("x/설교.pdf"),
                                      rig.root + QStringLiteral("x/folder.mp4"), listed.toLocalFile(),
                                      rig.root + QStringLiteral("x/Hymn.PRO6")}));
        // The listed song takes its title from the library, the others from their file names.
        // "Hymn.PRO6" also shows that the case of the suffix does not matter.
        QCOMPARE(rig.titles(), (QStringList{"a", "전주", "주는 나의 등대", "Hymn"}));
        const QList<PlaylistStore::Item> items = rig.store.selectedPlaylist()->items;
        QCOMPARE(items.at(1).kind, Kind::media);
        QCOMPARE(items.at(2).kind, Kind::song);
        QCOMPARE(items.at(3).kind, Kind::song);
        QCOMPARE(items.at(2).path, listed.toLocalFile());
        QCOMPARE(items.at(2).note, QString());
        // A file already there is added again under a new id.
        QVERIFY(drop(rig.view.get(), {rig.root + QStringLiteral("x/전주.mp4")}));
        QCOMPARE(rig.store.selectedPlaylist()->items.size(), 5);
        QVERIFY(rig.store.selectedPlaylist()->items.at(4).id != items.at(1).id);
        Q_UNUSED(id)
    }

    void songListEntry()
    {
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/songs/나의 등대.vesperon"));
        const LibraryItem song(LibraryItemInfo(url.toLocalFile(), url, QStringLiteral("주는 나의 등대")));
        const PlaylistStore::Item first = PlaylistOpening::songEntry(song);
        // Each call makes a new id even for the same song, so a playlist can hold it twice and
        // still tell the entries apart.
        const PlaylistStore::Item second = PlaylistOpening::songEntry(song);
        QCOMPARE(first.kind, Kind::song);
        QCOMPARE(first.path, url.toLocalFile());
        QCOMPARE(first.title, QStringLiteral("주는 나의 등대"));
        QCOMPARE(first.note, QString());
        QVERIFY(!first.id.isNull() && first.id != second.id);
    }

    void controlWindowKeys()
    {
        Rig rig;
        rig.playlist({"song:a.vesperon", "song:b.vesperon", "song:c.vesperon"});
        // Declared before the window that is given its address, so it is destroyed after the
        // window.
        ShortcutStore shortcuts;
        ControlWindow window;
        window.setShortcutStore(&shortcuts);
        // This is the window's own selection, not the one in the rig; the sidebar must be built on
        // it for the window's keys to act on the rows the sidebar selects.
        PlaylistSelection& selection = window.playlistSelection();
        auto* sidebar = new PlaylistSidebarView(rig.store, rig.library, selection);
        window.setPlaylistSidebar(sidebar, &rig.store);
        window.show();
        QApplication::setActiveWindow(&window);
        // The keys are sent only once the window is active, since shortcuts depend on the active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // With no row selected, Ctrl+A is the window's own.
        QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(selection.itemIDs().isEmpty());
        click(sidebar->rows().at(1));
        // The same key selects all three rows now that one of them is selected.
        QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selection.itemIDs().size(), 3);
        // Selecting all moves the anchor to the first entry, away from the clicked row 1.
        QCOMPARE(selection.anchor(), std::optional<QUuid>(rig.store.selectedPlaylist()->items.first().id));
        // Delete removes every selected entry and must also clear the selection and its anchor, so
        // neither keeps the id of a removed entry.
        QTest::keyClick(window.windowHandle(), Qt::Key_Delete);
        QVERIFY(rig.store.selectedPlaylist()->items.isEmpty());
        QVERIFY(selection.itemIDs().isEmpty());
        QCOMPARE(selection.anchor(), std::nullopt);
    }
};

QTEST_MAIN(tst_PlaylistSidebarView)
#include "tst_PlaylistSidebarView.moc"
