#pragma once

#include <optional>

namespace vesperon {

// How a ProPresenter 6 media element scales its media. The raw values are the
// document's own and skip 2.
enum class ScaleBehavior { fit = 0, fill = 3, stretch = 1 };

namespace ScaleBehaviors {
inline std::optional<ScaleBehavior> fromRawValue(long long raw)
{
    switch (raw) {
    case 0:
        return ScaleBehavior::fit;
    case 1:
        return ScaleBehavior::stretch;
    case 3:
        return ScaleBehavior::fill;
    default:
        return std::nullopt;
    }
}
inline int rawValue(ScaleBehavior b)
{
    return static_cast<int>(b);
}
} // namespace ScaleBehaviors

} // namespace vesperon
