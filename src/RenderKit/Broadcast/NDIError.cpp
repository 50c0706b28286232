/*
 * Maps each kind of NDI failure to the message the operator reads and supplies the download page;
 * the stored detail never enters a message.
 */
#include "NDIError.h"

namespace vesperon {

QString NDIError::message() const
{
    switch (m_kind) {
    case Kind::runtimeUnusable:
        return QStringLiteral("NDI 런타임을 불러오지 못했습니다. NDI Tools를 다시 설치해 보세요.");
    case Kind::runtimeMissing:
        return QStringLiteral("NDI를 쓰려면 NDI Tools를 설치하세요.");
    case Kind::senderFailed:
        return QStringLiteral("NDI 송출을 시작하지 못했습니다.");
    }
    return {};
}

QUrl NDIError::toolsURL()
{
    return QUrl(QStringLiteral("https://ndi.video/tools/"));
}

} // namespace vesperon
