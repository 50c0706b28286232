#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

namespace vesperon {

// A Protocol Buffers message read in place: a view of bytes already checked
// to parse as one level of fields, answering typed look-ups by field number
// without allocating. A nested message becomes a view of its own only when
// asked for, and only after its own bytes have been checked, so a walk over a
// whole document allocates nothing and reads every byte a bounded number of
// times.
//
// The view owns nothing: the bytes must outlive it and every view and payload
// taken from it. A value type; any thread.
class ProtoView {
public:
    // Why bytes do not parse.
    enum class Failure {
        // The bytes end inside a key, a value or a length-delimited payload.
        truncated,
        // A key of field number 0, an unsupported wire type, or a varint over 10 bytes.
        malformed,
    };

    struct Field {
        // The key shifted right by 3; at least 1.
        qint64 number = 0;
        // 0, 1, 2 or 5: no other wire type is ever stored.
        int wireType = 0;
        // The value of a wire-type-0 field; 0 otherwise.
        quint64 varint = 0;
        // The 8 (wire type 1), 4 (wire type 5) or length (wire type 2) value
        // bytes; empty for wire type 0. Points into the parsed bytes.
        QByteArrayView payload;
    };

    static constexpr int wireVarint = 0;
    static constexpr int wireFixed64 = 1;
    static constexpr int wireLengthDelimited = 2;
    static constexpr int wireFixed32 = 5;

    // Reads the field that starts at p, which lies before end; on success p is
    // moved past it. Every length is checked against the bytes that remain
    // before anything is taken, so no read goes past end. Inline, as every
    // field of a document passes through it: the common shapes (a key of one
    // or two bytes, then a one-byte value, eight or four bytes, or a length of
    // one or two bytes with its payload whole) are read here; every other
    // field, and every field that fails, goes the general way below.
    static std::optional<Failure> readField(const uchar*& p, const uchar* end, Field& field)
    {
        const qsizetype left = end - p;
        if (left >= 2) {
            uint key = p[0];
            qsizetype at = 1;
            if (key >= 0x80) {
                if (p[1] >= 0x80 || left < 3)
                    return readAnyField(p, end, field);
                key = (key & 0x7f) | (uint(p[1]) << 7);
                at = 2;
            }
            if (key < 8)
                return readAnyField(p, end, field);
            const uint wireType = key & 7;
            if (wireType == wireLengthDelimited) {
                qsizetype length = p[at];
                qsizetype start = at + 1;
                if (length >= 0x80) {
                    if (left <= start || p[start] >= 0x80)
                        return readAnyField(p, end, field);
                    length = (length & 0x7f) | (qsizetype(p[start]) << 7);
                    ++start;
                }
                if (length <= left - start) {
                    field.number = key >> 3;
                    field.wireType = wireLengthDelimited;
                    field.varint = 0;
                    field.payload = QByteArrayView(p + start, length);
                    p += start + length;
                    return std::nullopt;
                }
            } else if (wireType == wireVarint) {
                if (p[at] < 0x80) {
                    field.number = key >> 3;
                    field.wireType = wireVarint;
                    field.varint = p[at];
                    field.payload = {};
                    p += at + 1;
                    return std::nullopt;
                }
            } else if (wireType == wireFixed64) {
                if (left >= at + 8) {
                    field.number = key >> 3;
                    field.wireType = wireFixed64;
                    field.varint = 0;
                    field.payload = QByteArrayView(p + at, 8);
                    p += at + 8;
                    return std::nullopt;
                }
            } else if (wireType == wireFixed32) {
                if (left >= at + 4) {
                    field.number = key >> 3;
                    field.wireType = wireFixed32;
                    field.varint = 0;
                    field.payload = QByteArrayView(p + at, 4);
                    p += at + 4;
                    return std::nullopt;
                }
            }
        }
        return readAnyField(p, end, field);
    }
    // readField for any field, and for every failure.
    Q_NEVER_INLINE static std::optional<Failure> readAnyField(const uchar*& p, const uchar* end, Field& field)
    {
        // Keys and lengths are nearly always one byte: those take no loop.
        quint64 key = *p;
        if (key < 0x80) {
            ++p;
        } else if (const auto failure = readLongVarint(p, end, key)) {
            return failure;
        }
        if (key < 8)
            return Failure::malformed;
        field.wireType = int(key & 7);
        field.number = qint64(key >> 3);
        switch (field.wireType) {
        case wireVarint:
            field.payload = {};
            if (p == end)
                return Failure::truncated;
            if (*p < 0x80) {
                field.varint = *p++;
                return std::nullopt;
            }
            return readLongVarint(p, end, field.varint);
        case wireFixed64:
            field.varint = 0;
            if (end - p < 8)
                return Failure::truncated;
            field.payload = QByteArrayView(p, 8);
            p += 8;
            return std::nullopt;
        case wireLengthDelimited: {
            field.varint = 0;
            if (p == end)
                return Failure::truncated;
            quint64 length = *p;
            if (length < 0x80) {
                ++p;
            } else if (const auto failure = readLongVarint(p, end, length)) {
                return failure;
            }
            // Compared unsigned, so a length above 2^63 cannot wrap into a small one.
            if (length > quint64(end - p))
                return Failure::truncated;
            field.payload = QByteArrayView(p, qsizetype(length));
            p += length;
            return std::nullopt;
        }
        case wireFixed32:
            field.varint = 0;
            if (end - p < 4)
                return Failure::truncated;
            field.payload = QByteArrayView(p, 4);
            p += 4;
            return std::nullopt;
        default:
            // Groups (3, 4) and the unassigned 6 and 7.
            return Failure::malformed;
        }
    }
    // Whether the bytes parse as one level of fields; the failure otherwise.
    static std::optional<Failure> check(QByteArrayView bytes);

