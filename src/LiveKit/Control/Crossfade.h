#pragma once

#include <LiveKit/Control/LiveChanges.h>

#include <functional>

namespace vesperon {

// The crossfade between pictures on the outputs, in tenths of a second,
// 0…30, stored under LiveKeys::transitionTenths. A stored whole number is taken
// (clamped, and written back) when it is made; anything else leaves 4.
// Every assignment reaches the outputs and the store; observers hear of a
// different length only. A part of the live controller, on the main thread.
class Crossfade {
public:
    static constexpr int minTenths = 0;
    static constexpr int maxTenths = 30;
    static constexpr int defaultTenths = 4;

    // apply: hands the outputs the crossfade's length in seconds; told once
    // here with the length read from the store.
    Crossfade(LiveChanges& changes, std::function<void(double seconds)> apply);

    int tenths() const { return m_tenths; }
    void setTenths(int tenths);

private:
    LiveChanges& m_changes;
    std::function<void(double)> m_apply;
    int m_tenths = defaultTenths;
};

} // namespace vesperon
