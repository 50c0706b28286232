#include "KeyDownFilter.h"

#include <ServiceKit/ShortcutStore.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vesperon {

KeyDownFilter::KeyDownFilter(const ShortcutStore& shortcuts, KeyDownTarget& target, QObject* parent)
    : QObject(parent), m_shortcuts(shortcuts), m_target(target)
{
}

KeyDownFilter::~KeyDownFilter()
{
    remove();
}

void KeyDownFilter::install()
{
    if (m_installed || !qApp)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

void KeyDownFilter::remove()
{
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
    m_installed = false;
}

bool KeyDownFilter::isEditingText(const QWidget* focus)
{
    if (!focus)
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(focus))
        return !spin->isReadOnly();
    return false;
}

KeyDownState KeyDownFilter::currentState() const
{
    KeyDownState state = m_target.keyDownState();
    state.editingText = QApplication::activeWindow() && isEditingText(QApplication::focusWidget());
    // An open pop-up (a context menu, a combo box's list) reads its keys like
    // a sheet: Escape closes it and the arrows move through it.
    state.sheetAttached = QApplication::activeModalWidget() || QApplication::activePopupWidget();
    return state;
}

bool KeyDownFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key the program has no code for (a lone modifier, a media key) is never one of its keys.
    const std::optional<KeyPress> press = KeyPress::from(*key);
    if (!press)
        return false;
    const KeyDecision decision = KeyDispatch::decide(*press, currentState(), m_shortcuts);
    if (!decision.consumed)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so that no menu or widget shortcut fires; the key
        // press that follows runs the operation.
        event->accept();
        return true;
    }
    if (decision.command != KeyCommand::none)
        m_target.perform(decision.command);
    if (decision.command == KeyCommand::endTextEditing) {
        if (QWidget* focus = QApplication::focusWidget(); isEditingText(focus))
            focus->clearFocus();
    }
    return true;
}

} // namespace vesperon

#include "moc_KeyDownFilter.cpp"
