#pragma once

#include <QObject>
#include <QRect>

class QScreen;
class QTimer;
class QWidget;

namespace vesperon {

// Keeps the operator's top-level widgets (popovers, menus, sheets, alerts,
// tooltips, completer and combo-box lists, the settings window) on the
// control window's screen, so that none of them ever shows on a display the
// audience sees. Installed on the application, it moves such a widget fully
// inside that screen's available area whenever it shows, moves or resizes,
// shrinking it only where it cannot fit; call sites still place their own
// popovers sensibly, and this catches every one that does not.
//
// When a display goes away, comes or changes its size, every such window
// that shows is judged again: one left on a display that is gone, or beyond
// the edge of one that got smaller, comes back onto the control window's
// screen.
//
// Left alone: the control window itself, which the operator places; the
// output windows, which are Qt Quick windows and no widgets; and widgets that
// take no input, such as the web page host's view laid over an output.
// Main thread.
class ScreenKeeper : public QObject {
    Q_OBJECT

public:
    // Makes the keeper as a child of the control window and installs it on the application.
    static ScreenKeeper* install(QWidget& controlWindow);

    // Whether the keeper keeps this widget on the control window's screen.
    bool keeps(const QWidget& widget) const;
    // The available area of the screen the control window is on.
    QRect area() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScreenKeeper(QWidget& controlWindow);
    void keepInside(QWidget& widget);
    void watchScreen(QScreen* screen);
    // Judges every kept window that shows, once the display changes of one
    // burst (a screen removed and the others resized) have all arrived.
    void keepAllSoon();

    QWidget& m_controlWindow;
    // Set while the keeper moves a widget, whose own move and resize events then pass.
    bool m_placing = false;
    QTimer* m_displaysChanged = nullptr;
};

} // namespace vesperon
