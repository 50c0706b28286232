#pragma once

#include <QImage>
#include <QLoggingCategory>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstddef>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcSharedFrames)

namespace vesperon {

// The layout of the shared memory object through which the output host hands
// the audience picture's video frames to the program (the program mirror and
// the volunteer screen), and the rules for its name.
//
// One writer (the host), any number of readers. The object holds a fixed
// header and a small ring of slots; frame number n goes into slot
// n % slotCount. Each slot carries a sequence counter that is odd while the
// writer fills it (a seqlock): a reader copies the slot and keeps the copy only
// when the counter was even and unchanged around the copy. The writer never
// waits for a reader; a reader that was overtaken reads again or skips a beat.
//
// Every field a reader takes from the object is checked as if a stranger had
// written it: the layout once when the object is mapped, each frame's size and
// format before its pixels are touched.
namespace SharedFrameLayout {

constexpr quint32 magic = 0x56534652; // "VSFR"
constexpr quint32 version = 1;
constexpr quint32 slotCount = 3;
// Frames are scaled down to fit this box, keeping their aspect: the mirror
// and the volunteer screen show video a few hundred pixels wide.
constexpr int maxFrameWidth = 640;
constexpr int maxFrameHeight = 360;
constexpr int bytesPerPixel = 4;
constexpr quint64 slotAlignment = 64;

// Bounds a reader accepts from a writer it does not trust.
constexpr quint32 maxSlotCount = 16;
constexpr quint64 maxPixelCapacity = 64ull * 1024 * 1024;
constexpr quint32 maxDimension = 8192;
constexpr qint64 maxObjectBytes = 256ll * 1024 * 1024;

// Fixed by the writer before the name is announced; a reader copies it once
// and keeps to that copy.
struct Layout {
    quint32 magic;
    quint32 version;
    quint32 headerBytes;
    quint32 slotCount;
    quint64 slotsOffset;
    // Bytes from one slot's start to the next; the pixels start
    // sizeof(SlotHeader) rounded up to slotAlignment into the slot.
    quint64 slotStride;
    quint64 pixelCapacity;
};

struct Header {
    Layout layout;
    // (generation << 1) | active: raised by the writer whenever its source
    // changes; active while the host plays video.
    std::atomic<quint64> source;
    // The number of the newest complete frame; 0 before the first.
    std::atomic<quint64> newest;
};

struct SlotHeader {
    // Odd while the writer fills the slot.
    std::atomic<quint64> sequence;
    std::atomic<quint64> frameNumber;
    std::atomic<quint32> width;
    std::atomic<quint32> height;
    std::atomic<quint32> bytesPerLine;
    // A QImage::Format; only the few of four bytes per pixel are accepted.
    std::atomic<quint32> format;
};

// Processes share these counters: they must not hide a lock.
static_assert(std::atomic<quint64>::is_always_lock_free);
static_assert(std::atomic<quint32>::is_always_lock_free);

constexpr quint64 alignedUp(quint64 bytes)
{
    return (bytes + slotAlignment - 1) / slotAlignment * slotAlignment;
}
constexpr quint64 pixelsOffset = alignedUp(sizeof(SlotHeader));
constexpr quint64 slotsOffset = alignedUp(sizeof(Header));
constexpr quint64 pixelCapacity = quint64(maxFrameWidth) * maxFrameHeight * bytesPerPixel;
constexpr quint64 slotStride = alignedUp(pixelsOffset + pixelCapacity);
constexpr quint64 objectBytes = slotsOffset + slotCount * slotStride;

constexpr quint64 sourceWord(quint64 generation, bool active)
{
    return (generation << 1) | (active ? 1 : 0);
}

// The size a frame of that size is scaled to: inside the box, aspect kept,
// never enlarged; empty for an empty size.
QSize scaledSize(QSize frameSize);

// Pixel formats a frame may have in the object.
bool isAcceptedFormat(quint32 format);

// "/vesperon-frames-<uid>-<pid>-<16 hex digits>"; the random part keeps a
// name from being guessed and taken first.
QString makeName(uint uid, qint64 pid);
// A name of that form for the given uid (a reader opens nothing else).
bool isValidName(const QString& name, uint uid);
// The pid a name of that form carries.
std::optional<qint64> pidOfName(const QString& name, uint uid);

// Gives the open file `descriptor` `bytes` bytes, every page of them taken
// now (posix_fallocate, tried again when a signal cuts it short): 0, or the
// error number (ENOSPC when the file system is full, EFBIG beyond the
// process's file size limit). A file on tmpfs sized any other way may still
// fail at the first write to a page, as SIGBUS.
int reserve(int descriptor, quint64 bytes);

// Removes the objects of that uid left behind by hosts whose process is gone
// (a host that crashed cannot unlink its own). Objects of living processes,
// of other users and of other programs stay. Returns how many were removed.
int removeStale(uint uid);

} // namespace SharedFrameLayout

} // namespace vesperon
