/*
 * Shows the shortcuts of the store and records new ones. Clicking a key button starts a recording,
 * which installs an application-wide event filter; the next key press goes from there to
 * handleRecordedKey(), which stores or refuses it and ends the recording. The rows are redrawn
 * from the store, both on its changed signal and whenever a recording starts or stops. The footer
 * shows a refusal before the recording prompt, and a refusal outlives the recording that caused
 * it.
 */
#include "ShortcutSettingsView.h"

#include "SettingsForm.h"
#include "SettingsIcons.h"

#include <ServiceKit/Keys/ShortcutStore.h>

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vesperon {

// The key monitor of a recording: an application-wide filter installed after
// every other, so it sees each key press first. It claims the shortcut
// override as well, so no menu or window shortcut fires for the key.
class ShortcutSettingsView::Monitor : public QObject {
public:
    explicit Monitor(ShortcutSettingsView& view) : QObject(&view), m_view(view)
    {
        // Qt calls the filter installed last first, which puts this one ahead of those already on
        // the application. It is therefore created when a recording starts and not kept around.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Monitor() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The filter sees the events of the whole application, so everything but keys must pass
        // through untouched.
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A lone modifier is not a key of its own: it waits for the key it modifies.
        const std::optional<KeyPress> press = KeyPress::from(*key);
        if (!press)
            return false;
        // Qt sends this event before the key press to ask whether the focused widget wants the
        // key. Accepting it keeps shortcuts from firing and lets the key arrive as an ordinary
        // press, which is the one recorded.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // A release that arrives while recording, such as that of a key held since before it
        // began, is swallowed and does not end the recording.
        if (type == QEvent::KeyRelease)
            return true;
        // A held key repeats; only its first press counts.
        if (key->isAutoRepeat())
            return true;
        // This ends the recording and schedules the deletion of this monitor, so nothing after it
        // may rely on the monitor still being installed.
        m_view.handleRecordedKey(*press);
        return true;
    }

private:
    ShortcutSettingsView& m_view;
};

ShortcutSettingsView::ShortcutSettingsView(ShortcutStore& shortcuts, QWidget* parent)
    : QWidget(parent), m_shortcuts(shortcuts)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    QGroupBox* section = SettingsForm::section(QString());
    for (const ShortcutAction action : ShortcutActions::all()) {
        const QString raw = ShortcutActions::toString(action);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new QLabel(ShortcutActions::title(action)));
        QLabel* detail = SettingsForm::caption(ShortcutActions::detail(action));
        texts->addWidget(detail);
        if (const std::optional<QString> always = ShortcutActions::alwaysActiveKeysText(action)) {
            QLabel* label = SettingsForm::caption(QStringLiteral("항상: ") + *always, SettingsForm::Tone::tertiary);
            label->setObjectName(QStringLiteral("always-") + raw);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
        row->addSpacing(12);
        // Row only points to the buttons; the widgets they are laid out in own them.
        Row widgets;
        widgets.key = new QPushButton;
        widgets.key->setObjectName(QStringLiteral("key-") + raw);
        widgets.key->setMinimumWidth(68);
        // A click leaves the keyboard focus where it was, so a later Space or Enter does not press
        // this button again.
        widgets.key->setFocusPolicy(Qt::NoFocus);
        QFont mono = widgets.key->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        widgets.key->setFont(mono);
        row->addWidget(widgets.key, 0, Qt::AlignTop);
        // This button and the key button carry the action's raw name in their object names, which
        // makes each one findable by action.
        widgets.reset = new QPushButton;
        widgets.reset->setObjectName(QStringLiteral("reset-") + raw);
        widgets.reset->setFlat(true);
        widgets.reset->setFocusPolicy(Qt::NoFocus);
        widgets.reset->setIcon(SettingsIcons::icon(QStringLiteral("arrow.uturn.backward")));
        widgets.reset->setToolTip(QStringLiteral("기본값으로"));
        row->addWidget(widgets.reset, 0, Qt::AlignTop);
        SettingsForm::column(section)->addLayout(row);
        m_rows.emplace(action, widgets);
        connect(widgets.key, &QPushButton::clicked, this, [this, action] { toggleRecording(action); });
        connect(widgets.reset, &QPushButton::clicked, this, [this, action] { resetOne(action); });
    }
    section->layout()->addWidget(SettingsForm::caption(
        QStringLiteral("리모컨의 키는 바꿔도 그대로 동작합니다 — 다음/이전 화살표와 블랙 버튼(B · .)은 손에 든 "
                       "클리커가 보내는 것이라 항상 살아 있습니다.")));
    contentColumn->addWidget(section);
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    outer->addWidget(divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 10, 10, 10);
    m_message = SettingsForm::caption(QString());
    m_message->setObjectName(QStringLiteral("shortcutMessage"));
    // Leaves room for two lines: a line spacing of 14 gives a height of 30. A longer message
    // cannot push the footer up.
    m_message->setMaximumHeight(m_message->fontMetrics().lineSpacing() * 2 + 2);
    footer->addWidget(m_message, 1, Qt::AlignVCenter);
    m_resetAll = new QPushButton(QStringLiteral("전체 기본값으로"));
    m_resetAll->setObjectName(QStringLiteral("resetAll"));
    m_resetAll->setFocusPolicy(Qt::NoFocus);
    footer->addWidget(m_resetAll, 0, Qt::AlignVCenter);
    outer->addLayout(footer);

    connect(m_resetAll, &QPushButton::clicked, this, [this] { m_shortcuts.resetAll(); });
    // Changes made through the reset buttons, or anywhere else, reach the rows by this signal; the
    // handlers do not redraw by themselves.
    connect(&m_shortcuts, &ShortcutStore::changed, this, &ShortcutSettingsView::showBindings);
    // Needs the rows, the message label and the reset-all button, all of which it updates.
    showBindings();
    showFooter();
}

