#include "WebPageProtocol.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesperon::WebPageProtocol {

namespace {

constexpr qsizetype kLengthBytes = 4;

// Appends big-endian integers and text to one frame, then puts its length in front.
class FrameWriter {
public:
    explicit FrameWriter(Type type)
    {
        m_bytes.resize(kLengthBytes);
        m_bytes.append(char(type));
    }
    void u8(quint8 value) { m_bytes.append(char(value)); }
    void u16(quint16 value) { put(value); }
    void u32(quint32 value) { put(value); }
    void i32(qint32 value) { put(value); }
    void u64(quint64 value) { put(value); }
    void bytes(const char* data, qsizetype size) { m_bytes.append(data, size); }
    QByteArray finish()
    {
        qToBigEndian(quint32(m_bytes.size() - kLengthBytes), m_bytes.data());
        return std::move(m_bytes);
    }

private:
    template <typename T> void put(T value)
    {
        char raw[sizeof(T)];
        qToBigEndian(value, raw);
        m_bytes.append(raw, sizeof(T));
    }

    QByteArray m_bytes;
};

// Reads the fields of one frame after its type byte; every read is bounded by the frame.
class FieldReader {
public:
    FieldReader(const QByteArray& frame, const char* name) : m_frame(frame), m_name(name) {}

    void expectSize(qsizetype fields) const
    {
        if (m_frame.size() - 1 != fields)
            throw Error(Error::Kind::wrongLength, QStringLiteral("%1 with %2 bytes of fields, not %3")
                                                      .arg(QLatin1String(m_name))
                                                      .arg(m_frame.size() - 1)
                                                      .arg(fields));
    }
    quint8 u8() { return get<quint8>(); }
    quint16 u16() { return get<quint16>(); }
    quint32 u32() { return get<quint32>(); }
    qint32 i32() { return get<qint32>(); }
    quint64 u64() { return get<quint64>(); }
    bool flag()
    {
        const quint8 value = u8();
        if (value > 1)
            fail(QStringLiteral("a flag of %1").arg(value));
        return value == 1;
    }
    const char* rest() const { return m_frame.constData() + m_at; }
    qsizetype remaining() const { return m_frame.size() - m_at; }
    [[noreturn]] void fail(const QString& what) const
    {
        throw Error(Error::Kind::badValue, QStringLiteral("%1: %2").arg(QLatin1String(m_name), what));
    }

private:
    template <typename T> T get()
    {
        if (remaining() < qsizetype(sizeof(T)))
            throw Error(Error::Kind::wrongLength, QStringLiteral("%1 ends early").arg(QLatin1String(m_name)));
        const T value = qFromBigEndian<T>(m_frame.constData() + m_at);
        m_at += sizeof(T);
        return value;
    }

    const QByteArray& m_frame;
    const char* m_name;
    qsizetype m_at = 1;
};

Type typeOf(const QByteArray& frame)
{
    if (frame.isEmpty())
        throw Error(Error::Kind::emptyFrame, QStringLiteral("a frame without a message type"));
    return Type(quint8(frame.front()));
}

[[noreturn]] void unknown(const QByteArray& frame, const char* direction)
{
    throw Error(Error::Kind::unknownMessage,
                QStringLiteral("message type %1 is no %2").arg(quint8(frame.front())).arg(QLatin1String(direction)));
}

std::optional<QUrl> decodeURL(const FieldReader& fields)
{
    if (fields.remaining() == 0)
        return std::nullopt;
    if (fields.remaining() > maxURLBytes)
        fields.fail(QStringLiteral("an address of %1 bytes").arg(fields.remaining()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(fields.rest(), fields.remaining()));
    if (utf8.hasError())
        fields.fail(QStringLiteral("an address that is not UTF-8"));
    const QUrl url(text, QUrl::StrictMode);
    if (!isAllowed(url))
        fields.fail(QStringLiteral("an address that is not http or https"));
    return url;
}

} // namespace

QString Error::description() const
{
    return QStringLiteral("웹 페이지를 보여 주는 프로그램과 주고받은 메시지가 올바르지 않습니다");
}

bool isAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool fitsInCommand(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded).toUtf8().size() <= maxURLBytes;
}

