/*
 * Publishes video pictures through a POSIX shared memory object that another process can map. A
 * relayed frame arrives in take(), waits in Pending until a one-thread pool runs drain(), and
 * there Segment::write() scales it and copies it into a ring slot. The slot's sequence counter and
 * the header's `newest` tell readers when a frame is complete, while a separate source word says
 * whether video is playing. Segment and Pending are held by shared pointer, so a job on the pool
 * can outlive the writer. create() must reserve and map the memory and construct the header and
 * slots before a writer exists.
 */
#include "SharedFrameWriter.h"

#include "SharedFrameLayout.h"

#include <MediaKit/Thumbnails/VideoFrameConversion.h>
#include <OutputKit/Media/FrameRelay.h>
#include <Platform/Processes/ProcessPools.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QVideoFrame>
#include <QWaitCondition>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesperon {

using namespace SharedFrameLayout;

// The mapping; shared by the writer and its worker job, so that the writer
// can go while a frame is still being copied.
struct SharedFrameWriter::Segment {
    void* base = nullptr;
    quint64 bytes = 0;
    // Raised on the thread that writes and read from others, hence atomic; it orders nothing, so
    // relaxed access is enough.
    std::atomic<quint64> written{0};

    ~Segment()
    {
        if (base)
            ::munmap(base, bytes);
    }

    Header* header() const { return static_cast<Header*>(base); }
    // Consecutive frame numbers walk round the ring: number slotCount + 1 lands in the same slot
    // as number 1. create() passes plain indexes below slotCount, which the modulo leaves
    // unchanged.
    SlotHeader* slot(quint64 frameNumber) const
    {
        auto* start = static_cast<uchar*>(base) + slotsOffset + (frameNumber % slotCount) * slotStride;
        return reinterpret_cast<SlotHeader*>(start);
    }

    void write(const QImage& picture)
    {
        const QSize size = scaledSize(picture.size());
        // A null picture ends here, before any counter has moved, so readers keep the previous
        // frame.
        if (size.isEmpty())
            return;
        QImage scaled =
            size == picture.size() ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!isAcceptedFormat(quint32(scaled.format())))
            scaled = scaled.convertToFormat(QImage::Format_RGB32);

        // One writer: nobody else raises `newest`.
        const quint64 number = header()->newest.load(std::memory_order_relaxed) + 1;
        SlotHeader* target = slot(number);
        // Clearing the lowest bit makes the start value even. From 6 the counter goes to 7 during
        // the copy and to 8 after it, so a reader that saw 6 before copying and 8 afterwards knows
        // its copy is torn.
        const quint64 sequence = target->sequence.load(std::memory_order_relaxed) & ~quint64(1);
        target->sequence.store(sequence + 1, std::memory_order_relaxed);
        // Readers that see any of the stores below also see the odd counter.
        std::atomic_thread_fence(std::memory_order_release);
        const quint32 lineBytes = quint32(size.width()) * bytesPerPixel;
        target->frameNumber.store(number, std::memory_order_relaxed);
        target->width.store(quint32(size.width()), std::memory_order_relaxed);
        target->height.store(quint32(size.height()), std::memory_order_relaxed);
        target->bytesPerLine.store(lineBytes, std::memory_order_relaxed);
        target->format.store(quint32(scaled.format()), std::memory_order_relaxed);
        uchar* pixels = reinterpret_cast<uchar*>(target) + pixelsOffset;
        // Copied line by line because a QImage may pad its scan lines, whereas the slot holds them
        // packed at lineBytes apart.
        for (int line = 0; line < size.height(); ++line)
            std::memcpy(pixels + quint64(line) * lineBytes, scaled.constScanLine(line), lineBytes);
        // The release store makes the fields and pixels visible to a reader that loads this even
        // value with acquire. `newest` follows it, so a number found there refers to a finished
        // slot.
        target->sequence.store(sequence + 2, std::memory_order_release);
        header()->newest.store(number, std::memory_order_release);
        written.fetch_add(1, std::memory_order_relaxed);
    }
};

