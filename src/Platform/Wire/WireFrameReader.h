#pragma once

#include <QByteArray>

#include <optional>

namespace vesperon {

// Cuts a byte stream of frames (a 4-byte big-endian length, then that many
// bytes: the type byte and the fields) into whole frames. Bytes arrive in any
// pieces; a length of zero or above maxFrame throws WireError at once, before
// its bytes are waited for. Used on one thread.
class WireFrameReader {
public:
    explicit WireFrameReader(qsizetype maxFrame) : m_maxFrame(maxFrame) {}

    void append(const QByteArray& bytes);
    // The next whole frame (type byte and fields), none until one has arrived.
    std::optional<QByteArray> next();
    // Bytes held that do not yet form a frame.
    qsizetype pending() const { return m_buffer.size() - m_start; }

    // A frame's message type, its first byte; emptyFrame for a frame without one.
    static quint8 messageType(const QByteArray& frame);
    // Throws unknownMessage: no message of this `direction` ("command", "event") has that type.
    [[noreturn]] static void refuseType(quint8 type, const char* direction);

private:
    qsizetype m_maxFrame;
    QByteArray m_buffer;
    qsizetype m_start = 0;
};

} // namespace vesperon
