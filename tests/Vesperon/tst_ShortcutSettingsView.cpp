// The shortcut settings tab: recording a key, Esc cancelling, a key that
// another action holds refused with its message, one recording at a time,
// resets, and the recording taking every key before the control window's
// key handling does.
#include <ServiceKit/Keys/ShortcutStore.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Control/KeyDownFilter.h>
#include <Vesperon/Settings/ShortcutSettingsView.h>

#include <Platform/Settings/Settings.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace vesperon;

namespace {

using Flag = quint64;
constexpr Flag kCommand = ModifierFlag::command;
constexpr Flag kShift = ModifierFlag::shift;

// Builds a key press with an empty text, so the view has to judge it by key code and flags alone.
KeyPress press(quint16 keyCode, Flag flags = 0)
{
    return KeyPress{keyCode, flags, QString()};
}

// Finds a row's button by the object name made of key- and the action's string form. The result is
// null if there is no such button, and the tests use it unchecked.
QPushButton* keyButton(ShortcutSettingsView& view, ShortcutAction action)
{
    return view.findChild<QPushButton*>(QStringLiteral("key-") + ShortcutActions::toString(action));
}

QPushButton* resetButton(ShortcutSettingsView& view, ShortcutAction action)
{
    return view.findChild<QPushButton*>(QStringLiteral("reset-") + ShortcutActions::toString(action));
}

// Counts what the control window's key handling runs.
class CountingTarget : public KeyDownTarget {
public:
    // Reports a state with a song open and everything else at its default, which is enough for the
    // Space and Right keys of the test below to produce commands.
    KeyDownState keyDownState() const override
    {
        KeyDownState state;
        state.songOpen = true;
        return state;
    }
    void perform(KeyCommand command) override { performed.append(command); }
    QList<KeyCommand> performed;
};

} // namespace

// Checks the view together with a real ShortcutStore, because a recording is right only if the
// view's state and the stored bindings agree. init resets the settings each time, so every store
// starts from the defaults.
class ShortcutSettingsViewTest : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { m_settings.reset(); }

    void recordingAKey_data();
    void recordingAKey();
    void conflictTextNamesTheHolder();
    void oneRecordingAtATime();
    void resets();
    void recordingTakesKeysBeforeTheControlWindow();
    void hidingTheTabEndsTheRecording();
};

void ShortcutSettingsViewTest::recordingAKey_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<int>("expectedKey");
    QTest::addColumn<quint64>("expectedFlags");
    QTest::addColumn<QString>("message");
    // Splits the expected binding into key and flags and turns enum values into int, to match the
    // column types declared above. The test function puts them together again.
    const auto row = [](const char* name, ShortcutAction action, int key, Flag flags, KeyBinding expected,
                        const QString& message) {
        QTest::newRow(name) << int(action) << key << flags << int(expected.keyCode) << expected.modifierFlags
                            << message;
    };
    row("a letter", ShortcutAction::advance, KeyCode::f, 0, {KeyCode::f, 0}, QString());
    row("an always-active key is free to bind", ShortcutAction::advance, KeyCode::returnKey, 0, {KeyCode::returnKey, 0},
        QString());
    row("caps lock is not stored", ShortcutAction::clearText, KeyCode::k, ModifierFlag::capsLock, {KeyCode::k, 0},
        QString());
    row("function and keypad bits are not stored", ShortcutAction::retreat, KeyCode::up,
        ModifierFlag::function | ModifierFlag::numericPad, {KeyCode::up, 0}, QString());
    // The conflict check has to leave out the action being recorded, or pressing its present key
    // would be refused as taken by itself.
    row("its own key again", ShortcutAction::blackout, KeyCode::b, kCommand, {KeyCode::b, kCommand}, QString());
    // Esc cannot be recorded. The expected key is Space, the default of this action, so a
    // cancelled recording leaves the binding alone and shows no message.
    row("Esc cancels", ShortcutAction::advance, KeyCode::escape, 0, {KeyCode::space, 0}, QString());
    row("Shift-Esc cancels", ShortcutAction::advance, KeyCode::escape, kShift, {KeyCode::space, 0}, QString());
    row("a key another action holds", ShortcutAction::clearText, KeyCode::b, kCommand, {KeyCode::k, kCommand},
        QStringLiteral("Ctrl+B은(는) 이미 \"블랙\"에 쓰입니다"));
    // Caps lock has to be removed before the search for a holder. Compared with the bit still set,
    // the press would differ from the stored Ctrl+K, and the key would wrongly count as free.
    row("with caps lock, still held", ShortcutAction::clearAll, KeyCode::k, kCommand | ModifierFlag::capsLock,
        {KeyCode::k, kShift | kCommand}, QStringLiteral("Ctrl+K은(는) 이미 \"자막 지우기\"에 쓰입니다"));
}

