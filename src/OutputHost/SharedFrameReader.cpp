/*
 * Maps the host's frame object read-only and feeds its newest picture to a FrameRelay on a timer.
 * open checks the name, the file and the header, copies the layout into members and starts the
 * timer. Each poll confirms that the object has not shrunk, follows the source word to attach or
 * detach the relay, and offers a new frame while the relay is relaying. readNewest keeps a copied
 * slot only if its sequence counter held still. close stops the timer, releases the mapping and
 * detaches the relay.
 */
#include "SharedFrameReader.h"

#include "SharedFrameLayout.h"

#include <OutputKit/Media/FrameRelay.h>

#include <QGuiApplication>
#include <QScreen>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesperon {

using namespace SharedFrameLayout;

namespace {

// A writer that keeps overtaking the reader gets this many tries per poll;
// the next poll tries again.
constexpr int readAttempts = 3;

// Milliseconds between polls, matched to the primary screen: 60 Hz gives 17. Without a GUI
// application or a screen, or with a rate outside 10 to 240, it falls back to 16; the negated test
// also catches a rate that is not a number.
int refreshInterval()
{
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    const double rate = screen ? screen->refreshRate() : 0;
    if (!(rate >= 10 && rate <= 240))
        return 16;
    return int(std::lround(1000.0 / rate));
}

// The frame for video layers that draw QVideoFrames; software layers take the picture.
QVideoFrame videoFrameOf(const QImage& picture)
{
    const QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::pixelFormatFromImageFormat(picture.format());
    if (pixelFormat == QVideoFrameFormat::Format_Invalid)
        return {};
    QVideoFrame frame(QVideoFrameFormat(picture.size(), pixelFormat));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Either side may pad its rows, so the strides can differ; copying the smaller one stays
    // inside both buffers.
    const int lineBytes = std::min<int>(frame.bytesPerLine(0), int(picture.bytesPerLine()));
    for (int line = 0; line < picture.height(); ++line)
        std::memcpy(frame.bits(0) + qsizetype(line) * frame.bytesPerLine(0), picture.constScanLine(line), lineBytes);
    frame.unmap();
    return frame;
}

} // namespace

SharedFrameReader::SharedFrameReader(QObject* parent) : QObject(parent), m_relay(std::make_shared<FrameRelay>())
{
    m_pollTimer.setInterval(refreshInterval());
    connect(&m_pollTimer, &QTimer::timeout, this, &SharedFrameReader::poll);
}

