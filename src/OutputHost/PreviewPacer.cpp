/*
 * Holds the latest picture offered and passes it to the send callback, either at once from offer
 * or later from a single-shot timer. A running timer means a picture waits for its turn or for
 * another try. A send that succeeds clears the picture and stamps the time the next offer is
 * measured from.
 */
#include "PreviewPacer.h"

namespace vesperon {

namespace {

std::chrono::steady_clock::time_point steadyNow()
{
    return std::chrono::steady_clock::now();
}

} // namespace

PreviewPacer::PreviewPacer(std::chrono::milliseconds interval, Send send, QObject* parent)
    : PreviewPacer(interval, std::move(send), steadyNow, parent)
{
}

PreviewPacer::PreviewPacer(std::chrono::milliseconds interval, Send send, Clock clock, QObject* parent)
    : QObject(parent), m_interval(interval), m_send(std::move(send)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = steadyNow;
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PreviewPacer::sendWaiting);
}

void PreviewPacer::offer(const QImage& picture)
{
    m_waiting = picture;
    // A picture already waits for its turn: this one takes its place.
    if (m_timer.isActive())
        return;
    // With an interval of 100 ms and a send 30 ms ago, the timer gets the remaining 70.
    const std::chrono::milliseconds since =
        m_sent ? std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - *m_sent) : m_interval;
    if (since >= m_interval)
        sendWaiting();
    else
        m_timer.start(int((m_interval - since).count()));
}

void PreviewPacer::drop()
{
    // m_sent stays, so the next offer is still paced against the last picture sent.
    m_waiting.reset();
    m_timer.stop();
}

void PreviewPacer::sendWaiting()
{
    if (!m_waiting)
        return;
    if (!m_send || m_send(*m_waiting)) {
        m_waiting.reset();
        m_sent = m_clock();
        return;
    }
    m_timer.start(int(m_interval.count()));
}

} // namespace vesperon
