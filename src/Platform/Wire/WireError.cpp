/*
 * Gives one fixed sentence for every kind, leaving the detail out.
 */
#include "WireError.h"

namespace vesperon {

QString WireError::description() const
{
    return QStringLiteral("프로그램의 다른 프로세스와 주고받은 메시지가 올바르지 않습니다");
}

} // namespace vesperon
