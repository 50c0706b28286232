#include "OutputHostProtocol.h"

namespace vesperon::OutputHostProtocol {

QString Error::description() const
{
    return QStringLiteral("화면 출력 프로그램과 주고받은 메시지가 올바르지 않습니다");
}

bool HostStatus::operator==(const HostStatus& other) const
{
    const bool samePosition = position.has_value() == other.position.has_value() &&
                              (!position || (position->currentSeconds == other.position->currentSeconds &&
                                             position->durationSeconds == other.position->durationSeconds));
    return samePosition && isPlaying == other.isPlaying && hasPlaybackTarget == other.hasPlaybackTarget &&
           isMuted == other.isMuted && volume == other.volume && fit == other.fit && isCapturing == other.isCapturing &&
           hasOpenOutputs == other.hasOpenOutputs && hasAudienceView == other.hasAudienceView &&
           screens == other.screens;
}

QByteArray encode(const Command&)
{
    throw Error(Error::Kind::unencodable, QStringLiteral("not yet"));
}

QByteArray encode(const Event&)
{
    throw Error(Error::Kind::unencodable, QStringLiteral("not yet"));
}

Command decodeCommand(const QByteArray&)
{
    throw Error(Error::Kind::unknownMessage, QStringLiteral("not yet"));
}

Event decodeEvent(const QByteArray&)
{
    throw Error(Error::Kind::unknownMessage, QStringLiteral("not yet"));
}

const char* name(const Command&)
{
    return "command";
}

const char* name(const Event&)
{
    return "event";
}

void FrameReader::append(const QByteArray& bytes)
{
    m_reader.append(bytes);
}

std::optional<QByteArray> FrameReader::next()
{
    try {
        return m_reader.next();
    } catch (const WebPageProtocol::Error& error) {
        const Error::Kind kind = error.kind() == WebPageProtocol::Error::Kind::emptyFrame ? Error::Kind::emptyFrame
                                                                                          : Error::Kind::frameTooLarge;
        throw Error(kind, error.detail());
    }
}

} // namespace vesperon::OutputHostProtocol