QSize snapshotSize(const QSize& page)
{
    if (page.isEmpty())
        return {};
    const double width = page.width();
    const double height = page.height();
    const double scaledHeight = std::round(height * maxSnapshotWidth / width);
    if (scaledHeight <= maxSnapshotHeight)
        return QSize(maxSnapshotWidth, std::max(1, int(scaledHeight)));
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
                FrameWriter frame(Type::url);
                if (message.url) {
                    const QByteArray text = message.url->toString(QUrl::FullyEncoded).toUtf8();
                    frame.bytes(text.constData(), text.size());
                }
                return frame.finish();
            } else if constexpr (std::is_same_v<T, AttachCommand>) {
                FrameWriter frame(Type::attach);
                frame.i32(message.geometry.x());
                frame.i32(message.geometry.y());
                frame.i32(message.geometry.width());
                frame.i32(message.geometry.height());
                frame.u64(message.windowID);
                return frame.finish();
            } else if constexpr (std::is_same_v<T, DetachCommand>) {
                return FrameWriter(Type::detach).finish();
            } else if constexpr (std::is_same_v<T, VisibleCommand>) {
                FrameWriter frame(Type::visible);
                frame.u8(message.visible ? 1 : 0);
                frame.u32(quint32(message.fadeMs));
                return frame.finish();
            } else if constexpr (std::is_same_v<T, SnapshottingCommand>) {
                FrameWriter frame(Type::snapshotting);
                frame.u8(message.fast ? 1 : 0);
                return frame.finish();
            } else if constexpr (std::is_same_v<T, ReloadCommand>) {
                return FrameWriter(Type::reload).finish();
            } else {
                static_assert(std::is_same_v<T, PingCommand>);
                FrameWriter frame(Type::ping);
                frame.u32(message.serial);
                return frame.finish();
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
                FrameWriter frame(Type::loaded);
                frame.u32(message.page);
                frame.u8(message.ok ? 1 : 0);
                return frame.finish();
            } else if constexpr (std::is_same_v<T, PongEvent>) {
                FrameWriter frame(Type::pong);
                frame.u32(message.serial);
                return frame.finish();
            } else {
                static_assert(std::is_same_v<T, SnapshotEvent>);
                const QImage image = message.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                FrameWriter frame(Type::snapshot);
                frame.u32(message.page);
                frame.u16(quint16(image.width()));
                frame.u16(quint16(image.height()));
                const qsizetype row = qsizetype(image.width()) * 4;
                for (int y = 0; y < image.height(); ++y)
                    frame.bytes(reinterpret_cast<const char*>(image.constScanLine(y)), row);
                return frame.finish();
            }
        },
        event);
}

Command decodeCommand(const QByteArray& frame)
{
    switch (typeOf(frame)) {
    case Type::url: {
        FieldReader fields(frame, "url");
        return URLCommand{decodeURL(fields)};
    }
    case Type::attach: {
        FieldReader fields(frame, "attach");
        fields.expectSize(4 * 4 + 8);
        const qint32 x = fields.i32();
        const qint32 y = fields.i32();
        const qint32 width = fields.i32();
        const qint32 height = fields.i32();
        const quint64 windowID = fields.u64();
        if (qAbs(qint64(x)) > maxWindowPosition || qAbs(qint64(y)) > maxWindowPosition)
            fields.fail(QStringLiteral("a position of %1, %2").arg(x).arg(y));
        if (width < 1 || height < 1 || width > maxWindowExtent || height > maxWindowExtent)
            fields.fail(QStringLiteral("a size of %1 x %2").arg(width).arg(height));
        return AttachCommand{QRect(x, y, width, height), windowID};
    }
    case Type::detach:
        FieldReader(frame, "detach").expectSize(0);
        return DetachCommand{};
    case Type::visible: {
        FieldReader fields(frame, "visible");
        fields.expectSize(1 + 4);
        const bool visible = fields.flag();
        const quint32 fadeMs = fields.u32();
        if (fadeMs > quint32(maxFadeMs))
            fields.fail(QStringLiteral("a fade of %1 ms").arg(fadeMs));
        return VisibleCommand{visible, int(fadeMs)};
    }
    case Type::snapshotting: {
        FieldReader fields(frame, "snapshotting");
        fields.expectSize(1);
        return SnapshottingCommand{fields.flag()};
    }
    case Type::reload:
        FieldReader(frame, "reload").expectSize(0);
        return ReloadCommand{};
    case Type::ping: {
        FieldReader fields(frame, "ping");
        fields.expectSize(4);
        return PingCommand{fields.u32()};
    }
    case Type::loaded:
    case Type::snapshot:
    case Type::pong:
        break;
    }
    unknown(frame, "command");
}

Event decodeEvent(const QByteArray& frame)
{
    switch (typeOf(frame)) {
    case Type::loaded: {
        FieldReader fields(frame, "loaded");
        fields.expectSize(4 + 1);
        const quint32 page = fields.u32();
        return LoadedEvent{page, fields.flag()};
    }
    case Type::snapshot: {
        FieldReader fields(frame, "snapshot");
        const quint32 page = fields.u32();
        const int width = fields.u16();
        const int height = fields.u16();
        if (width < 1 || height < 1 || width > maxSnapshotWidth || height > maxSnapshotHeight)
            fields.fail(QStringLiteral("a picture of %1 x %2").arg(width).arg(height));
        const qsizetype row = qsizetype(width) * 4;
        fields.expectSize(4 + 2 + 2 + row * height);
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            fields.fail(QStringLiteral("no memory for a picture of %1 x %2").arg(width).arg(height));
        const char* pixels = fields.rest();
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), pixels + row * y, size_t(row));
        return SnapshotEvent{page, image};
    }
    case Type::pong: {
        FieldReader fields(frame, "pong");
        fields.expectSize(4);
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
    unknown(frame, "event");
}

void FrameReader::append(const QByteArray& bytes)
{
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    m_buffer.append(bytes);
}

std::optional<QByteArray> FrameReader::next()
{
    if (pending() < kLengthBytes)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_start);
    if (length == 0)
        throw Error(Error::Kind::emptyFrame, QStringLiteral("a frame of no bytes"));
    if (qsizetype(length) > m_maxFrame)
        throw Error(Error::Kind::frameTooLarge,
                    QStringLiteral("a frame of %1 bytes, above %2").arg(length).arg(m_maxFrame));
    if (pending() < kLengthBytes + qsizetype(length))
        return std::nullopt;
    QByteArray frame = m_buffer.mid(m_start + kLengthBytes, length);
    m_start += kLengthBytes + length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > m_buffer.size() / 2) {
        // Drops what was read once it is the larger part, so the buffer never grows without bound.
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    return frame;
}

} // namespace vesperon::WebPageProtocol
