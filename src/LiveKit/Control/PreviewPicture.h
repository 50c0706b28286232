#pragma once

#include <RenderKit/Outputs/OutputState.h>
#include <SongKit/Values/MediaCue.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

// What waits for TAKE in preview/program mode.
struct StagedPicture {
    std::optional<MediaCue> background;
    std::optional<MediaCue> media;
    bool capture = false;
    bool webPage = false;
    bool blank = false;
    // The staged slide's copy, asked for only when it is what the preview
    // shows; none without a staged slide.
    std::function<std::shared_ptr<const Slide>()> slide;
};

// The picture the preview monitor shows: the one on air with what is staged
// laid over it as TAKE would put it on air. A staged background replaces the
// background and any foreground medium; then the first staged of the page,
// the captured window, a medium, a blank and a slide takes the picture. A
// pure function of its arguments.
OutputState stagedPreview(OutputState onAir, const StagedPicture& staged);

} // namespace vesperon
