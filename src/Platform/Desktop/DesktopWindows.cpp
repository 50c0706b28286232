/*
 * Builds a list of the desktop's X11 windows by questioning the X server over xcb, and tests
 * whether a single window is still there. Each call opens its own connection, which is closed on
 * return or throw. Listing finds the root window of the chosen screen, looks up the property
 * names, takes the candidate windows from the root and then filters and describes them one at a
 * time. A window can close between two requests, so the helpers report a failed reply as an empty
 * or missing value, and only a failure to reach the display, its screen or the window tree throws.
 */
#include "DesktopWindows.h"

#include <xcb/xcb.h>

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace vesperon {

// The return after the switch answers for a value outside the enumeration, so no path leaves the
// function without a text.
QString DesktopWindowsError::description() const
{
    switch (m_kind) {
    case Kind::noDisplay:
        return QStringLiteral("X 디스플레이에 연결할 수 없습니다");
    case Kind::unreadable:
        return QStringLiteral("창 목록을 읽을 수 없습니다");
    }
    return QStringLiteral("창 목록을 읽을 수 없습니다");
}

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// xcb allocates replies with malloc and leaves them to the caller to free. The deleter type is a
// plain function pointer, so &std::free has to be passed along at each construction.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 1 means "only if it exists": a name that nobody has interned yet yields XCB_ATOM_NONE
    // instead of creating a new atom. property() turns that value into an empty result without
    // asking the server.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name);
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The raw bytes of a window property; empty when it is missing or of another type.
QByteArray property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return {};
    // A title or client list longer than this (in 32-bit units) is cut, never read unbounded.
    constexpr uint32_t maxLength = 16384;
    // The length counts 32-bit units, so at most 65536 bytes come back, which is 16384 window
    // identifiers. When the property has another type, the server reports that type with no value
    // bytes, and the result below is empty.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, name, type, 0, maxLength);
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

QList<xcb_window_t> windowList(const QByteArray& bytes)
{
    QList<xcb_window_t> windows;
    // Reads whole identifiers only: 10 bytes give the ones at offsets 0 and 4, and the last 2
    // bytes are ignored. The copy through memcpy makes no demand on the alignment of the byte
    // array.
    for (qsizetype at = 0; at + qsizetype(sizeof(xcb_window_t)) <= bytes.size(); at += sizeof(xcb_window_t)) {
        xcb_window_t window = 0;
        memcpy(&window, bytes.constData() + at, sizeof window);
        windows.append(window);
    }
    return windows;
}

struct Atoms {
    xcb_atom_t clientList;
    xcb_atom_t name;
    xcb_atom_t utf8;
    xcb_atom_t pid;
};

// The program's class name from WM_CLASS ("instance\0Class\0"), else its instance name.
QString programOf(xcb_connection_t* connection, xcb_window_t window)
{
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty rest, so index 1 is the class.
    const QList<QByteArray> names = property(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    if (names.size() > 1 && !names.at(1).isEmpty())
        return QString::fromLatin1(names.at(1));
    return names.isEmpty() ? QString() : QString::fromLatin1(names.at(0));
}

// Prefers the UTF-8 title. The older WM_NAME is read only as STRING, which is Latin-1; one stored
// under another type gives an empty title.
QString titleOf(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms)
{
    const QByteArray utf8 = property(connection, window, atoms.name, atoms.utf8);
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    return QString::fromLatin1(property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

// None when the window doesn't state its process. list() can't match such a window against the
// excluded processes and keeps it.
std::optional<qint64> processOf(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms)
{
    const QByteArray bytes = property(connection, window, atoms.pid, XCB_ATOM_CARDINAL);
    if (bytes.size() < qsizetype(sizeof(uint32_t)))
        return std::nullopt;
    uint32_t pid = 0;
    memcpy(&pid, bytes.constData(), sizeof pid);
    return qint64(pid);
}

std::optional<QSize> mappedSize(xcb_connection_t* connection, xcb_window_t window, bool requireViewable)
{
    // Asked for only with windows taken from the tree, where unmapped helpers and input-only
    // windows turn up as well. Windows from the client list skip this test, so a minimised one
    // stays in the list.
    if (requireViewable) {
        ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
            &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            return std::nullopt;
    }
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    if (!geometry)
        return std::nullopt;
    return QSize(geometry->width, geometry->height);
}

} // namespace

namespace DesktopWindows {

QList<DesktopWindow> list(qint64 excludedProcess, const QString& display)
{
    return list(QList<qint64>{excludedProcess}, display);
}

QList<DesktopWindow> list(const QList<qint64>& excludedProcesses, const QString& display)
{
    // Must outlive the xcb_connect call, because displayName points into its bytes.
    const QByteArray name = display.toLocal8Bit();
    const char* displayName = display.isEmpty() ? nullptr : name.constData();
    if (!displayName && qEnvironmentVariableIsEmpty("DISPLAY"))
        throw DesktopWindowsError(DesktopWindowsError::Kind::noDisplay);
    int screenNumber = 0;
    Connection connection(xcb_connect(displayName, &screenNumber));
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for, and the object still needs the xcb_disconnect that Connection gives it.
    if (xcb_connection_has_error(connection.get()))
        throw DesktopWindowsError(DesktopWindowsError::Kind::noDisplay);

    // xcb_connect has set screenNumber from the display name: ":0.1" gives 1, so the loop steps
    // once. rem counts the screens left including the current one; at 0 there is no screen data to
    // read.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        throw DesktopWindowsError(DesktopWindowsError::Kind::unreadable);
    const xcb_window_t root = screens.data->root;

    const Atoms atoms{atom(connection.get(), "_NET_CLIENT_LIST"), atom(connection.get(), "_NET_WM_NAME"),
                      atom(connection.get(), "UTF8_STRING"), atom(connection.get(), "_NET_WM_PID")};

    QList<xcb_window_t> candidates = windowList(property(connection.get(), root, atoms.clientList, XCB_ATOM_WINDOW));
    // Without a window manager nobody keeps the client list: the mapped
    // top-level windows stand in for it.
    const bool fromTree = candidates.isEmpty();
    if (fromTree) {
        ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), root), nullptr), &std::free);
        if (!tree)
            throw DesktopWindowsError(DesktopWindowsError::Kind::unreadable);
        // The children lie inside the reply's memory, so they are copied into the list before the
        // reply is freed at the end of this block.
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        candidates = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    }

    QList<DesktopWindow> windows;
    for (const xcb_window_t window : candidates) {
        const std::optional<qint64> process = processOf(connection.get(), window, atoms);
        if (process && excludedProcesses.contains(*process))
            continue;
        const QString title = titleOf(connection.get(), window, atoms);
        if (fromTree && title.isEmpty())
            continue;
        // A window that has closed since the candidates were read has no geometry and is dropped
        // here.
        const std::optional<QSize> size = mappedSize(connection.get(), window, fromTree);
        if (!size)
            continue;
        windows.append(DesktopWindow{window, title, *size, programOf(connection.get(), window)});
    }
    return windows;
}

bool exists(std::uint32_t window, const QString& display)
{
    const QByteArray name = display.toLocal8Bit();
    Connection connection(xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr));
    if (xcb_connection_has_error(connection.get()))
        return false;
    // An error reply (a window that is gone) is simply no geometry.
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), window), &error), &std::free);
    // xcb hands over ownership of the error. It stays null when the request succeeds, and free
    // accepts null.
    std::free(error);
    return geometry != nullptr;
}

} // namespace DesktopWindows
} // namespace vesperon
