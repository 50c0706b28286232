/*
 * Turns the on-air state into a feed for the stage monitor. feed() picks the layout, then
 * content() fills the current and next panels; both reach panel(), which serves text at once and
 * pictures from a cache or an asynchronous request. Nothing here waits for a picture: a
 * placeholder panel goes out first, the callback stores the result, and onPictureArrived makes the
 * host ask again. Each kind of request hangs on a receiver object whose removal drops the result,
 * so a late picture cannot replace what is now on air.
 */
#include "StagePanels.h"

#include <MediaKit/Playback/FutureHandoff.h>
#include <RenderKit/Outputs/ProgramRenderer.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <RenderKit/Pictures/StillImageCache.h>
#include <SongKit/Model/Slide.h>

#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace vesperon {

namespace {

constexpr int kCacheLimit = 65;
constexpr double kPictureWidth = 640;
constexpr double kStillMaxPixels = 960;

// A cached entry serves while its slide has the same uuid and content; a
// different but equal object takes the entry's place.
template <typename Cache> auto* validEntry(Cache& cache, const std::shared_ptr<const Slide>& slide)
{
    auto it = cache.find(slide->uuid);
    if (it == cache.end())
        return static_cast<decltype(&it.value())>(nullptr);
    if (it->source != slide) {
        if (!it->source || !it->source->hasSameContent(*slide))
            return static_cast<decltype(&it.value())>(nullptr);
        it->source = slide;
    }
    // The pointer leads into the hash and holds only until that cache next changes, so callers
    // copy the value out at once.
    return &it.value();
}

template <typename Cache, typename Value>
void store(Cache& cache, const std::shared_ptr<const Slide>& slide, const Value& value)
{
    // Replacing the entry of a known uuid never empties the cache. With 65 entries held, a new
    // uuid clears them all and is then the only one left.
    if (cache.size() >= kCacheLimit && !cache.contains(slide->uuid))
        cache.clear();
    cache.insert(slide->uuid, {slide, value});
}

} // namespace

StagePanels::StagePanels()
{
    // With one thread, stills are decoded one after another; a decode whose cue has gone still
    // runs to its end before the next starts.
    m_stillPool.setMaxThreadCount(1);
    m_stillPool.setObjectName(QStringLiteral("StageStills"));
}

StagePanels::~StagePanels()
{
    // The receiver goes first so that no result reaches an object being destroyed; the wait then
    // lets a running decode finish before the pool goes.
    m_stillReceiver.reset();
    m_stillPool.waitForDone();
}

StagePanel StagePanels::panel(const std::shared_ptr<const Slide>& slide, const QSizeF& documentSize)
{
    if (!slide)
        return {};
    if (auto* entry = validEntry(m_panelCache, slide))
        return entry->value;
    const QString text = slide->combinedText();
    // Text wins over pictures: a slide with both never asks for its picture here. Text of white
    // space alone counts as none.
    if (!text.trimmed().isEmpty()) {
        store(m_panelCache, slide, StagePanel::makeText(text));
        return StagePanel::makeText(text);
    }
    if (slide->pictures().isEmpty()) {
        store(m_panelCache, slide, StagePanel());
        return {};
    }
    if (const std::optional<QImage> picture = slidePicture(slide, documentSize)) {
        store(m_panelCache, slide, StagePanel::makePicture(*picture));
        // Only a finished picture is cached. The placeholder below is not, so the next call looks
        // for the picture again.
        return StagePanel::makePicture(*picture);
    }
    // Being drawn (or not drawable): a picture panel that shows nothing yet.
    return StagePanel::makePicture(QImage());
}

std::optional<QImage> StagePanels::slidePicture(const std::shared_ptr<const Slide>& slide, const QSizeF& documentSize)
{
    if (auto* entry = validEntry(m_slidePictures, slide))
        return entry->value;
    const double width = std::max(1.0, documentSize.width());
    // Keeps the document's proportions: 1920 by 1080 gives 640 * 1080 / 1920 = 360 rows. The lower
    // bounds of 1 prevent a division by zero and a picture without rows.
    const double height = std::max(1.0, std::round(kPictureWidth * documentSize.height() / width));
    SlidePictureKey key;
    key.slide = slide;
    key.documentSize = documentSize;
    key.pixelSize = QSize(int(kPictureWidth), int(height));
    key.theme = SlideTheme::sanctuary();
    if (const std::optional<QImage> held = ProgramRenderer::shared().held(key)) {
        // A held null picture is neither stored nor requested again; panel() then keeps showing
        // its placeholder.
        if (!held->isNull())
            store(m_slidePictures, slide, *held);
        return held->isNull() ? std::nullopt : held;
    }
    auto pending = m_pending.find(slide->uuid);
    if (pending == m_pending.end())
        pending = m_pending.emplace(slide->uuid, std::make_unique<QObject>()).first;
    QObject* receiver = pending->second.get();
    ProgramRenderer::shared().request(key, receiver, [this, slide, receiver](const QImage& picture) {
        const auto entry = m_pending.find(slide->uuid);
        // The entry may have been dropped, or made anew with another receiver, since this request;
        // only the receiver still registered may deliver.
        if (entry == m_pending.end() || entry->second.get() != receiver)
            return;
        // Taken out first: the host asks for the panels again from here.
        const std::unique_ptr<QObject> done = std::move(entry->second);
        // The local pointer keeps the receiver alive until this callback returns, while the map is
        // already free for a new request under the same uuid.
        m_pending.erase(entry);
        if (picture.isNull())
            return;
        store(m_slidePictures, slide, picture);
        m_panelCache.remove(slide->uuid);
        if (onPictureArrived)
            onPictureArrived();
    });
    return std::nullopt;
}

