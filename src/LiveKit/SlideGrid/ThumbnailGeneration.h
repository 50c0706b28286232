#pragma once

#include <LiveKit/Control/LiveChanges.h>

#include <QtGlobal>

namespace vesperon {

// The generation of every slide thumbnail: views that draw thumbnails key
// their pictures by it, so raising it makes all of them be drawn again (a new
// template, a song read again from its file). It only ever grows, and every
// raise is announced. A part of the live controller, on the main thread.
class ThumbnailGeneration {
public:
    explicit ThumbnailGeneration(LiveChanges& changes) : m_changes(changes) {}

    quint64 generation() const { return m_generation; }
    void invalidate();

private:
    LiveChanges& m_changes;
    quint64 m_generation = 0;
};

} // namespace vesperon
