#include "ProtoView.h"

#include <bit>

namespace vesperon {

namespace {

using Failure = ProtoView::Failure;

// Reads one varint at p, which stays below end. On success p is moved past it.
std::optional<Failure> readVarint(const uchar*& p, const uchar* end, quint64& value)
{
    // Keys, small numbers and short lengths are one byte.
    if (p != end && *p < 0x80) {
        value = *p++;
        return std::nullopt;
    }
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

template <typename T> T littleEndian(QByteArrayView bytes)
{
    T value = 0;
    for (qsizetype i = qsizetype(sizeof(T)) - 1; i >= 0; --i)
        value = T(value << 8) | T(uchar(bytes[i]));
    return value;
}

} // namespace

std::optional<Failure> ProtoView::readField(const uchar*& p, const uchar* end, Field& field)
{
    quint64 key = 0;
    if (const auto failure = readVarint(p, end, key))
        return failure;
    if (key < 8)
        return Failure::malformed;
    field.wireType = int(key & 7);
    field.number = qint64(key >> 3);
    field.varint = 0;
    field.payload = {};
    const auto remaining = quint64(end - p);
    switch (field.wireType) {
    case wireVarint:
        if (remaining == 0)
            return Failure::truncated;
        return readVarint(p, end, field.varint);
    case wireFixed64:
        if (remaining < 8)
            return Failure::truncated;
        field.payload = QByteArrayView(p, 8);
        p += 8;
        return std::nullopt;
    case wireLengthDelimited: {
        if (remaining == 0)
            return Failure::truncated;
        quint64 length = 0;
        if (const auto failure = readVarint(p, end, length))
            return failure;
        // Compared unsigned, so a length above 2^63 cannot wrap into a small one.
        if (length > quint64(end - p))
            return Failure::truncated;
        field.payload = QByteArrayView(p, qsizetype(length));
        p += length;
        return std::nullopt;
    }
    case wireFixed32:
        if (remaining < 4)
            return Failure::truncated;
        field.payload = QByteArrayView(p, 4);
        p += 4;
        return std::nullopt;
    default:
        // Groups (3, 4) and the unassigned 6 and 7.
        return Failure::malformed;
    }
}

std::optional<Failure> ProtoView::check(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = p + bytes.size();
    Field field;
    while (p < end) {
        if (const auto failure = readField(p, end, field))
            return failure;
    }
    return std::nullopt;
}

std::optional<ProtoView> ProtoView::parse(QByteArrayView bytes)
{
    if (check(bytes))
        return std::nullopt;
    return ProtoView(bytes);
}

std::optional<ProtoView::Field> ProtoView::field(qint64 number, int wireType) const
{
    return lastField(number, wireType);
}

std::optional<quint64> ProtoView::varint(qint64 number) const
{
    if (const auto found = lastField(number, wireVarint))
        return found->varint;
    return std::nullopt;
}

std::optional<bool> ProtoView::boolValue(qint64 number) const
{
    if (const auto found = varint(number))
        return *found != 0;
    return std::nullopt;
}

std::optional<quint64> ProtoView::fixed64(qint64 number) const
{
    if (const auto found = lastField(number, wireFixed64))
        return littleEndian<quint64>(found->payload);
    return std::nullopt;
}

std::optional<double> ProtoView::doubleValue(qint64 number) const
{
    if (const auto bits = fixed64(number))
        return std::bit_cast<double>(*bits);
    return std::nullopt;
}

std::optional<quint32> ProtoView::fixed32(qint64 number) const
{
    if (const auto found = lastField(number, wireFixed32))
        return littleEndian<quint32>(found->payload);
    return std::nullopt;
}

std::optional<float> ProtoView::floatValue(qint64 number) const
{
    if (const auto bits = fixed32(number))
        return std::bit_cast<float>(*bits);
    return std::nullopt;
}

std::optional<QByteArrayView> ProtoView::data(qint64 number) const
{
    if (const auto found = lastField(number, wireLengthDelimited))
        return found->payload;
    return std::nullopt;
}

std::optional<QString> ProtoView::string(qint64 number) const
{
    if (const auto found = lastField(number, wireLengthDelimited))
        return QString::fromUtf8(found->payload);
    return std::nullopt;
}

std::optional<ProtoView> ProtoView::message(qint64 number) const
{
    if (const auto found = lastField(number, wireLengthDelimited))
        return parse(found->payload);
    return std::nullopt;
}

} // namespace vesperon
