#include "WebPageError.h"

namespace vesperon {

QString WebPageError::description() const
{
    switch (m_kind) {
    case Kind::unsupportedScheme:
        return QStringLiteral("http 또는 https 주소만 열 수 있습니다");
    }
    return QStringLiteral("http 또는 https 주소만 열 수 있습니다");
}

} // namespace vesperon
