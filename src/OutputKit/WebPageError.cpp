/*
 * Maps the kind of a web page failure to the operator's Korean text, with a fallback after the
 * switch.
 */
#include "WebPageError.h"

namespace vesperon {

QString WebPageError::description() const
{
    switch (m_kind) {
    case Kind::unsupportedScheme:
        return QStringLiteral("http 또는 https 주소만 열 수 있습니다");
    case Kind::helperStopped:
        return QStringLiteral("웹 페이지를 보여 주던 프로그램이 멈췄습니다. 페이지를 다시 선택하면 새로 엽니다");
    }
    return QStringLiteral("http 또는 https 주소만 열 수 있습니다");
}

} // namespace vesperon
