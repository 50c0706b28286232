#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace vesperon {

class FrameRelay;

// The program's side of the shared frames: maps the output host's frame
// object (SharedFrameWriter) read-only and feeds its frames to a FrameRelay of
// its own, so the program mirror and the volunteer screen subscribe to it as
// they would to the relay of outputs in this process.
//
// Guarantees:
// - The object is checked before it is used: its name has our form and uid,
//   it is a regular file of our user that nobody else may open, and every
//   field of its header lies within the mapping. Each frame's size and format
//   are checked again before its pixels are copied, and the mapping's size
//   before every read, so a writer that scribbles over the object or shrinks
//   it gets frames refused, never a crash.
// - A frame is kept only when its slot's sequence counter was even and
//   unchanged around the copy: a torn frame is never shown.
// - While open, the reader polls at the display's refresh rate; a poll that
//   finds nothing new costs two atomic loads. Frames are copied only while
//   the relay has a subscriber.
// - The relay lives as long as the reader, across open() and close(): views
//   keep their subscription when the host restarts.
//
// Main thread.
class SharedFrameReader : public QObject {
    Q_OBJECT

public:
    struct Frame {
        quint64 number = 0;
        QImage picture;
    };

    explicit SharedFrameReader(QObject* parent = nullptr);
    ~SharedFrameReader() override;

    // What the mirrors subscribe to.
    const std::shared_ptr<FrameRelay>& relay() const { return m_relay; }

    // Maps that object instead of the current one; false (nothing mapped, the
    // relay without a source) when it is missing or not a frame object of ours.
    bool open(const QString& name);
    // Lets go of the object; the relay loses its source.
    void close();
    bool isOpen() const { return m_base != nullptr; }
    QString name() const { return m_name; }

    // The newest complete frame when it is newer than the last one read;
    // none when nothing new came, the writer overtook the reader, or the frame
    // was refused.
    std::optional<Frame> readNewest();
    // One poll: follows the writer's source and hands a new frame to the relay.
    void poll();

    // Frames read so far, and frames refused for a bad size or format.
    quint64 framesRead() const { return m_framesRead; }
    quint64 framesRefused() const { return m_framesRefused; }

    // The poll period; by default one refresh of the primary display.
    void setPollInterval(int milliseconds);
    int pollInterval() const { return m_pollTimer.interval(); }

private:
    bool mappingIntact();
    void followSource();

    std::shared_ptr<FrameRelay> m_relay;
    QTimer m_pollTimer;
    QString m_name;
    int m_descriptor = -1;
    const uchar* m_base = nullptr;
    quint64 m_bytes = 0;
    // The layout as checked when the object was mapped; never read again from it.
    quint64 m_slotsOffset = 0;
    quint64 m_slotStride = 0;
    quint64 m_pixelCapacity = 0;
    quint32 m_slotCount = 0;
    quint64 m_lastNumber = 0;
    std::optional<quint64> m_source;
    quint64 m_framesRead = 0;
    quint64 m_framesRefused = 0;
};

} // namespace vesperon
