// The control window: its frame and columns, divider positions kept across
// restarts, keys driving the live controller while it is on screen, and the
// interim song view of its slide area.
#include <LiveKit/LiveFixtures.h>
#include <LiveKit/Outputs/LiveOutputRoles.h>
#include <LiveKit/RecordingOutputs.h>
#include <Platform/Settings/Settings.h>
#include <Platform/Storage/StoreHealth.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Support/FileSizeLimit.h>
#include <Support/SettingsSandbox.h>
#include <Support/SplitterDrag.h>
#include <Support/TestSupport.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Control/MonitorColumn.h>
#include <Vesperon/Control/StoreFailureLine.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <Vesperon/SlideGrid/SlideArea.h>
#include <Vesperon/SlideGrid/SlideGridView.h>

#include <algorithm>

using namespace vesperon;

namespace {

// Searches the whole widget tree under the window and returns null while no splitter has that
// name. Tests wait on it with QTRY_VERIFY before using the result, since the columns may still be
// missing when the window is first exposed. The pointer belongs to the window and must not be kept
// past its end.
QSplitter* splitNamed(const ControlWindow& window, const QString& name)
{
    return window.findChild<QSplitter*>(name);
}

// The slides the slide grid shows.
int listedSlides(const ControlWindow& window)
{
    // Zero stands both for an empty grid and for a window that has no slide grid, so a caller may
    // ask before the grid is built.
    auto* grid = window.findChild<SlideGridView*>(QStringLiteral("slideGrid"));
    return grid ? int(grid->cells().size()) : 0;
}

// Sets the selection straight on the slide area's controller, with no mouse involved;
// window.slideSelection() then reports the same indices. The slide area has to be built by then,
// as the pointer is used unchecked.
void selectSlides(ControlWindow& window, const QSet<int>& indices)
{
    window.slideArea()->controller().selection().setIndices(indices);
}

// Waits for the window to be active and not just exposed: keys sent to the window handle go to the
// focused widget, and focus needs an active window. Returns false when the wait times out, so wrap
// the call in QVERIFY.
bool showWindow(ControlWindow& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

// Each test builds its own window and, where it needs slides, a LiveRig whose controller it hands
// over with setLiveController(). Input then goes in as key clicks on the window handle or as calls
// on the controller, and the result is read back from the controller, the window's accessors or
// widgets found by object name. Those object names are thus part of what the tests rely on:
// renaming a widget breaks them. Settings are the state that passes from one window to the next,
// which is why they are reset between tests.
class tst_ControlWindow : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    // Runs before each test, so divider positions or other settings stored by one test cannot
    // change the sizes another expects.
    void init() { m_settings.reset(); }

    void opensWithItsColumnsAndOutputBar()
    {
        ControlWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(1500, 940));
        QCOMPARE(window.minimumSize(), QSize(1180, 760));
        // The splitters are looked up with a retry, as they need not be there at the moment the
        // window is exposed. Once the columns are found, the two inner splitters are expected at
        // once.
        QTRY_VERIFY(splitNamed(window, QStringLiteral("quorel.columns")));
        QSplitter* columns = splitNamed(window, QStringLiteral("quorel.columns"));
        QSplitter* sidebar = splitNamed(window, QStringLiteral("quorel.sidebar"));
        QSplitter* gridAndMedia = splitNamed(window, QStringLiteral("quorel.gridAndMedia"));
        QVERIFY(sidebar && gridAndMedia);
        QCOMPARE(columns->count(), 3);
        // findChild() without a name returns a splitter from anywhere below the column, so this
        // ties the sidebar to the left column and the next line ties the grid and media splitter
        // to the centre one.
        QCOMPARE(columns->widget(0)->findChild<QSplitter*>(), sidebar);
        QCOMPARE(columns->widget(1)->findChild<QSplitter*>(), gridAndMedia);
        QCOMPARE(columns->widget(0)->minimumWidth(), 250);
        QCOMPARE(columns->widget(0)->maximumWidth(), 420);
        QCOMPARE(columns->widget(1)->minimumWidth(), 440);
        QCOMPARE(columns->widget(2)->minimumWidth(), 330);
        QCOMPARE(columns->widget(2)->maximumWidth(), 480);
        QCOMPARE(sidebar->widget(0)->objectName(), QStringLiteral("songLibrary"));
        QCOMPARE(sidebar->widget(1)->objectName(), QStringLiteral("playlistSidebar"));
        QCOMPARE(gridAndMedia->widget(0)->objectName(), QStringLiteral("slideArea"));
        QCOMPARE(gridAndMedia->widget(1)->objectName(), QStringLiteral("mediaBin"));
        QVERIFY(columns->widget(2)->findChild<QWidget*>(QStringLiteral("rightColumn")));

        // The centre column takes the extra width; the others start at their ideal widths.
        const QList<int> widths = columns->sizes();
        // Both starting widths lie inside the limits checked above: 300 within 250 to 420, and 360
        // within 330 to 480. The centre width is left out because it depends on what remains of
        // the 1500.
        QCOMPARE(widths.at(0), 300);
        QCOMPARE(widths.at(2), 360);

        // Title row above the columns, output bar below them.
        auto* title = window.findChild<QWidget*>(QStringLiteral("titleRow"));
        auto* bar = window.findChild<QWidget*>(QStringLiteral("outputBar"));
        QVERIFY(title && bar);
        QCOMPARE(title->height(), 30);
        QVERIFY(title->geometry().bottom() < columns->geometry().top());
        QVERIFY(bar->geometry().top() > columns->geometry().bottom());
    }

