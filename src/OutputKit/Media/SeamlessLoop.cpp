#include "SeamlessLoop.h"

#include <OutputKit/Outputs/OpacityFade.h>
#include <OutputKit/OutputLog.h>

#include <MediaKit/Audio/AudioDevices.h>
#include <MediaKit/Playback/PlayerCommands.h>

#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace vesperon {

namespace {

constexpr int seamFadeMs = int(SeamlessLoop::seamSeconds * 1000);
// When the rewound player shows no frame by then, the crossfade starts anyway.
constexpr int firstFrameWaitMs = 300;
constexpr int minimumFadeMs = 100;

} // namespace

// One of the two players with its sound and the layer it draws into.
struct SeamlessLoop::Slot {
    QAudioOutput audio;
    QMediaPlayer player;
    // Every position, pause and device change goes through here: held while the player loads.
    PlayerCommands commands{player, &audio};
    QPointer<VideoLayer> layer;
    std::unique_ptr<OpacityFade> fade;
    // The seam of this player's current pass may still be reached.
    bool armed = false;
    quint64 armedGeneration = 0;

    void setOpacityNow(double opacity)
    {
        if (fade)
            fade->fadeTo(opacity, 0);
    }
};

// A swap in progress: from the rewind of the new front player to the end of its crossfade.
struct SeamlessLoop::Seam {
    int old = 0;
    int next = 1;
    bool fading = false;
    // Ends the wait for the first frame when it goes.
    std::unique_ptr<QObject> waiting = std::make_unique<QObject>();
};

std::unique_ptr<SeamlessLoop> SeamlessLoop::make(const QUrl& url, double durationSeconds, QQuickItem* parent,
                                                 VideoLayer::Kind kind, MediaCue::Fit fit, const Audio& audio)
{
    // NaN fails the comparison too.
    if (!(durationSeconds >= minimumDurationSeconds) || !std::isfinite(durationSeconds) || !parent)
        return nullptr;
    return std::unique_ptr<SeamlessLoop>(new SeamlessLoop(url, durationSeconds, parent, kind, fit, audio));
}

SeamlessLoop::SeamlessLoop(const QUrl& url, double durationSeconds, QQuickItem* parent, VideoLayer::Kind kind,
                           MediaCue::Fit fit, const Audio& audio)
    : m_url(url), m_duration(durationSeconds)
{
    m_container = new QQuickItem(parent);
    m_container->setSize(parent->size());
    for (int index = 0; index < 2; ++index) {
        auto slot = std::make_unique<Slot>();
        slot->player.setAudioOutput(&slot->audio);
        // The item's end pauses the player on its last frame; the loop decides what comes next.
        slot->player.setLoops(QMediaPlayer::Once);
        VideoLayer* layer = VideoLayer::create(kind, m_container);
        layer->setSize(m_container->size());
        layer->setFit(fit);
        layer->setOpacity(0);
        slot->layer = layer;
        slot->fade = std::make_unique<OpacityFade>(layer);
        slot->player.setVideoSink(layer->videoSink());
        connect(&slot->player, &QMediaPlayer::positionChanged, this,
                [this, index](qint64 positionMs) { checkBoundary(index, positionMs); });
        connect(&slot->player, &QMediaPlayer::mediaStatusChanged, this,
                [this, index](QMediaPlayer::MediaStatus status) {
                    if (status != QMediaPlayer::EndOfMedia)
                        return;
                    // A boundary the position reports skipped over is still a seam.
                    checkBoundary(index, qint64(m_duration * 1000));
                    restartIfFrontEnded(index);
                });
        connect(slot->fade.get(), &OpacityFade::finished, this, [this] {
            if (m_seam && m_seam->fading)
                finishSeam();
        });
        m_slots[index] = std::move(slot);
    }
    m_slots[0]->setOpacityNow(1);
    setMuted(audio.isMuted);
    setVolume(audio.volume);
    setDevice(audio.deviceUID);
    // From the event loop: Qt 6.4 can leave a source set while the main thread
    // is busy without a picture.
    QTimer::singleShot(0, this, [this] {
        for (const auto& slot : m_slots)
            slot->commands.setSource(m_url);
        if (m_isRunning)
            m_slots[m_front]->commands.play();
        // The other player waits on its first picture, ready for the first seam.
        m_slots[1 - m_front]->commands.pause();
    });
}

