// The output bar on screen: its labels follow the live controller, the lock
// holds for every control that changes the picture, clearing the background
// is refused while locked, and the key hints follow the mode and the keys.
#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <Vesperon/Control/OutputBar.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Drives an OutputBar and its live controller from either end: clicks on the bar's buttons are
// checked in the controller, and changes made on the controller are checked in the bar's texts and
// enabled states. The widgets are looked up by object name, so renaming one in the bar breaks
// these tests. A LiveRig supplies the controller and records what reaches the outputs, and short
// scripts bring a slide or background live before the checks.
template <typename T> T* child(const QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    // The warning names the missing widget, which a later QVERIFY over several pointers at once
    // can't do. The null is still returned, so callers check it before use.
    if (!found)
        qWarning("no child named %s", name);
    return found;
}

} // namespace

class tst_OutputBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before each test function and each data row, so a mode or key stored by one doesn't
    // reach the next.
    void init() { clearSettings(); }

    void labelsFollowTheController()
    {
        LiveRig rig(5);
        rig.outputs->screens = {{1, QStringLiteral("a"), QSizeF(1920, 1080)},
                                {2, QStringLiteral("b"), QSizeF(1920, 1080)}};
        OutputBar bar(*rig.live, nullptr);
        auto* summary = child<QLabel>(bar, "liveSummary");
        auto* menu = child<QToolButton>(bar, "outputMenuButton");
        auto* lock = child<QPushButton>(bar, "lockButton");
        auto* black = child<QPushButton>(bar, "blackButton");
        QVERIFY(summary && menu && lock && black);
        QCOMPARE(menu->text(), QStringLiteral("송출 시작"));
        // The bar itself is never shown, so isVisible() would be false for each of its children.
        // isHidden() tells whether the label was hidden on its own account.
        QVERIFY(summary->isHidden());

        rig.outputs->openOutputs = true;
        rig.live->startStageOutput(2);
        // The outputs report a window opened on a display.
        rig.outputs->onScreensChanged();
        QCOMPARE(menu->text(), QStringLiteral("송출"));
        QVERIFY(!summary->isHidden());
        QCOMPARE(summary->text(), QStringLiteral("스테이지만"));

        QCOMPARE(lock->text(), QStringLiteral("송출 잠금"));
        QCOMPARE(lock->toolTip(),
                 QStringLiteral("잠그면 화면을 바꾸는 조작이 모두 막힙니다. 편집·저장·음악은 그대로 됩니다."));
        lock->click();
        QVERIFY(rig.live->isOutputLocked());
        QCOMPARE(lock->text(), QStringLiteral("잠금 해제"));
        // Unlocks again first, because the black button's click would be refused while the lock
        // holds.
        lock->click();
        black->click();
        QVERIFY(rig.live->isBlack());
        QCOMPARE(black->text(), QStringLiteral("블랙 해제"));
    }

    // Every control that changes the picture is held while locked, as the lock's tooltip says.
    void lockHoldsEveryControlThatChangesThePicture_data()
    {
        QTest::addColumn<QString>("button");
        // True where the button stays enabled under the lock and the controller notes the refused
        // click. False where the button is disabled, so the click never gets as far as the
        // controller.
        QTest::addColumn<bool>("refusalRecorded");
        QTest::newRow("black") << "blackButton" << true;
        QTest::newRow("clear text") << "clearTextButton" << true;
        QTest::newRow("clear background") << "clearBackgroundButton" << true;
        QTest::newRow("clear all") << "clearAllButton" << false;
    }

    void lockHoldsEveryControlThatChangesThePicture()
    {
        QFETCH(QString, button);
        QFETCH(bool, refusalRecorded);
        LiveRig rig(5);
        // Puts a slide and a background up, so that a clear which slipped past the lock would have
        // something to remove and would change the fingerprint.
        RUN_SCRIPT(rig, "go:1 setbg:a.mp4");
        OutputBar bar(*rig.live, nullptr);
        rig.live->toggleOutputLock();
        // Taken after locking, so the lock itself can't count as a change.
        const QString before = fingerprint(*rig.live);
        auto* control = bar.findChild<QPushButton*>(button);
        QVERIFY(control);
        QCOMPARE(control->isEnabled(), refusalRecorded);
        // On a disabled button click() does nothing, which is the clear all row; the other rows do
        // reach the controller.
        control->click();
        QCOMPARE(fingerprint(*rig.live), before);
        QCOMPARE(rig.live->lockRefusedAt().has_value(), refusalRecorded);
    }

    void clearBackgroundUnlocked()
    {
        LiveRig rig(5);
        OutputBar bar(*rig.live, nullptr);
        auto* clear = child<QPushButton>(bar, "clearBackgroundButton");
        QVERIFY(clear);
        QVERIFY(!clear->isEnabled());
        RUN_SCRIPT(rig, "setbg:a.mp4");
        QVERIFY(clear->isEnabled());
        // Counted after the background is set, so the difference below belongs to the clear alone:
        // one push, and an animated one.
        const int pushes = rig.pushes();
        clear->click();
        QVERIFY(!rig.live->backgroundMedia());
        QCOMPARE(rig.pushes(), pushes + 1);
        QVERIFY(rig.outputs->applied.last().animated);
        // With the background gone there is nothing left to clear, so the button goes back to its
        // first state.
        QVERIFY(!clear->isEnabled());
    }

    void clearAllWaitsForTheUnlock()
    {
        LiveRig rig(5);
        RUN_SCRIPT(rig, "go:1");
        OutputBar bar(*rig.live, nullptr);
        auto* clearAll = child<QPushButton>(bar, "clearAllButton");
        QVERIFY(clearAll && clearAll->isEnabled());
        rig.live->toggleOutputLock();
        QVERIFY(!clearAll->isEnabled());
        rig.live->toggleOutputLock();
        QVERIFY(clearAll->isEnabled());
        clearAll->click();
        QVERIFY(!rig.live->state().slide);
    }

    void logoNeedsAnImage()
    {
        LiveRig rig(5);
        OutputBar bar(*rig.live, nullptr);
        auto* logo = child<QPushButton>(bar, "logoButton");
        QVERIFY(logo);
        // No logo image has been set, so the button is off and its tooltip tells the operator
        // where to set one.
        QVERIFY(!logo->isEnabled());
        QCOMPARE(logo->toolTip(), QStringLiteral("설정에서 로고 이미지를 먼저 지정하세요"));
    }

    void keyHintsFollowTheModeAndTheKeys()
    {
        LiveRig rig(5);
        // Declared before the bar, which is given its address, so it is destroyed after the bar.
        ShortcutStore shortcuts;
        OutputBar bar(*rig.live, nullptr);
        bar.setShortcutStore(&shortcuts);
        auto* hints = child<QLabel>(bar, "keyHints");
        QVERIFY(hints);
        QCOMPARE(hints->text(), QStringLiteral("←/→ 이동 · Space 다음 · Ctrl+K 자막 지우기"));
        rig.live->setOutputMode(LiveController::OutputMode::previewProgram);
        QCOMPARE(hints->text(), QStringLiteral("← 이전 슬라이드 송출 · Space/→ TAKE · Ctrl+K 자막 지우기"));
        // Moves clear text from K to J. The bar isn't told, so the new hint has to come from the
        // store's own change.
        QVERIFY(shortcuts.assign(KeyBinding{KeyCode::j, ModifierFlag::command}, ShortcutAction::clearText));
        QCOMPARE(hints->text(), QStringLiteral("← 이전 슬라이드 송출 · Space/→ TAKE · Ctrl+J 자막 지우기"));
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(tst_OutputBar)
#include "tst_OutputBar.moc"
