/*
 * Keeps the crossfade length in tenths and passes it on in seconds, to the outputs and the store
 * alike in tenths or seconds as each takes it.
 */
#include "Crossfade.h"

#include <LiveKit/Settings/LiveSettings.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace vesperon {

Crossfade::Crossfade(LiveChanges& changes, std::function<void(double seconds)> apply)
    : m_changes(changes), m_apply(std::move(apply))
{
    const LiveChanges::Settle settle(m_changes);
    if (const std::optional<int> stored = LiveSettings::transitionTenths())
        setTenths(*stored);
    else if (m_apply)
        m_apply(m_tenths / 10.0);
}

void Crossfade::setTenths(int tenths)
{
    const LiveChanges::Settle settle(m_changes);
    // A stored 45 becomes 30, reaches the outputs as 3.0 seconds and is stored as 30.
    const int clamped = std::clamp(tenths, minTenths, maxTenths);
    m_changes.assign(m_tenths, clamped, transitionGroup);
    if (m_apply)
        m_apply(clamped / 10.0);
    LiveSettings::setTransitionTenths(clamped);
}

} // namespace vesperon