SeamlessLoop::~SeamlessLoop()
{
    m_seam.reset();
    for (const auto& slot : m_slots) {
        slot->player.disconnect(this);
        // Qt's stop() seeks: not while the decoder may still be linking its outputs.
        if (slot->commands.hasLoaded())
            slot->player.stop();
        slot->player.setVideoSink(nullptr);
    }
    delete m_container.data();
}

QMediaPlayer* SeamlessLoop::player(int index) const
{
    if (index < 0 || index >= int(m_slots.size()))
        return nullptr;
    return &m_slots[index]->player;
}

VideoLayer* SeamlessLoop::videoLayer(int index) const
{
    if (index < 0 || index >= int(m_slots.size()))
        return nullptr;
    return m_slots[index]->layer;
}

double SeamlessLoop::boundarySeconds() const
{
    return std::max(0.05, m_duration - seamSeconds);
}

bool SeamlessLoop::isCrossfading() const
{
    return m_seam && m_seam->fading;
}

// MARK: - running

void SeamlessLoop::start()
{
    m_isRunning = true;
    m_slots[m_front]->commands.play();
    arm(m_front);
}

void SeamlessLoop::pause()
{
    m_isRunning = false;
    if (m_seam) {
        const int old = m_seam->old;
        const int next = m_seam->next;
        if (!m_seam->fading) {
            // The new front player has not been seen yet: the one on screen stays the front.
            m_seam.reset();
            m_slots[next]->setOpacityNow(0);
            m_slots[old]->setOpacityNow(1);
            changeFront(old);
        } else {
            // Mid-fade: the fade ends at once on the new front player.
            m_seam.reset();
            m_slots[next]->setOpacityNow(1);
            m_slots[old]->setOpacityNow(0);
            emit seamFinished();
        }
    }
    for (const auto& slot : m_slots)
        slot->commands.pause();
}

void SeamlessLoop::tearDown()
{
    m_isRunning = false;
    ++m_generation;
    m_seam.reset();
    for (const auto& slot : m_slots) {
        slot->armed = false;
        slot->commands.pause();
    }
    if (m_container) {
        m_container->setVisible(false);
        m_container->setParentItem(nullptr);
    }
}

void SeamlessLoop::arm(int index)
{
    m_slots[index]->armed = true;
    m_slots[index]->armedGeneration = m_generation;
}

void SeamlessLoop::checkBoundary(int index, qint64 positionMs)
{
    Slot& slot = *m_slots[index];
    if (!slot.armed || slot.armedGeneration != m_generation || !m_isRunning || index != m_front || m_seam)
        return;
    if (double(positionMs) < boundarySeconds() * 1000)
        return;
    slot.armed = false;
    advance();
}

void SeamlessLoop::restartIfFrontEnded(int index)
{
    // On a busy machine the rewind at a seam can be lost, and the new front
    // player runs on from its last pass's end: it ends while its seam is still
    // in progress, or before its own seam is armed, and the loop would stand
    // still on a stopped player. It plays again from the start.
    Slot& slot = *m_slots[index];
    if (!m_isRunning || index != m_front || (slot.armed && !m_seam))
        return;
    slot.commands.setPosition(0);
    slot.commands.play();
}

void SeamlessLoop::changeFront(int index)
{
    m_front = index;
    if (onFrontChanged)
        onFrontChanged();
}

