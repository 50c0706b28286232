#pragma once

#include <QImage>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include <functional>

namespace vesperon {

// One still picture of a video for views that show posters instead of
// playing (still monitors): the frame at one second, or halfway through a
// clip of two seconds or less, at most 960 by 540. The file is opened by a
// player of its own that is stopped and freed as soon as the frame is there.
// A file without a picture, one that cannot be read or a frame that does not
// come within a few seconds delivers nothing. Main thread.
class PosterFrame : public QObject {
    Q_OBJECT

public:
    using Delivery = std::function<void(const QImage& picture)>;

    // Calls `done` on the main thread with the picture, unless `context` is gone by then.
    static void load(const QUrl& url, QObject* context, Delivery done);

    // Where in a clip of that length the poster is taken, in seconds.
    static double posterTime(double durationSeconds);

    static constexpr QSize maximumSize{960, 540};
    static constexpr int timeoutMs = 10000;

private:
    PosterFrame(const QUrl& url, QObject* context, Delivery done);
    void onStatus(QMediaPlayer::MediaStatus status);
    void finish(const QImage& picture);

    QVideoSink m_sink;
    QMediaPlayer m_player;
    QTimer m_timeout;
    QPointer<QObject> m_context;
    Delivery m_done;
    qint64 m_targetUs = -1;
    bool m_finished = false;
};

} // namespace vesperon
