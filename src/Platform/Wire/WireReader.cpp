/*
 * Decodes a frame's fields in order, moving m_at forward through a view of the bytes. Integers,
 * blobs and text all come through take(), the one place that checks the bytes left and advances.
 * Failures are thrown, so a caller can read field after field and end with finish() to refuse
 * leftovers.
 */
#include "WireReader.h"

#include "WireError.h"

#include <QStringDecoder>

#include <bit>
#include <cmath>

namespace vesperon {

const char* WireReader::take(qsizetype size)
{
    if (size < 0 || remaining() < size)
        throw WireError(WireError::Kind::wrongLength, QStringLiteral("%1 ends early").arg(QLatin1String(m_what)));
    const char* at = m_bytes.data() + m_at;
    m_at += size;
    return at;
}

bool WireReader::flag()
{
    const quint8 value = u8();
    if (value > 1)
        fail(QStringLiteral("a flag of %1").arg(value));
    return value == 1;
}

double WireReader::real(double low, double high, const char* what)
{
    // NaN compares false with both bounds, so only the finite test catches it.
    const double value = std::bit_cast<double>(u64());
    if (!std::isfinite(value) || value < low || value > high)
        fail(QStringLiteral("%1 of %2").arg(QLatin1String(what)).arg(value));
    return value;
}

QByteArray WireReader::blob(qsizetype maxBytes, const char* what)
{
    const quint32 size = u32();
    // The stated size is held against the limit and then against the bytes left, both before the
    // copy is made.
    if (qsizetype(size) > maxBytes)
        fail(QStringLiteral("%1 of %2 bytes").arg(QLatin1String(what)).arg(size));
    const char* bytes = take(qsizetype(size));
    return QByteArray(bytes, qsizetype(size));
}

QString WireReader::text(qsizetype maxBytes, const char* what)
{
    const QByteArray bytes = blob(maxBytes, what);
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = utf8(bytes);
    if (utf8.hasError())
        fail(QStringLiteral("%1 that is not UTF-8").arg(QLatin1String(what)));
    return value;
}

qsizetype WireReader::count(qsizetype maxCount, qsizetype minItemBytes, const char* what)
{
    const quint32 value = u32();
    // With 39 bytes left and items of at least 8, a count of 5 would need 40 and is refused.
    if (qsizetype(value) > maxCount || qsizetype(value) * minItemBytes > remaining())
        fail(QStringLiteral("%1 items of %2").arg(value).arg(QLatin1String(what)));
    return qsizetype(value);
}

void WireReader::expect(qsizetype bytes) const
{
    if (remaining() != bytes)
        throw WireError(WireError::Kind::wrongLength, QStringLiteral("%1 with %2 bytes of fields, not %3")
                                                          .arg(QLatin1String(m_what))
                                                          .arg(remaining())
                                                          .arg(bytes));
}

void WireReader::finish() const
{
    if (remaining() != 0)
        throw WireError(WireError::Kind::wrongLength,
                        QStringLiteral("%1 with %2 bytes too many").arg(QLatin1String(m_what)).arg(remaining()));
}

void WireReader::fail(const QString& what) const
{
    throw WireError(WireError::Kind::badValue, QStringLiteral("%1: %2").arg(QLatin1String(m_what), what));
}

} // namespace vesperon
