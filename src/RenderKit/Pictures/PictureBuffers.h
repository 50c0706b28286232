#pragma once

#include <QImage>
#include <QSize>

#include <memory>

namespace vesperon {

// Pixel memory for full-screen pictures that keeps being used. A slide picture
// of a 1080p output is 8 MB; allocated afresh for every slide change, each of
// its pages is faulted in and zeroed by the kernel before the first pixel is
// drawn, which costs milliseconds on a desktop and tens of milliseconds in a
// virtual machine. A picture taken from here draws into memory a released
// picture used before.
//
// A taken picture is an ordinary QImage, implicitly shared, read by any thread;
// its memory comes back here when its last copy is destroyed, on whatever
// thread that is, and is kept for the next picture of that size up to
// spareLimit buffers. Returned memory outlives this object as long as pictures
// taken from it do.
//
// Any thread; a lock is held only while the list of spare buffers changes.
class PictureBuffers {
public:
    // Spare buffers kept, of any size together; the least recently returned go first.
    static constexpr int spareLimit = 3;

    PictureBuffers();
    ~PictureBuffers();
    PictureBuffers(const PictureBuffers&) = delete;
    PictureBuffers& operator=(const PictureBuffers&) = delete;

    // A premultiplied ARGB picture of `pixels` whose pixels are undefined
    // (the caller fills it); null for an empty or unaffordable size.
    QImage take(const QSize& pixels);

    // How many buffers wait to be used again, and how many pictures were
    // taken in memory used before.
    int spareCount() const;
    quint64 reusedCount() const;

private:
    struct Pool;
    std::shared_ptr<Pool> m_pool;
};

} // namespace vesperon
