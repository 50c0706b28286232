#pragma once

#include <OutputKit/Stage/StageFeed.h>

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class FrameRelay;
class OutputHostClient;
class OutputWindowController;
class WindowCapture;
struct StageLayout;

// What the control window's own views need of the outputs beside the live
// controller's ports: the video frames of the audience picture for the
// program mirror and the volunteer screen, the mirror's still size for
// prewarming, whether an audience view plays media, the stage picture for the
// phone, reloading the web page, and the window capture for the capture card
// (the web page card's snapshots arrive in WebPageSnapshots either way). Served by the outputs in this process
// or by the output host; the views do not know which. Main thread.
class OutputMonitoring : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The relay the mirrors subscribe to instead of decoding again; it lives
    // as long as this object. None: the mirrors decode.
    virtual std::shared_ptr<FrameRelay> frameRelay() const = 0;
    // A view that shows stills at its own size, for as long as `owner` lives.
    virtual void addStillViewer(QObject* owner, std::function<double()> stillPixelSize) = 0;
    // An audience view (or the share view) is there to play the medium on air.
    virtual bool hasAudienceView() const = 0;
    // What a stage display would show now with these layouts.
    virtual StageFeed stageFeed(const StageLayout& layout, const std::optional<StageLayout>& pictureLayout) = 0;
    virtual void reloadWebPage() = 0;
    // The window capture the outputs show, as the capture card shows and
    // picks it: the outputs' own here, or the one that captures in the output
    // host and brings its previews here. It lives as long as this object.
    virtual WindowCapture& windowCapture() = 0;
    // The picture an earlier run of the program left on the audience outputs
    // while they still show it (a restart after a crash, the output host kept
    // it); null otherwise, and always with the outputs in this process.
    virtual QImage earlierPicture() const { return {}; }

    // The outputs in this process.
    static std::unique_ptr<OutputMonitoring> of(OutputWindowController& outputs, QObject* parent = nullptr);
    // The output host: video frames through its shared frames, the stage
    // picture drawn in this process from the last picture sent.
    static std::unique_ptr<OutputMonitoring> of(OutputHostClient& client, QObject* parent = nullptr);

signals:
    void earlierPictureChanged();
};

} // namespace vesperon
