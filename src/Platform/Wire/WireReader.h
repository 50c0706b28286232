#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

namespace vesperon {

// Reads the fields of one frame written by WireWriter. Every read is bounded
// by the bytes given: reading past them throws WireError::Kind::wrongLength,
// a value outside its bounds WireError::Kind::badValue, and no length is
// trusted before it is checked against the bytes that are actually there.
// Reads a view: the bytes must outlive the reader. Any thread.
class WireReader {
public:
    // `what`: the message, for the errors.
    WireReader(QByteArrayView bytes, const char* what) : m_bytes(bytes), m_what(what) {}

    quint8 u8() { return get<quint8>(); }
    quint16 u16() { return get<quint16>(); }
    quint32 u32() { return get<quint32>(); }
    quint64 u64() { return get<quint64>(); }
    qint32 i32() { return get<qint32>(); }
    qint64 i64() { return get<qint64>(); }
    // 0 or 1, else badValue.
    bool flag();
    // Finite and within [low, high], else badValue.
    double real(double low, double high, const char* what);
    // Valid UTF-8 of at most maxBytes.
    QString text(qsizetype maxBytes, const char* what);
    QByteArray blob(qsizetype maxBytes, const char* what);
    // The next size bytes, in place; wrongLength when fewer remain.
    const char* take(qsizetype size);
    // One byte no greater than last's value.
    template <typename E> E enumeration(E last, const char* what)
    {
        const quint8 value = u8();
        if (value > quint8(last))
            fail(QStringLiteral("%1 of %2").arg(QLatin1String(what)).arg(value));
        return E(value);
    }
    // A list's count: at most maxCount, and no more items than the bytes left
    // can hold at minItemBytes each, so nothing is reserved for items that are not there.
    qsizetype count(qsizetype maxCount, qsizetype minItemBytes, const char* what);

    qsizetype remaining() const { return m_bytes.size() - m_at; }
    // wrongLength unless exactly `bytes` remain: for a message of fixed size,
    // checked before any of its fields.
    void expect(qsizetype bytes) const;
    // wrongLength unless every byte was read.
    void finish() const;
    // badValue, naming the message and what was wrong.
    [[noreturn]] void fail(const QString& what) const;

private:
    template <typename T> T get() { return qFromBigEndian<T>(take(sizeof(T))); }

    QByteArrayView m_bytes;
    const char* m_what;
    qsizetype m_at = 0;
};

} // namespace vesperon
