/*
 * Splits the bytes of one Protocol Buffers message into a flat list of fields and answers typed
 * look-ups from that list. Both constructors, parse() and nested() run parseRange(), which has
 * ProtoView::readField() take one field after another; they differ in whether a failure is thrown,
 * returned or turned into an absent message. Single-value look-ups go through lastField() and then
 * decode what it finds, while messages() walks the list from the front. A nested message shares
 * its parent's buffer and keeps its own offset and size within it.
 */
#include "ProtoMessage.h"

#include <Platform/Log/Assert.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace vesperon {

namespace {

using ErrorCase = ProtoMessage::Error::Case;

// Builds the value from the highest byte down, so the host's byte order does not matter: 01 02 00
// 00 read as quint32 gives 0x0201, or 513. The payload must hold at least sizeof(T) bytes.
template <typename T> T littleEndian(QByteArrayView bytes)
{
    T value = 0;
    for (qsizetype i = qsizetype(sizeof(T)) - 1; i >= 0; --i)
        value = T(value << 8) | T(uchar(bytes[i]));
    return value;
}

} // namespace

QString ProtoMessage::Error::description() const
{
    switch (m_case) {
    case Case::truncated:
        return QStringLiteral("truncated");
    case Case::malformed:
        return QStringLiteral("malformed");
    }
    return {};
}

ProtoMessage::ProtoMessage(const QByteArray& bytes) : ProtoMessage(bytes, 0, bytes.size()) {}

ProtoMessage::ProtoMessage(const QByteArray& buffer, qsizetype offset, qsizetype length)
{
    // Comparing the length with what remains after the offset avoids the sum offset + length,
    // which could overflow before it was checked.
    if (!VESPERON_ASSERT(offset >= 0 && length >= 0 && offset <= buffer.size() && length <= buffer.size() - offset))
        throw Error(Error::Case::truncated);
    QList<Field> fields;
    if (const auto failure = parseRange(buffer, offset, offset + length, fields))
        throw Error(*failure);
    // QByteArray shares its bytes on assignment, so the payload views gathered from `buffer` point
    // into what m_buffer now holds.
    m_buffer = buffer;
    m_offset = offset;
    m_fields = std::move(fields);
    m_size = length;
}

std::optional<ProtoMessage> ProtoMessage::parse(const QByteArray& bytes, Error::Case* failure)
{
    ProtoMessage message;
    if (const auto error = parseRange(bytes, 0, bytes.size(), message.m_fields)) {
        if (failure)
            *failure = *error;
        return std::nullopt;
    }
    message.m_buffer = bytes;
    message.m_size = bytes.size();
    return message;
}

std::optional<ErrorCase> ProtoMessage::parseRange(const QByteArray& buffer, qsizetype begin, qsizetype end,
                                                  QList<Field>& fields)
{
    // A field takes at least two bytes, a key and a value or length, so half the range bounds the
    // count: 10 bytes reserve 5 entries, 1000 reserve 16.
    fields.clear();
    // Document messages are mostly small; one allocation covers most of them.
    fields.reserve(std::min<qsizetype>((end - begin) / 2, 16));
    const uchar* const base = reinterpret_cast<const uchar*>(buffer.constData());
    const uchar* p = base + begin;
    const uchar* const stop = base + end;
    Field field;
    while (p < stop) {
        // Fields appended before a failure stay in the list, so callers must drop it when an error
        // comes back. An empty range succeeds with no fields.
        if (const auto failure = ProtoView::readField(p, stop, field))
            return *failure == ProtoView::Failure::truncated ? ErrorCase::truncated : ErrorCase::malformed;
        fields.append(field);
    }
    return std::nullopt;
}

ProtoView ProtoMessage::view() const
{
    // The range was checked when this message was parsed, so this cannot fail.
    return ProtoView::parse(QByteArrayView(m_buffer).sliced(m_offset, m_size)).value_or(ProtoView());
}

const ProtoMessage::Field* ProtoMessage::lastField(qint64 number, int wireType) const
{
    // Searching from the back makes the first match the last occurrence. The pointer is into
    // m_fields, so callers copy from it at once.
    for (auto it = m_fields.crbegin(); it != m_fields.crend(); ++it) {
        if (it->number == number && it->wireType == wireType)
            return &*it;
    }
    return nullptr;
}

std::optional<ProtoMessage> ProtoMessage::nested(QByteArrayView payload) const
{
    ProtoMessage message;
    // The payload must be a view into m_buffer: its place is found by pointer difference, counted
    // from the start of the whole buffer and not from m_offset.
    const qsizetype begin = payload.data() - m_buffer.constData();
    if (parseRange(m_buffer, begin, begin + payload.size(), message.m_fields))
        return std::nullopt;
    message.m_buffer = m_buffer;
    message.m_offset = begin;
    message.m_size = payload.size();
    return message;
}

std::optional<ProtoMessage::Field> ProtoMessage::field(qint64 number, int wireType) const
{
    if (const Field* found = lastField(number, wireType))
        return *found;
    return std::nullopt;
}

std::optional<quint64> ProtoMessage::varint(qint64 number) const
{
    if (const Field* found = lastField(number, wireVarint))
        return found->varint;
    return std::nullopt;
}

std::optional<bool> ProtoMessage::boolValue(qint64 number) const
{
    if (const Field* found = lastField(number, wireVarint))
        return found->varint != 0;
    return std::nullopt;
}

std::optional<quint64> ProtoMessage::fixed64(qint64 number) const
{
    if (const Field* found = lastField(number, wireFixed64))
        return littleEndian<quint64>(found->payload);
    return std::nullopt;
}

std::optional<double> ProtoMessage::doubleValue(qint64 number) const
{
    // Reinterprets the bits without converting the number: 0x3FF0000000000000 becomes 1.0.
    if (const auto bits = fixed64(number))
        return std::bit_cast<double>(*bits);
    return std::nullopt;
}

std::optional<quint32> ProtoMessage::fixed32(qint64 number) const
{
    if (const Field* found = lastField(number, wireFixed32))
        return littleEndian<quint32>(found->payload);
    return std::nullopt;
}

std::optional<float> ProtoMessage::floatValue(qint64 number) const
{
    if (const auto bits = fixed32(number))
        return std::bit_cast<float>(*bits);
    return std::nullopt;
}

std::optional<QByteArray> ProtoMessage::data(qint64 number) const
{
    if (const Field* found = lastField(number, wireLengthDelimited))
        return found->payload.toByteArray();
    return std::nullopt;
}

std::optional<QString> ProtoMessage::string(qint64 number) const
{
    if (const Field* found = lastField(number, wireLengthDelimited))
        return QString::fromUtf8(found->payload);
    return std::nullopt;
}

std::optional<ProtoMessage> ProtoMessage::message(qint64 number) const
{
    // Only the last occurrence is tried; if it does not parse, an earlier one is not used instead.
    if (const Field* found = lastField(number, wireLengthDelimited))
        return nested(found->payload);
    return std::nullopt;
}

QList<ProtoMessage> ProtoMessage::messages(qint64 number) const
{
    QList<ProtoMessage> result;
    for (const Field& field : m_fields) {
        if (field.number != number || field.wireType != wireLengthDelimited)
            continue;
        // Skipped payloads leave no gap, so an index in the result need not match the field's
        // position among its repeats.
        if (auto message = nested(field.payload))
            result.append(std::move(*message));
    }
    return result;
}

} // namespace vesperon
