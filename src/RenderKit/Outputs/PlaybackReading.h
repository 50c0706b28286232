#pragma once

namespace vesperon {

// One reading of how smoothly the video on air plays: new decoded frames and
// display refreshes per second over the last window, and the rate the video
// declares (0 while none is loaded). The playback meter publishes it; output
// health grades it. A plain value; any thread.
struct PlaybackReading {
    double framesPerSecond = 0;
    double displayPerSecond = 0;
    double nominalFrameRate = 0;
    // The player played through the whole window, so frames were due: no
    // frames at all then is a stall, not a pause.
    bool isPlaying = false;

    bool operator==(const PlaybackReading&) const = default;

    // Frames arrive clearly slower than the video declares; without frames only
    // while it should have been playing.
    bool isDropping() const
    {
        return nominalFrameRate > 1.0 && (framesPerSecond > 0.0 || isPlaying) &&
               framesPerSecond < nominalFrameRate * 0.9;
    }
};

} // namespace vesperon
