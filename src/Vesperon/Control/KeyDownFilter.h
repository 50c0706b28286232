#pragma once

#include <ServiceKit/KeyDispatch.h>

#include <QObject>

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
// also wins over menu and widget shortcuts for those keys. Main thread only.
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

    const ShortcutStore& m_shortcuts;
    KeyDownTarget& m_target;
    bool m_installed = false;
};

} // namespace vesperon
