// The control window's key handling, as a table of key presses in given
// states and the operation and outcome each one gets.
#include <ServiceKit/Keys/KeyDispatch.h>
#include <ServiceKit/Keys/ShortcutStore.h>

#include <QCoreApplication>
#include <QTest>

using namespace vesperon;

namespace {

// The state in a few words: "text inline sheet rows playlist volunteer slides song paste".
KeyDownState stateOf(const QString& words)
{
    // Each word sets one flag on a default state, so the order of words is free and an empty text
    // leaves the default. An unknown word aborts the run, because a typing error would otherwise
    // test the wrong state without notice.
    KeyDownState state;
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("text"))
            state.editingText = true;
        else if (word == QLatin1String("inline"))
            state.inlineEditOpen = true;
        else if (word == QLatin1String("sheet"))
            state.sheetAttached = true;
        else if (word == QLatin1String("rows"))
            state.playlistRowsSelected = true;
        else if (word == QLatin1String("playlist"))
            state.playlistSelected = true;
        else if (word == QLatin1String("volunteer"))
            state.volunteerModeOn = true;
        else if (word == QLatin1String("slides"))
            state.slidesSelected = true;
        else if (word == QLatin1String("song"))
            state.songOpen = true;
        else if (word == QLatin1String("paste"))
            state.canPasteSlides = true;
        else
            qFatal("unknown state word %s", qPrintable(word));
    }
    return state;
}

KeyPress press(quint16 keyCode, quint64 modifiers = 0)
{
    // The characters are derived from the key code, as if the key had been pressed without
    // modifiers, so a table row can't pair a code with text that doesn't belong to it.
    return KeyPress{keyCode, modifiers, KeyBinding::character(keyCode)};
}

constexpr quint64 command = ModifierFlag::command;

} // namespace

