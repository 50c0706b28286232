/*
 * Turns commands and events into frames and back. Encoding visits the variant and writes the
 * fields in a fixed order; decoding switches on the type byte, reads the same fields in the same
 * order through a WireReader and reports a value out of range through fail. A change to a
 * message's fields must therefore be made in its encode branch and its decode case together. The
 * size helpers let a sender find out beforehand whether an address or a picture will pass the
 * decoder.
 */
#include "WebPageProtocol.h"

#include <Platform/Wire/WireReader.h>
#include <Platform/Wire/WireWriter.h>

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesperon::WebPageProtocol {

namespace {

WireWriter frameOf(Type type)
{
    return WireWriter::frame(quint8(type));
}

// The fields after the frame's type byte.
WireReader fieldsOf(const QByteArray& frame, const char* name)
{
    // The view starts after the type byte, so the frame must hold at least one byte, and the
    // counts given to expect below leave the type out.
    return WireReader(QByteArrayView(frame).sliced(1), name);
}

// The address has no length field: it is all that remains of the frame, so a frame of the type
// byte alone means no page.
std::optional<QUrl> decodeURL(WireReader& fields)
{
    const qsizetype size = fields.remaining();
    if (size == 0)
        return std::nullopt;
    if (size > maxURLBytes)
        fields.fail(QStringLiteral("an address of %1 bytes").arg(size));
    // Stateless makes a multi-byte character cut off at the end an error instead of a start kept
    // for later input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs only when the decoder's result becomes a QString, so hasError tells
    // nothing before this line.
    const QString text = utf8(QByteArrayView(fields.take(size), size));
    if (utf8.hasError())
        fields.fail(QStringLiteral("an address that is not UTF-8"));
    // Strict parsing turns a malformed address into an invalid QUrl, which isAllowed then refuses.
    const QUrl url(text, QUrl::StrictMode);
    if (!isAllowed(url))
        fields.fail(QStringLiteral("an address that is not http or https"));
    return url;
}

} // namespace

bool isAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool fitsInCommand(const QUrl& url)
{
    // Must measure the same text that encode writes for a URLCommand. Percent-encoding counts: an
    // é in the path takes six bytes (%C3%A9).
    return url.toString(QUrl::FullyEncoded).toUtf8().size() <= maxURLBytes;
}

QSize snapshotSize(const QSize& page)
{
    if (page.isEmpty())
        return {};
    // In double, height * maxSnapshotWidth cannot overflow an int, and the results are cast back
    // only once they are known to be small.
    const double width = page.width();
    const double height = page.height();
    // A page of 1920 x 1080 gives 1080 * 640 / 1920 = 360, so the picture is 640 x 360. A page of
    // 3000 x 2 rounds to a height of 0, which is raised to 1.
    const double scaledHeight = std::round(height * maxSnapshotWidth / width);
    if (scaledHeight <= maxSnapshotHeight)
        return QSize(maxSnapshotWidth, std::max(1, int(scaledHeight)));
    // A page of 1000 x 5000 would be 3200 tall, above 2560, so its width becomes 1000 * 2560 /
    // 5000 = 512 and the picture 512 x 2560.
    const double narrowed = std::round(width * maxSnapshotHeight / height);
    return QSize(std::clamp(int(narrowed), 1, maxSnapshotWidth), maxSnapshotHeight);
}

bool fitsInSnapshot(const QSize& picture)
{
    return picture.width() >= 1 && picture.height() >= 1 && picture.width() <= maxSnapshotWidth &&
           picture.height() <= maxSnapshotHeight;
}

QByteArray encode(const Command& command)
{
    return std::visit(
        [](const auto& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, URLCommand>) {
                WireWriter frame = frameOf(Type::url);
                if (message.url) {
                    const QByteArray text = message.url->toString(QUrl::FullyEncoded).toUtf8();
                    frame.raw(text.constData(), text.size());
                }
                return frame.finishFrame();
            } else if constexpr (std::is_same_v<T, AttachCommand>) {
                WireWriter frame = frameOf(Type::attach);
                frame.i32(message.geometry.x());
                frame.i32(message.geometry.y());
                frame.i32(message.geometry.width());
                frame.i32(message.geometry.height());
                frame.u64(message.windowID);
                return frame.finishFrame();
            } else if constexpr (std::is_same_v<T, DetachCommand>) {
                return frameOf(Type::detach).finishFrame();
            } else if constexpr (std::is_same_v<T, VisibleCommand>) {
                WireWriter frame = frameOf(Type::visible);
                frame.u8(message.visible ? 1 : 0);
                // A negative fade turns into a huge unsigned value (-1 into 4294967295), which the
                // decoder refuses as above maxFadeMs.
                frame.u32(quint32(message.fadeMs));
                return frame.finishFrame();
            } else if constexpr (std::is_same_v<T, SnapshottingCommand>) {
                WireWriter frame = frameOf(Type::snapshotting);
                frame.u8(message.fast ? 1 : 0);
                return frame.finishFrame();
            } else if constexpr (std::is_same_v<T, ReloadCommand>) {
                return frameOf(Type::reload).finishFrame();
            } else {
                // A new alternative in Command without a branch of its own fails to compile here.
                static_assert(std::is_same_v<T, PingCommand>);
                WireWriter frame = frameOf(Type::ping);
                frame.u32(message.serial);
                return frame.finishFrame();
            }
        },
        command);
}

