#pragma once

#include <RenderKit/Broadcast/BroadcastStyle.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vesperon {

// One finished caption picture for NDI: B, G, R, A bytes per pixel in memory
// order, sRGB, straight alpha. Written only while it is being rendered; once
// handed to a sender it never changes, so the sender re-sends it without
// locking or copying. A new buffer per render.
class NDIFrameBuffer {
public:
    NDIFrameBuffer(int width, int height);
    ~NDIFrameBuffer();
    NDIFrameBuffer(const NDIFrameBuffer&) = delete;
    NDIFrameBuffer& operator=(const NDIFrameBuffer&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bytesPerRow() const { return m_width * 4; }
    std::uint8_t* bytes() const { return m_bytes; }
    std::size_t byteCount() const { return std::size_t(bytesPerRow()) * std::size_t(m_height); }

    // The caption words on a transparent canvas, whatever key the style
    // holds: NDI carries alpha, so its frames never show a key colour.
    static std::shared_ptr<const NDIFrameBuffer> render(const QString& text, BroadcastStyle::Position position,
                                                        BroadcastStyle::Size size, int width, int height);

    // Premultiplied to straight alpha, in place, alpha in the fourth byte of each pixel.
    static void unpremultiply(std::uint8_t* pixels, std::size_t pixelCount);

private:
    int m_width;
    int m_height;
    std::uint8_t* m_bytes;
};

} // namespace vesperon
