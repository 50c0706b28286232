/*
 * Supplies the finished sentences for failures to start; openFailed() alone takes text from its
 * caller, put in parentheses unchanged, so the reason must be fit for the operator to read.
 */
#include "CaptionError.h"

namespace vesperon {

CaptionError CaptionError::unavailable()
{
    return CaptionError(QStringLiteral("이 컴퓨터에서는 한국어 받아쓰기를 쓸 수 없습니다."));
}

CaptionError CaptionError::noInput()
{
    return CaptionError(QStringLiteral("마이크 입력이 없습니다. 입력 장치를 확인해 주세요."));
}

CaptionError CaptionError::modelDownloadFailed()
{
    return CaptionError(
        QStringLiteral("한국어 음성 모델을 받지 못했습니다. 인터넷 연결을 확인하고 다시 시작해 주세요."));
}

CaptionError CaptionError::openFailed(const QString& reason)
{
    return CaptionError(QStringLiteral("마이크를 열지 못했습니다. (") + reason + QLatin1Char(')'));
}

} // namespace vesperon
