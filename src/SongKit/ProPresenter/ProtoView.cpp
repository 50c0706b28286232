/*
 * Checks raw bytes field by field, then answers typed look-ups on them. parse makes a view only
 * after check has walked every field with readField, which is what lets the later walks skip
 * bounds tests. Each look-up goes through lastField and scans the whole message again, so one loop
 * is cheaper for gathering many fields. The bool, double and float answers are built on the
 * integer ones.
 */
#include "ProtoView.h"

#include <bit>

namespace vesperon {

namespace {

using Failure = ProtoView::Failure;

template <typename T> T littleEndian(QByteArrayView bytes)
{
    T value = 0;
    // Goes from the last byte down so that the first ends lowest, whatever the host's byte order
    // or the payload's alignment: 2C 01 00 00 as quint32 gives 0x12C, 300. The view must hold at
    // least sizeof(T) bytes.
    for (qsizetype i = qsizetype(sizeof(T)) - 1; i >= 0; --i)
        value = T(value << 8) | T(uchar(bytes[i]));
    return value;
}

} // namespace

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
    // A value from check is a failure, so an empty optional means success. Empty input has no
    // fields and parses.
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
