/*
 * Collects arriving bytes in one buffer and cuts whole frames off its front. One append() may
 * bring several frames, so next() is to be called until it gives none. m_start marks how far the
 * buffer has been read.
 */
#include "WireFrameReader.h"

#include "WireError.h"
#include "WireWriter.h"

#include <QtEndian>

namespace vesperon {

void WireFrameReader::append(const QByteArray& bytes)
{
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    m_buffer.append(bytes);
}

std::optional<QByteArray> WireFrameReader::next()
{
    constexpr qsizetype lengthBytes = WireWriter::lengthBytes;
    if (pending() < lengthBytes)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_start);
    // Both refusals throw before m_start moves, so a further call meets the same length and throws
    // again.
    if (length == 0)
        throw WireError(WireError::Kind::emptyFrame, QStringLiteral("a frame of no bytes"));
    if (qsizetype(length) > m_maxFrame)
        throw WireError(WireError::Kind::frameTooLarge,
                        QStringLiteral("a frame of %1 bytes, above %2").arg(length).arg(m_maxFrame));
    if (pending() < lengthBytes + qsizetype(length))
        return std::nullopt;
    QByteArray frame = m_buffer.mid(m_start + lengthBytes, length);
    // With a length of 5, m_start moves on by 9. In a buffer of 12 bytes that is past the half, so
    // 9 are removed and 3 stay.
    m_start += lengthBytes + length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > m_buffer.size() / 2) {
        // Drops what was read once it is the larger part, so the buffer never grows without bound.
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    return frame;
}

quint8 WireFrameReader::messageType(const QByteArray& frame)
{
    if (frame.isEmpty())
        throw WireError(WireError::Kind::emptyFrame, QStringLiteral("a frame without a message type"));
    return quint8(frame.front());
}

void WireFrameReader::refuseType(quint8 type, const char* direction)
{
    throw WireError(WireError::Kind::unknownMessage,
                    QStringLiteral("message type %1 is no %2").arg(type).arg(QLatin1String(direction)));
}

} // namespace vesperon