SharedFrameReader::~SharedFrameReader()
{
    m_pollTimer.stop();
    if (m_base)
        ::munmap(const_cast<uchar*>(m_base), m_bytes);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void SharedFrameReader::setPollInterval(int milliseconds)
{
    m_pollTimer.setInterval(std::max(1, milliseconds));
}

bool SharedFrameReader::open(const QString& name)
{
    // An object opened earlier is let go first, so a refused name leaves the reader closed and not
    // on the old object.
    close();
    const uint uid = ::geteuid();
    if (!isValidName(name, uid)) {
        qCWarning(lcSharedFrames) << "refused the frame object name" << name;
        return false;
    }
    const QByteArray encodedName = name.toLocal8Bit();
    const int descriptor = ::shm_open(encodedName.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (descriptor < 0) {
        qCWarning(lcSharedFrames) << "cannot open the frame object" << name << std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Every group and other permission bit must be clear: mode 0600 passes, 0640 is refused. The
    // lower size bound keeps the header copy below inside the mapping.
    const bool fileAccepted = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == uid &&
                              (status.st_mode & 0077) == 0 && status.st_size >= qint64(sizeof(Header)) &&
                              status.st_size <= maxObjectBytes;
    if (!fileAccepted) {
        qCWarning(lcSharedFrames) << "refused the frame object" << name << "(owner, mode or size)";
        ::close(descriptor);
        return false;
    }
    const quint64 bytes = quint64(status.st_size);
    void* base = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, descriptor, 0);
    if (base == MAP_FAILED) {
        qCWarning(lcSharedFrames) << "cannot map the frame object" << name << std::strerror(errno);
        ::close(descriptor);
        return false;
    }
    // Read once: whatever the writer changes later, the reader keeps to the layout it checked.
    Layout layout{};
    std::memcpy(&layout, base, sizeof(Layout));
    // The order of these tests matters: slotsOffset is known to be at most bytes before it is
    // subtracted, so the difference cannot wrap. With the stride held to maxObjectBytes and the
    // count to maxSlotCount, their product is at most 4 GiB, far inside 64 bits. The alignment
    // tests let the atomics of each SlotHeader be read in place.
    const bool slotsFit =
        layout.slotCount >= 1 && layout.slotCount <= maxSlotCount && layout.slotsOffset >= sizeof(Header) &&
        layout.slotsOffset <= bytes && layout.slotsOffset % alignof(SlotHeader) == 0 && layout.pixelCapacity > 0 &&
        layout.pixelCapacity <= maxPixelCapacity && layout.slotStride >= pixelsOffset + layout.pixelCapacity &&
        layout.slotStride % alignof(SlotHeader) == 0 && layout.slotStride <= quint64(maxObjectBytes) &&
        layout.slotStride * layout.slotCount <= bytes - layout.slotsOffset;
    if (layout.magic != magic || layout.version != version || layout.headerBytes != sizeof(Header) || !slotsFit) {
        qCWarning(lcSharedFrames) << "refused the frame object" << name << "(header)";
        ::munmap(base, bytes);
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_base = static_cast<const uchar*>(base);
    m_bytes = bytes;
    m_slotsOffset = layout.slotsOffset;
    m_slotStride = layout.slotStride;
    m_pixelCapacity = layout.pixelCapacity;
    m_slotCount = layout.slotCount;
    // Numbers belong to one object: without this, a frame here with the same number as the last
    // one read from another object would be skipped.
    m_lastNumber = 0;
    // An empty source equals no word, so the first poll attaches or detaches whatever the word
    // holds.
    m_source.reset();
    m_name = name;
    m_pollTimer.start();
    poll();
    return true;
}

void SharedFrameReader::close()
{
    m_pollTimer.stop();
    if (m_base)
        ::munmap(const_cast<uchar*>(m_base), m_bytes);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // Noted before m_base is cleared, so that closing a reader with nothing open leaves the relay
    // alone.
    const bool wasOpen = m_base != nullptr;
    m_base = nullptr;
    m_descriptor = -1;
    m_bytes = 0;
    m_name.clear();
    m_source.reset();
    if (wasOpen)
        m_relay->detach();
}

bool SharedFrameReader::mappingIntact()
{
    // Pages cut off by a writer that shrank the object would fault on the next read.
    struct stat status {};
    if (::fstat(m_descriptor, &status) == 0 && status.st_size >= qint64(m_bytes))
        return true;
    qCWarning(lcSharedFrames) << "the frame object" << m_name << "shrank; let go of it";
    close();
    return false;
}

void SharedFrameReader::followSource()
{
    const auto* header = reinterpret_cast<const Header*>(m_base);
    const quint64 source = header->source.load(std::memory_order_acquire);
    // The word holds the generation above the active bit: generation 3 reads 7 while active and 6
    // when not. A new generation that is active as well differs too, so attachOffered is called
    // again for the new source.
    if (m_source == source)
        return;
    m_source = source;
    if (source & 1)
        m_relay->attachOffered();
    else
        m_relay->detach();
}

void SharedFrameReader::poll()
{
    if (!m_base || !mappingIntact())
        return;
    followSource();
    if (!m_relay->isRelaying())
        return;
    std::optional<Frame> frame = readNewest();
    if (!frame)
        return;
    // Braced initialisers run left to right, so the video frame is built from the picture before
    // the picture is moved away.
    m_relay->offer(FrameRelay::Frame{videoFrameOf(frame->picture), std::move(frame->picture)});
}

std::optional<SharedFrameReader::Frame> SharedFrameReader::readNewest()
{
    if (!m_base || !mappingIntact())
        return std::nullopt;
    const auto* header = reinterpret_cast<const Header*>(m_base);
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        const quint64 number = header->newest.load(std::memory_order_acquire);
        if (number == 0 || number == m_lastNumber)
            return std::nullopt;
        // With three slots, frame 7 lies in slot 1, one stride past m_slotsOffset.
        const uchar* start = m_base + m_slotsOffset + (number % m_slotCount) * m_slotStride;
        const auto* slot = reinterpret_cast<const SlotHeader*>(start);
        const quint64 before = slot->sequence.load(std::memory_order_acquire);
        if (before & 1)
            continue;
        const quint64 slotNumber = slot->frameNumber.load(std::memory_order_relaxed);
        const quint32 width = slot->width.load(std::memory_order_relaxed);
        const quint32 height = slot->height.load(std::memory_order_relaxed);
        const quint32 lineBytes = slot->bytesPerLine.load(std::memory_order_relaxed);
        const quint32 format = slot->format.load(std::memory_order_relaxed);
        // The products are taken in 64 bits so that large values cannot wrap. A 640 × 360 frame
        // with 2560 bytes per line needs 921600 bytes of the slot's capacity.
        const bool fits = width >= 1 && width <= maxDimension && height >= 1 && height <= maxDimension &&
                          quint64(lineBytes) >= quint64(width) * bytesPerPixel &&
                          quint64(lineBytes) * height <= m_pixelCapacity && isAcceptedFormat(format);
        QImage picture;
        // The values may be a mix of two frames at this point, so a bad size only skips the copy;
        // it is refused further down, once the counter shows they belong together.
        if (fits && slotNumber == number) {
            picture = QImage(int(width), int(height), QImage::Format(format));
            if (picture.isNull())
                return std::nullopt;
            const uchar* pixels = start + pixelsOffset;
            const size_t copied = size_t(width) * bytesPerPixel;
            for (quint32 line = 0; line < height; ++line)
                std::memcpy(picture.scanLine(int(line)), pixels + quint64(line) * lineBytes, copied);
        }
        // Everything read above counts only if the writer did not touch the slot meanwhile.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot->sequence.load(std::memory_order_relaxed) != before)
            continue;
        // The slot held still but carries another frame than the one announced, so the newest
        // number is read again.
        if (slotNumber != number)
            continue;
        // Set for a refused frame too, so that it is counted and logged once and not on each poll.
        m_lastNumber = number;
        if (!fits) {
            ++m_framesRefused;
            qCWarning(lcSharedFrames) << "refused frame" << number << "of" << m_name << width << "x" << height << "line"
                                      << lineBytes << "format" << format;
            return std::nullopt;
        }
        ++m_framesRead;
        return Frame{number, std::move(picture)};
    }
    return std::nullopt;
}

} // namespace vesperon

#include "moc_SharedFrameReader.cpp"
