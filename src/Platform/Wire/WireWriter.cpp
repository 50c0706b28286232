/*
 * Builds a frame in one byte array: frame() reserves room for the length, the field writers
 * append, and finishFrame() fills the length in. Limits are checked before a field's first byte is
 * appended.
 */
#include "WireWriter.h"

#include "WireError.h"

#include <bit>
#include <cmath>

namespace vesperon {

namespace {

[[noreturn]] void unencodable(const QString& what)
{
    throw WireError(WireError::Kind::unencodable, what);
}

} // namespace

WireWriter WireWriter::frame(quint8 type)
{
    WireWriter out;
    out.u32(0);
    out.u8(type);
    return out;
}

void WireWriter::real(double value, double low, double high, const char* what)
{
    if (!std::isfinite(value) || value < low || value > high)
        unencodable(QStringLiteral("%1 of %2").arg(QLatin1String(what)).arg(value));
    u64(std::bit_cast<quint64>(value));
}

void WireWriter::text(const QString& value, qsizetype maxBytes, const char* what)
{
    blob(value.toUtf8(), maxBytes, what);
}

void WireWriter::blob(QByteArrayView value, qsizetype maxBytes, const char* what)
{
    if (value.size() > maxBytes)
        unencodable(QStringLiteral("%1 of %2 bytes").arg(QLatin1String(what)).arg(value.size()));
    u32(quint32(value.size()));
    raw(value.data(), value.size());
}

QByteArray WireWriter::finishFrame()
{
    // Overwrites the four zero bytes put there by frame(), so the writer must come from it. A type
    // byte and 8 bytes of fields give 9.
    qToBigEndian(quint32(frameSize()), m_bytes.data());
    return std::move(m_bytes);
}

} // namespace vesperon
