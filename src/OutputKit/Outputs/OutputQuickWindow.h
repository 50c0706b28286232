#pragma once

#include <OutputKit/Outputs/SlideOutputView.h>

#include <QQuickWindow>

namespace vesperon {

// A Qt Quick window that holds one SlideOutputView filling it: what the
// audience, share and mirror hosts put on screen, and what tests grab. The
// view follows the window's size. Main thread.
class OutputQuickWindow : public QQuickWindow {
    Q_OBJECT

public:
    explicit OutputQuickWindow(const SlideTheme& theme = SlideTheme::sanctuary(), QWindow* parent = nullptr);
    ~OutputQuickWindow() override;

    SlideOutputView& view() { return *m_view; }
    const SlideOutputView& view() const { return *m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SlideOutputView* m_view = nullptr;
};

} // namespace vesperon
