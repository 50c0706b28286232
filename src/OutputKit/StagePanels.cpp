/*
 * Works out what the stage monitor shows for an output state. A slide with text becomes a text
 * panel, one with only pictures is rendered to an image, and a still from the media cues can fill
 * the current panel when the slide gives nothing. Panels and rendered pictures are cached by slide
 * uuid, and the last still by its url, so that repeated calls for the same state stay cheap.
 */
#include "StagePanels.h"

#include <RenderKit/SlideRenderer.h>
#include <RenderKit/SlideTheme.h>
#include <RenderKit/StillImageCache.h>
#include <SongKit/Model/Slide.h>

#include <cmath>

namespace vesperon {

namespace {

constexpr int kCacheLimit = 65;
constexpr double kPictureWidth = 640;
constexpr double kStillMaxPixels = 960;

// A cached entry serves while its slide has the same uuid and content; a
// different but equal object takes the entry's place.
template <typename Cache> auto* validEntry(Cache& cache, const SlidePtr& slide)
{
    auto it = cache.find(slide->uuid);
    if (it == cache.end())
        return static_cast<decltype(&it.value())>(nullptr);
    // Comparing pointers is the cheap path; content is compared only for another object. Taking
    // that object over lets its next lookup use the cheap path.
    if (it->source != slide) {
        if (!it->source || !it->source->hasSameContent(*slide))
            return static_cast<decltype(&it.value())>(nullptr);
        it->source = slide;
    }
    // Points into the cache, so it holds only until the cache next changes; callers copy the value
    // out at once.
    return &it.value();
}

template <typename Cache, typename Value> void store(Cache& cache, const SlidePtr& slide, const Value& value)
{
    // A full cache is emptied, not trimmed: a 66th uuid drops the 65 entries and starts again with
    // one. Replacing an entry already held clears nothing.
    if (cache.size() >= kCacheLimit && !cache.contains(slide->uuid))
        cache.clear();
    cache.insert(slide->uuid, {slide, value});
}

} // namespace

StagePanel StagePanels::panel(const SlidePtr& slide, const QSizeF& documentSize)
{
    if (!slide)
        return {};
    if (auto* entry = validEntry(m_panelCache, slide))
        return entry->value;
    StagePanel result;
    const QString text = slide->combinedText();
    // Text wins over pictures; text of nothing but white space counts as none.
    if (!text.trimmed().isEmpty()) {
        result = StagePanel::makeText(text);
    } else if (const std::optional<QImage> picture = slidePicture(*slide, slide, documentSize)) {
        result = StagePanel::makePicture(*picture);
    }
    // An empty result is stored too, so a slide with nothing to show is not worked out again on
    // each call.
    store(m_panelCache, slide, result);
    return result;
}

std::optional<QImage> StagePanels::slidePicture(const Slide& slide, const SlidePtr& source, const QSizeF& documentSize)
{
    if (slide.pictures().isEmpty())
        return std::nullopt;
    if (auto* entry = validEntry(m_slidePictures, source))
        return entry->value;
    const double width = std::max(1.0, documentSize.width());
    // The height follows the document's proportions at width 640: 1920 x 1080 gives 360, 1024 x
    // 768 gives 480. The lower limits of 1 prevent a division by zero and an image without height.
    const double height = std::max(1.0, std::round(kPictureWidth * documentSize.height() / width));
    std::optional<QImage> image =
        SlideRenderer::render(slide, documentSize, QSizeF(kPictureWidth, height), SlideTheme::sanctuary());
    if (image)
        store(m_slidePictures, source, *image);
    return image;
}

std::optional<QImage> StagePanels::mediaStill(const OutputState& state)
{
    std::optional<MediaCue> cue;
    // The foreground comes first, but only an image counts: with a foreground of another kind, a
    // background image is still used.
    for (const std::optional<MediaCue>* candidate : {&state.foregroundMedia, &state.backgroundMedia}) {
        if (*candidate && (*candidate)->kind == MediaCue::Kind::image) {
            cue = *candidate;
            break;
        }
    }
    if (!cue) {
        m_stillCache.reset();
        return std::nullopt;
    }
    if (m_stillCache && m_stillCache->url == cue->url)
        return m_stillCache->image;
    std::optional<QImage> image = StillImageCache::image(cue->url, kStillMaxPixels);
    if (image)
        m_stillCache = Still{cue->url, *image};
    else
        m_stillCache.reset();
    return image;
}

bool StagePanels::prefersPictureLayout(const OutputState& state)
{
    // Foreground media counts here whatever its kind, unlike in mediaStill().
    if (state.foregroundMedia)
        return true;
    if (state.showsCapture && !state.isCleared)
        return true;
    return panel(state.slide, state.documentSize).kind == StagePanel::Kind::picture;
}

StageContent StagePanels::content(const OutputState& state)
{
    StageContent content;
    auto stillOrEmpty = [&] {
        if (const std::optional<QImage> still = mediaStill(state))
            return StagePanel::makePicture(*still);
        return StagePanel();
    };
    // The order sets the precedence: black empties the current panel even when cleared or
    // capturing, and cleared drops the slide but keeps a still.
    if (state.isBlack) {
        content.current = {};
    } else if (state.isCleared) {
        content.current = stillOrEmpty();
    } else if (state.showsCapture) {
        content.current = {};
    } else {
        content.current = panel(state.slide, state.documentSize);
        if (content.current.kind == StagePanel::Kind::empty)
            content.current = stillOrEmpty();
    }
    // Filled in whatever the branch above, so the next slide, notes and message stay available
    // while the output is black or cleared.
    content.next = panel(state.nextSlide, state.documentSize);
    content.notes = state.slide ? state.slide->notes.trimmed() : QString();
    content.message = state.stageMessage();
    return content;
}

} // namespace vesperon
