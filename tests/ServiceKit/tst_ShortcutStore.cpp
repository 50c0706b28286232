// The keyboard actions, their default and always-active keys, the user's
// overrides with conflicts and resets, and the stored "shortcutBindings" value.
#include <ServiceKit/Keys/ShortcutStore.h>

#include <Support/SettingsSandbox.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using Action = std::optional<ShortcutAction>;

namespace {

// The names differ from what the user reads: displayTexts() expects command to be shown as Ctrl,
// option as Alt and control as Super. A row called Ctrl+B therefore uses command, not control.
constexpr quint64 shift = ModifierFlag::shift;
constexpr quint64 command = ModifierFlag::command;
constexpr quint64 control = ModifierFlag::control;
constexpr quint64 option = ModifierFlag::option;

// Reads the raw bytes past the store, so tests can compare the exact JSON text. A missing value
// comes back as an empty array, which differs from the "{}" of a saved empty table.
QByteArray stored()
{
    return QSettings().value(QStringLiteral("shortcutBindings")).toByteArray();
}

// Plants a value as if it had been saved earlier. Many tests have a local variable called store
// that hides this function; there it has to be called as ::store.
void store(const QByteArray& json)
{
    QSettings().setValue(QStringLiteral("shortcutBindings"), json);
}

} // namespace

