// Nothing of the operator's on a display the audience may see: the placement
// geometry as tables, then the application on two screens with its control
// window at the left screen's right edge, opening each kind of popover,
// menu, sheet and tooltip and the settings window.
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Settings/Settings.h>
#include <SongKit/Model/GroupPalette.h>
#include <Support/OffscreenScreens.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Application.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Settings/SettingsView.h>
#include <Vesperon/SlideGrid/GroupColorPicker.h>
#include <Vesperon/Volunteer/VolunteerModeButton.h>
#include <Vesperon/Widgets/AppKitMenu.h>
#include <Vesperon/Widgets/ScreenKeeper.h>
#include <Vesperon/Widgets/ScreenPlacement.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// The operator's screen. It covers x 0 to 1919, so right() is 1919 and the audience's display
// begins on the very next pixel. main builds the offscreen screens from these same two rectangles,
// which keeps the expected values and the platform in step.
const QRect kLeft(0, 0, 1920, 1080);
// The audience's display.
const QRect kRight(1920, 0, 1280, 720);

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The visible top-level widget of that window type, if exactly one shows.
QWidget* shownWindowOfType(Qt::WindowType type)
{
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() == type) {
            // A second match gives null instead of a guess, so a retrying caller waits until a
            // leftover window has gone and does not measure the wrong one.
            if (found)
                return nullptr;
            found = w;
        }
    }
    return found;
}

// The whole frame has to lie inside, window decoration included: a right edge at 1919 passes, one
// at 1920 fails. Null counts as not being there, so a window that has closed fails the check.
bool onControlScreen(const QWidget* widget)
{
    return widget && kLeft.contains(widget->frameGeometry());
}

// Text for a failed check. It accepts null because the window may have closed while the check was
// waiting.
QString placement(const QWidget* widget)
{
    return widget ? QStringLiteral("%1 at %2").arg(widget->objectName(), text(widget->frameGeometry()))
                  : QStringLiteral("closed");
}

} // namespace

// Waits for the keeper's second look, made once the platform has shown the window.
#define VERIFY_ON_CONTROL_SCREEN(widget) QTRY_VERIFY2(onControlScreen(widget), qPrintable(placement(widget)))

class tst_ScreenKeeper : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

    // One application serves all the tests, so each has to leave no popup, sheet or tooltip behind
    // for the next.
    std::unique_ptr<Application> m_app;

    ControlWindow& window() { return m_app->controlWindow(); }

