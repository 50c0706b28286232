#pragma once

#include "StageFeed.h"
#include "StagePanel.h"

#include <RenderKit/Outputs/OutputState.h>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <unordered_map>

#include <optional>

namespace vesperon {

// Turns the on-air state into the stage monitor's panels, with the pictures
// they need kept small and cached: a slide's panel and its 640-pixel-wide
// picture are kept under the slide's uuid and served again while the slide
// has the same content; each cache is emptied whole when an insertion finds
// it holding 65 entries. A slide's picture is drawn by the program renderer
// off the main thread: until it arrives the panel is a picture panel without
// a picture, and onPictureArrived tells the host to ask again. The still of
// an image cue is decoded once per file, at most 960 pixels on its longer
// side, on a worker of its own (never on the main thread): until it arrives
// it is a still without a picture, and onPictureArrived is raised again.
// Main thread.
class StagePanels {
public:
    StagePanels();
    ~StagePanels();

    // The panel of a slide: its text when it has any, else its picture when it
    // has picture elements (null while it is being drawn), else empty.
    StagePanel panel(const std::shared_ptr<const Slide>& slide, const QSizeF& documentSize);
    // The still of the image cue on air (foreground first); none without one
    // or when it cannot be decoded; a null image while it is being decoded.
    std::optional<QImage> mediaStill(const OutputState& state);
    // Whether the stage should use its picture layout for this state.
    bool prefersPictureLayout(const OutputState& state);
    // What a stage monitor shows for this state.
    StageContent content(const OutputState& state);
    // Everything a stage display shows for this state, with the picture
    // layout in force while prefersPictureLayout() holds and one is given.
    StageFeed feed(const OutputState& state, const StageLayout& layout,
                   const std::optional<StageLayout>& pictureLayout);

    int cachedPanels() const { return int(m_panelCache.size()); }
    int cachedPictures() const { return int(m_slidePictures.size()); }
    // Pictures asked of the program renderer that have not arrived.
    int pendingPictures() const { return int(m_pending.size()); }

    // A slide's picture arrived: the panels of the state on air may differ now.
    std::function<void()> onPictureArrived;

private:
    std::optional<QImage> slidePicture(const std::shared_ptr<const Slide>& slide, const QSizeF& documentSize);
    void keepPendingOnly(const OutputState& state);

    template <typename T> struct Entry {
        std::shared_ptr<const Slide> source;
        T value;
    };
    QHash<QString, Entry<StagePanel>> m_panelCache;
    QHash<QString, Entry<QImage>> m_slidePictures;
    void decodeStill(const QUrl& url);

    struct Still {
        QUrl url;
        QImage image;
        enum class Status { decoding, decoded, failed } status = Status::decoding;
    };
    std::optional<Still> m_stillCache;
    // The decode under way; dropping it drops its result.
    std::unique_ptr<QObject> m_stillReceiver;
    QThreadPool m_stillPool;
    // One receiver per slide whose picture is being drawn, under its uuid;
    // dropping it drops the request.
    std::unordered_map<QString, std::unique_ptr<QObject>> m_pending;
};

} // namespace vesperon
