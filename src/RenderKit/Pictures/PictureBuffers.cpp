/*
 * Lends pixel memory to QImages and gets it back through QImage's cleanup function. take() looks
 * for a spare of the same size and allocates only when there is none; each picture carries a loan
 * that keeps the pool alive, so its memory can return even after the PictureBuffers object is
 * gone. One mutex guards the spares and the reuse count, while new memory is allocated outside it.
 */
#include "PictureBuffers.h"

#include <QMutex>

#include <cstdlib>
#include <limits>
#include <list>

namespace vesperon {

namespace {

// A plain handle: copying it does not copy the pixels, so its bytes must belong to one place at a
// time, either the spares or a loan.
struct Buffer {
    QSize pixels;
    qsizetype bytesPerLine = 0;
    uchar* bytes = nullptr;
};

void release(Buffer& buffer)
{
    std::free(buffer.bytes);
    buffer.bytes = nullptr;
}

} // namespace

struct PictureBuffers::Pool {
    // What a picture's last copy hands back: the pool (kept alive by it) and its memory.
    struct Loan {
        std::shared_ptr<Pool> pool;
        Buffer buffer;
    };

    QMutex mutex;
    // Front: returned last.
    std::list<Buffer> spares;
    quint64 reused = 0;

    // Each loan holds a reference to the pool, so by now no picture is out and only the spares are
    // left to free.
    ~Pool()
    {
        for (Buffer& buffer : spares)
            release(buffer);
    }

    void giveBack(Buffer buffer)
    {
        QMutexLocker lock(&mutex);
        spares.push_front(buffer);
        // With three spares held, a fourth return frees the one at the back, which has waited
        // longest.
        while (int(spares.size()) > spareLimit) {
            release(spares.back());
            spares.pop_back();
        }
    }

    static void returnLoan(void* info)
    {
        auto* loan = static_cast<Loan*>(info);
        loan->pool->giveBack(loan->buffer);
        // Comes last because the loan may hold the final reference to the pool; giveBack() has
        // released the mutex by then, so the pool can be destroyed here.
        delete loan;
    }
};

PictureBuffers::PictureBuffers() : m_pool(std::make_shared<Pool>()) {}

PictureBuffers::~PictureBuffers() = default;

QImage PictureBuffers::take(const QSize& pixels)
{
    if (pixels.isEmpty())
        return {};
    // Four bytes per pixel without padding, so 1920 pixels take 7680 bytes; each row stays 32-bit
    // aligned, as QImage requires.
    const qsizetype bytesPerLine = qsizetype(pixels.width()) * 4;
    // Dividing the limit avoids the overflow that multiplying height by row length could cause in
    // the check itself.
    if (qsizetype(pixels.height()) > std::numeric_limits<qsizetype>::max() / bytesPerLine)
        return {};
    Buffer buffer;
    {
        QMutexLocker lock(&m_pool->mutex);
        for (auto it = m_pool->spares.begin(); it != m_pool->spares.end(); ++it) {
            // Only an exact match will do: a 1920 x 1080 buffer is not lent for a 1280 x 720
            // picture.
            if (it->pixels == pixels) {
                buffer = *it;
                m_pool->spares.erase(it);
                ++m_pool->reused;
                break;
            }
        }
    }
    if (!buffer.bytes) {
        buffer.pixels = pixels;
        buffer.bytesPerLine = bytesPerLine;
        buffer.bytes = static_cast<uchar*>(std::malloc(size_t(bytesPerLine) * size_t(pixels.height())));
        if (!buffer.bytes)
            return {};
    }
    auto* loan = new Pool::Loan{m_pool, buffer};
    QImage picture(buffer.bytes, pixels.width(), pixels.height(), buffer.bytesPerLine,
                   QImage::Format_ARGB32_Premultiplied, &Pool::returnLoan, loan);
    // Qt keeps no cleanup for a picture it could not make.
    if (picture.isNull())
        Pool::returnLoan(loan);
    return picture;
}

int PictureBuffers::spareCount() const
{
    QMutexLocker lock(&m_pool->mutex);
    return int(m_pool->spares.size());
}

quint64 PictureBuffers::reusedCount() const
{
    QMutexLocker lock(&m_pool->mutex);
    return m_pool->reused;
}

} // namespace vesperon