class tst_ShortcutStore : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    // Runs before each test function and also before each data row, so the rows of a table start
    // from the same state.
    void init() { m_settings.reset(); }

    void lookupWithoutOverrides_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<Action>("expected");
        // An empty optional stands for a key press that triggers no action.
        const Action none;
        QTest::newRow("Space") << 49 << quint64(0) << Action(ShortcutAction::advance);
        QTest::newRow("Return") << 36 << quint64(0) << Action(ShortcutAction::advance);
        QTest::newRow("Enter") << 76 << quint64(0) << Action(ShortcutAction::advance);
        QTest::newRow("right") << 124 << quint64(0) << Action(ShortcutAction::advance);
        QTest::newRow("down") << 125 << quint64(0) << Action(ShortcutAction::advance);
        QTest::newRow("Page Down") << 121 << quint64(0) << Action(ShortcutAction::advance);
        QTest::newRow("left") << 123 << quint64(0) << Action(ShortcutAction::retreat);
        QTest::newRow("up") << 126 << quint64(0) << Action(ShortcutAction::retreat);
        QTest::newRow("Page Up") << 116 << quint64(0) << Action(ShortcutAction::retreat);
        // Key 11 reaches blackout in two ways: with command it is the default binding, and bare it
        // is one of the always-active keys, as is the period.
        QTest::newRow("Ctrl+B") << 11 << command << Action(ShortcutAction::blackout);
        QTest::newRow("B") << 11 << quint64(0) << Action(ShortcutAction::blackout);
        QTest::newRow("period") << 47 << quint64(0) << Action(ShortcutAction::blackout);
        QTest::newRow("Ctrl+K") << 40 << command << Action(ShortcutAction::clearText);
        QTest::newRow("Shift+Ctrl+K") << 40 << (shift | command) << Action(ShortcutAction::clearAll);
        // Caps lock is ignored in the lookup, so this still clears the text. Shift does count: the
        // row above uses the same key 40 with shift added and gets clearAll.
        QTest::newRow("Ctrl+K, caps lock on")
            << 40 << (command | ModifierFlag::capsLock) << Action(ShortcutAction::clearText);
        QTest::newRow("backspace") << 51 << quint64(0) << Action(ShortcutAction::deleteSlides);
        QTest::newRow("forward delete") << 117 << quint64(0) << Action(ShortcutAction::deleteSlides);
        QTest::newRow("Ctrl+backspace") << 51 << command << Action(ShortcutAction::deleteSong);
        QTest::newRow("Ctrl+C") << 8 << command << Action(ShortcutAction::copySlides);
        QTest::newRow("Ctrl+V") << 9 << command << Action(ShortcutAction::pasteSlides);
        QTest::newRow("Esc") << 53 << quint64(0) << none;
        QTest::newRow("F5") << 96 << quint64(0) << none;
        // The function and numeric pad bits are ignored like caps lock, so an arrow key that
        // arrives with them still advances.
        QTest::newRow("arrow with function and pad bits")
            << 124 << (ModifierFlag::function | ModifierFlag::numericPad) << Action(ShortcutAction::advance);
        // Always-active keys answer without modifiers only. Return and the period work bare, but
        // shift or option beside them gives no action.
        QTest::newRow("Shift+Return") << 36 << shift << none;
        QTest::newRow("Alt+period") << 47 << option << none;
        QTest::newRow("K alone") << 40 << quint64(0) << none;
    }

    void lookupWithoutOverrides()
    {
        QFETCH(int, keyCode);
        QFETCH(quint64, modifiers);
        QFETCH(Action, expected);
        // The store is neither loaded nor given overrides, so the lookup rests on the default
        // bindings and the always-active keys.
        ShortcutStore store;
        QCOMPARE(store.action(quint16(keyCode), modifiers), expected);
    }

    void overridesChangeTheLookup()
    {
        ShortcutStore store;
        QVERIFY(store.assign({KeyCode::f, 0}, ShortcutAction::advance));
        QCOMPARE(store.action(KeyCode::f, 0), Action(ShortcutAction::advance));
        // An override replaces the default binding, so Space no longer does anything. Return still
        // advances because it is an always-active key, which an override of the same action does
        // not touch.
        QCOMPARE(store.action(KeyCode::space, 0), Action());
        QCOMPARE(store.action(KeyCode::returnKey, 0), Action(ShortcutAction::advance));

        // A binding wins over an always-active key of another action.
        QVERIFY(store.assign({KeyCode::returnKey, 0}, ShortcutAction::clearText));
        QCOMPARE(store.action(KeyCode::returnKey, 0), Action(ShortcutAction::clearText));
        // Taking Return away affects that one key; the other always-active keys of advance go on
        // working.
        QCOMPARE(store.action(KeyCode::enter, 0), Action(ShortcutAction::advance));
    }

    void anOverrideIsComparedThroughTheMask()
    {
        // Written outside the program with a caps-lock bit: it still answers to Ctrl+J.
        ShortcutStore store;
        // setBindings() takes the table as given, including the caps-lock bit. The lookup has to
        // mask the stored side as well as the pressed side, or command plus J would never equal
        // this entry.
        store.setBindings({{ShortcutAction::blackout, {KeyCode::j, command | ModifierFlag::capsLock}}});
        QCOMPARE(store.action(KeyCode::j, command), Action(ShortcutAction::blackout));
        // And no other action can take the key press it answers to.
        QVERIFY(!store.assign({KeyCode::j, command}, ShortcutAction::clearText));
        // A refused assignment leaves the action on its default binding.
        QCOMPARE(store.binding(ShortcutAction::clearText), ShortcutActions::defaultBinding(ShortcutAction::clearText));
    }

    void assignRefusesConflictsAndResetBringsDefaultsBack()
    {
        ShortcutStore store;
        QSignalSpy changed(&store, &ShortcutStore::changed);
        // This is the default of blackout. The first assignment below is refused although the
        // override table is empty, so conflicts are checked against defaults and not just against
        // overrides.
        const KeyBinding ctrlB{KeyCode::b, command};
        QVERIFY(!store.assign(ctrlB, ShortcutAction::clearText));
        QVERIFY(store.bindings().empty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QSettings().contains(QStringLiteral("shortcutBindings")));

        // The order matters: moving blackout to Ctrl+J frees Ctrl+B, and only then can clearText
        // take it.
        QVERIFY(store.assign({KeyCode::j, command}, ShortcutAction::blackout));
        QVERIFY(store.assign(ctrlB, ShortcutAction::clearText));
        QCOMPARE(changed.count(), 2);

        // Unlike assign(), reset() does not look for conflicts. Blackout goes back to Ctrl+B while
        // clearText still holds it, so two actions can share a key.
        store.reset(ShortcutAction::blackout);
        QCOMPARE(store.binding(ShortcutAction::blackout), ctrlB);
        QCOMPARE(store.binding(ShortcutAction::clearText), ctrlB);
        // Both hold Ctrl+B now; the earlier action wins.
        QCOMPARE(store.action(KeyCode::b, command), Action(ShortcutAction::blackout));
        // Only overrides are stored. The entry for blackout is gone after its reset rather than
        // being written out with the default key.
        QCOMPARE(ShortcutStore::decode(stored()),
                 std::optional(ShortcutStore::Bindings{{ShortcutAction::clearText, ctrlB}}));

        store.resetAll();
        QVERIFY(store.bindings().empty());
        // Resetting everything saves an empty object and does not remove the settings key.
        QCOMPARE(stored(), QByteArray("{}"));
        QCOMPARE(store.action(KeyCode::k, command), Action(ShortcutAction::clearText));
    }

    void resetWithoutOverrideStillSaves()
    {
        ShortcutStore store;
        QSignalSpy changed(&store, &ShortcutStore::changed);
        // With no override to drop nothing changes, so no signal is sent, yet the table is still
        // written and the key appears as "{}".
        store.reset(ShortcutAction::advance);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stored(), QByteArray("{}"));
    }

    void overridesSurviveARestart()
    {
        {
            // The first store is destroyed at the end of this scope, so what the second one finds
            // can only have come from the settings.
            ShortcutStore store;
            QVERIFY(store.assign({KeyCode::f, 0}, ShortcutAction::advance));
            QVERIFY(store.assign({105, shift | control}, ShortcutAction::pasteSlides));
        }
        ShortcutStore again;
        again.load();
        const ShortcutStore::Bindings expected{{ShortcutAction::advance, {KeyCode::f, 0}},
                                               {ShortcutAction::pasteSlides, {105, shift | control}}};
        QVERIFY(again.bindings() == expected);
        // The stored text is compared byte for byte: compact JSON, with modifierFlags as one
        // decimal number. Here 393216 is shift and control combined.
        QCOMPARE(stored(), QByteArray(R"({"advance":{"keyCode":3,"modifierFlags":0},)"
                                      R"("pasteSlides":{"keyCode":105,"modifierFlags":393216}})"));
    }

    void loadReadsStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("advanceKey"); // -1: no override of advance

        // An action name the program does not know is skipped, and the known one beside it is
        // still read.
        QTest::newRow("unknown member beside advance")
            << QByteArray(R"({"jump":{"keyCode":1,"modifierFlags":0},"advance":{"keyCode":3,"modifierFlags":0}})")
            << true << 3;
        QTest::newRow("empty object") << QByteArray("{}") << true << -1;
        // A number written as 3.0 has no fraction and is accepted as key code 3.
        QTest::newRow("whole-number float")
            << QByteArray(R"({"advance":{"keyCode":3.0,"modifierFlags":0}})") << true << 3;
        // Key codes are 16 bits wide, so 65535 is the largest. Cut down to 16 bits, 65536 would
        // become 0, which is the key A; the value has to be refused instead.
        QTest::newRow("key code too large")
            << QByteArray(R"({"advance":{"keyCode":65536,"modifierFlags":0}})") << false << -1;
        // Negative numbers are refused for the same reason: as a quint16, -1 would turn into
        // 65535.
        QTest::newRow("negative key code")
            << QByteArray(R"({"advance":{"keyCode":-1,"modifierFlags":0}})") << false << -1;
        QTest::newRow("negative modifiers")
            << QByteArray(R"({"advance":{"keyCode":3,"modifierFlags":-1}})") << false << -1;
        QTest::newRow("missing member") << QByteArray(R"({"advance":{"keyCode":3}})") << false << -1;
        QTest::newRow("string key code") << QByteArray(R"({"advance":{"keyCode":"3","modifierFlags":0}})") << false
                                         << -1;
        // An unknown action is skipped only if its binding is well formed. This one lacks
        // modifierFlags, so the whole value is unreadable and the good entry for advance is not
        // taken either.
        QTest::newRow("broken unknown member")
            << QByteArray(R"({"jump":{"keyCode":1},"advance":{"keyCode":3,"modifierFlags":0}})") << false << -1;
        QTest::newRow("not an object") << QByteArray("[1,2]") << false << -1;
        QTest::newRow("not JSON") << QByteArray("advance=F") << false << -1;
    }

    void loadReadsStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(int, advanceKey);
        ShortcutStore store;
        // An earlier table shows whether an unreadable value left it alone.
        store.setBindings({{ShortcutAction::blackout, {KeyCode::j, command}}});
        ::store(json);
        // Loading is all or nothing: either the stored table replaces the current one, or the
        // current one stays as it was.
        store.load();
        if (!readable) {
            // The extra parentheses are needed because the preprocessor would take the comma
            // inside the braces as a separator between macro arguments.
            QCOMPARE(store.binding(ShortcutAction::blackout), (KeyBinding{KeyCode::j, command}));
            // Unreadable text is left in the settings exactly as it was, not overwritten with the
            // table in memory.
            QCOMPARE(stored(), json);
            return;
        }
        // A readable value replaces the table and is not merged into it, so the blackout override
        // set before the load is gone, even for "{}".
        QCOMPARE(store.bindings().count(ShortcutAction::blackout), std::size_t(0));
        if (advanceKey < 0)
            QVERIFY(store.bindings().empty());
        else
            QCOMPARE(store.binding(ShortcutAction::advance), (KeyBinding{quint16(advanceKey), 0}));
    }

    void unknownMembersAreNotWrittenBack()
    {
        // No local variable called store exists yet at this point, so the plain name still means
        // the helper function.
        store(R"({"jump":{"keyCode":1,"modifierFlags":0},"advance":{"keyCode":3,"modifierFlags":0}})");
        ShortcutStore store;
        store.load();
        // Unknown names are not kept while loading, so the next save drops "jump" from the
        // settings for good.
        QVERIFY(store.save());
        QCOMPARE(stored(), QByteArray(R"({"advance":{"keyCode":3,"modifierFlags":0}})"));
    }

    void duplicateBindingsLoadUnchangedAndTheEarlierActionWins()
    {
        // Both entries use key code 3, the F key. load() accepts such a clash, which assign()
        // would refuse. clearAll comes first in the text, yet retreat wins below, so the order of
        // the actions decides and not the order in the JSON.
        store(R"({"clearAll":{"keyCode":3,"modifierFlags":0},"retreat":{"keyCode":3,"modifierFlags":0}})");
        ShortcutStore store;
        store.load();
        QCOMPARE(store.bindings().size(), std::size_t(2));
        QCOMPARE(store.action(KeyCode::f, 0), Action(ShortcutAction::retreat));
    }

    void missingValueKeepsDefaults()
    {
        ShortcutStore store;
        QSignalSpy changed(&store, &ShortcutStore::changed);
        // An absent value is no error: the defaults stay in force and no change is signalled.
        store.load();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store.binding(ShortcutAction::advance), (KeyBinding{KeyCode::space, 0}));
    }

    void displayTexts_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("Space") << 49 << quint64(0) << QStringLiteral("Space");
        QTest::newRow("backspace") << 51 << quint64(0) << QStringLiteral("⌫");
        QTest::newRow("forward delete") << 117 << quint64(0) << QStringLiteral("⌦");
        QTest::newRow("Page Down") << 121 << quint64(0) << QStringLiteral("Page Down");
        QTest::newRow("arrow") << 123 << quint64(0) << QStringLiteral("←");
        QTest::newRow("comma") << 43 << quint64(0) << QStringLiteral(",");
        // Key code 0 is the letter A, so zero must not be treated as "no key".
        QTest::newRow("letter") << 0 << quint64(0) << QStringLiteral("A");
        QTest::newRow("digit") << 22 << quint64(0) << QStringLiteral("6");
        // A key without a name of its own is shown by its number, so the text is never empty for
        // it.
        QTest::newRow("unnamed") << 105 << quint64(0) << QStringLiteral("키 105");
        QTest::newRow("Shift+Ctrl+K") << 40 << (shift | command) << QStringLiteral("Shift+Ctrl+K");
        // The modifiers appear in a fixed order, Super, Alt, Shift, Ctrl, whatever order they were
        // combined in.
        QTest::newRow("all four") << 40 << (control | option | shift | command)
                                  << QStringLiteral("Super+Alt+Shift+Ctrl+K");
    }

    void displayTexts()
    {
        QFETCH(int, keyCode);
        QFETCH(quint64, modifiers);
        QFETCH(QString, text);
        QCOMPARE((KeyBinding{quint16(keyCode), modifiers}.displayText()), text);
    }

    void actionTexts()
    {
        QCOMPARE(ShortcutActions::title(ShortcutAction::advance), QStringLiteral("다음 슬라이드 / TAKE"));
        QCOMPARE(ShortcutActions::detail(ShortcutAction::deleteSlides), QStringLiteral("되돌리기는 Ctrl+Z"));
        // Space is missing from this text because it is the default binding of advance, not an
        // always-active key, and can be replaced by the user.
        QCOMPARE(ShortcutActions::alwaysActiveKeysText(ShortcutAction::advance),
                 std::optional(QStringLiteral("Return · Enter · → · ↓ · Page Down")));
        QCOMPARE(ShortcutActions::alwaysActiveKeysText(ShortcutAction::blackout),
                 std::optional(QStringLiteral("B · .")));
        // An action without always-active keys gives an empty optional rather than an empty
        // string.
        QCOMPARE(ShortcutActions::alwaysActiveKeysText(ShortcutAction::clearText), std::optional<QString>());
        // Stored bindings are keyed by these names, so each action has to come back from its own
        // name, or its override would be lost on the next load.
        for (ShortcutAction action : ShortcutActions::all())
            QCOMPARE(ShortcutActions::fromString(ShortcutActions::toString(action)), std::optional(action));
        QCOMPARE(ShortcutActions::fromString(QStringLiteral("Advance")), std::optional<ShortcutAction>());
    }
};

// Generates main() for this test class. The moc file is included below because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_ShortcutStore)
#include "tst_ShortcutStore.moc"
