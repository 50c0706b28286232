/*
 * Gives the control window one interface for watching the outputs, whether they are drawn in this
 * process or by a separate output host. The argument type passed to the factory picks the
 * implementation: a window controller is asked directly, while a host client supplies shared
 * frames and the last state sent. Both hold their source through a guarded pointer and answer with
 * an empty or fallback value once it is gone.
 */
#include "OutputMonitoring.h"

#include <OutputHost/OutputHostClient.h>
#include <OutputHost/SharedFrameReader.h>
#include <OutputKit/Capture/WindowCapture.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Stage/StagePanels.h>

#include <QPointer>

namespace vesperon {

namespace {

class InProcessMonitoring final : public OutputMonitoring {
public:
    InProcessMonitoring(OutputWindowController& outputs, QObject* parent)
        : OutputMonitoring(parent), m_outputs(&outputs)
    {
    }

    std::shared_ptr<FrameRelay> frameRelay() const override { return m_outputs ? m_outputs->frameRelay() : nullptr; }
    void addStillViewer(QObject* owner, std::function<double()> stillPixelSize) override
    {
        if (m_outputs)
            m_outputs->addStillViewer(owner, std::move(stillPixelSize));
    }
    // Counts as having an audience view as soon as the controller lists at least one playback
    // target.
    bool hasAudienceView() const override { return m_outputs && !m_outputs->playbackTargets().isEmpty(); }
    StageFeed stageFeed(const StageLayout& layout, const std::optional<StageLayout>& pictureLayout) override
    {
        // With the controller gone, the caller still gets its own layout back, with every other
        // part of the feed empty.
        return m_outputs ? m_outputs->stageFeed(layout, pictureLayout)
                         : StageFeed{layout, {}, {}, {}, {}, {}, {}, false};
    }
    void reloadWebPage() override
    {
        if (m_outputs)
            m_outputs->reloadWebPage();
    }
    WindowCapture& windowCapture() override
    {
        // Two cases end in the shared capture: the controller is gone, or it is there but has no
        // capture of its own. The reference returned is valid either way.
        WindowCapture* capture = m_outputs ? m_outputs->windowCapture() : nullptr;
        return capture ? *capture : WindowCapture::shared();
    }

private:
    QPointer<OutputWindowController> m_outputs;
};

class HostMonitoring final : public OutputMonitoring {
public:
    HostMonitoring(OutputHostClient& client, QObject* parent)
        : OutputMonitoring(parent), m_client(&client), m_capture(&client.windowCapture())
    {
        connect(&client, &OutputHostClient::sharedFramesChanged, this, &HostMonitoring::openFrames);
        connect(&client, &OutputHostClient::earlierPictureChanged, this, &OutputMonitoring::earlierPictureChanged);
        // The client may already have frames by now, and the signal connected above reports only
        // later changes, so they are opened once by hand.
        openFrames();
    }

    // Comes from the reader held here, not from the client, so it can be asked for even before any
    // frames have been opened.
    std::shared_ptr<FrameRelay> frameRelay() const override { return m_frames.relay(); }
    void addStillViewer(QObject* owner, std::function<double()> stillPixelSize) override
    {
        if (m_client)
            m_client->addStillViewer(owner, std::move(stillPixelSize));
    }
    bool hasAudienceView() const override { return m_client && m_client->hasAudienceView(); }
    StageFeed stageFeed(const StageLayout& layout, const std::optional<StageLayout>& pictureLayout) override
    {
        // Drawn here from the picture last sent rather than asked of the
        // host: the phone's answer never waits for another process.
        if (!m_client || !m_client->state())
            return m_stagePanels.feed(OutputState::empty, layout, pictureLayout);
        // The panels are a member, so successive feeds go through the same object rather than a
        // fresh one for each request.
        return m_stagePanels.feed(*m_client->state(), layout, pictureLayout);
    }
    void reloadWebPage() override
    {
        if (m_client)
            m_client->reloadWebPage();
    }
    QImage earlierPicture() const override { return m_client ? m_client->earlierPicture() : QImage(); }
    WindowCapture& windowCapture() override { return m_capture ? *m_capture : WindowCapture::shared(); }

private:
    void openFrames()
    {
        // With no client or no frames announced, the reader is left as it is; it is closed only
        // when opening a newly named object fails.
        if (!m_client || !m_client->sharedFrames())
            return;
        // A new host (or a new generation of its frames) names a new object;
        // the relay, and so every mirror's subscription, stays.
        if (!m_frames.open(m_client->sharedFrames()->name))
            m_frames.close();
    }

    // Not owned: the client can go first, which is why each use tests it.
    QPointer<OutputHostClient> m_client;
    // The client's, made with it: the card never meets a capture of this process's own.
    QPointer<WindowCapture> m_capture;
    SharedFrameReader m_frames;
    StagePanels m_stagePanels;
};

} // namespace

std::unique_ptr<OutputMonitoring> OutputMonitoring::of(OutputWindowController& outputs, QObject* parent)
{
    return std::make_unique<InProcessMonitoring>(outputs, parent);
}

std::unique_ptr<OutputMonitoring> OutputMonitoring::of(OutputHostClient& client, QObject* parent)
{
    return std::make_unique<HostMonitoring>(client, parent);
}

} // namespace vesperon

#include "moc_OutputMonitoring.cpp"
