#pragma once

#include <Platform/Core/Error.h>

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

namespace vesperon {

// Why another program's window cannot be read.
class CompositedWindowError : public Error {
public:
    enum class Kind { noDisplay, noComposite, windowGone, unsupportedVisual };

    explicit CompositedWindowError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString description() const override;

private:
    Kind m_kind;
};

// Another program's X11 window as it draws itself, read through the X
// Composite extension: the window is redirected (automatically, so the screen
// shows it as before) into an off-screen pixmap of the server's, which holds
// the window's own picture whether other windows cover it or not. Each read
// copies that pixmap and converts its pixels from the window's visual (its
// depth, pixel size, byte order and red, green and blue masks) to an opaque
// picture; a window of a visual with alpha is seen as over black. The
// redirection ends with this object's X connection.
//
// Owns a private X connection: made on any thread, then used by one thread
// at a time; read() blocks for a few X round trips.
class CompositedWindow {
public:
    // What read() found.
    enum class State {
        // picture holds the window's picture.
        shown,
        // The window is not mapped (minimised, or hidden by its program): nothing to read now.
        hidden,
        // The window was destroyed, or the X server went away: nothing will come any more.
        gone,
    };
    struct Frame {
        State state = State::hidden;
        // Format_ARGB32_Premultiplied, opaque, at the window's size; null unless shown.
        QImage picture;
    };

    // How a visual lays out the pixels of an image the server sends.
    struct PixelLayout {
        int bitsPerPixel = 32;
        // Bytes from one row to the next, padding included.
        qsizetype bytesPerLine = 0;
        // A pixel's bytes most significant first (X's MSBFirst image byte order).
        bool mostSignificantFirst = false;
        std::uint32_t redMask = 0xff0000;
        std::uint32_t greenMask = 0x00ff00;
        std::uint32_t blueMask = 0x0000ff;
    };
    // The pixels of a Z-format image in that layout as an opaque picture; a
    // null image when the bytes are fewer than the size needs, or for a layout
    // of 1, 4 or more than 32 bits a pixel (never a colour visual's). Any thread.
    static QImage convert(const uchar* data, qsizetype bytes, QSize size, const PixelLayout& layout);

    // display: the X display name; empty for $DISPLAY. Throws CompositedWindowError.
    explicit CompositedWindow(std::uint32_t window, const QString& display = {});
    ~CompositedWindow();
    CompositedWindow(const CompositedWindow&) = delete;
    CompositedWindow& operator=(const CompositedWindow&) = delete;

    std::uint32_t window() const;
    Frame read();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vesperon
