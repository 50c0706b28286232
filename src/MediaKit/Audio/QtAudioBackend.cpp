#include "QtAudioBackend.h"

#include "AudioDevices.h"
#include <MediaKit/MediaKitLog.h>
#include <MediaKit/Playback/PlayerCommands.h>
#include <MediaKit/Playback/PlayerSource.h>

#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>

#include <cmath>

namespace vesperon {
namespace {

class QtAudioPlayer final : public AudioPlayer {
public:
    explicit QtAudioPlayer(const QUrl& url)
    {
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            // Through the event loop: the engine releases this player when it hears
            // of the end, which must not happen inside QMediaPlayer's own signal.
            if (status == QMediaPlayer::EndOfMedia)
                QMetaObject::invokeMethod(
                    this, [this] { emit ended(); }, Qt::QueuedConnection);
            else if (status == QMediaPlayer::InvalidMedia)
                fail(m_player.errorString());
        });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, this,
                         [this](QMediaPlayer::Error, const QString& reason) { fail(reason); });
        m_commands.setSource(url);
    }

    ~QtAudioPlayer() override
    {
        // Released players must fall silent at once, not when the event loop
        // gets to them. Qt's stop() seeks, which a player still loading must
        // not: it has played nothing, and its pipeline stops with the player.
        if (m_commands.hasLoaded())
            m_player.stop();
    }

    void play() override { m_commands.play(); }
    void pause() override { m_commands.pause(); }
    void seek(double seconds) override
    {
        if (std::isfinite(seconds))
            m_commands.setPosition(qint64(std::llround(std::clamp(seconds, 0.0, 1e9) * 1000.0)));
    }
    double volume() const override { return double(m_output.volume()); }
    void setVolume(double volume) override { m_output.setVolume(float(std::clamp(volume, 0.0, 1.0))); }

    void setOutputDevice(const std::optional<QString>& uid) override
    {
        QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (uid) {
            for (const QAudioDevice& candidate : QMediaDevices::audioOutputs()) {
                if (QString::fromUtf8(candidate.id()) == *uid) {
                    device = candidate;
                    break;
                }
            }
        }
        m_commands.setDevice(device);
    }

    double position() const override { return double(m_commands.position()) / 1000.0; }
    std::optional<double> duration() const override
    {
        const qint64 ms = m_player.duration();
        if (ms <= 0)
            return std::nullopt;
        return double(ms) / 1000.0;
    }

private:
    // Both signals may come for one broken file; the engine hears it once.
    void fail(const QString& reason)
    {
        if (m_failed)
            return;
        m_failed = true;
        qCWarning(lcMediaKit) << "cannot play" << PlayerSource::fileUrl(m_player.source()).toLocalFile() << reason;
        // Through the event loop, for the same reason as the end, and because the
        // engine may still be inside the call that made this player.
        QMetaObject::invokeMethod(
            this, [this, reason] { emit failed(reason); }, Qt::QueuedConnection);
    }

    QAudioOutput m_output;
    QMediaPlayer m_player;
    // Position, pause and device wait until the player has loaded.
    PlayerCommands m_commands{m_player, &m_output};
    bool m_failed = false;
};

} // namespace

std::unique_ptr<AudioPlayer> QtAudioBackend::makePlayer(const QUrl& url)
{
    return std::make_unique<QtAudioPlayer>(url);
}

bool QtAudioBackend::isOutputAvailable(const QString& uid) const
{
    return AudioDevices::isAvailable(uid);
}

} // namespace vesperon