private slots:
    // A frame that fits is left alone, one that sticks out is moved just far enough, and only a
    // side longer than the screen's is cut.
    void inside_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("fits already") << QRect(100, 100, 300, 200) << kLeft << QRect(100, 100, 300, 200);
        QTest::newRow("fills the screen exactly") << kLeft << kLeft << kLeft;
        QTest::newRow("crosses the right edge by 80")
            << QRect(1700, 60, 300, 200) << kLeft << QRect(1620, 60, 300, 200);
        QTest::newRow("crosses the left edge") << QRect(-40, 60, 300, 200) << kLeft << QRect(0, 60, 300, 200);
        QTest::newRow("crosses the top edge") << QRect(500, -10, 300, 200) << kLeft << QRect(500, 0, 300, 200);
        QTest::newRow("crosses the bottom edge") << QRect(500, 1000, 300, 200) << kLeft << QRect(500, 880, 300, 200);
        // The axes are handled separately: 1800 + 300 is 180 past 1920, giving x 1620, and 1000 +
        // 200 is 120 past 1080, giving y 880.
        QTest::newRow("crosses a corner") << QRect(1800, 1000, 300, 200) << kLeft << QRect(1620, 880, 300, 200);
        QTest::newRow("wholly on the other screen")
            << QRect(2100, 100, 300, 200) << kLeft << QRect(1620, 100, 300, 200);
        QTest::newRow("larger than the screen: cut to it") << QRect(-100, -50, 2500, 1400) << kLeft << kLeft;
        // The width of 2000 is cut to 1920, which leaves x 0 as the only place; the height fits,
        // so y stays 500.
        QTest::newRow("wider only: cut in width, kept in height")
            << QRect(300, 500, 2000, 200) << kLeft << QRect(0, 500, 1920, 200);
        // Edges are measured from the screen's own origin: x 1800 rises to 1920, and 600 + 200 is
        // 80 past 720, giving y 520.
        QTest::newRow("a screen right of the origin")
            << QRect(1800, 600, 300, 200) << kRight << QRect(1920, 520, 300, 200);
        // An empty screen rectangle must not shrink the frame to nothing.
        QTest::newRow("no screen: left as it is")
            << QRect(1800, 600, 300, 200) << QRect() << QRect(1800, 600, 300, 200);
    }
    void inside()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        QCOMPARE(ScreenPlacement::inside(frame, screen), expected);
    }

    void below_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        // The anchor's centre is x 1050, less half of 260 gives 920, and the top is 40 + 30 = 70.
        // The next row would start at 1855 - 130 = 1725 and end past 1920, so it is pulled back to
        // 1920 - 260 = 1660.
        QTest::newRow("room below: centred under the anchor")
            << QRect(1000, 40, 100, 30) << QSize(260, 160) << QRect(920, 70, 260, 160);
        // The volunteer button at the control window's right edge.
        QTest::newRow("at the right edge: pulled left")
            << QRect(1800, 40, 110, 30) << QSize(260, 160) << QRect(1660, 70, 260, 160);
        QTest::newRow("at the left edge: pulled right")
            << QRect(5, 40, 30, 30) << QSize(260, 160) << QRect(0, 70, 260, 160);
        // Below would end at 1030 + 160 = 1190, past 1080, so it goes above at 1000 - 160 = 840.
        QTest::newRow("near the bottom: above the anchor")
            << QRect(1000, 1000, 100, 30) << QSize(260, 160) << QRect(920, 840, 260, 160);
        // Below would end at 1160 and above would start at -60. Staying on the screen then counts
        // for more than leaving the anchor uncovered: y becomes 1080 - 160 = 920.
        QTest::newRow("no room either way: kept inside")
            << QRect(1000, 100, 100, 900) << QSize(260, 160) << QRect(920, 920, 260, 160);
    }
    void below()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        QCOMPARE(ScreenPlacement::below(anchor, size, kLeft), expected);
    }

    void initTestCase()
    {
        // Qt derives settings and data locations from these names, so they are set before anything
        // below asks for a path.
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("ScreenKeeper"));
        m_settings.reset();
        // Starts from empty folders, so that nothing kept from an earlier run shapes the windows.
        QDir(VesperonStore::support().toLocalFile()).removeRecursively();
        QDir(VesperonStore::root().toLocalFile()).removeRecursively();
        QCOMPARE(QGuiApplication::screens().size(), 2);

        m_app = std::make_unique<Application>();
        // Replaced before the window is shown, so the live outputs are recorded and open no
        // windows of their own on the right screen.
        m_app->makeOutputs = [] { return LiveOutputs::of(std::make_unique<RecordingOutputs>()); };
        // Made before show, or a signal sent during it would be missed.
        QSignalSpy configured(m_app.get(), &Application::mainWindowConfigured);
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QTRY_COMPARE(configured.count(), 1);
    }

    // QTest also runs this around the rows of the two geometry tables, which use no window.
    void init()
    {
        // At the right edge of the operator's screen, the audience's display beyond it.
        window().showNormal();
        window().resize(1500, 940);
        // right() is the last pixel inside, hence the + 1: a frame 1500 wide goes to x 420 and
        // ends at 1919.
        window().move(kLeft.right() + 1 - window().frameGeometry().width(), 0);
        // The platform may apply the move late, and a popup opened before that would be placed
        // from the old position.
        QTRY_COMPARE(window().frameGeometry().right(), kLeft.right());
        QCOMPARE(QGuiApplication::screenAt(window().frameGeometry().center())->geometry(), kLeft);
    }

    void cleanup()
    {
        // Also runs after a failed test. It loops because popups can be stacked, and closing one
        // brings up the one beneath.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QToolTip::hideText();
    }

    void theVolunteerPINPopover()
    {
        auto* button = window().findChild<VolunteerModeButton*>();
        QVERIFY(button);
        QVERIFY(button->isVisible());
        // The case reported: the button close to the audience's display.
        QVERIFY(button->mapToGlobal(QPoint(button->width(), 0)).x() > kLeft.right() - 200);
        button->click();
        auto* setup = button->findChild<QFrame*>(QStringLiteral("volunteerSetup"));
        QVERIFY(setup);
        QTRY_VERIFY(setup->isVisible());
        VERIFY_ON_CONTROL_SCREEN(setup);
        // Still under the button (give or take the platform's frame), not thrown elsewhere.
        const QRect under(button->mapToGlobal(QPoint(0, 0)), button->size());
        // The popover may be pulled left, so it need not be centred; it only has to span the
        // button's middle.
        QVERIFY(setup->geometry().left() <= under.center().x() && setup->geometry().right() >= under.center().x());
        // bottom() is the button's last row, so + 1 is the first row beneath it.
        QVERIFY(qAbs(setup->geometry().top() - (under.bottom() + 1)) <= 4);
    }

    void theOutputMenu()
    {
        auto* button = window().findChild<QToolButton*>(QStringLiteral("outputMenuButton"));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QRect shown;
        QString name;
        // The menu runs its own event loop while it is open.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activePopupWidget());
            QWidget* menu = QApplication::activePopupWidget();
            // Frame and class name are copied while the menu is open, because the checks run after
            // it has closed.
            shown = menu->frameGeometry();
            name = QString::fromLatin1(menu->metaObject()->className());
            // showMenu returns only when the menu closes, so without this the test would hang.
            menu->close();
        });
        button->showMenu();
        QCOMPARE(name, QStringLiteral("vesperon::OutputMenu"));
        QVERIFY2(kLeft.contains(shown), qPrintable(text(shown)));
    }

    // A menu put where the pointer is while the pointer rests on the
    // audience's display (opened from a shortcut, say).
    void aContextMenuAtAPointerOnTheOutputDisplay()
    {
        const QPoint onOutput(kRight.x() + 300, 200);
        QCursor::setPos(onOutput);
        // Makes sure the pointer really is on the audience's display; otherwise the menu would
        // open on the left screen anyway and prove nothing.
        QCOMPARE(QCursor::pos(), onOutput);
        AppKitMenu::popUp({AppKitMenu::Item{QStringLiteral("복사"), {}, true, false, false, {}},
                           AppKitMenu::Item{QStringLiteral("삭제"), {}, true, true, false, {}}});
        // popUp returns with the menu still open, unlike showMenu above, so the checks can simply
        // follow. cleanup closes the menu.
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        VERIFY_ON_CONTROL_SCREEN(QApplication::activePopupWidget());
        QCursor::setPos(kLeft.center());
        // The pointer's move is delivered now, not while a later test's popup is open.
        QCoreApplication::processEvents();
    }

    void aPopoverBelowAnAnchorAtTheRightEdge()
    {
        QWidget anchor(&window());
        // The anchor ends 4 pixels before the window's right edge, so a wider popover centred on
        // it would reach onto the audience's display.
        anchor.setGeometry(window().width() - 24, 60, 20, 20);
        anchor.show();
        // The pointer turns null if the picker is deleted, and the placement check then reports it
        // as closed.
        QPointer<GroupColorPicker> picker = new GroupColorPicker(GroupPalette::swatches().front().color, 7, &anchor);
        picker->popUpBelow(&anchor);
        QTRY_VERIFY(picker->isVisible());
        VERIFY_ON_CONTROL_SCREEN(picker);
        picker->close();
    }

    void theNewSongSheetEvenWhenDraggedAway()
    {
        window().sheets().setShowsNewSong(true);
        QDialog* sheet = nullptr;
        // The lookup sits inside the condition so that it is repeated on each try; the sheet may
        // not exist yet at the first.
        QTRY_VERIFY((sheet = window().findChild<QDialog*>(QStringLiteral("newSongSheet"))) && sheet->isVisible());
        VERIFY_ON_CONTROL_SCREEN(sheet);
        // Dragged (or placed by the window manager) onto the audience's display, it comes back.
        sheet->move(kRight.topLeft() + QPoint(40, 40));
        QTRY_VERIFY2(kLeft.contains(sheet->frameGeometry()), qPrintable(text(sheet->frameGeometry())));
        window().sheets().setShowsNewSong(false);
        // The sheet has to be gone and not just hidden, so that a later lookup by this name cannot
        // find the old one.
        QTRY_VERIFY(!window().findChild<QDialog*>(QStringLiteral("newSongSheet")));
    }

    void aTooltipAtTheRightEdge()
    {
        auto* button = window().findChild<VolunteerModeButton*>();
        QVERIFY(button);
        // Two pixels from the edge, where a tooltip of almost any width would spill over.
        QToolTip::showText(QPoint(kLeft.right() - 2, 300), button->toolTip(), button);
        QWidget* tip = nullptr;
        // QToolTip gives no access to its window, so it is found by window type among the visible
        // ones.
        QTRY_VERIFY((tip = shownWindowOfType(Qt::ToolTip)));
        VERIFY_ON_CONTROL_SCREEN(tip);
    }

    void theSettingsWindow()
    {
        m_app->showSettings();
        QPointer<SettingsView> settings = m_app->settingsWindow();
        QVERIFY(settings);
        QTRY_VERIFY(settings->isVisible());
        VERIFY_ON_CONTROL_SCREEN(settings);
        settings->move(kRight.topLeft());
        QTRY_VERIFY2(kLeft.contains(settings->frameGeometry()), qPrintable(text(settings->frameGeometry())));
        settings->close();
    }

    // What the keeper leaves alone: the control window, which the operator
    // places, and a window that takes no input (the web page laid over an output).
    void theControlWindowAndOverlaysStayWherePut()
    {
        QWidget overlay(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        overlay.setAttribute(Qt::WA_ShowWithoutActivating);
        overlay.setGeometry(QRect(kRight.topLeft() + QPoint(100, 100), QSize(640, 360)));
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        // Still at x 2020, y 100 after the events of being shown have run.
        QCOMPARE(overlay.geometry(), QRect(kRight.topLeft() + QPoint(100, 100), QSize(640, 360)));

        // The frame now starts at 1919 - 700 = 1219 and, about 1500 wide, reaches far onto the
        // audience's display.
        window().move(kLeft.right() - 700, 0);
        // Gives the keeper its chance to react; without this the check would pass before it had
        // seen the move.
        QCoreApplication::processEvents();
        QCOMPARE(window().frameGeometry().x(), kLeft.right() - 700);
    }

    // Ends the application while QApplication still exists, which its windows need.
    void cleanupTestCase() { m_app.reset(); }
};

int main(int argc, char** argv)
{
    // Has to come before QApplication, which loads the platform with its screens. That is why this
    // test has its own main and not QTEST_MAIN.
    useOffscreenScreens({{QStringLiteral("left"), kLeft}, {QStringLiteral("right"), kRight}});
    QApplication app(argc, argv);
    tst_ScreenKeeper test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScreenKeeper.moc"
