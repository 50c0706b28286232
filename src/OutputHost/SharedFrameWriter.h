#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

class QVideoFrame;

namespace vesperon {

class FrameRelay;

// The host's side of the shared frames: copies the video the audience output
// plays into a POSIX shared memory object, where the program's
// SharedFrameReader picks it up for the program mirror and the volunteer
// screen (see SharedFrameLayout for the object's layout).
//
// Guarantees:
// - The object is made with O_EXCL and mode 0600 under a name that carries
//   the uid, the host's pid and 64 random bits; objects left by hosts of the
//   same user that died are removed first. The name is unlinked when the
//   writer goes; a mapping a worker still uses is unmapped after it.
// - Frames are scaled down to at most 640 × 360 (aspect kept) on a worker
//   thread, never on the GUI thread. One frame is converted at a time; frames
//   that come while the worker is busy replace each other, so a slow machine
//   skips frames rather than queueing them.
// - The writer never waits for a reader: a frame goes into the ring slot after
//   the newest, guarded by that slot's sequence counter.
//
// Main thread, except write(), which one thread at a time may call.
class SharedFrameWriter : public QObject {
    Q_OBJECT

public:
    // A new object, its memory taken at once; none (logged once) when the
    // system refuses one or cannot give it that memory (a nearly full
    // /dev/shm), so that no frame is ever written where a page is missing.
    static std::unique_ptr<SharedFrameWriter> create(QObject* parent = nullptr);
    ~SharedFrameWriter() override;

    // What the program opens; announced in SharedFramesEvent.
    QString name() const { return m_name; }

    // Hands on that relay's frames and follows its source; none stops
    // following (the source becomes inactive).
    void follow(std::shared_ptr<FrameRelay> relay);

    // Says whether video is playing; each call starts a new source generation,
    // so readers hear of a new clip as well as of the end of one.
    void setSourceActive(bool active);
    bool isSourceActive() const { return m_active; }

    // Any one thread at a time; blocks for the scale and copy. The frame
    // becomes the newest once it is complete. A null picture writes nothing.
    void write(const QImage& picture);

    // Frames written into the object so far (any thread).
    quint64 framesWritten() const;
    // Relayed frames replaced by a newer one before the worker got to them.
    quint64 framesSkipped() const;
    // Waits until the worker has written every frame handed to it (tests and
    // the bench; never on a live path).
    void waitForWorker() const;

private:
    struct Segment;
    struct Pending;

    SharedFrameWriter(std::shared_ptr<Segment> segment, QString name, QObject* parent);
    void take(const QImage& picture, const QVideoFrame& frame);
    static void drain(const std::shared_ptr<Segment>& segment, const std::shared_ptr<Pending>& pending);

    std::shared_ptr<Segment> m_segment;
    std::shared_ptr<Pending> m_pending;
    std::shared_ptr<FrameRelay> m_relay;
    QString m_name;
    quint64 m_generation = 0;
    bool m_active = false;
};

} // namespace vesperon