    // A message without fields.
    ProtoView() = default;
    // The bytes as a message; absent when they do not parse.
    static std::optional<ProtoView> parse(QByteArrayView bytes);
    // parse() and a walk over the fields in one pass: visit(const Field&) is
    // called for each field, in order, as it is checked. When the bytes turn
    // out not to parse the answer is absent, and the fields visited until then
    // must be forgotten by the caller, so a reader keeps what it gathered only
    // when a view comes back.
    template <typename Visit> static std::optional<ProtoView> read(QByteArrayView bytes, Visit&& visit)
    {
        const auto* p = reinterpret_cast<const uchar*>(bytes.data());
        const uchar* const end = p + bytes.size();
        Field field;
        while (p < end) {
            if (readField(p, end, field))
                return std::nullopt;
            visit(std::as_const(field));
        }
        return ProtoView(bytes);
    }

    // The fields in the order of the bytes, read as the loop goes. The bytes
    // were checked when the view was made, so the walk tests no bound again.
    class Iterator {
    public:
        Iterator(const uchar* p, const uchar* end) : m_p(p), m_end(end) { advance(); }
        const Field& operator*() const { return m_field; }
        const Field* operator->() const { return &m_field; }
        Iterator& operator++()
        {
            advance();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_next == other.m_next; }

    private:
        void advance()
        {
            m_next = m_p;
            if (m_p < m_end)
                readCheckedField(m_p, m_field);
            else
                m_next = m_end;
        }

        // The start of the current field; end once the fields are exhausted.
        const uchar* m_next = nullptr;
        const uchar* m_p = nullptr;
        const uchar* m_end = nullptr;
        Field m_field;
    };
    Iterator begin() const { return Iterator(data(), data() + m_bytes.size()); }
    Iterator end() const { return Iterator(data() + m_bytes.size(), data() + m_bytes.size()); }

    // The bytes the message was parsed from.
    QByteArrayView bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

    // Each look-up answers from the last field with that number and the wire
    // type it expects; fields of that number with another wire type are ignored.
    std::optional<Field> field(qint64 number, int wireType) const;
    std::optional<quint64> varint(qint64 number) const;
    std::optional<bool> boolValue(qint64 number) const;
    std::optional<quint64> fixed64(qint64 number) const;
    std::optional<double> doubleValue(qint64 number) const;
    std::optional<quint32> fixed32(qint64 number) const;
    std::optional<float> floatValue(qint64 number) const;
    // The payload, in place.
    std::optional<QByteArrayView> data(qint64 number) const;
    // The payload as UTF-8; invalid sequences become U+FFFD.
    std::optional<QString> string(qint64 number) const;
    // The payload as a message; a payload that does not parse counts as absent.
    std::optional<ProtoView> message(qint64 number) const;
    // Calls visit(ProtoView) for every wire-type-2 field of that number, in
    // order, that parses; those that do not are left out.
    template <typename Visit> void forEachMessage(qint64 number, Visit&& visit) const
    {
        for (const Field& each : *this) {
            if (each.number != number || each.wireType != wireLengthDelimited)
                continue;
            if (const auto nested = parse(each.payload))
                visit(*nested);
        }
    }

private:
    explicit ProtoView(QByteArrayView checked) : m_bytes(checked) {}

    // Reads a varint of two bytes or more at p, which stays below end. On
    // success p is moved past it.
    static std::optional<Failure> readLongVarint(const uchar*& p, const uchar* end, quint64& value)
    {
        value = 0;
        for (int i = 0; i < 10; ++i) {
            if (p == end)
                return Failure::truncated;
            const uchar byte = *p++;
            // The tenth byte lands on bit 63: only its lowest bit survives the shift.
            value |= quint64(byte & 0x7f) << (7 * i);
            if ((byte & 0x80) == 0)
                return std::nullopt;
        }
        return Failure::malformed;
    }

    // A varint of checked bytes: at most 10 bytes, the last without its high bit.
    static quint64 readCheckedVarint(const uchar*& p)
    {
        quint64 value = *p++;
        if (value < 0x80)
            return value;
        value &= 0x7f;
        for (int shift = 7;; shift += 7) {
            const uchar byte = *p++;
            value |= quint64(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return value;
        }
    }
    // One field of checked bytes.
    static void readCheckedField(const uchar*& p, Field& field)
    {
        const quint64 key = readCheckedVarint(p);
        field.wireType = int(key & 7);
        field.number = qint64(key >> 3);
        field.varint = 0;
        switch (field.wireType) {
        case wireVarint:
            field.payload = {};
            field.varint = readCheckedVarint(p);
            return;
        case wireFixed64:
            field.payload = QByteArrayView(p, 8);
            p += 8;
            return;
        case wireFixed32:
            field.payload = QByteArrayView(p, 4);
            p += 4;
            return;
        default: {
            const auto length = qsizetype(readCheckedVarint(p));
            field.payload = QByteArrayView(p, length);
            p += length;
            return;
        }
        }
    }
    // The last field of that number and wire type.
    std::optional<Field> lastField(qint64 number, int wireType) const
    {
        std::optional<Field> found;
        for (const Field& each : *this) {
            if (each.number == number && each.wireType == wireType)
                found = each;
        }
        return found;
    }
    const uchar* data() const { return reinterpret_cast<const uchar*>(m_bytes.data()); }

    QByteArrayView m_bytes;
};

} // namespace vesperon
