#include "FrameRelay.h"

#include <OutputKit/OutputLog.h>
#include "VideoLayer.h"

#include <QMediaPlayer>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <QVideoSink>

#include <algorithm>

namespace vesperon {

// What the decoder's thread and the main thread share; every field behind the
// one lock, which is held only to store or take a frame and to test and set
// `queued`.
struct FrameRelay::Shared {
    QMutex lock;
    // Cleared by the relay's destructor; hand-offs are posted only while it is set.
    FrameRelay* owner = nullptr;
    // Ticks count only while the relay has a source and a subscriber.
    bool linked = false;
    // A hand-off to the main thread is pending.
    bool queued = false;
    // offer() stores frames; cleared with the source, so a late offer cannot
    // bring back a frame of a source that is gone.
    bool offered = false;
    QVideoFrame frame;
    QImage picture;
    // Raised with every new frame (or picture, where the source converts).
    quint64 serial = 0;

    static void tick(const std::shared_ptr<Shared>& shared)
    {
        QMutexLocker locker(&shared->lock);
        if (!shared->linked || shared->queued || !shared->owner)
            return;
        shared->queued = true;
        // Posted under the lock, so the relay cannot be destroyed meanwhile; a
        // hand-off still queued when it is goes with it.
        QMetaObject::invokeMethod(shared->owner, &FrameRelay::handOff, Qt::QueuedConnection);
    }
};

FrameRelay::FrameRelay(QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

FrameRelay::~FrameRelay()
{
    m_tap.reset();
    delete m_playerWatch.data();
    QMutexLocker locker(&m_shared->lock);
    m_shared->owner = nullptr;
    m_shared->linked = false;
    m_shared->frame = QVideoFrame();
    m_shared->picture = QImage();
}

QMediaPlayer* FrameRelay::player() const
{
    return m_player;
}

bool FrameRelay::hasSource() const
{
    return (m_tap && m_player) || m_offered;
}

bool FrameRelay::isRelaying() const
{
    QMutexLocker locker(&m_shared->lock);
    return m_shared->linked;
}

bool FrameRelay::isHandOffPending() const
{
    QMutexLocker locker(&m_shared->lock);
    return m_shared->queued;
}

int FrameRelay::subscriberCount() const
{
    return int(std::count_if(m_subscribers.begin(), m_subscribers.end(),
                             [](const Subscriber& subscriber) { return !subscriber.owner.isNull(); }));
}

int FrameRelay::listenerCount() const
{
    return int(std::count_if(m_listeners.begin(), m_listeners.end(),
                             [](const Listener& listener) { return !listener.owner.isNull(); }));
}

// MARK: - source

void FrameRelay::attach(QMediaPlayer* player)
{
    if (!player) {
        if (m_player || m_offered)
            dropOutput();
        m_player = nullptr;
        return;
    }
    // The same player drawing into the same sink: the tap already follows
    // every source and loop pass of that player.
    if (player == m_player && m_tap && m_tappedSink == player->videoSink())
        return;
    // The sink is what is tapped: a player gets its source from the event loop
    // after it is made, and frames come through the same sink whenever they come.
    if (!player->videoSink()) {
        dropOutput();
        m_player = player;
        return;
    }
    tap(player);
    updateLink();
    tellListeners();
}

void FrameRelay::tap(QMediaPlayer* player)
{
    // The new tap is made before the old one ends, so no frame falls between.
    auto tapConnections = std::make_unique<QObject>();
    QVideoSink* sink = player->videoSink();
    VideoLayer* sourceLayer = VideoLayer::forSink(sink);
    const bool takesPictures = sourceLayer && sourceLayer->kind() == VideoLayer::Kind::software;

    std::weak_ptr<Shared> weak = m_shared;
    // Runs on whichever thread delivers frames: stores the frame, never converts.
    connect(
        sink, &QVideoSink::videoFrameChanged, tapConnections.get(),
        [weak, takesPictures](const QVideoFrame& frame) {
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!shared || !frame.isValid())
                return;
            {
                QMutexLocker locker(&shared->lock);
                shared->frame = frame;
                if (takesPictures)
                    return;
                ++shared->serial;
            }
            Shared::tick(shared);
        },
        Qt::DirectConnection);
    if (takesPictures) {
        // The audience view converts each frame once; that picture is what is handed on.
        connect(sourceLayer, &VideoLayer::pictureReady, tapConnections.get(), [weak](const QImage& picture) {
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!shared)
                return;
            {
                QMutexLocker locker(&shared->lock);
                shared->picture = picture;
                ++shared->serial;
            }
            Shared::tick(shared);
        });
    }
    // A child of the player: QMediaPlayer leaves its own destroyed() unsent,
    // but its children still go with it.
    auto* playerWatch = new QObject(player);
    connect(playerWatch, &QObject::destroyed, tapConnections.get(), [this] {
        // The player went with its media. A controller that follows the view
        // attaches to the next player in the same turn of the event loop; only
        // when none came is the source over.
        QTimer::singleShot(0, this, [this] {
            if (m_player || !m_tap)
                return;
            dropOutput();
            tellListeners();
        });
    });

    if (m_offered) {
        // The player takes over from frames offered by another process; an
        // offered picture left behind would be handed on with the player's frames.
        m_offered = false;
        QMutexLocker locker(&m_shared->lock);
        m_shared->offered = false;
        m_shared->frame = QVideoFrame();
        m_shared->picture = QImage();
    }
    m_tap = std::move(tapConnections);
    delete m_playerWatch.data();
    m_playerWatch = playerWatch;
    m_player = player;
    m_tappedSink = sink;
}

