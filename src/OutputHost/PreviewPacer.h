#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace vesperon {

// Paces one kind of picture the output host sends the control window for its
// cards: at most one per interval. A picture offered sooner waits and a later
// one replaces it, so the last picture offered always goes; one the peer
// cannot take now (it lags behind) waits an interval and is tried again.
// Main thread.
class PreviewPacer : public QObject {
public:
    // Sends a picture; false when the peer could not take it now.
    using Send = std::function<bool(const QImage& picture)>;
    // Where the time since the last picture sent is read: the steady clock,
    // or one a test steps so that what counts as "sooner" is its own choice.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    PreviewPacer(std::chrono::milliseconds interval, Send send, QObject* parent = nullptr);
    PreviewPacer(std::chrono::milliseconds interval, Send send, Clock clock, QObject* parent = nullptr);

    // A null picture is a picture too (none any more).
    void offer(const QImage& picture);
    // Forgets the picture waiting, if any.
    void drop();
    bool isWaiting() const { return m_waiting.has_value(); }

private:
    void sendWaiting();

    std::chrono::milliseconds m_interval;
    Send m_send;
    Clock m_clock;
    std::optional<QImage> m_waiting;
    std::optional<std::chrono::steady_clock::time_point> m_sent;
    QTimer m_timer;
};

} // namespace vesperon
