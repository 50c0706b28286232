#pragma once

#include <Platform/Wire/WireError.h>
#include <Platform/Wire/WireFrameReader.h>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace vesperon {

// The messages between the program and its web page process (vesperon-web),
// which runs the web engine so that the program itself never loads it. Each
// message is one frame: a 4-byte big-endian length, then that many bytes: a
// 1-byte message type and its fields (big-endian integers, UTF-8 text).
// Commands go from the program to the process, events come back.
//
// Each side treats the other as a peer it does not trust: a frame is read
// only up to the size its direction allows, only the known messages with
// exactly their fields are accepted, and every value is range-checked. The
// first bad frame ends the conversation (decoding throws
// WebPageProtocol::Error), and the side that read it stops the other.
// Values, any thread.
namespace WebPageProtocol {

// The still pictures the process sends are this wide (narrower only for a
// page more than four times as tall as wide) and at most four times as tall.
constexpr int maxSnapshotWidth = 640;
constexpr int maxSnapshotHeight = 4 * maxSnapshotWidth;
// Longer addresses than browsers themselves accept are refused.
constexpr int maxURLBytes = 8192;
// Output windows are never larger; positions stay within a desktop of many displays.
constexpr int maxWindowExtent = 32768;
constexpr int maxWindowPosition = 65536;
constexpr int maxFadeMs = 60000;

// The web page process's exit status when it runs as root and the operator
// did not turn the web engine's sandbox off (QTWEBENGINE_DISABLE_SANDBOX=1):
// it shows no page rather than one without the sandbox.
constexpr int refusedAsRootExitCode = 3;

// The largest frame (type byte and fields, without the length) of each direction.
constexpr qsizetype maxCommandFrame = 1 + maxURLBytes;
constexpr qsizetype maxEventFrame = 1 + 4 + 2 + 2 + qsizetype(maxSnapshotWidth) * maxSnapshotHeight * 4;

enum class Type : quint8 {
    // Commands.
    url = 1,
    attach = 2,
    detach = 3,
    visible = 4,
    snapshotting = 5,
    reload = 6,
    ping = 7,
    // Events.
    loaded = 64,
    snapshot = 65,
    pong = 66,
};

// The page to show; none unloads it. Only http and https addresses.
struct URLCommand {
    std::optional<QUrl> url;
    bool operator==(const URLCommand&) const = default;
};
// Lie over this rectangle of the desktop, above the output window with this
// X11 window number (0: none known, as on a platform without window numbers).
struct AttachCommand {
    QRect geometry;
    quint64 windowID = 0;
    bool operator==(const AttachCommand&) const = default;
};
struct DetachCommand {
    bool operator==(const DetachCommand&) const = default;
};
struct VisibleCommand {
    bool visible = false;
    int fadeMs = 0;
    bool operator==(const VisibleCommand&) const = default;
};
struct SnapshottingCommand {
    bool fast = false;
    bool operator==(const SnapshottingCommand&) const = default;
};
struct ReloadCommand {
    bool operator==(const ReloadCommand&) const = default;
};
// Asks for a PongEvent with the same serial. The process answers only after
// it has applied every command sent before the ping, so the answer to a ping
// sent after hiding the page or taking it off is the acknowledgement that it
// is off; a process that does not answer in time is taken for hung.
struct PingCommand {
    quint32 serial = 0;
    bool operator==(const PingCommand&) const = default;
};
using Command = std::variant<URLCommand, AttachCommand, DetachCommand, VisibleCommand, SnapshottingCommand,
                             ReloadCommand, PingCommand>;

// Events name the page they concern by the number of URL commands the
// process had received when it sent them, so that the program can drop an
// event about a page it has since replaced.
struct LoadedEvent {
    quint32 page = 0;
    bool ok = false;
    bool operator==(const LoadedEvent&) const = default;
};
// A still picture of the page, in Format_ARGB32_Premultiplied.
struct SnapshotEvent {
    quint32 page = 0;
    QImage image;
    bool operator==(const SnapshotEvent&) const = default;
};
// The answer to the PingCommand with that serial.
struct PongEvent {
    quint32 serial = 0;
    bool operator==(const PongEvent&) const = default;
};
using Event = std::variant<LoadedEvent, SnapshotEvent, PongEvent>;

// Every broken frame or value of this conversation.
using Error = WireError;

// Whole frames, length included. Encoding checks nothing the decoder checks:
// the program refuses bad values before it encodes them.
QByteArray encode(const Command& command);
QByteArray encode(const Event& event);

// One frame's type byte and fields (without the length). Throw Error.
Command decodeCommand(const QByteArray& frame);
Event decodeEvent(const QByteArray& frame);

// Cuts the byte stream into frames; a length above the direction's maxCommandFrame or maxEventFrame throws at once.
using FrameReader = WireFrameReader;

// http and https addresses only: the one check both sides make.
bool isAllowed(const QUrl& url);
// The address as a URL command carries it is within maxURLBytes.
bool fitsInCommand(const QUrl& url);

// The size of the still picture of a page of that size: 640 pixels wide, as
// tall as the page's shape asks but at most maxSnapshotHeight (a page taller
// than that is narrowed to keep its shape), never below one pixel either way.
// Any page size gives a picture the decoder accepts; an empty page none.
QSize snapshotSize(const QSize& page);
// The picture fits a snapshot event: not empty and within both bounds.
bool fitsInSnapshot(const QSize& picture);

} // namespace WebPageProtocol
} // namespace vesperon
