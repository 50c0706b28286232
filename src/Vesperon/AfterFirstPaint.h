#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace vesperon {

// Runs an action once, right after a window's first paint has been flushed
// to the screen, so that work the first frame does not show never holds that
// frame back. A window that is shown but never painted (hidden again at once,
// on a workspace nobody looks at) still gets the action after a fallback
// delay, and the action never runs twice. The helper is the window's child
// and goes with it; a window destroyed before painting runs nothing.
// Main thread only.
class AfterFirstPaint : public QObject {
    Q_OBJECT

public:
    // Starts watching `window`; call it before or when the window is shown.
    static void run(QWidget& window, std::function<void()> action, int fallbackMs = kFallbackMs);

    static constexpr int kFallbackMs = 1500;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterFirstPaint(QWidget& window, std::function<void()> action, int fallbackMs);
    void fire();

    std::function<void()> m_action;
    bool m_isScheduled = false;
};

} // namespace vesperon