void ShortcutSettingsViewTest::recordingAKey()
{
    QFETCH(int, action);
    QFETCH(int, keyCode);
    QFETCH(quint64, flags);
    QFETCH(int, expectedKey);
    QFETCH(quint64, expectedFlags);
    QFETCH(QString, message);
    ShortcutStore store;
    ShortcutSettingsView view(store);
    const auto recorded = ShortcutAction(action);
    keyButton(view, recorded)->click();
    // A click on the row's button starts the recording, installs the key monitor and shows the
    // prompt; all three must be undone once a key has been handled.
    QCOMPARE(view.recording(), std::optional(recorded));
    QVERIFY(view.hasMonitor());
    QCOMPARE(keyButton(view, recorded)->text(), QStringLiteral("…"));
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("shortcutMessage"))->text(), ShortcutSettingsView::promptText());

    // Hands the key to the view directly, without a real event.
    // recordingTakesKeysBeforeTheControlWindow covers the way through the event system.
    view.handleRecordedKey(press(quint16(keyCode), flags));

    const KeyBinding expected{quint16(expectedKey), expectedFlags};
    QCOMPARE(store.binding(recorded), expected);
    QCOMPARE(view.recording(), std::nullopt);
    QVERIFY(!view.hasMonitor());
    // An absent conflict is read as an empty string, so one column serves both the accepted and
    // the refused rows.
    QCOMPARE(view.conflict().value_or(QString()), message);
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("shortcutMessage"))->text(), message);
    QCOMPARE(keyButton(view, recorded)->text(), expected.displayText());
    // A key that was assigned is stored, even when it equals the default.
    const bool assigned = message.isEmpty() && keyCode != KeyCode::escape;
    // bindings() holds just the assigned keys, while binding() falls back to the default. A
    // refused or cancelled press must therefore add no entry.
    QCOMPARE(store.bindings().count(recorded) == 1, assigned);
    QCOMPARE(view.findChild<QPushButton*>(QStringLiteral("resetAll"))->isEnabled(), assigned);
    // The two kinds of reset follow different rules. Recording Ctrl+B again for blackout stores an
    // entry, so resetting everything is enabled, but the binding equals its default, so the row's
    // own button stays disabled.
    QCOMPARE(resetButton(view, recorded)->isEnabled(), expected != ShortcutActions::defaultBinding(recorded));
}

void ShortcutSettingsViewTest::conflictTextNamesTheHolder()
{
    QCOMPARE(ShortcutSettingsView::conflictText({KeyCode::space, 0}, ShortcutAction::advance),
             QStringLiteral("Space은(는) 이미 \"다음 슬라이드 / TAKE\"에 쓰입니다"));
}

void ShortcutSettingsViewTest::oneRecordingAtATime()
{
    ShortcutStore store;
    ShortcutSettingsView view(store);
    // A key that arrives while nothing is being recorded is ignored and stored nowhere.
    view.handleRecordedKey(press(KeyCode::f));
    QVERIFY(store.bindings().empty());

    keyButton(view, ShortcutAction::advance)->click();
    // Starting a second recording ends the first without assigning anything: the first row shows
    // its key again and the monitor stays for the new one.
    keyButton(view, ShortcutAction::retreat)->click();
    QCOMPARE(view.recording(), std::optional(ShortcutAction::retreat));
    QCOMPARE(keyButton(view, ShortcutAction::advance)->text(), QStringLiteral("Space"));
    QCOMPARE(keyButton(view, ShortcutAction::retreat)->text(), QStringLiteral("…"));
    QVERIFY(view.hasMonitor());

    // The same row's button again stops the recording; the message stays as it was.
    keyButton(view, ShortcutAction::retreat)->click();
    QCOMPARE(view.recording(), std::nullopt);
    QVERIFY(!view.hasMonitor());
    QVERIFY(store.bindings().empty());
}