    void dividerPositionsSurviveARestart()
    {
        QList<int> columnWidths;
        QList<int> sidebarHeights;
        {
            // The inner scope destroys the first window before the second is made, so the second
            // can take its positions only from what the first one left behind. The sizes are
            // copied out beforehand, as the splitters go with their window.
            ControlWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY(splitNamed(window, QStringLiteral("quorel.sidebar")));
            QSplitter* columns = splitNamed(window, QStringLiteral("quorel.columns"));
            QSplitter* sidebar = splitNamed(window, QStringLiteral("quorel.sidebar"));
            // Divider 1 lies between the first and second widget. Moving it by 60 takes the left
            // column from its initial 300 towards 360, still under its maximum of 420.
            test::dragDivider(*columns, 1, 60);
            test::dragDivider(*sidebar, 1, -100);
            columnWidths = columns->sizes();
            sidebarHeights = sidebar->sizes();
            // Proves that the drag took effect. Without it, two windows both opening at the
            // default 300 would compare equal and the test would pass with nothing stored.
            QVERIFY(columnWidths.at(0) > 330);
        }
        ControlWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTRY_VERIFY(splitNamed(again, QStringLiteral("quorel.sidebar")));
        // The sizes are compared with a retry because the restored positions may be applied after
        // the splitters can be found. The whole list is compared, so the neighbours of a moved
        // divider must match too.
        QTRY_COMPARE(splitNamed(again, QStringLiteral("quorel.columns"))->sizes(), columnWidths);
        QTRY_COMPARE(splitNamed(again, QStringLiteral("quorel.sidebar"))->sizes(), sidebarHeights);
    }

