// The application-wide key filter in a running window: it runs the control
// window's keys before any widget or shortcut sees them, leaves a text field
// being edited and a sheet alone, and hands back what it does not use.
#include <ServiceKit/Keys/ShortcutStore.h>
#include <Vesperon/Control/KeyDownFilter.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace vesperon;

namespace {

// Answers the filter with a state the test sets and records the commands it is given. Nothing is
// carried out, so a command never changes the state by itself.
class RecordingTarget : public KeyDownTarget {
public:
    KeyDownState state;
    QList<KeyCommand> performed;

    KeyDownState keyDownState() const override { return state; }
    void perform(KeyCommand command) override { performed << command; }
};

// A focusable widget that records the keys that reach it, leaving out the
// modifier keys that a key click with modifiers presses first.
class KeySink : public QWidget {
public:
    QList<int> received;

    // A plain QWidget takes no focus by click or Tab; with this policy it behaves like an ordinary
    // control.
    KeySink() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        static const QList<int> modifierKeys{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta, Qt::Key_Alt};
        if (!modifierKeys.contains(event->key()))
            received << event->key();
        // An accepted key stops here; an ignored one would be offered to the parent widget next.
        event->accept();
    }
};

// A window with one widget that records keys and one text field. The layout hands both to the
// window as children, so they are deleted with it and need no owner of their own.
struct Window {
    QWidget window;
    KeySink* sink = new KeySink;
    QLineEdit* field = new QLineEdit;

    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(sink);
        layout->addWidget(field);
        window.resize(300, 200);
        window.show();
        // Keys sent to a window reach its focused widget only while it is active. Activation can
        // take a while, so the tests also wait for it before they set the focus.
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

// The tests mostly send keys to the window handle and not to a widget, so Qt picks the receiver by
// focus as it does for real input and the filter sees the key on its way.
class tst_KeyDownFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void liveKeysRunBeforeTheFocusedWidget_data()
    {
        // Key and modifiers travel as plain integers and are cast back for the click.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<KeyCommand>("command");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << KeyCommand::advance;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << KeyCommand::advance;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << KeyCommand::goBack;
        QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << KeyCommand::goBack;
        QTest::newRow("B") << int(Qt::Key_B) << int(Qt::NoModifier) << KeyCommand::toggleBlack;
        // Ctrl+K without Shift gives clearText in later tests, so the modifiers have to match
        // exactly. The click also presses Ctrl and Shift on their own, and those must run nothing.
        QTest::newRow("Ctrl+Shift+K") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << KeyCommand::clearAll;
    }

    void liveKeysRunBeforeTheFocusedWidget()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(KeyCommand, command);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.sink->setFocus();
        ShortcutStore shortcuts;
        RecordingTarget target;
        // Declared after the store and the target it refers to, so it is destroyed before them.
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        QTest::keyClick(w.window.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A click is a press and a release; exactly one command means that the release runs
        // nothing more.
        QCOMPARE(target.performed, QList<KeyCommand>{command});
        QVERIFY(w.sink->received.isEmpty());
    }

