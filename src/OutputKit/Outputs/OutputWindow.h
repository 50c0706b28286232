#pragma once

#include <QQuickWindow>
#include <QSize>

namespace vesperon {

// The window of one output. A display window is frameless, black, stays on
// top where the window manager allows and never takes the keyboard focus
// from the control window. The share window is an ordinary titled window on
// the operator's screen, made for capture software. Holds no presentation
// state of its own. Main thread.
class OutputWindow : public QQuickWindow {
    Q_OBJECT

public:
    enum class Kind { display, share };

    explicit OutputWindow(Kind kind);

    Kind kind() const { return m_kind; }
    // Full screen on the given frame of the virtual desktop (and its screen, when known).
    void cover(QScreen* screen, const QRect& frame);

    // The proportions a share window keeps while the user resizes it: what
    // it shows is a 16:9 picture, and capture software takes the whole window.
    static constexpr QSize shareAspect{16, 9};
    // The size nearest `proposed` in the proportions of `aspect`, following
    // the side that changed more since `previous` (the width when unknown).
    static QSize keptAspect(const QSize& previous, const QSize& proposed, const QSize& aspect);

signals:
    // The user (or the window manager) closed the window. A share window is
    // closed by then; a display window stays until its owner removes it.
    void closedByUser();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Kind m_kind;
    bool m_keepingAspect = false;
};

} // namespace vesperon
