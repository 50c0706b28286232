#include "KeyDownFilter.h"

#include <ServiceKit/Keys/ShortcutStore.h>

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

bool KeyDownFilter::isHandedOn(const QObject* watched, const QKeyEvent& key) const
{
    const HandedOn& last = m_handedOn;
    if (last.event != &key || last.type != key.type() || last.key != key.key() || last.modifiers != key.modifiers() ||
        last.scanCode != key.nativeScanCode() || last.timestamp != key.timestamp())
        return false;
    const QObject* receiver = last.receiver.data();
    if (!receiver || !watched->isWidgetType())
        return false;
    // The window hands the key to its focus widget (or an open pop-up's);
    // a widget that leaves the key unused hands it to its parent.
    return receiver->isWindowType() || watched == receiver->parent();
}

bool KeyDownFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Asked again on its way up, the key would be judged by what its own
    // handling left behind: Return that closes the volunteer prompt would
    // then find no field in use and advance the slides.
    if (isHandedOn(watched, *key)) {
        m_handedOn.receiver = watched;
        return false;
    }
    m_handedOn = {};
    // A key the program has no code for (a lone modifier, a media key) is never one of its keys.
    const std::optional<KeyPress> press = KeyPress::from(*key);
    KeyDecision decision = press ? KeyDispatch::decide(*press, currentState(), m_shortcuts) : KeyDecision{};
    if (key->isAutoRepeat() && key->key() == m_held.key && key->nativeScanCode() == m_held.scanCode) {
        // Still the press that went to a prompt or a field, which may have
        // closed since: its repeats are nobody's operation.
        if (!m_held.ranCommand && decision.command != KeyCommand::none)
            decision = {KeyCommand::none, true};
    } else if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        m_held = {key->key(), key->nativeScanCode(), decision.command != KeyCommand::none};
    }
    if (!decision.consumed) {
        m_handedOn = {event, type, key->key(), key->modifiers(), key->nativeScanCode(), key->timestamp(), watched};
        return false;
    }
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
