#include "OutputConfiguration.h"

namespace vesperon::OutputRoles {

QString toString(OutputRole role)
{
    switch (role) {
    case OutputRole::audience:
        return QStringLiteral("audience");
    case OutputRole::stage:
        return QStringLiteral("stage");
    case OutputRole::broadcast:
        return QStringLiteral("broadcast");
    }
    return QStringLiteral("audience");
}

std::optional<OutputRole> fromString(const QString& raw)
{
    for (OutputRole role : {OutputRole::audience, OutputRole::stage, OutputRole::broadcast}) {
        if (toString(role) == raw)
            return role;
    }
    return std::nullopt;
}

QString label(OutputRole role)
{
    switch (role) {
    case OutputRole::audience:
        return QStringLiteral("회중 화면");
    case OutputRole::stage:
        return QStringLiteral("스테이지 모니터");
    case OutputRole::broadcast:
        return QStringLiteral("방송");
    }
    return {};
}

} // namespace vesperon::OutputRoles