    void keysDriveTheLiveControllerWhileTheWindowIsShown()
    {
        test::LiveRig rig;
        ShortcutStore shortcuts;
        ControlWindow window;
        window.setLiveController(rig.live.get());
        window.setShortcutStore(&shortcuts);
        // A controller and a shortcut store are not enough to install the key filter: the window
        // has to be on screen. Hiding it at the end of the test must take the filter away again.
        QVERIFY(!window.isKeyFilterInstalled());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(window.isKeyFilterInstalled());

        // The clicks go to the window handle and not to a chosen widget, so they take the same way
        // through the application as typed keys, the filter included. Live index by step: none,
        // Space 0, Page Down 1, Right 2, Page Up 1.
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(0));
        QTest::keyClick(window.windowHandle(), Qt::Key_PageDown);
        QTest::keyClick(window.windowHandle(), Qt::Key_Right);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(2));
        QTest::keyClick(window.windowHandle(), Qt::Key_PageUp);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(1));
        // B turns the screen black and Period lifts it, so the second check has a state to undo.
        QTest::keyClick(window.windowHandle(), Qt::Key_B);
        QVERIFY(rig.live->isBlack());
        QTest::keyClick(window.windowHandle(), Qt::Key_Period);
        QVERIFY(!rig.live->isBlack());

        window.hide();
        QVERIFY(!window.isKeyFilterInstalled());
    }

    void escapeEndsAnInlineEdit()
    {
        test::LiveRig rig;
        ShortcutStore shortcuts;
        ControlWindow window;
        window.setLiveController(rig.live.get());
        window.setShortcutStore(&shortcuts);
        // A plain field placed in the song library stands for a text field the operator types in.
        // Its parent owns it, so it is not deleted here.
        auto* field = new QLineEdit(window.findChild<QWidget*>(QStringLiteral("songLibrary")));
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The edit is set by hand on the window, while the focus that receives the typed keys is
        // given to the field separately. Escape has to end both.
        window.setInlineEdit({2, QStringLiteral("/songs/곡.vesperon"), QStringLiteral("가사 2"), true});
        field->setFocus();
        // With a field focused, Space is text: it lands in the field and no slide goes live,
        // though the same key takes slide 0 live when no field has the focus.
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        QCOMPARE(field->text(), QStringLiteral(" "));
        QCOMPARE(rig.live->liveIndex(), std::optional<int>());

        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        // Escape must empty the whole record, not just drop the focus, so its four members are
        // checked one by one before the field itself.
        QCOMPARE(window.inlineEdit().index, std::optional<int>());
        QCOMPARE(window.inlineEdit().songID, std::optional<QString>());
        QCOMPARE(window.inlineEdit().text, std::optional<QString>());
        QVERIFY(!window.inlineEdit().focused);
        QVERIFY(!field->hasFocus());
    }

    void editingKeysReachTheirOperations()
    {
        VESPERON_REQUIRE_CORPUS();
        test::LiveRig rig;
        ShortcutStore shortcuts;
        ControlWindow window;
        window.setLiveController(rig.live.get());
        window.setShortcutStore(&shortcuts);
        std::set<int> copied;
        std::set<int> deleted;
        // Starts at -1, which is neither a slide used here nor the empty value, so a paste
        // callback that was not called cannot be mistaken for one called with no position.
        std::optional<int> pastedAfter = -1;
        LibraryItemPtr trashed;
        // The callbacks record what they are given and change nothing. The song therefore keeps
        // its slides through the delete key and stays open after the trash key, which lets the
        // later steps use the same document. The order is positional: delete, trash, copy, one
        // that answers true, paste.
        window.setEditActions({[&](const std::set<int>& indices) { deleted = indices; },
                               [&](const LibraryItemPtr& item) {
                                   trashed = item;
                                   return true;
                               },
                               [&](const std::set<int>& indices) { copied = indices; }, [] { return true; },
                               [&](std::optional<int> after) { pastedAfter = after; }});
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.openSong(test::corpusFile(QStringLiteral("pro6/Amazing Grace.pro6")));
        // Read off the GUI thread: the grid shows it once the controller has it.
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("Amazing Grace — Vesperon"));
        // Two slides that are not neighbours show that the set is passed on as it is, not as a
        // range from 1 to 3.
        selectSlides(window, {1, 3});
        QCOMPARE(window.slideSelection(), (std::set<int>{1, 3}));

        QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(copied, (std::set<int>{1, 3}));
        QTest::keyClick(window.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        // After the highest selected slide, not the first.
        QCOMPARE(pastedAfter, std::optional<int>(3));
        QTest::keyClick(window.windowHandle(), Qt::Key_Delete);
        QCOMPARE(deleted, (std::set<int>{1, 3}));
        QTest::keyClick(window.windowHandle(), Qt::Key_Backspace, Qt::ControlModifier);
        // Compares the item handed to the callback with the controller's open item, which is still
        // there because the callback only records it. The selection must be empty afterwards, and
        // the paste below depends on that: it has to fall back to the live slide.
        QCOMPARE(trashed, rig.live->openItem());
        QVERIFY(window.slideSelection().empty());

        // With nothing selected, paste goes after the slide on air.
        rig.live->goLive(2);
        QTest::keyClick(window.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(pastedAfter, std::optional<int>(2));
    }

    void theOpenedSongIsTheOneTheKeysDrive()
    {
        VESPERON_REQUIRE_CORPUS();
        test::LiveRig rig;
        ShortcutStore shortcuts;
        ControlWindow window;
        window.setLiveController(rig.live.get());
        window.setShortcutStore(&shortcuts);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QString path = test::corpusFile(QStringLiteral("pro6/Amazing Grace.pro6"));
        window.openSong(path);

        // Read off the GUI thread; the controller opens it when it is read.
        QTRY_COMPARE(rig.live->openItem()->info.url, QUrl::fromLocalFile(path));
        QVERIFY(rig.live->openDocument());
        QCOMPARE(rig.live->openDocument()->title(), QStringLiteral("Amazing Grace"));
        QCOMPARE(rig.live->openItem()->info.url, QUrl::fromLocalFile(path));
        // Guards the match between the slides the keys step through and those of the document; the
        // Space below then has to bring up the first of them.
        QCOMPARE(rig.live->openSlides().size(), rig.live->openDocument()->slides().size());
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(0));
        QVERIFY(rig.live->state().slide);
        // The index alone would also be 0 for the rig's earlier song, so the text on air is
        // compared with the first slide of the newly opened document.
        QCOMPARE(rig.live->state().slide->combinedText(), rig.live->openDocument()->slides().first()->combinedText());

        // A file that cannot be opened leaves the live controller's song as it was.
        const LibraryItemPtr before = rig.live->openItem();
        // Looks at the text of each label in the status bar, so the test does not depend on which
        // label carries the message or on its object name.
        const auto says = [&window](const QString& text) {
            const QList<QLabel*> labels = window.statusBar()->findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [&text](QLabel* label) { return label->text() == text; });
        };
        window.openSong(QStringLiteral("/nowhere/hymn.txt"));
        // With a controller set the message is waited for. Once it is there the opening has ended,
        // and the song and live index can be checked without a further wait.
        QTRY_VERIFY(says(QStringLiteral("hymn.txt: 열 수 있는 형식이 아닙니다")));
        QCOMPARE(rig.live->openItem(), before);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(0));
    }

    void opensASongAndDrawsItsSlides()
    {
        VESPERON_REQUIRE_CORPUS();
        test::LiveRig rig(-1);
        ControlWindow window;
        window.setLiveController(rig.live.get());
        window.show();
        window.openSong(test::corpusFile(QStringLiteral("pro6/Amazing Grace.pro6")));
        auto* grid = window.findChild<SlideGridView*>(QStringLiteral("slideGrid"));
        QVERIFY(grid);
        // Read off the GUI thread: the grid lists it once the controller has it.
        QTRY_VERIFY(listedSlides(window) > 1);
        const std::optional<QRectF> cell = grid->cellRect({std::nullopt, 0});
        QVERIFY(cell);
        // Takes the 16:9 picture at the top of the cell and leaves out what lies below it. A cell
        // 320 wide gives 320 by 180.
        const QRect picture = QRectF(cell->topLeft(), QSizeF(cell->width(), cell->width() * 9 / 16)).toRect();
        // White lyrics over the dark default background: some bright pixels, mostly dark.
        int bright = 0;
        // The grid can list a slide before its picture is drawn, so the viewport is grabbed again
        // until enough bright pixels appear, for at most ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage image = grid->viewport()->grab().toImage().copy(picture);
                // Starts from zero for each grab. Otherwise the counts of several grabs would add
                // up and the upper limit below would fail on a correct picture.
                bright = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        bright += qGray(image.pixel(x, y)) > 200;
                return bright > 20;
            }(),
            10000);
        // An upper limit tells text on a dark ground from a picture that is bright all over. At
        // 320 by 180 there are 57600 pixels, so fewer than 9600 may be bright.
        QVERIFY(bright < picture.width() * picture.height() / 6);
    }

    void aSongTheControllerOpensShowsInTheSlideList()
    {
        // A recovered session opens its song on the controller, not through the window.
        test::LiveRig rig(-1);
        const SongPtr earlier = test::songOfSlides(3);
        rig.live->open(test::itemFor(earlier));
        ControlWindow window;
        window.setLiveController(rig.live.get());
        // No event loop runs between these steps and the window is not shown: the list must be
        // filled by the time setLiveController() returns, and again by the time open() returns
        // further down.
        QCOMPARE(listedSlides(window), 3);

        rig.live->open(test::itemFor(test::songOfSlides(6)));
        QCOMPARE(listedSlides(window), 6);
        QCOMPARE(window.windowTitle(), rig.live->openDocument()->title() + QStringLiteral(" — Vesperon"));
    }

    // Start-up builds the live views one group per turn of the event loop:
    // nothing before its group is placed, a store given meanwhile builds no
    // group early, and at the end the window holds what a window given the
    // controller at once holds, the recovered song shown in it.
    void liveViewsBuiltGroupByGroupMatchThoseBuiltAtOnce()
    {
        test::LiveRig rig(-1);
        rig.live->open(test::itemFor(test::songOfSlides(3)));
        ShortcutStore shortcuts;
        // Sorted, because the two windows build their widgets in a different order. Repeated names
        // stay in the list, so a view built twice shows up as a difference.
        const auto namedWidgets = [](const ControlWindow& window) {
            QStringList names;
            for (const QWidget* widget : window.findChildren<QWidget*>())
                if (!widget->objectName().isEmpty())
                    names << widget->objectName();
            names.sort();
            return names;
        };

        ControlWindow atOnce;
        atOnce.setShortcutStore(&shortcuts);
        atOnce.setLiveController(rig.live.get());

        ControlWindow byGroup;
        byGroup.setLiveController(rig.live.get(), static_cast<OutputMonitoring*>(nullptr),
                                  ControlWindow::LiveViewBuild::byGroup);
        // Given after the controller but before a group is placed, this store must not set off the
        // building. The checks that follow expect the accessors to be null and the title still
        // without the song, although the controller already has one open.
        byGroup.setShortcutStore(&shortcuts);
        QVERIFY(!byGroup.monitorColumn());
        QVERIFY(!byGroup.outputBar());
        QVERIFY(!byGroup.slideArea());
        QVERIFY(!byGroup.findChild<QWidget*>(QStringLiteral("rightCardColumn")));
        QCOMPARE(byGroup.windowTitle(), QStringLiteral("Vesperon"));

        // Follows the window's own list of groups, in its order, and lets the event loop turn
        // after each one as start-up does. Work that a group posts is thus done before the next is
        // placed.
        for (ControlWindow::LiveViewGroup group : ControlWindow::liveViewGroups()) {
            byGroup.placeLiveViewGroup(group);
            QCoreApplication::processEvents();
        }
        QVERIFY(byGroup.monitorColumn() && byGroup.outputBar() && byGroup.slideArea());
        QCOMPARE(namedWidgets(byGroup), namedWidgets(atOnce));
        QCOMPARE(listedSlides(byGroup), 3);
        QCOMPARE(byGroup.windowTitle(), atOnce.windowTitle());

        // A later store builds again only what it concerns, once.
        byGroup.setShortcutStore(&shortcuts);
        // Setting the store again may replace views, but the old ones must be gone by now: a
        // second monitor column left in the tree would be counted here.
        QCOMPARE(byGroup.findChildren<MonitorColumn*>().size(), 1);
        QCOMPARE(namedWidgets(byGroup), namedWidgets(atOnce));
    }

    void volunteerModeKeepsTheEditingKeysFromTheSlides()
    {
        test::LiveRig rig;
        ShortcutStore shortcuts;
        VolunteerMode volunteer;
        ControlWindow window;
        window.setLiveController(rig.live.get());
        window.setShortcutStore(&shortcuts);
        window.setVolunteerMode(&volunteer);
        // One counter serves the four callbacks that change or copy something. The callback that
        // merely answers true stays out of it, since being asked is no edit.
        int edits = 0;
        window.setEditActions({[&](const std::set<int>&) { ++edits; },
                               [&](const LibraryItemPtr&) {
                                   ++edits;
                                   return true;
                               },
                               [&](const std::set<int>&) { ++edits; }, [] { return true; },
                               [&](std::optional<int>) { ++edits; }});
        QVERIFY(showWindow(window));
        // The rig's own song needs more than one slide, or the selection of index 1 below would
        // have nothing to hold.
        QVERIFY(listedSlides(window) > 1);
        selectSlides(window, {1});
        QCOMPARE(window.slideSelection(), (std::set<int>{1}));

        volunteer.setOn(true);
        // Bare Backspace is tried beside Delete, and Ctrl+Backspace as the key that trashes a
        // song. The selection is checked after them, as it must outlast the blocked keys.
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Delete, Qt::NoModifier}, std::pair{Qt::Key_Backspace, Qt::NoModifier},
              std::pair{Qt::Key_C, Qt::ControlModifier}, std::pair{Qt::Key_V, Qt::ControlModifier},
              std::pair{Qt::Key_Backspace, Qt::ControlModifier}})
            QTest::keyClick(window.windowHandle(), key, modifiers);
        QCOMPARE(edits, 0);
        QCOMPARE(window.slideSelection(), (std::set<int>{1}));
        // The service itself still runs.
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(0));

        volunteer.setOn(false);
        // The counterpart to the zero above: the same key on the same selection counts once when
        // the mode is off, so it was the mode that held the edits back and not missing wiring.
        QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(edits, 1);
    }

    void aFocusedNumberBoxTakesItsKeys()
    {
        test::LiveRig rig;
        ShortcutStore shortcuts;
        ControlWindow window;
        window.setLiveController(rig.live.get());
        window.setShortcutStore(&shortcuts);
        QVERIFY(showWindow(window));
        // Starts from known values, crossfade 4 and live slide 2, so that one press of Up shows
        // where it went: either the box goes to 5 or the slides go to 1.
        rig.live->setCrossfadeTenths(4);
        rig.live->goLive(2);
        auto* stepper = window.findChild<QSpinBox*>(QStringLiteral("transitionStepper"));
        QVERIFY(stepper && stepper->isVisible());
        // Scrolls the box into view first, as it sits in a scrolling column and may lie outside
        // the visible part.
        if (auto* column = window.findChild<QScrollArea*>(QStringLiteral("rightColumnScroll")))
            column->ensureWidgetVisible(stepper);

        // The operator clicks into the box, as into any field.
        QWidget* inside = stepper->childAt(stepper->width() / 4, stepper->height() / 2);
        QTest::mouseClick(inside ? inside : stepper, Qt::LeftButton);
        QVERIFY(stepper->hasFocus());
        QTest::keyClick(window.windowHandle(), Qt::Key_Up);
        QCOMPARE(rig.live->crossfadeTenths(), 5);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(2));
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(2));

        // Escape hands the keys back to the slides.
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        QVERIFY(!stepper->hasFocus());
        // The same key as before now moves the slides, from 2 back to 1, and leaves the crossfade
        // at 5. This shows that Escape changed who gets the keys, not just the focus.
        QTest::keyClick(window.windowHandle(), Qt::Key_Up);
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(1));
        QCOMPARE(rig.live->crossfadeTenths(), 5);
    }

    void theStallNoticeReachesTheFailureLine()
    {
        test::LiveRig rig;
        ControlWindow window;
        window.setLiveController(rig.live.get());
        auto* line = window.findChild<QLabel*>(QStringLiteral("failureLine"));
        QVERIFY(line);
        // Asks isHidden() and not isVisible(), because this window is not shown and a child of an
        // unshown window does not count as visible whatever its own state.
        QVERIFY(line->isHidden());

        // The watchdog gave the pointer back; the next output update says so.
        rig.outputs->onMainThreadRecovered();
        // The notice travels through the controller's saveFailure(), which the failure line shows,
        // so both ends are checked: the text held by the controller and then the label.
        QCOMPARE(rig.live->saveFailure(), std::optional<QString>(LiveOutputRoles::recoveryNotice()));
        QVERIFY(!line->isHidden());
        QCOMPARE(
            line->text(),
            QStringLiteral("앱이 잠시 멈춰 커서를 되돌렸습니다 — 큰 파일을 넣는 중이었다면 끝날 때까지 기다려 주세요"));
    }

    void aFileThatCannotBeOpenedKeepsTheSongAndSaysWhy()
    {
        ControlWindow window;
        // No controller is set here, so the refusal has to be reported by the window alone, and
        // the message is looked for straight after the call.
        window.openSong(QStringLiteral("/nowhere/hymn.txt"));
        QCOMPARE(listedSlides(window), 0);
        bool said = false;
        for (QLabel* label : window.statusBar()->findChildren<QLabel*>())
            said = said || label->text() == QStringLiteral("hymn.txt: 열 수 있는 형식이 아닙니다");
        QVERIFY(said);
    }

    // A settings change the full disk refused is said on the store line, once
    // a run however often it happens, also in a window made after it happened.
    void aSettingThatCannotBeStoredIsSaidOnTheStoreLine()
    {
        ControlWindow window;
        auto* line = window.findChild<QLabel*>(QStringLiteral("storeFailureLine"));
        QVERIFY(line);
        // Relies on no store failure having been reported earlier in this process, as the shared
        // StoreHealth passes one on to later windows. Keep a test that makes a store fail after
        // this one.
        QVERIFY(line->isHidden());
        // Watches the shared object from before the first refused write, so that the count below
        // covers both.
        QSignalSpy reported(&StoreHealth::shared(), &StoreHealth::storeNotSaved);
        {
            // The limit of 0 holds for this scope alone. It has to be lifted before the rest of
            // the test, which could otherwise write no file either.
            test::FileSizeLimit noRoom(0);
            QVERIFY(noRoom.isActive());
            QVERIFY(!Settings::set(QStringLiteral("showKeyHints"), QString(20000, u'x')));
            // A second, different value makes this a new change that is refused in its turn, while
            // the report must still come just once.
            QVERIFY(!Settings::set(QStringLiteral("showKeyHints"), QString(20000, u'y')));
        }
        const QString said = StoreFailureLine::textFor({QStringLiteral("설정")});
        QTRY_COMPARE(line->text(), said);
        QVERIFY(!line->isHidden());
        // Lets reports still waiting in the event queue arrive before they are counted; a second
        // one would otherwise be missed.
        QCoreApplication::processEvents();
        QCOMPARE(reported.count(), 1);

        // This window did not exist when the signal was sent, so it must take the text from the
        // state StoreHealth keeps. It is read at once, without waiting.
        ControlWindow later;
        QCOMPARE(later.findChild<QLabel*>(QStringLiteral("storeFailureLine"))->text(), said);
    }
};

// Starts a QApplication, which the widgets need, and runs the private slots in the order they are
// declared. The moc file is included below because the test class is defined in this source file.
QTEST_MAIN(tst_ControlWindow)
#include "tst_ControlWindow.moc"
