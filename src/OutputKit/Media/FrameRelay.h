#pragma once

#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class QMediaPlayer;
class QVideoSink;

namespace vesperon {

class VideoLayer;

// Lets other views show the video one output is playing without decoding the
// file again. The relay taps the video sink of one player (the primary
// audience view's current player) and hands every new decoded frame to any
// number of subscribers: the media layers of a view that shows relayed video
// (the program mirror, the share window) and whatever else wants the picture
// (the stage preview). Where the audience view converts frames on the CPU, its
// one converted picture is handed on as it is, so no subscriber converts the
// same frame again; elsewhere subscribers get the frame itself
// (QVideoSink::setVideoFrame).
//
// Hand-offs: the decoder's thread (or the source's conversion) asks for a
// hand-off with tick(); at most one hand-off to the main thread is ever
// pending, so a busy main thread costs one frame push when it is free again,
// never a backlog. Ticks count only while the relay has a source and at least
// one subscriber ("relaying").
//
// The relay follows its player through new sources and loop passes: frames
// keep coming from whatever the player plays, so a looping background or a new
// clip on the same player never freezes the subscribers. Subscribers and
// listeners are held weakly through their owner objects and are dropped the
// moment the owner is destroyed.
//
// Main thread, except tick(), which any thread may call; it never blocks
// beyond a short lock.
class FrameRelay : public QObject {
    Q_OBJECT

public:
    // What a subscriber receives: the frame, and the picture converted from it
    // on the CPU when the source view draws that way (else null).
    struct Frame {
        QVideoFrame frame;
        QImage picture;
    };
    // Called on the main thread with each new frame; with none to blank.
    using Delivery = std::function<void(const Frame* frame)>;

    explicit FrameRelay(QObject* parent = nullptr);
    ~FrameRelay() override;

    // A tapped player that still exists.
    bool hasSource() const;
    QMediaPlayer* player() const;
    // Ticks are turned into hand-offs: the relay has a source and a subscriber.
    bool isRelaying() const;

    // Taps that player (none: lets go of the current one, leaving the
    // subscribers' last frame in place). Tapping the player already tapped
    // does nothing unless it now draws into another sink. A player without a
    // video sink (sound only) is remembered but not tapped; the listeners are
    // told after every successful tap.
    void attach(QMediaPlayer* player);
    // Lets go of the player, blanks every subscriber and tells the listeners
    // when a source was active.
    void detach();

    // A source that is no player of this process (the video another process
    // decodes): lets go of any tapped player, then frames come in through
    // offer() and are handed on like a tapped player's. Counts as a
    // successful attach: the listeners are told. attach() and detach() end it.
    void attachOffered();
    // Any thread: the newest frame of an offered source; dropped while none is
    // attached. Never blocks beyond a short lock.
    void offer(const Frame& frame);

    // From the next new frame on, the layer shows the relayed frames. A layer
    // already subscribed stays subscribed once.
    void subscribe(VideoLayer* layer);
    // Any other receiver; `owner` ends the subscription when destroyed.
    void subscribe(QObject* owner, Delivery delivery);
    // Stops feeding that subscriber and blanks it.
    void unsubscribe(QObject* owner);
    int subscriberCount() const;

    // The callback runs after every successful attach and after a detach that
    // ended an active source, while the owner lives. One listener per owner:
    // registering again replaces the earlier one.
    void addListener(QObject* owner, std::function<void()> onSourceChanged);
    void removeListener(QObject* owner);
    int listenerCount() const;

    // Any thread: asks for a hand-off of the newest frame to the main thread.
    // Nothing while not relaying or while a hand-off is pending already.
    void tick();
    // Hand-offs that delivered a frame so far.
    quint64 framesPushed() const { return m_framesPushed; }
    // Hand-offs run so far, whether or not a new frame was waiting.
    quint64 handOffs() const { return m_handOffs; }
    bool isHandOffPending() const;

signals:
    // A new frame reached the subscribers.
    void framePushed();

private:
    struct Shared;
    struct Subscriber {
        QPointer<QObject> owner;
        Delivery delivery;
    };
    struct Listener {
        QPointer<QObject> owner;
        std::function<void()> notify;
    };

    void tap(QMediaPlayer* player);
    void dropOutput();
    void updateLink();
    void handOff();
    void pruneSubscribers();
    void pruneListeners();
    void tellListeners();
    void blankSubscribers();

    std::vector<Listener> m_listeners;
    QPointer<QMediaPlayer> m_player;
    QPointer<QVideoSink> m_tappedSink;
    // The connections of the current tap; deleting it ends the tap.
    std::unique_ptr<QObject> m_tap;
    // Frames come through offer() rather than from a tapped player.
    bool m_offered = false;
    // Goes with the tapped player; tells the relay its player is gone.
    QPointer<QObject> m_playerWatch;
    std::vector<Subscriber> m_subscribers;
    std::shared_ptr<Shared> m_shared;
    quint64 m_pushedSerial = 0;
    quint64 m_framesPushed = 0;
    quint64 m_handOffs = 0;
};

} // namespace vesperon
