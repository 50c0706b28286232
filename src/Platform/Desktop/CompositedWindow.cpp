/*
 * Reads another client's X11 window over XCB and turns the server's raw pixels into a QImage. The
 * constructor connects, checks for Composite, subscribes to the window's structure events, derives
 * the pixel layout from its visual and depth, and asks for the redirection. read() then names the
 * window's current pixmap, fetches its bytes and hands them to convert(). Private holds what the
 * two share, including a gone flag that is set but never cleared, so once a read answers gone,
 * later ones do too.
 */
#include "CompositedWindow.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QtEndian>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace vesperon {

QString CompositedWindowError::description() const
{
    switch (m_kind) {
    case Kind::noDisplay:
        return QStringLiteral("X 디스플레이에 연결할 수 없습니다");
    case Kind::noComposite:
        return QStringLiteral("X 서버에 Composite 확장이 없습니다");
    case Kind::windowGone:
        return QStringLiteral("창이 닫혔습니다");
    case Kind::unsupportedVisual:
        return QStringLiteral("이 창의 색 형식은 지원하지 않습니다");
    }
    return QStringLiteral("창을 캡처할 수 없습니다");
}

namespace {

// XCB hands replies over as malloc'ed blocks that the caller owns, so the deleter is free().
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// A channel of a pixel, as its mask places it, widened or narrowed to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Mask 0x07e0 gives shift 5 and bits 6. An empty mask gives shift 0 and bits 0, which
    // eightBits() answers with 0.
    explicit Channel(std::uint32_t channelMask)
        : mask(channelMask), shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask))
    {
    }
    std::uint32_t eightBits(std::uint32_t pixel) const
    {
        if (bits == 0)
            return 0;
        const std::uint32_t value = (pixel & mask) >> shift;
        // Drops the low bits of a wide channel: the 10-bit value 1023 becomes 1023 >> 2 = 255.
        if (bits >= 8)
            return value >> (bits - 8);
        // Scales with rounding so that full intensity reaches 255, where a plain shift of a 5-bit
        // 31 would stop at 248. For 5 bits largest is 31, and the value 16 becomes (4080 + 15) /
        // 31 = 132.
        const std::uint32_t largest = (std::uint32_t(1) << bits) - 1;
        return (value * 255 + largest / 2) / largest;
    }
};

// Assembles the value byte by byte, so the result does not depend on this machine's own order. The
// bytes 34 12 (hex) read least significant first give 0x1234, and most significant first 0x3412.
std::uint32_t pixelAt(const uchar* at, int bytesPerPixel, bool mostSignificantFirst)
{
    std::uint32_t pixel = 0;
    if (mostSignificantFirst) {
        for (int i = 0; i < bytesPerPixel; ++i)
            pixel = (pixel << 8) | at[i];
    } else {
        for (int i = bytesPerPixel - 1; i >= 0; --i)
            pixel = (pixel << 8) | at[i];
    }
    return pixel;
}

} // namespace

QImage CompositedWindow::convert(const uchar* data, qsizetype bytes, QSize size, const PixelLayout& layout)
{
    const int bytesPerPixel = layout.bitsPerPixel / 8;
    // These tests keep the loops below inside data. The last row may come without its padding: 3 x
    // 2 pixels of 4 bytes with rows 16 bytes apart need 16 + 12 = 28 bytes, not 32.
    if (size.isEmpty() || layout.bitsPerPixel % 8 != 0 || bytesPerPixel < 1 || bytesPerPixel > 4 ||
        layout.bytesPerLine < qsizetype(size.width()) * bytesPerPixel ||
        bytes < layout.bytesPerLine * (size.height() - 1) + qsizetype(size.width()) * bytesPerPixel)
        return {};
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its memory cannot be allocated, and there would be no scan lines to
    // write to.
    if (picture.isNull())
        return {};
    // The usual 24- and 32-bit visuals in the machine's own byte order are
    // already Qt's layout but for the alpha byte, which X leaves undefined
    // (depth 24) or premultiplied (depth 32): the picture is seen as over black.
    const bool ownOrder = layout.mostSignificantFirst == (QSysInfo::ByteOrder == QSysInfo::BigEndian);
    if (bytesPerPixel == 4 && ownOrder && layout.redMask == 0xff0000 && layout.greenMask == 0x00ff00 &&
        layout.blueMask == 0x0000ff) {
        for (int y = 0; y < size.height(); ++y) {
            const uchar* row = data + layout.bytesPerLine * y;
            auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                std::uint32_t pixel;
                // Copied rather than read through a cast pointer, since data promises no 32-bit
                // alignment.
                std::memcpy(&pixel, row + qsizetype(x) * 4, sizeof pixel);
                out[x] = pixel | 0xff000000u;
            }
        }
        return picture;
    }
    // Other layouts go through the masks pixel by pixel. With 16-bit masks 0xf800, 0x07e0 and
    // 0x001f, the pixel 0xf800 becomes pure red; qRgb() sets alpha to 255, which keeps the picture
    // opaque.
    const Channel red(layout.redMask);
    const Channel green(layout.greenMask);
    const Channel blue(layout.blueMask);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* row = data + layout.bytesPerLine * y;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const std::uint32_t pixel =
                pixelAt(row + qsizetype(x) * bytesPerPixel, bytesPerPixel, layout.mostSignificantFirst);
            out[x] = qRgb(int(red.eightBits(pixel)), int(green.eightBits(pixel)), int(blue.eightBits(pixel)));
        }
    }
    return picture;
}

