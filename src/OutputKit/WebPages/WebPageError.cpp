/*
 * Turns the kind of a web page failure into the operator's Korean message; the stored detail is
 * not part of it.
 */
#include "WebPageError.h"

namespace vesperon {

QString WebPageError::description() const
{
    switch (m_kind) {
    case Kind::unsupportedScheme:
        return QStringLiteral("http 또는 https 주소만 열 수 있습니다");
    case Kind::addressTooLong:
        return QStringLiteral("주소가 너무 길어 열 수 없습니다");
    case Kind::helperStopped:
        return QStringLiteral("웹 페이지를 보여 주던 프로그램이 멈췄습니다. 페이지를 다시 선택하면 새로 엽니다");
    case Kind::sandboxAsRoot:
        return QStringLiteral("관리자(root) 계정에서는 웹 엔진의 보안 격리(샌드박스)가 동작하지 않아 웹 페이지를 "
                              "보여 주지 않습니다. 격리 없이 보여 주려면 QTWEBENGINE_DISABLE_SANDBOX=1 을 설정하고 "
                              "다시 시작하십시오");
    }
    // Reached only if m_kind holds a value outside the enum, as every kind returns above.
    return QStringLiteral("http 또는 https 주소만 열 수 있습니다");
}

} // namespace vesperon
