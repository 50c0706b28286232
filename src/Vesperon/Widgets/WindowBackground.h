#pragma once

#include <QWidget>

namespace vesperon {

// Dresses the window it is placed in with the program's dark look: the
// window colour behind everything and the dark colour scheme in its palette.
// A zero-size widget placed in a window's or sheet's root content; moved into
// another window, it dresses that one too. The gradient backdrop is drawn by
// the content itself (WindowBackdrop). The window manager draws the title bar
// on Linux, so it is left as it is. Main thread.
class WindowBackground : public QWidget {
    Q_OBJECT
public:
    explicit WindowBackground(QWidget* parent = nullptr);

    // Dresses one window directly.
    static void apply(QWidget* window);

protected:
    bool event(QEvent* event) override;
};

} // namespace vesperon