ShortcutSettingsView::~ShortcutSettingsView()
{
    // Done here while the rows and child widgets still exist, because ending a recording redraws
    // them and reads the store. The store must therefore outlive this view.
    stopRecording();
}

QString ShortcutSettingsView::conflictText(const KeyBinding& binding, ShortcutAction holder)
{
    return binding.displayText() + QStringLiteral("은(는) 이미 \"") + ShortcutActions::title(holder) +
           QStringLiteral("\"에 쓰입니다");
}

void ShortcutSettingsView::toggleRecording(ShortcutAction action)
{
    // Without a recording the empty optional equals no action, so a click starts one. A click on
    // another row moves the recording there.
    if (m_recording == action)
        stopRecording();
    else
        startRecording(action);
}

void ShortcutSettingsView::startRecording(ShortcutAction action)
{
    // Ends a recording in another row first, as the pointer to its monitor would be overwritten
    // below. Moving from row to row thus emits recordingChanged twice, once for the stop and once
    // for the start.
    stopRecording();
    m_recording = action;
    // Clears the refusal of an earlier attempt, which would otherwise hide the prompt in the
    // footer.
    setConflict(std::nullopt);
    m_monitor = new Monitor(*this);
    showBindings();
    emit recordingChanged();
}

void ShortcutSettingsView::stopRecording()
{
    // Taken before both members are cleared. When nothing was recording, the call neither redraws
    // nor emits, so hiding and destruction can call it at any time.
    const bool wasRecording = m_recording.has_value() || m_monitor;
    if (m_monitor) {
        // The monitor may be the caller (a recorded key): it stops listening
        // now and goes once its call has returned.
        QCoreApplication::instance()->removeEventFilter(m_monitor);
        m_monitor->deleteLater();
        m_monitor = nullptr;
    }
    // Must precede the redraw, or the row would keep its "…" and its tint.
    m_recording.reset();
    if (!wasRecording)
        return;
    showBindings();
    emit recordingChanged();
}

void ShortcutSettingsView::handleRecordedKey(const KeyPress& press)
{
    if (!m_recording)
        return;
    const ShortcutAction recorded = *m_recording;
    if (press.keyCode != KeyCode::escape) {
        // Both sides of the comparison below are cut to the mask, so modifier bits outside it
        // cannot make equal keys look different. The same key with other modifiers is another
        // binding and no conflict.
        const KeyBinding candidate{press.keyCode, press.modifierFlags & ModifierFlag::mask};
        std::optional<ShortcutAction> holder;
        for (const ShortcutAction other : ShortcutActions::all()) {
            // Pressing the key the action already has is not a conflict with itself.
            if (other == recorded)
                continue;
            const KeyBinding current = m_shortcuts.binding(other);
            if (current.keyCode == candidate.keyCode &&
                (current.modifierFlags & ModifierFlag::mask) == candidate.modifierFlags) {
                holder = other;
                break;
            }
        }
        // If the store declines a key that no other action holds, neither branch runs: the binding
        // stays and no message appears.
        if (!holder && m_shortcuts.assign(candidate, recorded))
            setConflict(std::nullopt);
        else if (holder)
            setConflict(conflictText(candidate, *holder));
    }
    // Reached for Esc, a stored key and a refused key alike; the redraw it triggers shows the
    // resulting binding.
    stopRecording();
}

void ShortcutSettingsView::resetOne(ShortcutAction action)
{
    m_shortcuts.reset(action);
}

void ShortcutSettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Switching tabs or closing the window hides this page; a monitor left running would go on
    // swallowing keys meant for other windows.
    stopRecording();
}

void ShortcutSettingsView::setConflict(const std::optional<QString>& conflict)
{
    m_conflict = conflict;
    showFooter();
}

void ShortcutSettingsView::showBindings()
{
    for (auto& [action, row] : m_rows) {
        const bool recording = m_recording == action;
        const KeyBinding current = m_shortcuts.binding(action);
        row.key->setText(recording ? QStringLiteral("…") : current.displayText());
        // The accent tint marks the row that listens.
        row.key->setStyleSheet(recording ? QStringLiteral("QPushButton { background-color: palette(highlight); }")
                                         : QString());
        // Resetting is offered only where the current key differs from the default.
        row.reset->setEnabled(current != ShortcutActions::defaultBinding(action));
    }
    m_resetAll->setEnabled(!m_shortcuts.bindings().empty());
    showFooter();
}

void ShortcutSettingsView::showFooter()
{
    if (!m_message)
        return;
    // The refusal is set just before the recording ends and stays until a new recording starts, so
    // it is tested first.
    if (m_conflict) {
        m_message->setText(*m_conflict);
        SettingsForm::setTone(m_message, SettingsForm::Tone::warning);
    } else if (m_recording) {
        m_message->setText(promptText());
        SettingsForm::setTone(m_message, SettingsForm::Tone::secondary);
    } else {
        m_message->clear();
    }
}

} // namespace vesperon

#include "moc_ShortcutSettingsView.cpp"
