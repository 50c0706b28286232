/*
 * Works on a by-value copy of the on-air record: the staged background goes in first, then a
 * single branch picks what fills the picture, so the order of the tests decides which staged item
 * wins.
 */
#include "PreviewPicture.h"

namespace vesperon {

OutputState stagedPreview(OutputState preview, const StagedPicture& staged)
{
    if (staged.background) {
        preview.backgroundMedia = staged.background;
        preview.foregroundMedia.reset();
    }
    // Leaves isCleared to the caller, because the blank branch needs it true and the others need
    // it false.
    const auto showsNoSlide = [&preview] {
        preview.slide.reset();
        preview.nextSlide.reset();
        preview.isBlack = false;
    };
    if (staged.webPage) {
        showsNoSlide();
        preview.showsWebPage = true;
        preview.showsCapture = false;
        preview.foregroundMedia.reset();
        preview.isCleared = false;
    } else if (staged.capture) {
        showsNoSlide();
        preview.showsCapture = true;
        preview.showsWebPage = false;
        preview.foregroundMedia.reset();
        preview.isCleared = false;
    } else if (staged.media) {
        showsNoSlide();
        preview.foregroundMedia = staged.media;
        preview.showsCapture = false;
        preview.showsWebPage = false;
        preview.isCleared = false;
    } else if (staged.blank) {
        showsNoSlide();
        preview.showsCapture = false;
        preview.showsWebPage = false;
        preview.isCleared = true;
    } else if (staged.slide) {
        // The foreground medium isn't reset here: with just a slide staged, one already on air
        // stays in the preview.
        preview.slide = staged.slide();
        preview.nextSlide.reset();
        preview.showsCapture = false;
        preview.showsWebPage = false;
        preview.isCleared = false;
        preview.isBlack = false;
    } else {
        preview.slide.reset();
    }
    return preview;
}

} // namespace vesperon
