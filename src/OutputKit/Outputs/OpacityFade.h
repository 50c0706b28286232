#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;

namespace vesperon {

// Fades one item's opacity with a Qt Quick OpacityAnimator. Where the window
// renders on a thread of its own (OpenGL on a real GPU), the fade runs there
// and keeps going while the main thread is busy. On the software scene graph,
// which machines without a GPU get, Qt renders every frame on the main thread
// (its threaded software loop can deadlock when a window is destroyed), so a
// busy main thread holds the fade as long. A new fade starts from where the
// running one has got to. Main thread.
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
