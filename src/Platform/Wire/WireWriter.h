#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

namespace vesperon {

// Writes the fields of one frame of a binary conversation: big-endian
// integers, IEEE 754 doubles (big-endian), text and byte strings after a
// 4-byte length, enumerations as one byte. What the reading side would refuse
// is refused here (WireError::Kind::unencodable), so that a bad value is
// dropped by its sender and never ends the conversation. A frame is its
// length (4 bytes, without itself), a type byte and the fields.
// Plain value; any thread.
class WireWriter {
public:
    static constexpr qsizetype lengthBytes = 4;

    // Fields only, without a frame around them.
    WireWriter() = default;
    // Starts a frame of that message type; finishFrame() puts its length in front.
    static WireWriter frame(quint8 type);

    void u8(quint8 value) { put(value); }
    void u16(quint16 value) { put(value); }
    void u32(quint32 value) { put(value); }
    void u64(quint64 value) { put(value); }
    void i32(qint32 value) { put(value); }
    void i64(qint64 value) { put(value); }
    void flag(bool value) { u8(value ? 1 : 0); }
    // Throws unencodable unless finite and within [low, high].
    void real(double value, double low, double high, const char* what);
    // A 4-byte length then the UTF-8 bytes; throws unencodable above maxBytes.
    void text(const QString& value, qsizetype maxBytes, const char* what);
    void blob(QByteArrayView value, qsizetype maxBytes, const char* what);
    // Bytes as they are, without a length.
    void raw(const char* data, qsizetype size) { m_bytes.append(data, size); }
    template <typename E> void enumeration(E value) { u8(quint8(value)); }

    QByteArray& bytes() { return m_bytes; }
    // A frame's type byte and fields so far.
    qsizetype frameSize() const { return m_bytes.size() - lengthBytes; }
    // The whole frame, its length in front.
    QByteArray finishFrame();

private:
    template <typename T> void put(T value)
    {
        char raw[sizeof(T)];
        qToBigEndian(value, raw);
        m_bytes.append(raw, sizeof(T));
    }

    QByteArray m_bytes;
};

} // namespace vesperon
