#include "CaptionPriority.h"

namespace vesperon::CaptionPriorities {

const QList<CaptionPriority>& allCases()
{
    static const QList<CaptionPriority> cases{CaptionPriority::slide, CaptionPriority::caption};
    return cases;
}

QString toString(CaptionPriority priority)
{
    switch (priority) {
    case CaptionPriority::slide:
        return QStringLiteral("slide");
    case CaptionPriority::caption:
        return QStringLiteral("caption");
    }
    return {};
}

std::optional<CaptionPriority> fromString(const QString& raw)
{
    for (CaptionPriority p : allCases())
        if (toString(p) == raw)
            return p;
    return std::nullopt;
}

QString label(CaptionPriority priority)
{
    switch (priority) {
    case CaptionPriority::slide:
        return QStringLiteral("슬라이드 우선");
    case CaptionPriority::caption:
        return QStringLiteral("설교 자막 우선");
    }
    return {};
}

} // namespace vesperon::CaptionPriorities