void SeamlessLoop::advance()
{
    m_seam = std::make_unique<Seam>();
    m_seam->old = m_front;
    m_seam->next = (m_front + 1) % int(m_slots.size());
    const int next = m_seam->next;
    changeFront(next);
    if (!m_seam)
        return;

    Slot& incoming = *m_slots[next];
    // Frames from before the rewind (its last pass ended near the file's end) do not count.
    const qint64 earlyEnoughUs = qint64(std::min(1.0, m_duration / 2) * 1e6);
    const QPointer<SeamlessLoop> self(this);
    QObject* waiting = m_seam->waiting.get();
    if (VideoLayer* layer = incoming.layer; layer && layer->videoSink()) {
        connect(
            layer->videoSink(), &QVideoSink::videoFrameChanged, waiting,
            [self, earlyEnoughUs](const QVideoFrame& frame) {
                if (!self || !frame.isValid())
                    return;
                if (frame.startTime() >= earlyEnoughUs)
                    return;
                self->beginCrossfade();
            },
            Qt::QueuedConnection);
    }
    QTimer::singleShot(firstFrameWaitMs, waiting, [self] {
        if (self)
            self->beginCrossfade();
    });
    incoming.commands.setPosition(0);
    incoming.commands.play();
}

void SeamlessLoop::beginCrossfade()
{
    if (!m_seam || m_seam->fading || !m_isRunning)
        return;
    m_seam->fading = true;
    // Ends the wait. This may run inside one of its calls: Qt keeps that call
    // alive, and nothing of it is touched afterwards.
    m_seam->waiting.reset();
    const int old = m_seam->old;
    const int next = m_seam->next;
    // The layer on top fades; the one beneath stays opaque, so the picture
    // never dims or lets black through.
    Slot& upper = *m_slots[std::max(old, next)];
    // The old player must still have pictures for the whole fade: when the new
    // one was slow to show its first frame, the fade is shorter.
    const qint64 remainingMs = qint64(m_duration * 1000) - m_slots[old]->player.position();
    const int fadeMs = int(std::clamp<qint64>(remainingMs - 50, minimumFadeMs, seamFadeMs));
    if (next > old) {
        upper.fade->fadeTo(1, fadeMs);
    } else {
        m_slots[next]->setOpacityNow(1);
        upper.fade->fadeTo(0, fadeMs);
    }
    arm(next);
    // Without a window there is no fade to wait for.
    if (m_seam && m_seam->fading && !upper.fade->isRunning())
        finishSeam();
}

void SeamlessLoop::finishSeam()
{
    if (!m_seam)
        return;
    const int old = m_seam->old;
    const int next = m_seam->next;
    m_seam.reset();
    m_slots[next]->setOpacityNow(1);
    m_slots[old]->setOpacityNow(0);
    if (m_isRunning)
        m_slots[old]->commands.pause();
    emit seamFinished();
}

// MARK: - audio and geometry

void SeamlessLoop::setMuted(bool muted)
{
    for (const auto& slot : m_slots)
        slot->audio.setMuted(muted);
}

void SeamlessLoop::setVolume(double volume)
{
    for (const auto& slot : m_slots)
        slot->audio.setVolume(float(volume));
}

void SeamlessLoop::setDevice(const std::optional<QString>& uid)
{
    std::optional<QAudioDevice> device;
    if (uid)
        device = AudioDevices::deviceID(*uid);
    const QAudioDevice chosen = device && !device->isNull() ? *device : QMediaDevices::defaultAudioOutput();
    for (const auto& slot : m_slots)
        slot->commands.setDevice(chosen);
}

void SeamlessLoop::setFit(MediaCue::Fit fit)
{
    for (const auto& slot : m_slots) {
        if (slot->layer)
            slot->layer->setFit(fit);
    }
}

void SeamlessLoop::setGeometry(const QSizeF& size)
{
    if (m_container)
        m_container->setSize(size);
    for (const auto& slot : m_slots) {
        if (slot->layer)
            slot->layer->setSize(size);
    }
}

} // namespace vesperon

#include "moc_SeamlessLoop.cpp"
