#pragma once

#include <functional>

namespace vesperon {

// The groups of live fields an observer can follow, one bit each.
enum LiveChange : unsigned {
    openSongGroup = 1u << 0,
    outputModeGroup = 1u << 1,
    stagingGroup = 1u << 2,
    onAirGroup = 1u << 3,
    stateGroup = 1u << 4,
    clockGroup = 1u << 5,
    messageGroup = 1u << 6,
    lockGroup = 1u << 7,
    transitionGroup = 1u << 8,
    transportGroup = 1u << 9,
    webPageGroup = 1u << 10,
    templateGroup = 1u << 11,
    thumbnailGroup = 1u << 12,
    outputOptionsGroup = 1u << 13,
    metersGroup = 1u << 14,
    audioDeviceGroup = 1u << 15,
};

// Collects which groups of fields changed and reports them once the outermost
// operation has settled, so that observers never see half an operation. The
// live controller and the parts it composes share one; a slot told of a
// change may start a new operation, which begins from a clean slate.
// Main thread only.
class LiveChanges {
public:
    explicit LiveChanges(std::function<void(unsigned groups)> report);

    void changed(LiveChange group);
    // Assigns and records the group only when the value differs.
    template <typename T> void assign(T& field, const T& value, LiveChange group)
    {
        if (field == value)
            return;
        field = value;
        changed(group);
    }

    // While alive, changes are held back; the outermost one reports them.
    class Settle {
    public:
        explicit Settle(LiveChanges& changes);
        ~Settle();
        Settle(const Settle&) = delete;
        Settle& operator=(const Settle&) = delete;

    private:
        LiveChanges& m_changes;
    };

private:
    void report();

    std::function<void(unsigned)> m_report;
    unsigned m_pending = 0;
    int m_depth = 0;
};

} // namespace vesperon