void StagePanels::keepPendingOnly(const OutputState& state)
{
    // Slides no longer on air or next are not drawn for the stage.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // Erasing the entry destroys its receiver, and with it the interest in the result. A slide
        // that comes back on air is requested anew.
        const bool shown =
            (state.slide && state.slide->uuid == it->first) || (state.nextSlide && state.nextSlide->uuid == it->first);
        it = shown ? std::next(it) : m_pending.erase(it);
    }
}

std::optional<QImage> StagePanels::mediaStill(const OutputState& state)
{
    std::optional<MediaCue> cue;
    for (const std::optional<MediaCue>* candidate : {&state.foregroundMedia, &state.backgroundMedia}) {
        if (*candidate && (*candidate)->kind == MediaCue::Kind::image) {
            cue = *candidate;
            break;
        }
    }
    if (!cue) {
        // Forgetting the still also forgets a failed decode, so the same file is tried again when
        // its cue returns.
        m_stillCache.reset();
        m_stillReceiver.reset();
        return std::nullopt;
    }
    if (!m_stillCache || m_stillCache->url != cue->url) {
        m_stillCache = Still{cue->url, QImage(), Still::Status::decoding};
        // Held decoded already (prewarmed, or shown before): no decoding needed.
        if (StillImageCache::contains(cue->url, kStillMaxPixels)) {
            // The lookup may still yield nothing; the status then stays at decoding and the worker
            // takes over below.
            if (const std::optional<QImage> held = StillImageCache::image(cue->url, kStillMaxPixels))
                m_stillCache = Still{cue->url, *held, Still::Status::decoded};
        }
        if (m_stillCache->status == Still::Status::decoding)
            decodeStill(cue->url);
    }
    switch (m_stillCache->status) {
    case Still::Status::decoding:
        // A null image differs from no image: content() makes a picture panel of it, which keeps
        // feed() from offering a video while the still is on its way.
        return QImage();
    case Still::Status::decoded:
        return m_stillCache->image;
    case Still::Status::failed:
        return std::nullopt;
    }
    return std::nullopt;
}

void StagePanels::decodeStill(const QUrl& url)
{
    // Replacing the receiver drops the result of the decode before it.
    m_stillReceiver = std::make_unique<QObject>();
    QObject* receiver = m_stillReceiver.get();
    QFuture<std::optional<QImage>> decoded =
        QtConcurrent::run(&m_stillPool, [url] { return StillImageCache::image(url, kStillMaxPixels); });
    whenFinished(receiver, decoded, [this, url](const std::optional<QImage>& image) {
        // When a new file was already held decoded, the old receiver lives on, so its late result
        // is turned away by url here.
        if (!m_stillCache || m_stillCache->url != url)
            return;
        m_stillCache->status = image ? Still::Status::decoded : Still::Status::failed;
        m_stillCache->image = image.value_or(QImage());
        if (onPictureArrived)
            onPictureArrived();
    });
}

bool StagePanels::prefersPictureLayout(const OutputState& state)
{
    if (state.foregroundMedia)
        return true;
    // Black is not considered, so blacking out does not by itself change the layout.
    if (state.showsCapture && !state.isCleared)
        return true;
    return panel(state.slide, state.documentSize).kind == StagePanel::Kind::picture;
}

StageContent StagePanels::content(const OutputState& state)
{
    keepPendingOnly(state);
    StageContent content;
    auto stillOrEmpty = [&] {
        if (const std::optional<QImage> still = mediaStill(state))
            return StagePanel::makePicture(*still);
        return StagePanel();
    };
    // Black outranks cleared, which outranks capture, which outranks the slide. Next, notes and
    // message are filled in every case.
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
    content.next = panel(state.nextSlide, state.documentSize);
    content.notes = state.slide ? state.slide->notes.trimmed() : QString();
    content.message = state.stageMessage();
    return content;
}

StageFeed StagePanels::feed(const OutputState& state, const StageLayout& layout,
                            const std::optional<StageLayout>& pictureLayout)
{
    StageFeed feed;
    // Without a picture layout the preference is not even evaluated.
    feed.layout = pictureLayout && prefersPictureLayout(state) ? *pictureLayout : layout;
    const StageContent shown = content(state);
    feed.current = shown.current;
    feed.next = shown.next;
    feed.notes = shown.notes;
    feed.message = shown.message;
    feed.clock = state.clock;
    feed.showsCapture = state.showsCapture && !state.isBlack && !state.isCleared;
    // The video on air matters only where nothing else is current: not black,
    // no capture over the slide, no lyric, no picture and no still.
    const bool captureOverSlide = !state.isCleared && state.showsCapture;
    if (!state.isBlack && !captureOverSlide && feed.current.kind == StagePanel::Kind::empty) {
        // A foreground cue hides the background one even when it is an image that failed to
        // decode: no video is offered then.
        const std::optional<MediaCue>& cue = state.foregroundMedia ? state.foregroundMedia : state.backgroundMedia;
        if (cue && cue->kind != MediaCue::Kind::image)
            feed.videoOnAir = cue;
    }
    return feed;
}

} // namespace vesperon