// Frames waiting for the worker: at most one, the newest.
struct SharedFrameWriter::Pending {
    QMutex lock;
    // Woken when `running` falls to false.
    QWaitCondition idle;
    QImage picture;
    QVideoFrame frame;
    // True while picture or frame holds something drain() has not yet taken.
    bool waiting = false;
    // True from the moment take() decides to start a job until drain() finds nothing left, so a
    // writer has at most one job on the pool.
    bool running = false;
    bool stopped = false;
    std::atomic<quint64> skipped{0};
};

namespace {

// A single thread serves every writer in the process, so their jobs run one after another.
QThreadPool& framePool()
{
    static QThreadPool& pool = ProcessPools::make({.name = "shared frames", .maxThreads = 1});
    return pool;
}

} // namespace

// Returns null on each failure, having closed the descriptor and unlinked the name if the object
// was already made, so no half-built object stays behind under it.
std::unique_ptr<SharedFrameWriter> SharedFrameWriter::create(QObject* parent)
{
    const uint uid = ::getuid();
    removeStale(uid);
    const QString name = makeName(uid, QCoreApplication::applicationPid());
    const QByteArray encodedName = name.toLocal8Bit();
    const int descriptor = ::shm_open(encodedName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        qCWarning(lcSharedFrames) << "cannot make the frame object" << name << std::strerror(errno);
        return nullptr;
    }
    // A umask cannot widen 0600, but a mode set by someone else must not stand.
    if (::fchmod(descriptor, 0600) != 0) {
        qCWarning(lcSharedFrames) << "cannot restrict the frame object" << name << std::strerror(errno);
        ::close(descriptor);
        ::shm_unlink(encodedName.constData());
        return nullptr;
    }
    // A size set with ftruncate reserves nothing on tmpfs: with /dev/shm
    // full, the first frame written into a page the kernel cannot give would
    // end the host with SIGBUS. Every page is taken now, or the host goes on
    // without mirror frames.
    if (const int error = reserve(descriptor, objectBytes); error != 0) {
        qCWarning(lcSharedFrames).noquote()
            << QStringLiteral("cannot reserve %1 bytes for the frame object %2 (%3): the program mirror shows no "
                              "video from this host")
                   .arg(objectBytes)
                   .arg(name, QString::fromLocal8Bit(std::strerror(error)));
        ::close(descriptor);
        ::shm_unlink(encodedName.constData());
        return nullptr;
    }
    // The mapping outlives the descriptor, which can therefore be closed straight away.
    void* base = ::mmap(nullptr, objectBytes, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    ::close(descriptor);
    if (base == MAP_FAILED) {
        qCWarning(lcSharedFrames) << "cannot map the frame object" << name << std::strerror(errno);
        ::shm_unlink(encodedName.constData());
        return nullptr;
    }
    auto segment = std::make_shared<Segment>();
    // From here the Segment owns the mapping and unmaps it when its last holder goes.
    segment->base = base;
    segment->bytes = objectBytes;
    // Every counter starts at 0: no frame, no source.
    Layout layout{};
    layout.magic = magic;
    layout.version = version;
    layout.headerBytes = sizeof(Header);
    layout.slotCount = slotCount;
    layout.slotsOffset = slotsOffset;
    layout.slotStride = slotStride;
    layout.pixelCapacity = pixelCapacity;
    auto* header = new (segment->base) Header{};
    for (quint64 index = 0; index < slotCount; ++index)
        new (segment->slot(index)) SlotHeader{};
    header->layout = layout;
    return std::unique_ptr<SharedFrameWriter>(new SharedFrameWriter(std::move(segment), name, parent));
}

SharedFrameWriter::SharedFrameWriter(std::shared_ptr<Segment> segment, QString name, QObject* parent)
    : QObject(parent), m_segment(std::move(segment)), m_pending(std::make_shared<Pending>()), m_name(std::move(name))
{
}

SharedFrameWriter::~SharedFrameWriter()
{
    if (m_relay)
        m_relay->removeListener(this);
    {
        QMutexLocker locker(&m_pending->lock);
        // Set under the lock, so drain() either sees the stop before taking another frame or has
        // already taken one and finishes it. Nothing waits for that here: the job holds its own
        // reference to the mapping.
        m_pending->stopped = true;
        m_pending->picture = QImage();
        m_pending->frame = QVideoFrame();
    }
    // Readers that mapped it keep their mapping; no new one can open it.
    ::shm_unlink(m_name.toLocal8Bit().constData());
}

void SharedFrameWriter::follow(std::shared_ptr<FrameRelay> relay)
{
    // Following the same relay again must not start a new source generation.
    if (relay == m_relay)
        return;
    if (m_relay) {
        m_relay->removeListener(this);
        m_relay->unsubscribe(this);
    }
    m_relay = std::move(relay);
    if (!m_relay) {
        setSourceActive(false);
        return;
    }
    m_relay->subscribe(this, [this](const FrameRelay::Frame* frame) {
        if (frame)
            take(frame->picture, frame->frame);
    });
    m_relay->addListener(this, [this] {
        if (m_relay)
            setSourceActive(m_relay->hasSource());
    });
    // Publishes the relay's present state at once instead of waiting for the listener's first
    // call.
    setSourceActive(m_relay->hasSource());
}

void SharedFrameWriter::setSourceActive(bool active)
{
    m_active = active;
    ++m_generation;
    // Generation and flag travel in one atomic word, so a reader cannot pair a new generation with
    // an old flag. Two calls with true in a row still raise the generation twice.
    m_segment->header()->source.store(sourceWord(m_generation, active), std::memory_order_release);
}

void SharedFrameWriter::write(const QImage& picture)
{
    // Goes past Pending straight to the ring, so it must not overlap a running drain(): the frame
    // number and sequence are read and then stored, not raised in one atomic step.
    m_segment->write(picture);
}

quint64 SharedFrameWriter::framesWritten() const
{
    return m_segment->written.load(std::memory_order_relaxed);
}

quint64 SharedFrameWriter::framesSkipped() const
{
    return m_pending->skipped.load(std::memory_order_relaxed);
}

void SharedFrameWriter::waitForWorker() const
{
    QMutexLocker locker(&m_pending->lock);
    // The wait releases the lock, which lets drain() take it to clear `running`; the loop covers
    // wakeups that come without that change.
    while (m_pending->running)
        m_pending->idle.wait(&m_pending->lock);
}

// Keeps the newest frame for the worker. If B and C arrive while A is being copied, C replaces B,
// framesSkipped() rises by one, and the worker goes on from A to C.
void SharedFrameWriter::take(const QImage& picture, const QVideoFrame& frame)
{
    {
        QMutexLocker locker(&m_pending->lock);
        if (m_pending->waiting)
            m_pending->skipped.fetch_add(1, std::memory_order_relaxed);
        m_pending->picture = picture;
        // The source view's own picture spares converting the frame again.
        m_pending->frame = picture.isNull() ? frame : QVideoFrame();
        m_pending->waiting = true;
        // The running job will find this frame. It clears `running` under this same lock and only
        // after seeing nothing waiting, so a frame cannot slip in between unnoticed.
        if (m_pending->running)
            return;
        m_pending->running = true;
    }
    // The job captures the two shared pointers and not `this`, because the writer may be gone
    // before it runs.
    framePool().start([segment = m_segment, pending = m_pending] { drain(segment, pending); });
}

void SharedFrameWriter::drain(const std::shared_ptr<Segment>& segment, const std::shared_ptr<Pending>& pending)
{
    for (;;) {
        QImage picture;
        QVideoFrame frame;
        {
            QMutexLocker locker(&pending->lock);
            // Once stopped, a waiting frame is dropped. `running` falls in the same locked step as
            // the check, which take() and waitForWorker() rely on.
            if (!pending->waiting || pending->stopped) {
                pending->running = false;
                pending->waiting = false;
                pending->idle.wakeAll();
                return;
            }
            // Moved out under the lock, then converted and copied outside it, so take() on the
            // main thread does not wait for the scaling.
            picture = std::move(pending->picture);
            frame = std::move(pending->frame);
            pending->picture = QImage();
            pending->frame = QVideoFrame();
            pending->waiting = false;
        }
        if (picture.isNull() && frame.isValid())
            picture = VideoFrameConversion::toImage(frame);
        // Lets go of the video frame before the scale and copy, so its buffer is not held through
        // them.
        frame = QVideoFrame();
        segment->write(picture);
    }
}

} // namespace vesperon

#include "moc_SharedFrameWriter.cpp"