// Feeds key presses and window states to KeyDispatch::decide() and checks both halves of the
// answer: the command to run and whether the key is consumed. The halves are separate because "no
// command" has two meanings: a key handed back goes on to other receivers, while a swallowed key
// ends here. The table shows which condition wins when more than one applies, and the later tests
// cover a broad sweep of keys and a changed binding.
class tst_KeyDispatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so the organization name is in place before the first
    // ShortcutStore is built.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void decide_data()
    {
        QTest::addColumn<KeyPress>("key");
        QTest::addColumn<QString>("state");
        QTest::addColumn<KeyCommand>("command");
        QTest::addColumn<bool>("consumed");

        using K = KeyCommand;
        // Text editing gets every key but Escape.
        QTest::newRow("Space in a text field") << press(KeyCode::space) << "text" << K::none << false;
        QTest::newRow("arrow in a text field") << press(KeyCode::left) << "text slides" << K::none << false;
        // A bound shortcut such as Ctrl+K must also stay with the text field. Without a text
        // field, the same press clears the text.
        QTest::newRow("Ctrl+K in a text field") << press(KeyCode::k, command) << "text" << K::none << false;
        // Escape is consumed here, so that one press ends the editing and does nothing more.
        QTest::newRow("Esc ends text editing") << press(KeyCode::escape) << "text" << K::endTextEditing << true;
        QTest::newRow("Esc ends an inline edit")
            << press(KeyCode::escape) << "text inline" << K::endTextEditing << true;
        // An attached sheet gets the key untouched.
        QTest::newRow("Space under a sheet") << press(KeyCode::space) << "sheet" << K::none << false;
        // The sheet comes before the rule that swallows a lone Escape. If Escape were consumed
        // here, the sheet wouldn't receive it.
        QTest::newRow("Esc under a sheet") << press(KeyCode::escape) << "sheet" << K::none << false;
        // Ctrl+A in the playlist.
        QTest::newRow("Ctrl+A with rows")
            << press(KeyCode::a, command) << "rows playlist" << K::selectAllPlaylistRows << true;
        QTest::newRow("Ctrl+A without rows") << press(KeyCode::a, command) << "playlist" << K::none << false;
        // The modifiers must match exactly. The extra caps lock bit is enough to miss, and the key
        // is then handed back, as with Shift.
        QTest::newRow("Ctrl+A with caps lock")
            << press(KeyCode::a, command | ModifierFlag::capsLock) << "rows playlist" << K::none << false;
        QTest::newRow("Shift+Ctrl+A") << press(KeyCode::a, command | ModifierFlag::shift) << "rows playlist" << K::none
                                      << false;
        // Volunteer mode hands this key back, whereas it swallows the editing shortcuts at the end
        // of the table.
        QTest::newRow("Ctrl+A in volunteer mode")
            << press(KeyCode::a, command) << "rows playlist volunteer" << K::none << false;
        // Selected rows alone don't suffice; a playlist must be selected as well. The delete rows
        // below follow the same rule.
        QTest::newRow("Ctrl+A without a playlist") << press(KeyCode::a, command) << "rows" << K::none << false;
        // Keys with no action: Esc and F5 are swallowed, the rest handed back.
        QTest::newRow("Esc alone") << press(KeyCode::escape) << "" << K::none << true;
        QTest::newRow("F5 alone") << press(KeyCode::f5) << "" << K::none << true;
        QTest::newRow("unbound key") << press(KeyCode::j) << "" << K::none << false;
        // The live operations always run, volunteer mode or not.
        QTest::newRow("Space") << press(KeyCode::space) << "" << K::advance << true;
        // Page keys, B and period run the same operations as the main shortcuts and need no state
        // flag, so a clicker works whatever is selected.
        QTest::newRow("clicker Page Down") << press(KeyCode::pageDown) << "" << K::advance << true;
        QTest::newRow("clicker Page Up") << press(KeyCode::pageUp) << "" << K::goBack << true;
        QTest::newRow("clicker B") << press(KeyCode::b) << "" << K::toggleBlack << true;
        QTest::newRow("clicker period") << press(KeyCode::period) << "" << K::toggleBlack << true;
        QTest::newRow("Ctrl+K") << press(KeyCode::k, command) << "" << K::clearText << true;
        // Shift turns clearing the text into clearing everything, and volunteer mode doesn't hold
        // it back.
        QTest::newRow("Shift+Ctrl+K in volunteer mode")
            << press(KeyCode::k, command | ModifierFlag::shift) << "volunteer" << K::clearAll << true;
        QTest::newRow("advance in volunteer mode") << press(KeyCode::right) << "volunteer" << K::advance << true;
        // Editing actions and their preconditions.
        QTest::newRow("delete with rows and slides")
            << press(KeyCode::backspace) << "rows playlist slides" << K::removePlaylistRows << true;
        // Without a selected playlist the rows don't count, so the same key falls through to the
        // selected slides.
        QTest::newRow("delete with rows but no playlist")
            << press(KeyCode::backspace) << "rows slides" << K::deleteSelectedSlides << true;
        QTest::newRow("forward delete with slides")
            << press(KeyCode::forwardDelete) << "slides" << K::deleteSelectedSlides << true;
        // An editing key whose precondition fails is handed back, not swallowed, so another
        // receiver can still use it.
        QTest::newRow("delete with nothing selected") << press(KeyCode::backspace) << "" << K::none << false;
        QTest::newRow("delete song") << press(KeyCode::backspace, command) << "song" << K::deleteSong << true;
        QTest::newRow("delete song, none open") << press(KeyCode::backspace, command) << "" << K::none << false;
        QTest::newRow("copy") << press(KeyCode::c, command) << "slides" << K::copySlides << true;
        QTest::newRow("copy, nothing selected") << press(KeyCode::c, command) << "song" << K::none << false;
        QTest::newRow("paste") << press(KeyCode::v, command) << "paste" << K::pasteSlides << true;
        // Pasting depends only on whether slides can be pasted. An open song and selected slides
        // don't replace that.
        QTest::newRow("paste, nothing to paste") << press(KeyCode::v, command) << "song slides" << K::none << false;
        // Volunteer mode drops the editing actions without effect.
        QTest::newRow("volunteer delete")
            << press(KeyCode::backspace) << "volunteer slides rows playlist" << K::none << true;
        QTest::newRow("volunteer delete song")
            << press(KeyCode::backspace, command) << "volunteer song" << K::none << true;
        QTest::newRow("volunteer copy") << press(KeyCode::c, command) << "volunteer slides" << K::none << true;
        QTest::newRow("volunteer paste") << press(KeyCode::v, command) << "volunteer paste" << K::none << true;
    }

    void decide()
    {
        QFETCH(KeyPress, key);
        QFETCH(QString, state);
        // This local hides the file's modifier constant of the same name, so within this function
        // "command" means the expected operation.
        QFETCH(KeyCommand, command);
        QFETCH(bool, consumed);
        // Nothing is assigned to this store in the test, so the table is checked without any
        // override made here.
        const ShortcutStore shortcuts;
        const KeyDecision decision = KeyDispatch::decide(key, stateOf(state), shortcuts);
        QCOMPARE(decision.command, command);
        QCOMPARE(decision.consumed, consumed);
    }

    void aKeyHandedBackRunsNothing()
    {
        // The filter may ask about one key press at several receivers; that
        // is safe only because a key that goes on never runs an operation.
        const ShortcutStore shortcuts;
        // The states switch on the preconditions one by one, so that a command that runs under
        // some state can show up with its key. The last one puts volunteer mode on top of selected
        // slides.
        const QStringList states{"", "text", "sheet", "rows playlist", "slides", "song", "paste", "volunteer slides"};
        // The codes named in the KeyPress tests reach 126, so 0 to 127 takes them in. With 3
        // modifier sets and 8 states this makes 128 × 3 × 8 = 3072 decisions.
        for (quint16 code = 0; code < 128; ++code)
            for (quint64 modifiers : {quint64(0), command, command | ModifierFlag::shift})
                for (const QString& state : states) {
                    const KeyDecision decision = KeyDispatch::decide(press(code, modifiers), stateOf(state), shortcuts);
                    // The rule holds in one direction only. A consumed key may well carry no
                    // command, as a lone Escape or a volunteer's delete does.
                    if (!decision.consumed)
                        QCOMPARE(decision.command, KeyCommand::none);
                }
    }

    void overridesReachTheDispatch()
    {
        ShortcutStore shortcuts;
        // The assignment can be turned down, so its answer is checked first; otherwise a refused
        // binding would look like a fault in the dispatch.
        QVERIFY(shortcuts.assign({KeyCode::returnKey, 0}, ShortcutAction::blackout));
        QCOMPARE(KeyDispatch::decide(press(KeyCode::returnKey), {}, shortcuts),
                 (KeyDecision{KeyCommand::toggleBlack, true}));
        // Return and the pad's Enter have separate codes. Rebinding Return to blackout must leave
        // Enter advancing.
        QCOMPARE(KeyDispatch::decide(press(KeyCode::enter), {}, shortcuts), (KeyDecision{KeyCommand::advance, true}));
    }
};

QTEST_MAIN(tst_KeyDispatch)
#include "tst_KeyDispatch.moc"
