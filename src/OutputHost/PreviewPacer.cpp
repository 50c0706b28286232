#include "PreviewPacer.h"

namespace vesperon {

PreviewPacer::PreviewPacer(std::chrono::milliseconds interval, Send send, QObject* parent)
    : QObject(parent), m_interval(interval), m_send(std::move(send))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PreviewPacer::sendWaiting);
}

void PreviewPacer::offer(const QImage& picture)
{
    m_waiting = picture;
    // A picture already waits for its turn: this one takes its place.
    if (m_timer.isActive())
        return;
    const qint64 sinceMs = m_sinceSent.isValid() ? m_sinceSent.elapsed() : m_interval.count();
    if (sinceMs >= m_interval.count())
        sendWaiting();
    else
        m_timer.start(int(m_interval.count() - sinceMs));
}

void PreviewPacer::drop()
{
    m_waiting.reset();
    m_timer.stop();
}

void PreviewPacer::sendWaiting()
{
    if (!m_waiting)
        return;
    if (!m_send || m_send(*m_waiting)) {
        m_waiting.reset();
        m_sinceSent.start();
        return;
    }
    m_timer.start(int(m_interval.count()));
}

} // namespace vesperon