struct CompositedWindow::Private {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    PixelLayout layout;
    // The scanline padding of the window's depth, in bits.
    int scanlinePad = 32;
    bool gone = false;

    ~Private()
    {
        // This also runs when the constructor throws, because d is already built by then. A
        // connection that failed to open still has to be released this way.
        if (connection)
            xcb_disconnect(connection);
    }

    // Whether the window was destroyed, from the structure events it sends us.
    void takeEvents()
    {
        // Polling does not block, so this takes just what has already arrived. The 0x7f strips the
        // bit that marks events sent by another client's SendEvent, leaving the event's type.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
                reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window)
                gone = true;
            std::free(event);
        }
        // A broken connection delivers no DestroyNotify, so its error state has to count as the
        // end too.
        if (xcb_connection_has_error(connection))
            gone = true;
    }
};

CompositedWindow::CompositedWindow(std::uint32_t window, const QString& display) : d(std::make_unique<Private>())
{
    const QByteArray name = display.toLocal8Bit();
    // This points into name, which must therefore outlive the xcb_connect() call. A null name
    // makes XCB use $DISPLAY.
    const char* displayName = display.isEmpty() ? nullptr : name.constData();
    if (!displayName && qEnvironmentVariableIsEmpty("DISPLAY"))
        throw CompositedWindowError(CompositedWindowError::Kind::noDisplay);
    d->connection = xcb_connect(displayName, nullptr);
    if (xcb_connection_has_error(d->connection))
        throw CompositedWindowError(CompositedWindowError::Kind::noDisplay);
    xcb_connection_t* connection = d->connection;
    d->window = window;

    // XCB caches this reply with the connection; it must not be freed here.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_composite_id);
    if (!extension || !extension->present)
        throw CompositedWindowError(CompositedWindowError::Kind::noComposite);
    // Naming a window's pixmap came with version 0.2; the version is asked before any other request.
    ReplyPtr<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4), nullptr),
        &std::free);
    // Version 0.1 is turned down, 0.2 and 1.0 pass. A missing reply counts as a missing extension.
    if (!version || (version->major_version == 0 && version->minor_version < 2))
        throw CompositedWindowError(CompositedWindowError::Kind::noComposite);

    // Its end is heard first: a window destroyed after this is told by its DestroyNotify.
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The checked request waits for the server's verdict, so a window id that does not exist is
    // noticed here.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &events));
    if (error) {
        std::free(error);
        throw CompositedWindowError(CompositedWindowError::Kind::windowGone);
    }
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    // The window can still be destroyed between the check above and these requests, which leaves a
    // reply null.
    if (!attributes || !geometry)
        throw CompositedWindowError(CompositedWindowError::Kind::windowGone);

    const xcb_setup_t* setup = xcb_get_setup(connection);
    d->layout.mostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    // The attributes name the visual only by id, so its class and masks are searched for under the
    // depths of the server's screens.
    std::optional<xcb_visualtype_t> visual;
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup); screens.rem && !visual;
         xcb_screen_next(&screens)) {
        for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem && !visual;
             xcb_depth_next(&depths)) {
            for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == attributes->visual) {
                    visual = *visuals.data;
                    // Leaves only the innermost loop; the two outer ones stop on their !visual
                    // tests.
                    break;
                }
            }
        }
    }
    // The size of a pixel in an image follows from the depth, not the visual: depth 24 is commonly
    // stored in 32 bits.
    std::optional<xcb_format_t> format;
    for (xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == geometry->depth) {
            format = *formats.data;
            break;
        }
    }
    // Colours come from the masks: true and direct colour visuals, which are
    // all a server of 15 bits a pixel or more offers.
    if (!visual || !format || format->bits_per_pixel % 8 != 0 || format->bits_per_pixel > 32 ||
        (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
        throw CompositedWindowError(CompositedWindowError::Kind::unsupportedVisual);
    d->layout.bitsPerPixel = format->bits_per_pixel;
    d->layout.redMask = visual->red_mask;
    d->layout.greenMask = visual->green_mask;
    d->layout.blueMask = visual->blue_mask;
    d->scanlinePad = format->scanline_pad;

    // Automatic: the server still draws the window on the screen. A window
    // that another client (a compositing manager) redirected already has its
    // pixmap, so a refusal is no failure.
    std::free(xcb_request_check(
        connection, xcb_composite_redirect_window_checked(connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
}

CompositedWindow::~CompositedWindow() = default;

std::uint32_t CompositedWindow::window() const
{
    return d->window;
}

CompositedWindow::Frame CompositedWindow::read()
{
    xcb_connection_t* connection = d->connection;
    // Events queued since the last read come first, so a window known to be destroyed costs no
    // further requests.
    d->takeEvents();
    if (d->gone)
        return Frame{State::gone, {}};

    // A pixmap named now: the window's storage is made anew when it is mapped or resized.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    if (xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_composite_name_window_pixmap_checked(connection, d->window, pixmap))) {
        // BadWindow means that the id no longer exists, while other errors leave the window alive
        // but unreadable. The code is taken before the error is freed.
        const bool noWindow = error->error_code == XCB_WINDOW;
        std::free(error);
        d->takeEvents();
        if (noWindow || d->gone) {
            d->gone = true;
            return Frame{State::gone, {}};
        }
        // Not viewable: an unmapped window has no storage to read.
        return Frame{State::hidden, {}};
    }

    // Hidden stands unless a picture is made, so a refused image or an unsupported layout ends as
    // hidden too.
    Frame frame{State::hidden, {}};
    xcb_generic_error_t* error = nullptr;
    // Asked on each read because the window may have changed size. If it grew after the pixmap was
    // named, the larger rectangle does not fit the pixmap, the image request fails and this read
    // answers hidden.
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, d->window), &error), &std::free);
    if (geometry) {
        // The pixmap holds the border too; the picture is the window's inside.
        ReplyPtr<xcb_get_image_reply_t> image(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap,
                                              int16_t(geometry->border_width), int16_t(geometry->border_width),
                                              geometry->width, geometry->height, ~uint32_t(0)),
                                nullptr),
            &std::free);
        if (image) {
            const QSize size(geometry->width, geometry->height);
            PixelLayout layout = d->layout;
            const qsizetype bitsPerLine = qsizetype(size.width()) * layout.bitsPerPixel;
            // Rounds the row up to whole scanline units. Three pixels of 16 bits are 48 bits; with
            // a pad of 32 that is (48 + 31) / 32 = 2 units, or 8 bytes.
            layout.bytesPerLine = (bitsPerLine + d->scanlinePad - 1) / d->scanlinePad * d->scanlinePad / 8;
            const QImage picture =
                convert(xcb_get_image_data(image.get()), xcb_get_image_data_length(image.get()), size, layout);
            if (!picture.isNull())
                frame = Frame{State::shown, picture};
        }
    } else {
        // On a broken connection both the reply and the error are null; takeEvents() below then
        // reports the end.
        const bool noWindow = error && error->error_code == XCB_WINDOW;
        std::free(error);
        if (noWindow)
            d->gone = true;
    }
    // A named pixmap keeps its storage on the server until it is freed, even after the window has
    // moved on to a new one. The flush sends the request now instead of leaving it buffered until
    // the next read.
    xcb_free_pixmap(connection, pixmap);
    xcb_flush(connection);
    d->takeEvents();
    // A window destroyed during the read answers gone, even if its picture was still fetched.
    if (d->gone)
        return Frame{State::gone, {}};
    return frame;
}

} // namespace vesperon
