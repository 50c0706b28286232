#pragma once

#include <ServiceKit/Keys/KeyDispatch.h>

#include <QEvent>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace vesperon {

class ShortcutStore;

// What the key handling needs of the control window: its state when a key
// goes down (apart from text editing and sheets, which the filter sees for
// itself) and the operations keys run.
class KeyDownTarget {
public:
    virtual ~KeyDownTarget() = default;
    virtual KeyDownState keyDownState() const = 0;
    // Runs one operation; endTextEditing closes the inline edit here, the
    // filter then takes the focus from the text field.
    virtual void perform(KeyCommand command) = 0;
};

// The one application-wide key filter of the control window: while installed
// it sees every key press of every window of the program before the window
// does, and drops the keys that the control window uses (KeyDispatch). It
// also wins over menu and widget shortcuts for those keys. Each key event is
// judged once, where it enters the program: a key it hands on belongs to the
// widget it was handed to, also when that widget leaves it unused and Qt
// offers it to the widget's parents after the widget's own handling has moved
// the focus. A key held down repeats an operation only when its first press
// ran one: Return held a moment too long on a dialog it closed, or on a
// prompt that closed itself, never moves the slides. Main thread only.
class KeyDownFilter : public QObject {
    Q_OBJECT
public:
    KeyDownFilter(const ShortcutStore& shortcuts, KeyDownTarget& target, QObject* parent = nullptr);
    ~KeyDownFilter() override;

    // Installs the filter on the application; a second install keeps the first.
    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

    // Whether this widget, having the focus, is a text field being edited.
    static bool isEditingText(const QWidget* focus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyDownState currentState() const;
    // Whether this delivery is the same key event, already handed on, going
    // on to the window's focus or up to a parent of the last receiver.
    bool isHandedOn(const QObject* watched, const QKeyEvent& key) const;

    // The last key event handed on, as far as it can be told from a new event
    // that Qt happens to build at the same address.
    struct HandedOn {
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode = 0;
        quint64 timestamp = 0;
        QPointer<QObject> receiver;
    };

    // The last key that went down (not a repeat), and whether it ran one
    // of the control window's operations: a key held after it went to a
    // prompt or a field repeats there or nowhere, never on the slides.
    struct HeldKey {
        int key = 0;
        quint32 scanCode = 0;
        bool ranCommand = false;
    };

    const ShortcutStore& m_shortcuts;
    KeyDownTarget& m_target;
    bool m_installed = false;
    HandedOn m_handedOn;
    HeldKey m_held;
};

} // namespace vesperon