void ShortcutSettingsViewTest::resets()
{
    ShortcutStore store;
    ShortcutSettingsView view(store);
    QVERIFY(!view.findChild<QPushButton*>(QStringLiteral("resetAll"))->isEnabled());
    QVERIFY(store.assign({KeyCode::f, 0}, ShortcutAction::advance));
    // Assigned through the store and not through the view, so the buttons checked next show that
    // the view follows changes made elsewhere.
    QVERIFY(store.assign({KeyCode::j, kCommand}, ShortcutAction::blackout));
    QVERIFY(resetButton(view, ShortcutAction::advance)->isEnabled());
    QVERIFY(!resetButton(view, ShortcutAction::retreat)->isEnabled());

    // A refusal message outlives a reset.
    view.startRecording(ShortcutAction::clearText);
    // F now belongs to advance, so recording it for clearText is refused and leaves the message
    // needed below.
    view.handleRecordedKey(press(KeyCode::f));
    QVERIFY(view.conflict());
    resetButton(view, ShortcutAction::advance)->click();
    QCOMPARE(store.binding(ShortcutAction::advance), ShortcutActions::defaultBinding(ShortcutAction::advance));
    // Resetting one row removes just its entry: of the two assigned keys, the one for blackout
    // remains.
    QCOMPARE(store.bindings().size(), size_t(1));
    QVERIFY(view.conflict());
    QVERIFY(!resetButton(view, ShortcutAction::advance)->isEnabled());

    view.findChild<QPushButton*>(QStringLiteral("resetAll"))->click();
    QVERIFY(store.bindings().empty());
    QVERIFY(!view.findChild<QPushButton*>(QStringLiteral("resetAll"))->isEnabled());
    QCOMPARE(keyButton(view, ShortcutAction::blackout)->text(), QStringLiteral("Ctrl+B"));
    // A second store loads the saved settings, which shows that the reset was written and did not
    // just change the first store in memory.
    ShortcutStore reloaded;
    reloaded.load();
    QVERIFY(reloaded.bindings().empty());
}

void ShortcutSettingsViewTest::recordingTakesKeysBeforeTheControlWindow()
{
    ShortcutStore store;
    CountingTarget target;
    KeyDownFilter filter(store, target);
    // The control window's filter is installed before the recording starts, so the recording must
    // win although it comes second.
    filter.install();
    ShortcutSettingsView view(store);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QTest::keyClick(&view, Qt::Key_Space);
    // Shows first that the filter really works. Without this, the empty lists checked later could
    // simply mean that no key ever arrived.
    QCOMPARE(target.performed, QList<KeyCommand>{KeyCommand::advance});
    target.performed.clear();

    view.startRecording(ShortcutAction::blackout);
    QTest::keyClick(&view, Qt::Key_Right);
    // Right is consumed by the recording, so it becomes the new key for blackout without also
    // running a command.
    QVERIFY(target.performed.isEmpty());
    QCOMPARE(store.binding(ShortcutAction::blackout), (KeyBinding{KeyCode::right, 0}));
    QVERIFY(!view.hasMonitor());

    // Esc, which the control window would swallow, only cancels.
    view.startRecording(ShortcutAction::advance);
    QTest::keyClick(&view, Qt::Key_Escape);
    QVERIFY(target.performed.isEmpty());
    QCOMPARE(view.recording(), std::nullopt);

    // After the recording the control window has its keys again.
    QTest::keyClick(&view, Qt::Key_Right);
    // Right was bound to blackout above, so the same key now runs toggleBlack. This shows that the
    // filter reads the store's current bindings, and that the finished recording no longer takes
    // keys.
    QCOMPARE(target.performed, QList<KeyCommand>{KeyCommand::toggleBlack});
    // Takes the filter out while the store and the target it refers to still exist.
    filter.remove();
}

void ShortcutSettingsViewTest::hidingTheTabEndsTheRecording()
{
    ShortcutStore store;
    ShortcutSettingsView view(store);
    view.show();
    view.startRecording(ShortcutAction::copySlides);
    QVERIFY(view.hasMonitor());
    // Hiding must stop the recording as a cancel would. A monitor left behind would go on taking
    // keys for a tab nobody can see.
    view.hide();
    QVERIFY(!view.hasMonitor());
    QCOMPARE(view.recording(), std::nullopt);
    QVERIFY(store.bindings().empty());
}

QTEST_MAIN(ShortcutSettingsViewTest)
#include "tst_ShortcutSettingsView.moc"
