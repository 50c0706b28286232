/*
 * Lists the vertical alignments, turns stored integers back into them and gives their Korean
 * labels.
 */
#include "VerticalAlignment.h"

namespace vesperon::VerticalAlignments {

const QList<VerticalAlignment>& allCases()
{
    static const QList<VerticalAlignment> cases{VerticalAlignment::top, VerticalAlignment::middle,
                                                VerticalAlignment::bottom};
    return cases;
}

std::optional<VerticalAlignment> fromRawValue(long long raw)
{
    // The cast below checks nothing, so the range is tested first: 2 gives bottom, 3 gives
    // nullopt.
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<VerticalAlignment>(raw);
}

QString label(VerticalAlignment a)
{
    switch (a) {
    case VerticalAlignment::top:
        return QStringLiteral("위");
    case VerticalAlignment::middle:
        return QStringLiteral("가운데");
    case VerticalAlignment::bottom:
        return QStringLiteral("아래");
    }
    // Reached only by a value outside the three enumerators; the label is then empty.
    return {};
}

} // namespace vesperon::VerticalAlignments
