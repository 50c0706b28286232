#include "VideoFrameGrabber.h"

#include "MediaKitLog.h"

#include <QMediaPlayer>
#include <QPromise>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace vesperon::VideoFrameGrabber {
namespace {

constexpr int kTimeoutMs = 10000;
constexpr qint64 kToleranceMs = 1000;
constexpr int kEndGraceMs = 500;

// Owns the player, the sink and the promise; finishes once, then deletes itself.
class Grab : public QObject {
public:
    Grab(const QUrl& url, int maxSide) : m_maxSide(maxSide)
    {
        m_promise.start();
        m_player.setVideoOutput(&m_sink);
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia) {
                finish({});
            } else if (status == QMediaPlayer::LoadedMedia) {
                if (m_player.hasVideo()) {
                    start();
                } else {
                    // The picture track may be reported a moment after loading; a file
                    // that has none by then (sound only) gives no frame.
                    QTimer::singleShot(kEndGraceMs, this, [this] {
                        if (!m_player.hasVideo())
                            finish({});
                    });
                }
            } else if (status == QMediaPlayer::EndOfMedia) {
                endReached();
            }
        });
        connect(&m_player, &QMediaPlayer::hasVideoChanged, this, [this](bool hasVideo) {
            if (hasVideo && m_player.mediaStatus() != QMediaPlayer::LoadingMedia)
                start();
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this] { finish({}); });
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (!frame.isValid() || m_targetMs < 0)
                return;
            m_lastFrame = frame;
            if (frame.startTime() < 0 || frame.startTime() / 1000 >= m_targetMs - kToleranceMs)
                take(frame);
        });
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, [this] {
            qCWarning(lcMediaKit) << "no video frame in time for" << m_player.source();
            finish({});
        });
        m_timeout.start(kTimeoutMs);
        m_player.setSource(url);
    }

    QFuture<QImage> future() { return m_promise.future(); }

private:
    void start()
    {
        if (m_targetMs >= 0)
            return;
        m_targetMs = frameTimeMs(m_player.duration());
        if (m_targetMs > 0)
            m_player.setPosition(m_targetMs);
        m_player.play();
    }

    // Ended before the target time: its last frame serves. A seek past the only
    // frames shows none, so such a video is played once more from the start;
    // frames may also trail the end by a moment, so nothing is given up at once.
    void endReached()
    {
        if (m_lastFrame.isValid()) {
            take(m_lastFrame);
        } else if (m_targetMs > 0) {
            m_targetMs = 0;
            m_player.setPosition(0);
            m_player.play();
        } else {
            QTimer::singleShot(kEndGraceMs, this, [this] {
                if (m_lastFrame.isValid())
                    take(m_lastFrame);
                else
                    finish({});
            });
        }
    }

    void take(const QVideoFrame& frame)
    {
        QImage image = frame.toImage();
        if (!image.isNull() && (image.width() > m_maxSide || image.height() > m_maxSide))
            image = image.scaled(m_maxSide, m_maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        finish(image);
    }

    void finish(const QImage& image)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timeout.stop();
        m_player.stop();
        m_promise.addResult(image);
        m_promise.finish();
        deleteLater();
    }

    int m_maxSide;
    qint64 m_targetMs = -1;
    bool m_finished = false;
    QVideoFrame m_lastFrame;
    QPromise<QImage> m_promise;
    // The sink outlives the player that draws into it.
    QVideoSink m_sink;
    QMediaPlayer m_player;
    QTimer m_timeout;
};

} // namespace

qint64 frameTimeMs(qint64 durationMs)
{
    if (durationMs > 2000)
        return 1000;
    if (durationMs > 0)
        return durationMs / 2;
    return 0;
}

QFuture<QImage> grab(const QUrl& url, int maxSide)
{
    auto* grab = new Grab(url, maxSide);
    return grab->future();
}

} // namespace vesperon::VideoFrameGrabber
