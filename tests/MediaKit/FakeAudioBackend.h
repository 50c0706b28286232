#pragma once

// A music-player backend without sound: players record what the engine asks
// of them, and the test moves them along (position, end of file) by hand.

#include <MediaKit/Audio/AudioBackend.h>

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QUrl>

#include <memory>

namespace vesperon::test {

class FakeAudioPlayer;

// What the backend and its players share with the test, which keeps it alive.
struct FakeAudioWorld {
    QSet<QString> availableDevices;
    // Files whose players fail (through the event loop) when asked to play.
    QSet<QUrl> brokenFiles;
    QList<QUrl> made;
    QList<FakeAudioPlayer*> live;

    FakeAudioPlayer* player() const { return live.isEmpty() ? nullptr : live.last(); }
};

class FakeAudioPlayer : public AudioPlayer {
public:
    FakeAudioPlayer(QUrl url, std::shared_ptr<FakeAudioWorld> world) : m_url(std::move(url)), m_world(std::move(world))
    {
        m_world->made.append(m_url);
        m_world->live.append(this);
    }
    ~FakeAudioPlayer() override { m_world->live.removeOne(this); }

    void play() override
    {
        m_playing = true;
        ++playCalls;
        if (m_world->brokenFiles.contains(m_url))
            QMetaObject::invokeMethod(
                this, [this] { emit failed(QStringLiteral("cannot decode")); }, Qt::QueuedConnection);
    }
    void pause() override { m_playing = false; }
    void seek(double seconds) override
    {
        seeks.append(seconds);
        m_position = seconds;
    }
    double volume() const override { return m_volume; }
    void setVolume(double volume) override
    {
        m_volume = volume;
        volumes.append(volume);
    }
    void setOutputDevice(const std::optional<QString>& uid) override
    {
        routed = true;
        device = uid;
    }
    double position() const override { return m_position; }
    std::optional<double> duration() const override { return m_duration; }

    // Test side.
    const QUrl& url() const { return m_url; }
    bool isPlaying() const { return m_playing; }
    void setPosition(double seconds) { m_position = seconds; }
    void setDuration(std::optional<double> seconds) { m_duration = seconds; }
    void reachEnd() { emit ended(); }
    void fail() { emit failed(QStringLiteral("cannot decode")); }

    QList<double> volumes;
    QList<double> seeks;
    int playCalls = 0;
    // Whether the engine routed the player at all, and to which device (none: the default).
    bool routed = false;
    std::optional<QString> device;

private:
    QUrl m_url;
    std::shared_ptr<FakeAudioWorld> m_world;
    bool m_playing = false;
    double m_volume = 1.0;
    double m_position = 0;
    std::optional<double> m_duration;
};

class FakeAudioBackend : public AudioBackend {
public:
    explicit FakeAudioBackend(std::shared_ptr<FakeAudioWorld> world) : m_world(std::move(world)) {}

    std::unique_ptr<AudioPlayer> makePlayer(const QUrl& url) override
    {
        return std::make_unique<FakeAudioPlayer>(url, m_world);
    }
    bool isOutputAvailable(const QString& uid) const override { return m_world->availableDevices.contains(uid); }

private:
    std::shared_ptr<FakeAudioWorld> m_world;
};

} // namespace vesperon::test
