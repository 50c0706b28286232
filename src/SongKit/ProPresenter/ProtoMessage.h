#pragma once

#include <SongKit/ProPresenter/ProtoView.h>

#include <Platform/Core/Error.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// A schema-less reader of one Protocol Buffers message: the message's fields in
// byte order, with typed look-ups by field number. Callers name the field
// numbers themselves. A length-delimited field becomes a message of its own
// only when asked for (message(), messages()), so parsing is one pass over one
// level and never recurses; nested messages and payloads are views into the
// same shared buffer, which every message parsed from it keeps alive.
//
// Every length is checked against the bytes that remain before anything is
// taken, so hostile input can neither read past the buffer nor make the reader
// allocate more than the input's own size. A value type; any thread.
class ProtoMessage {
public:
    using Field = ProtoView::Field;

    // Never reaches a user; description() names the case for logs.
    class Error : public vesperon::Error {
    public:
        enum class Case {
            // The bytes end inside a key, a value or a length-delimited payload.
            truncated,
            // A key of field number 0, an unsupported wire type, or a varint over 10 bytes.
            malformed,
        };

        explicit Error(Case errorCase) : m_case(errorCase) {}
        Case errorCase() const { return m_case; }
        bool operator==(const Error& other) const { return m_case == other.m_case; }
        QString description() const override;

    private:
        Case m_case;
    };

    static constexpr int wireVarint = 0;
    static constexpr int wireFixed64 = 1;
    static constexpr int wireLengthDelimited = 2;
    static constexpr int wireFixed32 = 5;

    // A message without fields.
    ProtoMessage() = default;
    // Parses the whole buffer; throws Error, and then no part of the message survives.
    explicit ProtoMessage(const QByteArray& bytes);
    // Parses bytes [offset, offset + length) of the buffer, which must lie inside it.
    ProtoMessage(const QByteArray& buffer, qsizetype offset, qsizetype length);

    // Like the constructors, but answers the failure instead of throwing it.
    static std::optional<ProtoMessage> parse(const QByteArray& bytes, Error::Case* failure = nullptr);

    // Every field in the order of the bytes; repeated numbers all stay.
    const QList<Field>& fields() const { return m_fields; }
    // The number of bytes the message was parsed from.
    qsizetype size() const { return m_size; }
    // The same message read in place, without the field list; valid while this message lives.
    ProtoView view() const;

    // Each look-up answers from the last field with that number and the wire
    // type it expects; fields of that number with another wire type are ignored.
    std::optional<Field> field(qint64 number, int wireType) const;
    std::optional<quint64> varint(qint64 number) const;
    std::optional<bool> boolValue(qint64 number) const;
    std::optional<quint64> fixed64(qint64 number) const;
    std::optional<double> doubleValue(qint64 number) const;
    std::optional<quint32> fixed32(qint64 number) const;
    // The IEEE single of fixed32(); callers widen it to double.
    std::optional<float> floatValue(qint64 number) const;
    // A copy of the payload.
    std::optional<QByteArray> data(qint64 number) const;
    // The payload as UTF-8; invalid sequences become U+FFFD.
    std::optional<QString> string(qint64 number) const;
    // The payload parsed as a message; a payload that does not parse counts as absent.
    std::optional<ProtoMessage> message(qint64 number) const;
    // Every wire-type-2 field of that number, in order, parsed; those that do not parse are left out.
    QList<ProtoMessage> messages(qint64 number) const;

private:
    static std::optional<Error::Case> parseRange(const QByteArray& buffer, qsizetype begin, qsizetype end,
                                                 QList<Field>& fields);
    const Field* lastField(qint64 number, int wireType) const;
    std::optional<ProtoMessage> nested(QByteArrayView payload) const;

    // Keeps the bytes that every payload view points into alive.
    QByteArray m_buffer;
    QList<Field> m_fields;
    qsizetype m_offset = 0;
    qsizetype m_size = 0;
};

} // namespace vesperon
