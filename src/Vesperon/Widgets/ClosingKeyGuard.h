#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>

class QKeyEvent;

namespace vesperon {

// Keeps the keys meant for a prompt from the live controls once the prompt
// has closed itself on a key press (the volunteer PIN prompt on its fourth
// digit): repeats of that key while it is held, and the Return or Enter the
// typist presses right after it out of habit to confirm what the prompt
// already took. Without it that Return reaches the control window's key
// filter with no prompt left and advances the projector.
//
// Judged by the key events' own time stamps, not by when they are handled:
// a Return pressed within confirmationWindow of the closing key is taken;
// the first other key press, a later Return or a click ends the guard, which
// then removes itself. It is the application's newest event filter, so it
// sees a key before the control window's. Main thread.
class ClosingKeyGuard : public QObject {
    Q_OBJECT

public:
    // How soon after the closing key a Return still belongs to the prompt.
    static constexpr std::chrono::milliseconds confirmationWindow{1000};

    // Guards the keys after `closingKey`, the press that closed a prompt;
    // ends a guard still running for an earlier one.
    static void after(const QKeyEvent& closingKey);
    // The guard running now, if any; for tests.
    static bool isGuarding();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClosingKeyGuard(int key, quint32 scanCode, quint64 timestamp, QObject* parent);
    void finish();
    bool isRepeatOfClosingKey(const QKeyEvent& key) const;
    bool isConfirmation(const QKeyEvent& key) const;

    static QPointer<ClosingKeyGuard>& current();

    int m_key;
    quint32 m_scanCode;
    quint64 m_timestamp;
};

} // namespace vesperon
