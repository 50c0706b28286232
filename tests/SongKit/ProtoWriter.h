/*
 * Builds a Protocol Buffers message by appending to one byte buffer. Each field call writes a key
 * and then its value, and returns the writer so that calls chain. Fields stay in call order and
 * repeats are kept, so the caller decides how well-formed the result is. A nested message is
 * copied in as finished bytes, so fill it before passing it on.
 */
#pragma once

// Writes Protocol Buffers wire bytes for tests, so that documents can be built
// field by field, including the malformed ones no real writer produces.

#include <QByteArray>
#include <QString>

#include <bit>

namespace vesperon::test {

class ProtoWriter {
public:
    static QByteArray encodeVarint(quint64 value)
    {
        QByteArray out;
        // Seven bits go out per byte, lowest first, the top bit marking that more follow: 300
        // becomes AC 02. Testing at the end lets 0 still yield one byte.
        do {
            uchar byte = value & 0x7f;
            value >>= 7;
            if (value)
                byte |= 0x80;
            out.append(char(byte));
        } while (value);
        return out;
    }

    // Field 23 with wire type 2 gives 23 * 8 + 2 = 186, which takes two bytes.
    static QByteArray key(quint64 number, int wireType) { return encodeVarint((number << 3) | quint64(wireType)); }

    ProtoWriter& varint(quint64 number, quint64 value)
    {
        m_bytes += key(number, 0) + encodeVarint(value);
        return *this;
    }
    ProtoWriter& boolean(quint64 number, bool value) { return varint(number, value ? 1 : 0); }
    ProtoWriter& bytes(quint64 number, const QByteArray& payload)
    {
        m_bytes += key(number, 2) + encodeVarint(quint64(payload.size())) + payload;
        return *this;
    }
    ProtoWriter& string(quint64 number, const QString& text) { return bytes(number, text.toUtf8()); }
    ProtoWriter& message(quint64 number, const ProtoWriter& nested) { return bytes(number, nested.data()); }
    ProtoWriter& fixed32(quint64 number, quint32 value)
    {
        m_bytes += key(number, 5);
        // Shifting puts the lowest byte first whatever the byte order of the host.
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((value >> (8 * i)) & 0xff));
        return *this;
    }
    ProtoWriter& fixed64(quint64 number, quint64 value)
    {
        m_bytes += key(number, 1);
        for (int i = 0; i < 8; ++i)
            m_bytes.append(char((value >> (8 * i)) & 0xff));
        return *this;
    }
    ProtoWriter& floatValue(quint64 number, float value) { return fixed32(number, std::bit_cast<quint32>(value)); }
    ProtoWriter& doubleValue(quint64 number, double value) { return fixed64(number, std::bit_cast<quint64>(value)); }
    // Bytes as they are, for keys and values no well-formed writer makes.
    ProtoWriter& raw(const QByteArray& bytes)
    {
        m_bytes += bytes;
        return *this;
    }

    const QByteArray& data() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace vesperon::test
