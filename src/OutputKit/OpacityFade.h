#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;

namespace vesperon {

// Fades one item's opacity on the render thread (a Qt Quick OpacityAnimator),
// so the fade keeps running while the main thread is busy. A new fade starts
// from where the running one has got to. Main thread.
class OpacityFade : public QObject {
    Q_OBJECT

public:
    explicit OpacityFade(QQuickItem* target);
    ~OpacityFade() override;

    // durationMs <= 0, or an item without a window: the opacity is set at once.
    void fadeTo(double opacity, int durationMs);
    // Where the last fade ends.
    double targetOpacity() const { return m_targetOpacity; }
    bool isRunning() const;

signals:
    void finished();

private:
    void stop();

    QPointer<QQuickItem> m_target;
    // A child of the target: Qt Quick finds the window an animator runs in through its parents.
    QPointer<QObject> m_animator;
    double m_targetOpacity = 0;
};

} // namespace vesperon
