/*
 * Decodes ordinary frames at once and gathers applyPart frames in one buffer until it holds the
 * announced total, then decodes that buffer as a single apply frame. take() wraps takeFrame(),
 * which does the checking, so a protocol error thrown at any step clears buffer and total
 * together. The total doubles as the state: above zero, a picture is under way, so frames must be
 * fed in arrival order.
 */
#include "CommandAssembler.h"

#include <Platform/Wire/WireReader.h>

#include <utility>

namespace vesperon {

using namespace OutputHostProtocol;

std::optional<Command> CommandAssembler::take(const QByteArray& frame)
{
    try {
        return takeFrame(frame);
    } catch (const OutputHostProtocol::Error&) {
        // Nothing of a refused sequence stays behind, nor the memory it held.
        m_assembly = QByteArray();
        // Without this, isAssembling() would stay true and the next ordinary command would be
        // refused.
        m_total = 0;
        throw;
    }
}

std::optional<Command> CommandAssembler::takeFrame(const QByteArray& frame)
{
    const quint8 type = FrameReader::messageType(frame);
    if (type != quint8(Type::applyPart)) {
        if (isAssembling())
            refuse(QStringLiteral("message type %1 between the parts of a picture").arg(type));
        return decodeCommand(frame);
    }

    WireReader in(QByteArrayView(frame).sliced(1), "applyPart");
    const quint32 total = in.u32();
    const quint32 offset = in.u32();
    const QByteArray bytes = in.blob(maxPartBytes, "a part");
    in.finish();
    // A picture small enough for one frame comes whole; parts of one are no program's.
    if (total <= quint32(maxPartBytes) || total > quint32(maxApplyBytes))
        refuse(QStringLiteral("parts of a picture of %1 bytes").arg(total));
    if (bytes.isEmpty())
        refuse(QStringLiteral("an empty part"));
    if (!isAssembling()) {
        if (offset != 0)
            refuse(QStringLiteral("a part at %1 without the first").arg(offset));
        m_total = qsizetype(total);
        // Bounded by maxApplyBytes; what is reserved and not yet written costs no memory.
        m_assembly.reserve(m_total);
    } else if (qsizetype(total) != m_total) {
        refuse(QStringLiteral("a part of a picture of %1 bytes among parts of one of %2").arg(total).arg(m_total));
    } else if (qsizetype(offset) != m_assembly.size()) {
        // Offsets must follow on without gap or overlap: after parts of 300 and 200 bytes, only
        // offset 500 is taken.
        refuse(QStringLiteral("a part at %1 where %2 bytes have come").arg(offset).arg(m_assembly.size()));
    }
    // Checked before appending, for the first part too: with 900 of 1000 bytes held, a part of 200
    // is refused.
    if (m_assembly.size() + bytes.size() > m_total)
        refuse(QStringLiteral("a part beyond the picture's %1 bytes").arg(m_total));
    m_assembly.append(bytes);
    if (m_assembly.size() < m_total)
        return std::nullopt;

    // Emptied before decoding, so the next picture can start whatever decodeCommand() makes of
    // this one.
    const QByteArray whole = std::exchange(m_assembly, QByteArray());
    m_total = 0;
    if (FrameReader::messageType(whole) != quint8(Type::apply))
        refuse(QStringLiteral("parts of message type %1, not of a picture").arg(quint8(whole.front())));
    return decodeCommand(whole);
}

void CommandAssembler::refuse(const QString& why)
{
    throw OutputHostProtocol::Error(OutputHostProtocol::Error::Kind::badValue, why);
}

} // namespace vesperon
