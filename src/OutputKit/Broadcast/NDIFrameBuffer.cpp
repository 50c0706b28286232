/*
 * Makes one finished caption picture. The render step allocates a zeroed buffer, has the broadcast
 * style paint the words straight into its memory, and then turns the premultiplied pixels into
 * straight alpha. It hands the result out as a shared pointer to const, and the aligned memory is
 * freed with the last owner.
 */
#include "NDIFrameBuffer.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <new>

namespace vesperon {

namespace {

constexpr std::size_t alignment = 64;

// Rounds up because aligned_alloc wants a multiple of the alignment: 65 bytes become 128.
std::size_t alignedSize(std::size_t bytes)
{
    return (bytes + alignment - 1) / alignment * alignment;
}

} // namespace

void NDIFrameBuffer::unpremultiply(std::uint8_t* bytes, std::size_t pixelCount)
{
    for (std::size_t i = 0; i < pixelCount; ++i, bytes += 4) {
        const unsigned alpha = bytes[3];
        // Alpha 0 would divide by zero, and at 255 both forms are equal.
        if (alpha == 0 || alpha == 255)
            continue;
        // Rounds to nearest and caps at 255: 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
        for (int c = 0; c < 3; ++c)
            bytes[c] = std::uint8_t(std::min(255u, (bytes[c] * 255u + alpha / 2) / alpha));
    }
}

NDIFrameBuffer::NDIFrameBuffer(int width, int height)
    : m_width(std::max(0, width))
    , m_height(std::max(0, height))
    , m_bytes(
          static_cast<std::uint8_t*>(std::aligned_alloc(alignment, alignedSize(std::max<std::size_t>(byteCount(), 1)))))
{
    if (!m_bytes)
        throw std::bad_alloc();
    std::memset(m_bytes, 0, byteCount());
}

NDIFrameBuffer::~NDIFrameBuffer()
{
    std::free(m_bytes);
}

std::shared_ptr<const NDIFrameBuffer> NDIFrameBuffer::render(const QString& text, BroadcastStyle::Position position,
                                                             BroadcastStyle::Size size, int width, int height)
{
    auto frame = std::make_shared<NDIFrameBuffer>(width, height);
    if (width <= 0 || height <= 0)
        return frame;
    {
        // Premultiplied ARGB32 is B, G, R, A in memory on a little-endian machine.
        QImage canvas(frame->bytes(), width, height, frame->bytesPerRow(), QImage::Format_ARGB32_Premultiplied);
        // The canvas wraps the frame's own bytes, so this scope ends the painter before
        // unpremultiply rewrites them.
        QPainter painter(&canvas);
        BroadcastStyle::draw(painter, width, height, text, position, size, BroadcastStyle::Key::transparent);
    }
    unpremultiply(frame->bytes(), std::size_t(width) * std::size_t(height));
    return frame;
}

} // namespace vesperon