    // Covers the two other fates of a key: handed on to the focused widget, or stopped without
    // running anything.
    void keysGoOnWhenNotUsedAndStopWhenSwallowed()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.sink->setFocus();
        ShortcutStore shortcuts;
        RecordingTarget target;
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        filter.install(); // a second install keeps the one filter
        QTest::keyClick(w.window.windowHandle(), Qt::Key_J);
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Escape);
        QTest::keyClick(w.window.windowHandle(), Qt::Key_F5);
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Backspace); // nothing selected: handed back
        // J and Backspace arrive, while Escape and F5 reach neither the widget nor the target.
        QCOMPARE(w.sink->received, (QList<int>{Qt::Key_J, Qt::Key_Backspace}));
        QVERIFY(target.performed.isEmpty());

        // Once the filter is removed, even Space is an ordinary key for the focused widget.
        filter.remove();
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Space);
        QCOMPARE(w.sink->received.last(), int(Qt::Key_Space));
        QVERIFY(target.performed.isEmpty());
    }

    // While the field is edited, Space, Left and the full stop are text and cursor keys, though
    // Space and Left would otherwise move the slides.
    void aTextFieldBeingEditedGetsItsKeys()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        ShortcutStore shortcuts;
        RecordingTarget target;
        // Tells the filter that an inline edit is open, which Escape is then expected to close.
        target.state.inlineEditOpen = true;
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        QTest::keyClicks(w.field, QStringLiteral("a b"));
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Left);
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Period);
        // After "a b" the cursor is at 3, Left moves it to 2, and the full stop goes in there,
        // between the space and the b.
        QCOMPARE(w.field->text(), QStringLiteral("a .b"));
        QVERIFY(target.performed.isEmpty());

        // Escape ends the editing, closes the inline edit and goes no further.
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Escape);
        QCOMPARE(target.performed, QList<KeyCommand>{KeyCommand::endTextEditing});
        // The target only records the command, so the loss of focus is the filter's own doing.
        QVERIFY(!w.field->hasFocus());

        // With the field no longer edited, Space runs the slides again.
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Space);
        // inlineEditOpen is still true here, so the lost focus is what gives Space back to the
        // slides.
        QCOMPARE(target.performed.last(), KeyCommand::advance);
        QCOMPARE(w.field->text(), QStringLiteral("a .b"));
    }

    // Qt reports the main Return key and the keypad's Enter as different keys, so both are tried.
    void aKeyAFieldUsedStaysWithItAfterTheFieldLetsGo_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    // A field that ends its own editing on Return (the volunteer-mode PIN
    // field starts the mode and closes its popover) leaves the key unused,
    // and Qt offers it to the field's parents after the focus has moved on.
    void aKeyAFieldUsedStaysWithItAfterTheFieldLetsGo()
    {
        QFETCH(int, key);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        int submitted = 0;
        // The slot runs inside the key press, so the focus is already on the sink when Qt goes on
        // with the same event.
        QObject::connect(w.field, &QLineEdit::returnPressed, w.sink, [&] {
            ++submitted;
            w.sink->setFocus();
        });
        w.field->setFocus();
        ShortcutStore shortcuts;
        RecordingTarget target;
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        QTest::keyClick(w.window.windowHandle(), Qt::Key(key));
        QCOMPARE(submitted, 1);
        QVERIFY(w.sink->hasFocus());
        // Judged by the focus at this point, the key would belong to the slides; the filter has to
        // remember that the press began in a field.
        QVERIFY(target.performed.isEmpty());

        // The next press of the same key is the slides' again.
        QTest::keyClick(w.window.windowHandle(), Qt::Key(key));
        QCOMPARE(target.performed, QList<KeyCommand>{KeyCommand::advance});
        // Still 1, so the second press did not reach the field.
        QCOMPARE(submitted, 1);
    }

    // firstPress says where Return goes down. performed lists what has run after that press and
    // one repeat, so the row that advances expects two commands: one for the press and one for the
    // repeat.
    void aHeldKeyRepeatsOnlyAnOperationItRan_data()
    {
        QTest::addColumn<QString>("firstPress");
        QTest::addColumn<QList<KeyCommand>>("performed");
        QTest::newRow("Return that submitted a field") << "field" << QList<KeyCommand>{};
        QTest::newRow("Return that closed a dialog") << "dialog" << QList<KeyCommand>{};
        QTest::newRow("Return that advanced")
            << "slides" << QList<KeyCommand>{KeyCommand::advance, KeyCommand::advance};
    }

    // Return held a moment too long on a prompt it closed repeats on
    // whatever has the keys then: the repeats never run the slides, and the
    // next press is the slides' again. A key that ran an operation repeats it.
    void aHeldKeyRepeatsOnlyAnOperationItRan()
    {
        QFETCH(QString, firstPress);
        QFETCH(QList<KeyCommand>, performed);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        ShortcutStore shortcuts;
        RecordingTarget target;
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        // Built for all rows but shown only in the "dialog" row.
        QDialog sheet(&w.window);
        auto* confirm = new QPushButton(QStringLiteral("확인"), &sheet);
        // Return in a dialog clicks its default button, which here accepts and so closes the
        // sheet.
        confirm->setDefault(true);
        QObject::connect(confirm, &QPushButton::clicked, &sheet, &QDialog::accept);
        QObject::connect(w.field, &QLineEdit::returnPressed, w.sink, [&w] { w.sink->setFocus(); });
        if (firstPress == QLatin1String("dialog")) {
            sheet.setWindowModality(Qt::WindowModal);
            sheet.show();
            QApplication::setActiveWindow(&sheet);
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            // A press without a release, so the key counts as held while the sheet closes and the
            // main window takes over.
            QTest::keyPress(sheet.windowHandle(), Qt::Key_Return);
            QVERIFY(!sheet.isVisible());
            // The slides' window has to be active again before the repeat, or the test would not
            // show that the filter holds it back.
            QApplication::setActiveWindow(&w.window);
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            w.sink->setFocus();
        } else if (firstPress == QLatin1String("field")) {
            w.field->setFocus();
            QTest::keyPress(w.window.windowHandle(), Qt::Key_Return);
        } else {
            w.sink->setFocus();
            QTest::keyPress(w.window.windowHandle(), Qt::Key_Return);
        }
        QVERIFY(w.sink->hasFocus());
        // Still held: what follows are its repeats, on the slides' window.
        QTest::simulateEvent(w.window.windowHandle(), true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        // The last argument above marks the event as an auto-repeat, which keyPress() cannot do.
        // Without that mark it would be a new press and would run the slides in all rows.
        QCOMPARE(target.performed, performed);
        // The release ends the hold, so the click below is a fresh press. Clearing the record
        // first lets that press be counted alone.
        QTest::keyRelease(w.window.windowHandle(), Qt::Key_Return);
        target.performed.clear();
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Return);
        QCOMPARE(target.performed, QList<KeyCommand>{KeyCommand::advance});
    }

    // Having the focus is not enough to count as editing: a read-only field takes no text, so
    // Space still advances.
    void aReadOnlyFieldIsNotEditing()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // Set before the filter is installed, so the field is never editable while keys are being
        // filtered.
        w.field->setReadOnly(true);
        w.field->setFocus();
        ShortcutStore shortcuts;
        RecordingTarget target;
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Space);
        QCOMPARE(target.performed, QList<KeyCommand>{KeyCommand::advance});
    }

    void keysAreReadByPositionUnderTheKoreanInputMethod()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.sink->setFocus();
        ShortcutStore shortcuts;
        RecordingTarget target;
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        // The B key while Hangul input is on types "ㅠ" and has no Qt key;
        // Ctrl+K arrives the same way.
        QKeyEvent hangulB(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, 56, 0, 0, QStringLiteral("ㅠ"));
        // Sent through the application, so the filter sees it ahead of the sink. With an unknown
        // key and Hangul text, only the scan code, 56, still tells that this is the B key.
        QApplication::sendEvent(w.sink, &hangulB);
        QKeyEvent hangulCtrlK(QEvent::KeyPress, Qt::Key_unknown, Qt::ControlModifier, 45, 0, 0x4, QString());
        QApplication::sendEvent(w.sink, &hangulCtrlK);
        // Scan code 45 with Ctrl counts as Ctrl+K even though the event carries no text at all.
        QCOMPARE(target.performed, (QList<KeyCommand>{KeyCommand::toggleBlack, KeyCommand::clearText}));
        QVERIFY(w.sink->received.isEmpty());
    }

    // Ctrl+K belongs to both the filter and an action, Ctrl+J to an action alone. Qt tries
    // shortcuts before it delivers the key press to the focused widget, so the filter has to step
    // in ahead of that.
    void theFilterWinsOverShortcutsOfTheSameKey()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.sink->setFocus();
        auto* clear = new QAction(&w.window);
        clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        auto* other = new QAction(&w.window);
        other->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
        // A shortcut works only while its action is attached to a widget, so having the window as
        // parent is not enough.
        w.window.addAction(clear);
        w.window.addAction(other);
        QSignalSpy clearTriggered(clear, &QAction::triggered);
        QSignalSpy otherTriggered(other, &QAction::triggered);
        ShortcutStore shortcuts;
        RecordingTarget target;
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        QTest::keyClick(w.window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(w.window.windowHandle(), Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(target.performed, QList<KeyCommand>{KeyCommand::clearText});
        // Had the action fired as well, one press would have cleared twice.
        QCOMPARE(clearTriggered.count(), 0);
        // A key the filter does not use must still reach the shortcuts.
        QCOMPARE(otherTriggered.count(), 1);
    }

    // With a menu open the arrow keys and Escape belong to it, even though the window behind still
    // has its focus widget.
    void anOpenPopUpMenuGetsItsKeys()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.sink->setFocus();
        ShortcutStore shortcuts;
        RecordingTarget target;
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        QMenu menu;
        QAction* first = menu.addAction(QStringLiteral("열기"));
        QAction* second = menu.addAction(QStringLiteral("삭제"));
        // popup() returns at once, unlike exec(), so the test can go on and send keys while the
        // menu is open.
        menu.popup(w.window.mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(QApplication::activePopupWidget() == &menu);
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Down);
        // Nothing is highlighted at first: one Down goes to the first item, the next to the
        // second.
        QCOMPARE(menu.activeAction(), second);
        QVERIFY(first != second);
        // Over the slides the filter stops Escape; here it must get through, or the menu would
        // stay open.
        QTest::keyClick(&menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu.isVisible());
        QVERIFY(target.performed.isEmpty());
    }

    // The filter covers the whole application, so it has to tell the control window's keys from
    // those meant for a dialog above it.
    void aSheetGetsTheKeysUntouched()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        ShortcutStore shortcuts;
        RecordingTarget target;
        KeyDownFilter filter(shortcuts, target);
        filter.install();
        QDialog sheet(&w.window);
        // The sheet has a recorder of its own, so the test can tell that the keys arrived there.
        auto* sink = new KeySink;
        auto* layout = new QVBoxLayout(&sheet);
        layout->addWidget(sink);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        sink->setFocus();
        QTest::keyClick(sheet.windowHandle(), Qt::Key_Space);
        QTest::keyClick(sheet.windowHandle(), Qt::Key_F5);
        // Over the slides Space would advance and F5 would be stopped; in a sheet both arrive, in
        // the order they were pressed.
        QCOMPARE(sink->received, (QList<int>{Qt::Key_Space, Qt::Key_F5}));
        QVERIFY(target.performed.isEmpty());
    }
};

QTEST_MAIN(tst_KeyDownFilter)
#include "tst_KeyDownFilter.moc"
