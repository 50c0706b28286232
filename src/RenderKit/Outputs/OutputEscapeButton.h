#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QElapsedTimer>

#include <functional>

class QPainter;

namespace vesperon {

// The "송출 중지" plate in the top-right corner of an output view, the only way
// to stop an output from the output display itself. Shown while its host
// enables it; bright for six seconds, then dim (still visible and clickable);
// the host brightens it when the pointer comes near and turns a click on it
// into its own stop request. It draws through draw(); the host repaints on
// changed(). Main thread.
class OutputEscapeButton : public QObject {
    Q_OBJECT

public:
    static constexpr double plateWidth = 132;
    static constexpr double plateHeight = 34;
    static constexpr double edgeInset = 18;
    static constexpr double dimOpacity = 0.16;
    static constexpr int fadeMs = 250;
    // Within this distance of the plate the pointer brightens it.
    static constexpr double revealDistance = 80;
    // Within this distance of the plate a click counts as a press.
    static constexpr double pressDistance = 12;

    explicit OutputEscapeButton(QObject* parent = nullptr);

    static QString title() { return QStringLiteral("송출 중지"); }

    bool isEnabled() const { return m_isEnabled; }
    // True shows the plate bright and starts the dimming; false hides it and
    // drops the pending dimming. The same value again changes nothing.
    void setEnabled(bool enabled);
    // Bright again, dimming restarted; nothing while disabled.
    void reveal();

    // Places the plate 18 points in from the right and top edges of the host.
    // scale: the window's device pixel ratio, 2.0 while the host has no window.
    void layout(const QRectF& hostBounds, double scale);
    QRectF plateFrame() const { return m_plateFrame; }
    QRectF labelFrame() const { return m_labelFrame; }
    double contentsScale() const { return m_scale; }

    bool isVisible() const { return m_isEnabled; }
    // The plate's current opacity (between the animations' ends while fading).
    double opacity() const { return m_opacity; }
    bool isDimmingPending() const { return m_fadeTimer.isActive(); }

    // The opacity the plate should have for a pointer at that place: 1 near the plate, else dim.
    double targetOpacity(const QPointF& pointer) const;
    // The host's pointer move: fades towards targetOpacity; the dimming timer is not restarted.
    void pointerMoved(const QPointF& pointer);
    // Whether a click at that place is a press of the button (enabled only).
    bool isPress(const QPointF& click) const;

    void draw(QPainter& painter) const;
    // The plate alone, drawn at that many pixels per point, for a host that
    // shows it as a picture of its own.
    QImage picture(double pixelRatio) const;

    // Press action for a host that wants one; the output views report presses themselves.
    std::function<void()> onPress;
    // How long the plate stays bright; a test may shorten it.
    int dimDelayMs = 6000;

signals:
    // The plate's look changed (shown, hidden, moved or faded a step): repaint.
    void changed();

private:
    void fadeTo(double opacity);
    void fadeStep();
    void dim();

    bool m_isEnabled = false;
    double m_opacity = 1;
    double m_scale = 2;
    QRectF m_plateFrame;
    QRectF m_labelFrame;
    QTimer m_fadeTimer;
    // The running fade: from m_fadeFrom to m_fadeTo over fadeMs, stepped by m_fadeStepper.
    QTimer m_fadeStepper;
    QElapsedTimer m_fadeClock;
    double m_fadeFrom = 1;
    double m_fadeTo = 1;
};

} // namespace vesperon
