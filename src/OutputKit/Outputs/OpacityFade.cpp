#include "OpacityFade.h"

#include "QuickComponents.h"

#include <QQuickItem>
#include <QVariant>

namespace vesperon {

OpacityFade::OpacityFade(QQuickItem* target) : m_target(target), m_targetOpacity(target ? target->opacity() : 0) {}

OpacityFade::~OpacityFade()
{
    stop();
}

bool OpacityFade::isRunning() const
{
    return m_animator && m_animator->property("running").toBool();
}

void OpacityFade::stop()
{
    if (isRunning())
        QMetaObject::invokeMethod(m_animator, "stop");
}

void OpacityFade::fadeTo(double opacity, int durationMs)
{
    m_targetOpacity = opacity;
    if (!m_target)
        return;
    // Stopping writes the value the render thread had reached back into the
    // item, so a fade that replaces a running one starts from what is seen.
    stop();
    if (durationMs <= 0 || !m_target->window()) {
        m_target->setOpacity(opacity);
        return;
    }
    if (!m_animator) {
        m_animator = QuickComponents::create("import QtQuick\nOpacityAnimator {}", m_target.data());
        if (!m_animator) {
            m_target->setOpacity(opacity);
            return;
        }
        m_animator->setProperty("target", QVariant::fromValue(m_target.data()));
        connect(m_animator, SIGNAL(finished()), this, SIGNAL(finished()));
    }
    m_animator->setProperty("from", m_target->opacity());
    m_animator->setProperty("to", opacity);
    m_animator->setProperty("duration", durationMs);
    QMetaObject::invokeMethod(m_animator, "start");
}

} // namespace vesperon

#include "moc_OpacityFade.cpp"
