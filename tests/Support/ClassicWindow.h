/*
 * Opens a connection of its own to the X server, finds a TrueColor visual of the wanted depth and
 * maps a titled window in it. If there is no such visual, the constructor stops early and window
 * stays 0, so a test should look at that before using the object. Painting and destroying end with
 * a round trip, so the server has carried them out when the call returns.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>

#include <xcb/xcb.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vesperon::test {

// A classic X11 window, as xterm or xclock make one: no toolkit, only a
// background pixel the server paints, in a visual of the given depth (24:
// the screen's own; 32: one with alpha, which Qt's windows do not use).
struct ClassicWindow {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_visualtype_t visual{};
    int depth = 24;

    ClassicWindow(const QByteArray& title, QRect place, QColor colour, int depthBits) : depth(depthBits)
    {
        connection = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_visualtype_t* found = nullptr;
        for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !found;
             xcb_depth_next(&depths)) {
            if (depths.data->depth != depth)
                continue;
            for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                // At depth 24 just the root window's visual is accepted; at other depths the first
                // TrueColor one is taken.
                if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                    (depth != 24 || visuals.data->visual_id == screen->root_visual)) {
                    found = visuals.data;
                    break;
                }
            }
        }
        if (!found)
            return;
        // Must be set before pixelOf() runs, which reads the colour masks from it.
        visual = *found;
        // A visual other than the parent's needs a colour map and a border pixel of its own.
        const xcb_colormap_t colormap = xcb_generate_id(connection);
        xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual.visual_id);
        // The server reads these values in the order of the mask bits: background, border, colour
        // map.
        const uint32_t values[] = {pixelOf(colour), 0, colormap};
        window = xcb_generate_id(connection);
        xcb_create_window(connection, uint8_t(depth), window, screen->root, int16_t(place.x()), int16_t(place.y()),
                          uint16_t(place.width()), uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          visual.visual_id, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.constData());
        // The UTF-8 title, as pickers read it first.
        const xcb_atom_t name = atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        if (name != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, name, utf8, 8, uint32_t(title.size()),
                                title.constData());
        xcb_map_window(connection, window);
        sync();
    }
    // Closing the connection also makes the server drop the window.
    ~ClassicWindow() { xcb_disconnect(connection); }
    uint32_t pixelOf(QColor colour) const
    {
        // Scales 0 to 255 to the width of the mask. For mask 0xF800 the shift is 11 and the width
        // 5 bits, so 128 becomes 128 * 31 / 255 = 15.
        const auto channel = [](uint32_t mask, int value) {
            const int shift = std::countr_zero(mask);
            const int bits = std::popcount(mask);
            return (uint32_t(value * ((1u << bits) - 1) / 255) << shift) & mask;
        };
        uint32_t pixel = channel(visual.red_mask, colour.red()) | channel(visual.green_mask, colour.green()) |
                         channel(visual.blue_mask, colour.blue());
        // The bits outside the colour masks are alpha; setting them makes the window opaque.
        if (depth == 32)
            pixel |= ~(visual.red_mask | visual.green_mask | visual.blue_mask);
        return pixel;
    }
    // Paints the whole window anew in another colour, as its program redraws.
    void paint(QColor colour)
    {
        const uint32_t pixel = pixelOf(colour);
        // A new background pixel alone does not repaint; the clear does, and its zero width and
        // height reach to the window's edges.
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
        sync();
    }
    void destroy()
    {
        xcb_destroy_window(connection, window);
        sync();
    }
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }
    // The server handles a client's requests in order, so this reply proves that the earlier ones
    // are done.
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }
};

} // namespace vesperon::test