QByteArray encode(const Event& event)
{
    return std::visit(
        [](const auto& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, LoadedEvent>) {
                WireWriter frame = frameOf(Type::loaded);
                frame.u32(message.page);
                frame.u8(message.ok ? 1 : 0);
                return frame.finishFrame();
            } else if constexpr (std::is_same_v<T, PongEvent>) {
                WireWriter frame = frameOf(Type::pong);
                frame.u32(message.serial);
                return frame.finishFrame();
            } else {
                static_assert(std::is_same_v<T, SnapshotEvent>);
                // Fixes the layout at four bytes a pixel, as the decoder expects. Pixels travel in
                // the machine's own byte order, unlike the integer fields, so both sides must
                // share it.
                const QImage image = message.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                WireWriter frame = frameOf(Type::snapshot);
                frame.u32(message.page);
                // Sixteen bits hold any size that passes fitsInSnapshot, at most 640 x 2560.
                frame.u16(quint16(image.width()));
                frame.u16(quint16(image.height()));
                const qsizetype row = qsizetype(image.width()) * 4;
                for (int y = 0; y < image.height(); ++y)
                    frame.raw(reinterpret_cast<const char*>(image.constScanLine(y)), row);
                return frame.finishFrame();
            }
        },
        event);
}

Command decodeCommand(const QByteArray& frame)
{
    // There is no default: a byte that names no Type matches no case and reaches refuseType below,
    // as do the event types.
    switch (Type(FrameReader::messageType(frame))) {
    case Type::url: {
        WireReader fields = fieldsOf(frame, "url");
        return URLCommand{decodeURL(fields)};
    }
    case Type::attach: {
        WireReader fields = fieldsOf(frame, "attach");
        // The length is settled before the first read: 24 bytes, four 32-bit integers and the
        // window number.
        fields.expect(4 * 4 + 8);
        // Read into locals one by one, because as arguments of QRect the reads would run in an
        // unspecified order.
        const qint32 x = fields.i32();
        const qint32 y = fields.i32();
        const qint32 width = fields.i32();
        const qint32 height = fields.i32();
        const quint64 windowID = fields.u64();
        // Widened first, since the absolute value of the smallest qint32 does not fit in a qint32.
        if (qAbs(qint64(x)) > maxWindowPosition || qAbs(qint64(y)) > maxWindowPosition)
            fields.fail(QStringLiteral("a position of %1, %2").arg(x).arg(y));
        if (width < 1 || height < 1 || width > maxWindowExtent || height > maxWindowExtent)
            fields.fail(QStringLiteral("a size of %1 x %2").arg(width).arg(height));
        return AttachCommand{QRect(x, y, width, height), windowID};
    }
    case Type::detach:
        fieldsOf(frame, "detach").expect(0);
        return DetachCommand{};
    case Type::visible: {
        WireReader fields = fieldsOf(frame, "visible");
        fields.expect(1 + 4);
        const bool visible = fields.flag();
        const quint32 fadeMs = fields.u32();
        // Compared while still unsigned, so a value above the int range cannot turn negative and
        // slip under the limit.
        if (fadeMs > quint32(maxFadeMs))
            fields.fail(QStringLiteral("a fade of %1 ms").arg(fadeMs));
        return VisibleCommand{visible, int(fadeMs)};
    }
    case Type::snapshotting: {
        WireReader fields = fieldsOf(frame, "snapshotting");
        fields.expect(1);
        return SnapshottingCommand{fields.flag()};
    }
    case Type::reload:
        fieldsOf(frame, "reload").expect(0);
        return ReloadCommand{};
    case Type::ping: {
        WireReader fields = fieldsOf(frame, "ping");
        fields.expect(4);
        return PingCommand{fields.u32()};
    }
    case Type::loaded:
    case Type::snapshot:
    case Type::pong:
        break;
    }
    // Must not return, as no Command is left to give back.
    FrameReader::refuseType(quint8(frame.front()), "command");
}

Event decodeEvent(const QByteArray& frame)
{
    switch (Type(FrameReader::messageType(frame))) {
    case Type::loaded: {
        WireReader fields = fieldsOf(frame, "loaded");
        fields.expect(4 + 1);
        const quint32 page = fields.u32();
        return LoadedEvent{page, fields.flag()};
    }
    case Type::snapshot: {
        WireReader fields = fieldsOf(frame, "snapshot");
        // The frame's length depends on the picture's size, so expect can come only after width
        // and height are read and bounded.
        const quint32 page = fields.u32();
        const int width = fields.u16();
        const int height = fields.u16();
        if (width < 1 || height < 1 || width > maxSnapshotWidth || height > maxSnapshotHeight)
            fields.fail(QStringLiteral("a picture of %1 x %2").arg(width).arg(height));
        const qsizetype row = qsizetype(width) * 4;
        // Checked before the image is allocated, so a frame of the wrong length costs no memory.
        // For 640 x 360 the pixels take 2560 * 360 = 921600 bytes.
        fields.expect(row * height);
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        // QImage reports a failed allocation by being null; without this check the copy below
        // would write through a null pointer.
        if (image.isNull())
            fields.fail(QStringLiteral("no memory for a picture of %1 x %2").arg(width).arg(height));
        const char* pixels = fields.take(row * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), pixels + row * y, size_t(row));
        return SnapshotEvent{page, image};
    }
    case Type::pong: {
        WireReader fields = fieldsOf(frame, "pong");
        fields.expect(4);
        return PongEvent{fields.u32()};
    }
    case Type::url:
    case Type::attach:
    case Type::detach:
    case Type::visible:
    case Type::snapshotting:
    case Type::reload:
    case Type::ping:
        break;
    }
    FrameReader::refuseType(quint8(frame.front()), "event");
}

} // namespace vesperon::WebPageProtocol
