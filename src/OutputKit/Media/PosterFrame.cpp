#include "PosterFrame.h"

#include <OutputKit/OutputLog.h>

#include <MediaKit/Playback/PlayerSource.h>
#include <MediaKit/Thumbnails/VideoFrameConversion.h>

#include <QVideoFrame>

#include <algorithm>

namespace vesperon {

namespace {

// A decoder may hand out the frame just before the one asked for.
constexpr qint64 frameToleranceUs = 50'000;

} // namespace

void PosterFrame::load(const QUrl& url, QObject* context, Delivery done)
{
    if (!context || !done)
        return;
    // A child of the context, so it goes with it; frees itself once done.
    new PosterFrame(url, context, std::move(done));
}

double PosterFrame::posterTime(double durationSeconds)
{
    if (durationSeconds > 2.0)
        return 1.0;
    return std::max(durationSeconds / 2, 0.0);
}

PosterFrame::PosterFrame(const QUrl& url, QObject* context, Delivery done)
    : QObject(context), m_context(context), m_done(std::move(done))
{
    m_player.setVideoSink(&m_sink);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &PosterFrame::onStatus);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this] { finish(QImage()); });
    // Queued to this thread: frames arrive on the decoder's.
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (m_targetUs < 0 || !frame.isValid())
            return;
        if (frame.startTime() >= 0 && frame.startTime() + frameToleranceUs < m_targetUs)
            return;
        // On the CPU: QVideoFrame::toImage() would make an OpenGL context for this one picture.
        QImage picture = VideoFrameConversion::toImage(frame);
        if (picture.width() > maximumSize.width() || picture.height() > maximumSize.height())
            picture = picture.scaled(maximumSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        finish(picture);
    });
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(QImage()); });
    m_timeout.start(timeoutMs);
    PlayerSource::set(m_player, url, PlayerSource::Work::background);
}

void PosterFrame::onStatus(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::InvalidMedia) {
        finish(QImage());
        return;
    }
    if (status != QMediaPlayer::LoadedMedia || m_targetUs >= 0)
        return;
    if (!m_player.hasVideo()) {
        finish(QImage());
        return;
    }
    const double seconds = posterTime(double(m_player.duration()) / 1000);
    m_targetUs = qint64(seconds * 1e6);
    m_player.setPosition(qint64(seconds * 1000));
    m_player.play();
}

void PosterFrame::finish(const QImage& picture)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    m_player.stop();
    if (m_context && !picture.isNull())
        m_done(picture);
    deleteLater();
}

} // namespace vesperon

#include "moc_PosterFrame.cpp"
