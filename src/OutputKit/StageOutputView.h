#pragma once

#include "StageDisplayView.h"

#include <RenderKit/ClockState.h>

#include <QQuickPaintedItem>
#include <QTimer>

#include <memory>

namespace vesperon {

class OutputEscapeButton;

// The stage monitor's picture: the current lyric large across the top five of
// eight rows, the next lyric in the lower left, the time in the lower right,
// a notice for the stage as a band along the top, and the stop button. This is
// the built-in "인도자" layout only; chosen layouts, the capture preview and
// the video preview arrive with the stage layout model. Each setter redraws
// only when its value changed. Main thread.
class StageOutputView final : public QQuickPaintedItem, public StageDisplayView {
    Q_OBJECT

public:
    explicit StageOutputView(QQuickItem* parent = nullptr);
    ~StageOutputView() override;

    QQuickItem* item() override { return this; }
    void setContent(const StageContent& content) override;
    void setClock(const ClockState& clock) override;
    void setShowsCapture(bool shows) override;
    void setEscapeButtonEnabled(bool enabled) override;

    const StageContent& content() const { return m_content; }
    bool escapeButtonEnabled() const;
    // How many times the view asked to be drawn again (tests count redraws).
    int redrawCount() const { return m_redraws; }

    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void redraw();
    void tick();
    QString clockText() const;

    StageContent m_content;
    ClockState m_clock;
    bool m_showsCapture = false;
    std::unique_ptr<OutputEscapeButton> m_escape;
    QTimer m_clockTimer;
    QString m_shownClockText;
    int m_redraws = 0;
};

} // namespace vesperon