void FrameRelay::dropOutput()
{
    m_tap.reset();
    delete m_playerWatch.data();
    m_tappedSink = nullptr;
    m_offered = false;
    QMutexLocker locker(&m_shared->lock);
    m_shared->linked = false;
    m_shared->offered = false;
    // Holding no decoder buffer once the source is gone.
    m_shared->frame = QVideoFrame();
    m_shared->picture = QImage();
}

void FrameRelay::detach()
{
    const bool wasActive = hasSource();
    dropOutput();
    m_player = nullptr;
    blankSubscribers();
    if (wasActive)
        tellListeners();
}

void FrameRelay::attachOffered()
{
    dropOutput();
    m_player = nullptr;
    m_offered = true;
    {
        QMutexLocker locker(&m_shared->lock);
        m_shared->offered = true;
    }
    updateLink();
    tellListeners();
}

void FrameRelay::offer(const Frame& frame)
{
    if (!frame.frame.isValid() && frame.picture.isNull())
        return;
    {
        QMutexLocker locker(&m_shared->lock);
        if (!m_shared->offered)
            return;
        m_shared->frame = frame.frame;
        m_shared->picture = frame.picture;
        ++m_shared->serial;
    }
    Shared::tick(m_shared);
}

void FrameRelay::updateLink()
{
    pruneSubscribers();
    const bool linked = hasSource() && !m_subscribers.empty();
    QMutexLocker locker(&m_shared->lock);
    m_shared->linked = linked;
}

// MARK: - subscribers

void FrameRelay::subscribe(VideoLayer* layer)
{
    if (!layer)
        return;
    QPointer<VideoLayer> weakLayer(layer);
    subscribe(layer, [weakLayer](const Frame* frame) {
        if (!weakLayer)
            return;
        if (frame)
            weakLayer->showRelayedFrame(*frame);
        else
            weakLayer->clearRelayedFrame();
    });
}

void FrameRelay::subscribe(QObject* owner, Delivery delivery)
{
    pruneSubscribers();
    if (!owner || !delivery)
        return;
    const auto existing = std::find_if(m_subscribers.begin(), m_subscribers.end(),
                                       [owner](const Subscriber& subscriber) { return subscriber.owner == owner; });
    if (existing != m_subscribers.end())
        return;
    m_subscribers.push_back(Subscriber{owner, std::move(delivery)});
    // Freed the moment the owner goes (a media layer retired with its media),
    // so subscriptions never pile up over a service.
    connect(owner, &QObject::destroyed, this, &FrameRelay::updateLink, Qt::UniqueConnection);
    updateLink();
}

void FrameRelay::unsubscribe(QObject* owner)
{
    std::vector<Subscriber> removed;
    for (auto it = m_subscribers.begin(); it != m_subscribers.end();) {
        if (it->owner.isNull() || it->owner == owner) {
            removed.push_back(std::move(*it));
            it = m_subscribers.erase(it);
        } else {
            ++it;
        }
    }
    if (owner)
        disconnect(owner, &QObject::destroyed, this, &FrameRelay::updateLink);
    for (const Subscriber& subscriber : removed) {
        if (subscriber.owner)
            subscriber.delivery(nullptr);
    }
    updateLink();
}

void FrameRelay::pruneSubscribers()
{
    std::erase_if(m_subscribers, [](const Subscriber& subscriber) { return subscriber.owner.isNull(); });
}

void FrameRelay::blankSubscribers()
{
    pruneSubscribers();
    const std::vector<Subscriber> subscribers = m_subscribers;
    for (const Subscriber& subscriber : subscribers) {
        if (subscriber.owner)
            subscriber.delivery(nullptr);
    }
}

// MARK: - listeners

void FrameRelay::addListener(QObject* owner, std::function<void()> onSourceChanged)
{
    std::erase_if(m_listeners,
                  [owner](const Listener& listener) { return listener.owner.isNull() || listener.owner == owner; });
    if (owner && onSourceChanged)
        m_listeners.push_back(Listener{owner, std::move(onSourceChanged)});
}

void FrameRelay::removeListener(QObject* owner)
{
    std::erase_if(m_listeners,
                  [owner](const Listener& listener) { return listener.owner.isNull() || listener.owner == owner; });
}

void FrameRelay::pruneListeners()
{
    std::erase_if(m_listeners, [](const Listener& listener) { return listener.owner.isNull(); });
}

void FrameRelay::tellListeners()
{
    pruneListeners();
    // A listener may add or remove listeners while it is told.
    const std::vector<Listener> listeners = m_listeners;
    for (const Listener& listener : listeners) {
        if (listener.owner)
            listener.notify();
    }
}

// MARK: - hand-off

void FrameRelay::tick()
{
    Shared::tick(m_shared);
}

void FrameRelay::handOff()
{
    Frame frame;
    quint64 serial = 0;
    {
        QMutexLocker locker(&m_shared->lock);
        m_shared->queued = false;
        frame.frame = m_shared->frame;
        frame.picture = m_shared->picture;
        serial = m_shared->serial;
    }
    ++m_handOffs;
    pruneSubscribers();
    if (m_subscribers.empty()) {
        updateLink();
        return;
    }
    if (!hasSource() || serial == m_pushedSerial)
        return;
    if (!frame.frame.isValid() && frame.picture.isNull())
        return;
    m_pushedSerial = serial;
    // A subscriber may unsubscribe while it is fed.
    const std::vector<Subscriber> subscribers = m_subscribers;
    for (const Subscriber& subscriber : subscribers) {
        if (subscriber.owner)
            subscriber.delivery(&frame);
    }
    ++m_framesPushed;
    emit framePushed();
}

} // namespace vesperon

#include "moc_FrameRelay.cpp"
