#include "VideoFrameGrabber.h"

#include <MediaKit/MediaKitLog.h>
#include <MediaKit/Playback/PlayerSource.h>
#include <MediaKit/Playback/StreamingThreads.h>
#include "VideoFrameConversion.h"

#include <Platform/Processes/ThreadPriority.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>
#include <mutex>

namespace vesperon::VideoFrameGrabber {
namespace {

constexpr int kTimeoutMs = 10000;
constexpr qint64 kToleranceMs = 1000;
constexpr int kEndGraceMs = 500;
// A player stuck in a state change (a file on a disk that stopped answering)
// is left behind at exit rather than holding the quit.
constexpr unsigned long kEndingWaitMs = 5000;

// Owns the player and the sink and fulfils the promise once, then deletes
// itself; going earlier (the grab thread ending) it gives a null image, so no
// one waits on the future for good.
class Grab : public QObject {
public:
    Grab(const QUrl& url, int maxSide, std::shared_ptr<QPromise<QImage>> promise, QObject* parent)
        : QObject(parent), m_maxSide(maxSide), m_promise(std::move(promise))
    {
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
        PlayerSource::set(m_player, url, PlayerSource::Work::background);
    }

    ~Grab() override
    {
        if (!m_finished) {
            m_promise->addResult(QImage());
            m_promise->finish();
        }
    }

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
        // On the CPU: QVideoFrame::toImage() would make an OpenGL context on this thread.
        QImage image = VideoFrameConversion::toImage(frame);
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
        m_promise->addResult(image);
        m_promise->finish();
        deleteLater();
        // The player's own work (its state changes, the frames' hand-over)
        // runs on this thread and gives way to the GUI thread once its first
        // grab has ended; its decoding runs on lowered streaming threads of
        // its own (StreamingThreads). Not before: the first grab loads
        // GStreamer's plugins and the decoders' libraries under the dynamic
        // loader's lock, which the GUI thread may want too, and a lowered
        // thread would hold it while other work kept it off the cores.
        ThreadPriority::lowerCurrentPoolThread();
    }

    int m_maxSide;
    qint64 m_targetMs = -1;
    bool m_finished = false;
    QVideoFrame m_lastFrame;
    std::shared_ptr<QPromise<QImage>> m_promise;
    // The sink outlives the player that draws into it.
    QVideoSink m_sink;
    QMediaPlayer m_player;
    QTimer m_timeout;
};

// Qt 6.4's GStreamer player blocks its thread in state changes (stopping, and
// unhooking the sink when it goes) for up to a second with many grabs queued:
// every player lives on this one thread, never on the GUI thread. The thread
// and its home object are never destroyed, like the program-wide pools, so a
// player stuck in the kernel cannot crash the exit; when the application
// object goes, the thread is ended and waited for, and the next grab (a later
// application object) starts it again.
struct GrabThread {
    std::mutex mutex;
    QThread* thread = nullptr;
    QObject* home = nullptr;
    bool endRegistered = false;
};

GrabThread& grabThread()
{
    static auto* made = new GrabThread;
    return *made;
}

void endGrabThread()
{
    QThread* thread = nullptr;
    {
        GrabThread& grabs = grabThread();
        std::lock_guard lock(grabs.mutex);
        grabs.endRegistered = false;
        thread = grabs.thread;
        grabs.home = nullptr;
    }
    if (!thread)
        return;
    thread->quit();
    if (!thread->wait(kEndingWaitMs))
        qCWarning(lcMediaKit) << "video frame grab still busy at the end; it is left behind";
}

void makeMediaIntegration()
{
    static std::once_flag made;
    // The media integration is made by the first thread that asks for it and
    // its objects stay there: that must be the long-lived calling thread, not
    // the grab thread, which ends with each application object. Listing the
    // outputs makes it; the format list would cost 50-90 ms more.
    std::call_once(made, [] {
        QMediaDevices::audioOutputs();
        // Here, on the calling thread, before the grab thread starts a player.
        StreamingThreads::prepare();
    });
}

// The object that grabs are made under, on the grab thread; started on first use.
QObject* grabHome()
{
    GrabThread& grabs = grabThread();
    std::lock_guard lock(grabs.mutex);
    if (!grabs.thread) {
        // Normally made already, when the cache that asks was made.
        makeMediaIntegration();
        grabs.thread = new QThread;
        grabs.thread->setObjectName(QStringLiteral("video frames"));
    }
    if (!grabs.home) {
        grabs.home = new QObject;
        grabs.home->moveToThread(grabs.thread);
        // Ending the thread takes its running grabs with it, on that thread.
        QObject::connect(grabs.thread, &QThread::finished, grabs.home, &QObject::deleteLater);
        grabs.thread->start();
    }
    if (!grabs.endRegistered) {
        qAddPostRoutine(endGrabThread);
        grabs.endRegistered = true;
    }
    return grabs.home;
}

} // namespace

void prepare()
{
    makeMediaIntegration();
    grabHome();
}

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
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    QFuture<QImage> future = promise->future();
    QObject* home = grabHome();
    QMetaObject::invokeMethod(
        home, [url, maxSide, promise, home] { new Grab(url, maxSide, promise, home); }, Qt::QueuedConnection);
    return future;
}

} // namespace vesperon::VideoFrameGrabber
