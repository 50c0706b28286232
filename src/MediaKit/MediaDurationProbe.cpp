/*
 * Turns the signals of a media player into a single future. Each probe is an object of its own
 * that waits for whichever comes first: a usable duration, an error or the timeout. All of these
 * end in finish(), which delivers the result and releases the object.
 */
#include "MediaDurationProbe.h"

#include <QMediaPlayer>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace vesperon::MediaDurationProbe {
namespace {

constexpr int kTimeoutMs = 10000;

// Owns the player and the promise; finishes once and then deletes itself.
class Probe : public QObject {
public:
    explicit Probe(const QUrl& url)
    {
        m_promise.start();
        // Everything is connected before setSource() is called, so no signal of the loading is
        // missed.
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            switch (status) {
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::BufferedMedia:
                // The length can still be 0 once the media is loaded; the probe then waits for
                // durationChanged or the timeout.
                if (m_player.duration() > 0)
                    finish(m_player.duration() / 1000.0);
                break;
            case QMediaPlayer::InvalidMedia:
                finish(std::nullopt);
                break;
            default:
                break;
            }
        });
        connect(&m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
            // A length reported during loading is not taken yet; the status handler above reads it
            // once loading is done.
            if (ms > 0 && m_player.mediaStatus() != QMediaPlayer::LoadingMedia)
                finish(ms / 1000.0);
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this] { finish(std::nullopt); });
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, [this] {
            // Some files load but never report a length; no answer counts as none.
            finish(m_player.duration() > 0 ? std::optional<double>(m_player.duration() / 1000.0) : std::nullopt);
        });
        m_timeout.start(kTimeoutMs);
        m_player.setSource(url);
    }

    QFuture<std::optional<double>> future() { return m_promise.future(); }

private:
    void finish(std::optional<double> seconds)
    {
        // Several signals can arrive for one file, such as an error and an invalid status; the
        // first one decides.
        if (m_finished)
            return;
        m_finished = true;
        m_timeout.stop();
        m_promise.addResult(seconds);
        m_promise.finish();
        // Deletion is deferred because finish() runs inside a signal of the player or timer, both
        // members of this object.
        deleteLater();
    }

    QPromise<std::optional<double>> m_promise;
    QMediaPlayer m_player;
    QTimer m_timeout;
    bool m_finished = false;
};

} // namespace

QFuture<std::optional<double>> probe(const QUrl& url)
{
    auto* probe = new Probe(url);
    return probe->future();
}

} // namespace vesperon::MediaDurationProbe
