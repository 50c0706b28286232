#pragma once

#include <optional>

namespace vesperon {

// What a ProPresenter 6 media element does at the end of its media.
enum class PlaybackBehavior { stop = 0, loop = 1, stopAtEnd = 2 };

namespace PlaybackBehaviors {
inline std::optional<PlaybackBehavior> fromRawValue(long long raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<PlaybackBehavior>(raw);
}
inline int rawValue(PlaybackBehavior b)
{
    return static_cast<int>(b);
}
} // namespace PlaybackBehaviors

} // namespace vesperon
