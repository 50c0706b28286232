/*
 * Keeps one window per enabled output on its attached display and feeds the current state to the
 * views inside. Configurations and display changes meet in syncWindows, which closes, opens or
 * refreshes windows until they match. Configurations outlive windows, so a display that returns
 * gets its output back. One audience view is chosen for sound, and the frame relay and playback
 * meter follow it through refreshFrameSource. Closed windows are parked until the event loop
 * turns.
 */
#include "OutputWindowController.h"

#include "CursorConcealer.h"
#include <OutputKit/Media/FrameRelay.h>
#include "MainThreadWatchdog.h"
#include <OutputKit/OutputLog.h>
#include <OutputKit/Media/PlaybackMeter.h>
#include <OutputKit/Media/MediaTransport.h>
#include "ScreenDisplays.h"
#include "SlideOutputViewAdapter.h"
#include <OutputKit/Capture/WindowCapture.h>

#include <MediaKit/Playback/LoopDurations.h>
#include <Platform/Log/Assert.h>
#include <Platform/Desktop/DisplaySleepBlocker.h>
#include <Platform/Processes/ProcessPools.h>
#include <RenderKit/Pictures/StillImageCache.h>
#include <SongKit/Model/Slide.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QThreadPool>

#include <algorithm>

namespace vesperon {

namespace {

const QString kShareTitle = QStringLiteral("Vesperon 화면 공유");
const QString kKeepAwakeReason = QStringLiteral("송출 중 — 화면보호기와 잠자기를 막습니다");
// Already 16:9 (960 * 9 / 16 = 540), so the share window's own aspect correction has nothing to
// change at this size.
constexpr QSize kShareSize(960, 540);

} // namespace

// Takes ownership of the provider, the factory and the sleep blocker, but holds the watchdog and
// the concealer by reference, so those two must outlive the controller. No window opens here; the
// first ones come with configure.
OutputWindowController::OutputWindowController(std::unique_ptr<DisplayProvider> displays,
                                               std::unique_ptr<OutputViewFactory> views,
                                               std::unique_ptr<DisplaySleepBlocker> sleepBlocker,
                                               MainThreadWatchdog& watchdog, CursorConcealer& concealer,
                                               QObject* parent)
    : QObject(parent)
    , m_displays(std::move(displays))
    , m_viewFactory(std::move(views))
    , m_sleepBlocker(std::move(sleepBlocker))
    , m_watchdog(watchdog)
    , m_concealer(concealer)
    , m_state(OutputState::empty)
    , m_frameRelay(std::make_shared<FrameRelay>())
    , m_playbackMeter(std::make_unique<PlaybackMeter>())
{
    // Tests the members, because the parameters have been moved from by now.
    VESPERON_ASSERT(m_displays && m_viewFactory && m_sleepBlocker);
    // The caption routing is given functions instead of values, so it reads the views, the state
    // and the crossfade as they are at the moment it asks. A window opened later needs no
    // registration with it.
    CaptionRouting::Outputs captionOutputs;
    captionOutputs.broadcastViews = [this] { return broadcastViews(); };
    captionOutputs.state = [this]() -> const OutputState& { return m_state; };
    captionOutputs.crossfadeDuration = [this] { return m_crossfadeDuration; };
    m_captions = std::make_unique<CaptionRouting>(std::move(captionOutputs), std::make_unique<NDIOutput>());
    // A stage picture drawn off the main thread shows on every stage display.
    m_stagePanels.onPictureArrived = [this] {
        for (auto& [id, output] : m_outputs) {
            if (output.stage)
                updateStageView(*output.stage, id);
        }
    };
    m_captions->onBroadcastWindowClosed = [this] {
        if (onBroadcastWindowClosed)
            onBroadcastWindowClosed();
    };
    m_captions->onNDIFailed = [this](const NDIError& error) {
        if (onNDIFailed)
            onNDIFailed(error);
    };
    // The callbacks below check this pointer before they touch the controller, so a reading or a
    // display change delivered after its end does nothing.
    const QPointer<OutputWindowController> self(this);
    m_playbackMeter->onReading = [self](const PlaybackReading& reading) {
        if (self && self->onPlaybackReading)
            self->onPlaybackReading(reading);
    };
    // An empty reading tells the listener that measuring has ended, through the same callback as
    // the readings themselves.
    m_playbackMeter->onStopped = [self] {
        if (self && self->onPlaybackReading)
            self->onPlaybackReading(std::nullopt);
    };
    m_displays->onChanged = [self] {
        if (self)
            self->syncWindows();
    };
}

OutputWindowController::~OutputWindowController()
{
    // Cut first: a display change that arrived during teardown would otherwise run syncWindows and
    // open windows on a controller that is being destroyed.
    m_displays->onChanged = nullptr;
    m_playbackMeter->onReading = nullptr;
    m_playbackMeter->onStopped = nullptr;
    m_playbackMeter->stop();
    // The relay is shared with the stage views, so it may live longer than this destructor;
    // detaching it leaves it holding no player of a view about to go.
    m_frameRelay->attach(nullptr);
    if (m_windowCapture)
        m_windowCapture->onEnded = nullptr;
    // The windows go with the controller; nothing is raised any more.
    for (auto& [id, output] : m_outputs) {
        if (output.audience)
            output.audience->onRequestStop = nullptr;
        if (output.stage)
            output.stage->onRequestStop = nullptr;
        if (output.broadcast)
            output.broadcast->onRequestStop = nullptr;
        // The concealer outlives the controller. Taking the window away makes it show a hidden
        // pointer there and leaves it no window that is about to be destroyed.
        m_concealer.setWindow(id, nullptr);
    }
    m_captions->onBroadcastWindowClosed = nullptr;
    m_captions->onNDIFailed = nullptr;
    if (m_shareWindow)
        disconnect(m_shareWindow.get(), nullptr, this, nullptr);
    m_sleepBlocker->release();
}

std::unique_ptr<OutputWindowController> OutputWindowController::make(QObject* parent)
{
    // The view factory and the controller get the same capture object, so the window picked
    // through the controller is the one the views have at hand.
    WindowCapture& capture = WindowCapture::shared();
    auto controller = std::make_unique<OutputWindowController>(
        std::make_unique<ScreenDisplays>(), std::make_unique<QuickOutputViewFactory>(&capture),
        DisplaySleepBlocker::screenSaver(), MainThreadWatchdog::shared(), CursorConcealer::shared(), parent);
    controller->setWindowCapture(&capture);
    return controller;
}

// MARK: displays

QList<AvailableScreen> OutputWindowController::availableScreens() const
{
    return Displays::available(m_displays->screens());
}

std::optional<quint32> OutputWindowController::suggestedOutputScreen() const
{
    return Displays::suggestedOutputScreen(m_displays->screens(), m_displays->mainDisplay());
}

bool OutputWindowController::isPrimaryDisplay(quint32 displayID) const
{
    return Displays::isPrimaryDisplay(m_displays->screens(), displayID);
}

bool OutputWindowController::pointerIsOver(const QRect& frame) const
{
    // QRect::contains counts the edge pixels as inside. Both the frame and the position are in
    // virtual desktop coordinates, so displays left of or above the primary, with negative
    // coordinates, need no special handling.
    return frame.contains(m_displays->pointerPosition());
}

// MARK: configurations and windows

void OutputWindowController::configure(const OutputConfiguration& configuration)
{
    // Replaces an earlier configuration of the same display. A disabled one is stored as well, and
    // syncWindows then closes the window it finds there.
    m_configurations[configuration.displayID] = configuration;
    syncWindows();
}

void OutputWindowController::removeOutput(quint32 displayID)
{
    // Erased before the window closes, so a sync that happens meanwhile finds no reason to open
    // the window again.
    m_configurations.erase(displayID);
    closeWindow(displayID);
}

void OutputWindowController::removeAllOutputs()
{
    // The identifiers are copied first because closeWindow erases from m_outputs, which would
    // invalidate an iterator walking it.
    std::vector<quint32> open;
    for (const auto& entry : m_outputs)
        open.push_back(entry.first);
    for (quint32 id : open)
        closeWindow(id);
    m_configurations.clear();
    // Catches pointers hidden on displays that have no window here; closeWindow has already shown
    // those of the windows it closed. The share window is left open by this method.
    m_concealer.showAll();
    m_watchdog.stop();
}

// Brings the windows in line with the configurations and the attached displays, and may be called
// at any time on the main thread. A window stays when its display is attached and its
// configuration exists and is enabled. Windows to close go first, so the second pass meets just
// those that may stay.
void OutputWindowController::syncWindows()
{
    const QList<DisplayScreen> screens = m_displays->screens();
    std::map<quint32, DisplayScreen> screenMap;
    for (const DisplayScreen& screen : screens)
        screenMap.emplace(screen.id, screen);

    std::vector<quint32> open;
    for (const auto& entry : m_outputs)
        open.push_back(entry.first);
    for (quint32 id : open) {
        const auto configuration = m_configurations.find(id);
        if (!screenMap.contains(id) || configuration == m_configurations.end() || !configuration->second.isEnabled)
            closeWindow(id);
    }

    for (const auto& [id, configuration] : m_configurations) {
        const auto screen = screenMap.find(id);
        if (!configuration.isEnabled || screen == screenMap.end())
            continue;
        const auto output = m_outputs.find(id);
        if (output == m_outputs.end()) {
            openWindow(screen->second, configuration);
        } else if (output->second.role != configuration.role) {
            // Each role has its own kind of view, so a window cannot be turned over to another
            // role and is replaced. Changing from stage to audience on display 5 closes the stage
            // window and opens a new one with the same identifier.
            closeWindow(id);
            openWindow(screen->second, configuration);
        } else {
            refreshWindow(output->second, screen->second, configuration);
        }
    }

    // Done after both passes, when it is settled which audience window has the lowest identifier
    // and must carry the page.
    updateWebPage(false);
    refreshFrameSource();
    if (onScreensChanged)
        onScreensChanged();
}

void OutputWindowController::refreshWindow(DisplayOutput& output, const DisplayScreen& screen,
                                           const Configuration& configuration)
{
    // Covers again even when nothing but the style changed, because the same call also serves a
    // display that was moved or resized.
    output.window->cover(screen.screen, screen.frame);
    if (output.audience)
        output.audience->setTheme(configuration.theme);
    // Asked anew at each refresh: the primary display can change while the windows stay open, and
    // the stop controls have to move with it.
    const bool primary = isPrimaryDisplay(screen.id);
    if (output.audience)
        output.audience->setShowsEscapeControl(primary);
    if (output.stage) {
        output.stage->setEscapeButtonEnabled(primary);
        // A new stage layout arrives as a new configuration of the same display.
        updateStageView(*output.stage, screen.id);
    }
    if (output.broadcast) {
        output.broadcast->setShowsEscapeControl(primary);
        output.broadcast->setStyle(configuration.broadcastStyle);
    }
    if (primary)
        m_concealer.show(screen.id);
}

// Fits a view's item to the window and keeps it fitted. setParentItem sets the visual parent and
// does not take ownership; the view stays with the DisplayOutput that holds it.
void OutputWindowController::placeItem(OutputWindow& window, QQuickItem* item)
{
    if (!item)
        return;
    item->setParentItem(window.contentItem());
    item->setPosition(QPointF(0, 0));
    item->setSize(window.size());
    OutputWindow* host = &window;
    // The item is the context of both connections, so they end with it and the captured pointer is
    // not used after the item is destroyed.
    connect(host, &QWindow::widthChanged, item, [item](int width) { item->setWidth(width); });
    connect(host, &QWindow::heightChanged, item, [item](int height) { item->setHeight(height); });
}

// Builds a window and its view, registers them and brings them up to the current state. The caller
// makes sure that the display has no window yet. The view is configured before the window is
// shown; the state is applied after registration, because choosing the sound output looks through
// m_outputs.
void OutputWindowController::openWindow(const DisplayScreen& screen, const Configuration& configuration)
{
    const quint32 id = screen.id;
    const bool primary = isPrimaryDisplay(id);
    DisplayOutput output;
    output.role = configuration.role;
    output.window = std::make_unique<OutputWindow>(OutputWindow::Kind::display);
    output.window->setTitle(OutputRoles::label(configuration.role));
    // Started for each window, since a start while already watching does nothing.
    m_watchdog.start();

    const QPointer<OutputWindowController> self(this);
    // Captures the identifier by value and the controller through a guarded pointer, because the
    // view may keep this function beyond the present call.
    auto requestStop = [self, id] {
        if (self && self->onRequestStop)
            self->onRequestStop(id);
    };

    switch (configuration.role) {
    case Role::audience: {
        output.audience = m_viewFactory->makeAudienceView(configuration.theme);
        if (!VESPERON_ASSERT(output.audience))
            return;
        AudienceDisplayView& view = *output.audience;
        // What the setters have stored so far is handed over here. A view made later would
        // otherwise miss a logo, crossfade or sound device that was set before its window existed.
        view.setDisplayID(id);
        view.setCrossfadeDuration(m_crossfadeDuration);
        view.setAudioOutputDeviceUID(m_audioOutputDeviceUID);
        view.setLogoImage(m_logo.value_or(QImage()));
        view.onMediaEndedRequestingBlack = [self] {
            if (self && self->onMediaEndedRequestingBlack)
                self->onMediaEndedRequestingBlack();
        };
        view.onMediaRefused = [self](const QString& message) {
            if (self && self->onMediaRefused)
                self->onMediaRefused(message);
        };
        view.onFrameSourceChanged = [self] {
            if (self)
                self->refreshFrameSource();
        };
        view.setShowsEscapeControl(primary);
        view.onRequestStop = requestStop;
        view.setCaptionOutput(CaptionOutput::audienceDisplay);
        placeItem(*output.window, view.item());
        break;
    }
    // A missing stage view is accepted, unlike a missing audience view: the black window still
    // opens and just has nothing in it.
    case Role::stage:
        output.stage = m_viewFactory->makeStageView();
        if (output.stage) {
            output.stage->setEscapeButtonEnabled(primary);
            output.stage->setFrameRelay(m_frameRelay);
            output.stage->onRequestStop = requestStop;
            placeItem(*output.window, output.stage->item());
        }
        break;
    case Role::broadcast: {
        output.broadcast = std::make_unique<BroadcastOutputView>();
        BroadcastOutputView& view = *output.broadcast;
        view.setStyle(configuration.broadcastStyle);
        view.setCrossfadeDuration(m_crossfadeDuration);
        // The broadcast view is not part of the apply call below, so it takes the text now on air
        // from the caption routing at once.
        view.setText(m_captions->broadcastText());
        view.setShowsEscapeControl(primary);
        view.onRequestStop = requestStop;
        placeItem(*output.window, &view);
        break;
    }
    }

    connect(output.window.get(), &OutputWindow::closedByUser, this, [self, id] {
        if (self && self->onWindowClosed)
            self->onWindowClosed(id);
    });
    output.window->cover(screen.screen, screen.frame);
    // Taken before the move. Moving the unique_ptr leaves the window itself where it is, so this
    // pointer stays good.
    OutputWindow* window = output.window.get();
    auto [slot, inserted] = m_outputs.insert_or_assign(id, std::move(output));
    m_concealer.setWindow(id, window);
    // Holds the sleep blocker on the step from no output to one. A second window finds a size of 2
    // and does not ask again; closeWindow releases it when the last one goes.
    if (m_outputs.size() == 1)
        m_sleepBlocker->hold(kKeepAwakeReason);

    if (slot->second.audience) {
        // Unanimated, so a window opened in the middle of a service shows the current picture
        // without fading in from black.
        slot->second.audience->apply(m_state, false);
        updateAudioOutput();
    }
    if (slot->second.stage)
        updateStageView(*slot->second.stage, id);

    // On the primary display the pointer stays: the operator needs it for the stop button.
    if (!primary && pointerIsOver(screen.frame))
        m_concealer.hide(id);
    qCInfo(lcOutputKit) << "opened" << OutputRoles::table.word(configuration.role) << "output on display" << id
                        << screen.name;
}

// Closes a display's window and leaves its configuration alone, so a later sync can open it again.
// A display without a window is accepted: its pointer is shown and the sound output is still
// chosen anew.
void OutputWindowController::closeWindow(quint32 displayID)
{
    m_concealer.show(displayID);
    const auto found = m_outputs.find(displayID);
    if (found != m_outputs.end()) {
        // Moved out and erased before anything else is called. If pausing the background reports a
        // changed frame source, refreshFrameSource then chooses among the remaining views and
        // cannot pick the one that is leaving.
        DisplayOutput output = std::move(found->second);
        m_outputs.erase(found);
        if (output.audience)
            output.audience->pauseBackground();
        // The page sits in this window, so it is detached before the window is hidden and
        // destroyed. With no host display recorded the comparison is false.
        if (m_webPageHostDisplay == displayID) {
            m_webPageHostDisplay.reset();
            if (m_webPageHost)
                m_webPageHost->detach();
        }
        m_concealer.setWindow(displayID, nullptr);
        retire(std::move(output));
        if (m_outputs.empty())
            m_sleepBlocker->release();
        qCInfo(lcOutputKit) << "closed output on display" << displayID;
    }
    updateAudioOutput();
}

// Takes a window out of service at once but destroys it later. The callbacks are cleared first, so
// a view waiting for its end can no longer reach the controller.
void OutputWindowController::retire(DisplayOutput output)
{
    if (output.audience) {
        output.audience->onRequestStop = nullptr;
        output.audience->onMediaEndedRequestingBlack = nullptr;
        output.audience->onMediaRefused = nullptr;
        output.audience->onFrameSourceChanged = nullptr;
    }
    if (output.stage)
        output.stage->onRequestStop = nullptr;
    if (output.broadcast)
        output.broadcast->onRequestStop = nullptr;
    // A retired window's late close must not end a role on its display's next window.
    disconnect(output.window.get(), &OutputWindow::closedByUser, this, nullptr);
    output.window->hide();
    // The close may come from the view's own stop button, still on the stack.
    m_retired.push_back(std::move(output));
    // Queued, so the destruction runs from the event loop after the current call has returned.
    // Windows retired before that are cleared together, and a second queued call then finds an
    // empty list.
    QMetaObject::invokeMethod(
        this, [this] { m_retired.clear(); }, Qt::QueuedConnection);
}

// MARK: queries

QList<OutputWindowController::OutputFrame> OutputWindowController::outputFrames() const
{
    QList<OutputFrame> frames;
    for (const auto& [id, output] : m_outputs)
        frames.append({id, output.window->geometry(), output.window->isVisible()});
    return frames;
}

// Names the displays that should have an output and do not, such as one that was unplugged. Its
// configuration is still stored, and syncWindows opens the window when the display returns.
QList<quint32> OutputWindowController::missingDisplays() const
{
    QList<quint32> missing;
    for (const auto& [id, configuration] : m_configurations) {
        if (configuration.isEnabled && !m_outputs.contains(id))
            missing.append(id);
    }
    return missing;
}

std::optional<quint32> OutputWindowController::audioOutputDisplayID() const
{
    for (const auto& [id, output] : m_outputs) {
        if (output.audience && output.audience->isAudioOutput())
            return id;
    }
    return std::nullopt;
}

std::optional<OutputConfiguration> OutputWindowController::configuration(quint32 displayID) const
{
    const auto found = m_configurations.find(displayID);
    if (found == m_configurations.end())
        return std::nullopt;
    return found->second;
}

std::optional<OutputRole> OutputWindowController::windowRole(quint32 displayID) const
{
    const auto found = m_outputs.find(displayID);
    if (found == m_outputs.end())
        return std::nullopt;
    return found->second.role;
}

// The controller keeps ownership. Callers should not store the pointer across a return to the
// event loop, since a closed window is destroyed there.
OutputWindow* OutputWindowController::window(quint32 displayID) const
{
    const auto found = m_outputs.find(displayID);
    return found == m_outputs.end() ? nullptr : found->second.window.get();
}

AudienceDisplayView* OutputWindowController::audienceView(quint32 displayID) const
{
    const auto found = m_outputs.find(displayID);
    return found == m_outputs.end() ? nullptr : found->second.audience.get();
}

StageDisplayView* OutputWindowController::stageView(quint32 displayID) const
{
    const auto found = m_outputs.find(displayID);
    return found == m_outputs.end() ? nullptr : found->second.stage.get();
}

// Picks the view whose player feeds the relay, the meter and the transport queries: the view that
// is heard, else the audience display with the lowest identifier, else the share window. The
// answer is null when none of them exists.
AudienceDisplayView* OutputWindowController::frameSourceView() const
{
    AudienceDisplayView* lowest = nullptr;
    for (const auto& [id, output] : m_outputs) {
        if (!output.audience)
            continue;
        if (output.audience->isAudioOutput())
            return output.audience.get();
        if (!lowest)
            lowest = output.audience.get();
    }
    return lowest ? lowest : m_shareView.get();
}

// Lists the views that a transport command must reach, with the share view last. Unlike the sound
// output, playback has to run in all of them to keep the pictures together.
QList<AudienceDisplayView*> OutputWindowController::playbackTargets() const
{
    QList<AudienceDisplayView*> targets;
    for (const auto& [id, output] : m_outputs) {
        if (output.audience)
            targets.append(output.audience.get());
    }
    if (m_shareView)
        targets.append(m_shareView.get());
    return targets;
}

// MARK: sound, frames and transport

void OutputWindowController::updateAudioOutput()
{
    // The first display (ascending) whose theme shows backgrounds, where the
    // background media are seen; else the lowest audience display.
    std::optional<quint32> lowest;
    std::optional<quint32> showing;
    for (const auto& [id, output] : m_outputs) {
        if (!output.audience)
            continue;
        if (!lowest)
            lowest = id;
        const auto configuration = m_configurations.find(id);
        if (!showing && configuration != m_configurations.end() && configuration->second.theme.showsBackground)
            showing = id;
    }
    // If display 3 has a theme without backgrounds and display 7 shows them, the sound goes to 7.
    // When 7 closes, nothing shows a background any more and it falls back to 3.
    const std::optional<quint32> chosen = showing ? showing : lowest;
    for (const auto& [id, output] : m_outputs) {
        if (!output.audience)
            continue;
        const bool isAudio = chosen && *chosen == id;
        // Views whose part does not change are left alone, so running this after each state change
        // does not touch the sound of a view that keeps it.
        if (output.audience->isAudioOutput() != isAudio)
            output.audience->setAudioOutput(isAudio);
    }
    // The frames come from the view that is heard: a window opened or closed
    // (the one relayed among them) moves the relay and the meter at once.
    refreshFrameSource();
}

// Points the relay, and the meter while measuring is on, at the current source view's player. It
// has to run after whatever can change that view or its player. Without a view or a player, null
// is passed on and the relay lets go of the former one.
void OutputWindowController::refreshFrameSource()
{
    AudienceDisplayView* view = frameSourceView();
    QMediaPlayer* player = view ? view->frameSourcePlayer() : nullptr;
    m_frameRelay->attach(player);
    if (m_measuresPlayback) {
        QQuickItem* item = view ? view->item() : nullptr;
        m_playbackMeter->start(player, item ? item->window() : nullptr);
    }
}

void OutputWindowController::setMeasuresPlayback(bool measures)
{
    if (measures == m_measuresPlayback)
        return;
    // Set before refreshFrameSource, which starts the meter when it finds this flag true.
    m_measuresPlayback = measures;
    if (measures)
        refreshFrameSource();
    else
        m_playbackMeter->stop();
}

std::optional<OutputTransport::PlaybackPosition> OutputWindowController::mediaPlaybackPosition() const
{
    AudienceDisplayView* view = frameSourceView();
    return view ? view->playbackPosition() : std::nullopt;
}

bool OutputWindowController::isMediaPlaying() const
{
    AudienceDisplayView* view = frameSourceView();
    return view && view->isPlaying();
}

// Prepares a file that may be shown soon. Videos have their loop duration looked up, stills are
// decoded in the background, and for sound nothing is done ahead.
void OutputWindowController::prewarm(const QUrl& url)
{
    switch (MediaCue::kindOf(url)) {
    case MediaCue::Kind::video:
        LoopDurations::prewarm({url});
        return;
    case MediaCue::Kind::image: {
        // Decoded now at exactly the sizes the views will ask for, so the
        // picture needs no decoding when it goes on air; the cache keeps them.
        const QList<double> sizes = stillPrewarmSizes();
        // Captures copies of the address and the sizes, so the pool's thread does not touch the
        // controller or its views, which belong to the main thread.
        ProcessPools::background().start([url, sizes] {
            for (const double size : sizes)
                StillImageCache::image(url, size);
        });
        return;
    }
    case MediaCue::Kind::audio:
        return;
    }
}

// Collects the sizes at which a still will be wanted: those of the playback views plus those of
// the registered viewers, without repeats and in ascending order. Views at 1920 and viewers at
// 640, 1920 and 0 give 640 and 1920.
QList<double> OutputWindowController::stillPrewarmSizes() const
{
    QList<double> sizes = MediaTransport::stillSizes(playbackTargets());
    for (const StillViewer& viewer : m_stillViewers) {
        // The size function is called just while its owner lives, since it may refer to it. A size
        // of zero or less leaves the viewer out.
        const double size = viewer.owner ? viewer.stillPixelSize() : 0;
        if (size > 0 && !sizes.contains(size))
            sizes.append(size);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

bool OutputWindowController::hasPlaybackTarget() const
{
    return !playbackTargets().isEmpty();
}

void OutputWindowController::pauseMedia()
{
    // The transport is a temporary built from the views open at this moment, so it cannot hold on
    // to a view that closes later. The other media commands below do the same.
    MediaTransport(playbackTargets(), frameSourceView()).pause();
}

void OutputWindowController::resumeMedia()
{
    MediaTransport(playbackTargets(), frameSourceView()).resume();
}

void OutputWindowController::restartMedia()
{
    MediaTransport(playbackTargets(), frameSourceView()).restart();
    // The relay and the meter are pointed again in case the restart gave the source view another
    // player.
    refreshFrameSource();
}

void OutputWindowController::seekMedia(double seconds)
{
    MediaTransport(playbackTargets(), frameSourceView()).seek(seconds);
}

void OutputWindowController::setMediaMuted(bool muted)
{
    MediaTransport(playbackTargets(), frameSourceView()).setMuted(muted);
}

void OutputWindowController::setMediaVolume(double volume)
{
    MediaTransport(playbackTargets(), frameSourceView()).setVolume(volume);
}

void OutputWindowController::setMediaFit(MediaCue::Fit fit)
{
    MediaTransport(playbackTargets(), frameSourceView()).setFit(fit);
}

bool OutputWindowController::mediaIsMuted() const
{
    return MediaTransport(playbackTargets(), frameSourceView()).isMuted();
}

double OutputWindowController::mediaVolume() const
{
    return MediaTransport(playbackTargets(), frameSourceView()).volume();
}

MediaCue::Fit OutputWindowController::mediaFit() const
{
    return MediaTransport(playbackTargets(), frameSourceView()).fit();
}

bool OutputWindowController::hasPlayableMedia() const
{
    return MediaTransport(playbackTargets(), frameSourceView()).hasPlayableMedia();
}

// Reports the sound of each audience display, leaving out views that have no audio state to give.
// The share window is not listed.
QList<OutputWindowController::DisplayAudio> OutputWindowController::audioStates() const
{
    QList<DisplayAudio> states;
    for (const auto& [id, output] : m_outputs) {
        if (!output.audience)
            continue;
        if (const std::optional<AudienceDisplayView::AudioState> audio = output.audience->audioState())
            states.append(DisplayAudio{id, audio->isMuted, audio->volume, audio->isAudioOutput});
    }
    return states;
}

void OutputWindowController::setWindowCapture(WindowCapture* capture)
{
    // The former capture is cut off before the new one is stored, so its end is no longer reported
    // here. Passing null leaves no capture: picking then does nothing and isCapturing answers
    // false.
    if (m_windowCapture)
        m_windowCapture->onEnded = nullptr;
    m_windowCapture = capture;
    if (!capture)
        return;
    capture->onEnded = [this] {
        if (onCaptureEnded)
            onCaptureEnded();
    };
}

bool OutputWindowController::isCapturing() const
{
    return m_windowCapture && m_windowCapture->isCapturing();
}

void OutputWindowController::pickCaptureWindow()
{
    if (m_windowCapture)
        m_windowCapture->pick();
}

void OutputWindowController::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    // Kept for audience views made later. The share view is not told, because it is set up not to
    // be the sound output.
    m_audioOutputDeviceUID = uid;
    for (auto& [id, output] : m_outputs) {
        if (output.audience)
            output.audience->setAudioOutputDeviceUID(uid);
    }
}

void OutputWindowController::setLogo(const std::optional<QImage>& image)
{
    m_logo = image;
    // No logo becomes a null image, which is also what openWindow and showShareWindow pass to new
    // views.
    const QImage picture = image.value_or(QImage());
    for (auto& [id, output] : m_outputs) {
        if (output.audience)
            output.audience->setLogoImage(picture);
    }
    if (m_shareView)
        m_shareView->setLogoImage(picture);
}

void OutputWindowController::setCrossfadeDuration(double seconds)
{
    // Stored first, because the caption routing reads this member through its callback and the
    // views made later start from it.
    m_crossfadeDuration = seconds;
    for (auto& [id, output] : m_outputs) {
        if (output.audience)
            output.audience->setCrossfadeDuration(seconds);
    }
    if (m_shareView)
        m_shareView->setCrossfadeDuration(seconds);
    for (BroadcastOutputView* view : broadcastViews())
        view->setCrossfadeDuration(seconds);
}

// MARK: applying the state

void OutputWindowController::apply(const OutputState& state, bool animated)
{
    // Taking the recovered displays also empties the watchdog's list, so one stall is reported to
    // the listener once.
    if (!m_watchdog.takeRecovered().isEmpty()) {
        // The watchdog has shown those pointers already; showing them again
        // would be undone by nothing, so the concealer only forgets them.
        m_concealer.forgetAll();
        if (onMainThreadRecovered)
            onMainThreadRecovered();
    }
    // The caption routing needs the state before and after to work out what changed, so the old
    // one is kept until deliver has run.
    const OutputState previous = std::exchange(m_state, state);
    for (auto& [id, output] : m_outputs) {
        if (output.audience)
            output.audience->apply(state, animated);
    }
    if (m_shareView)
        m_shareView->apply(state, animated);
    updateWebPage(animated);
    for (auto& [id, output] : m_outputs) {
        if (output.stage)
            updateStageView(*output.stage, id);
    }
    m_captions->deliver(previous, state);
    updateAudioOutput();
    // The relay follows the audience's new player before apply returns: the
    // program mirror, told of the state after the outputs, then shows its
    // frames and never starts a decoder of its own for them.
    refreshFrameSource();
}

// Chooses the window that carries the web page and sets the page's visibility. The audience
// display with the lowest identifier is the host, and the share window is not considered. The
// choice is recorded even without a page host, so closeWindow knows which display it concerns.
void OutputWindowController::updateWebPage(bool animated)
{
    std::optional<quint32> host;
    for (const auto& [id, output] : m_outputs) {
        if (output.audience) {
            host = id;
            break;
        }
    }
    m_webPageHostDisplay = host;
    if (!m_webPageHost)
        return;
    // Attached before the visibility is set, so a fade begins in the window where the page
    // belongs. Without an audience display it is attached to no window.
    m_webPageHost->attach(host ? window(*host) : nullptr);
    // A duration of 0 switches at once; otherwise the page fades for as long as the slides do.
    m_webPageHost->setVisible(webPageVisible(), animated ? m_crossfadeDuration : 0);
}

StageFeed OutputWindowController::stageFeed(const StageLayout& layout, const std::optional<StageLayout>& pictureLayout)
{
    return m_stagePanels.feed(m_state, layout, pictureLayout);
}

// Builds the feed for one stage display from the current state and its layout, then shows it. Each
// display may have its own layout, so the feed cannot be made once for all of them.
void OutputWindowController::updateStageView(StageDisplayView& view, quint32 displayID)
{
    const auto configuration = m_configurations.find(displayID);
    StageFeed feed;
    if (configuration == m_configurations.end()) {
        // No configuration to take a layout from: the view keeps its own.
        feed = stageFeed(view.feed().layout, std::nullopt);
        feed.layout = view.feed().layout;
    } else {
        const Configuration& chosen = configuration->second;
        // A layout with a null id stands for no choice of its own, and the default layout takes
        // its place.
        feed = stageFeed(chosen.stageLayout.id.isNull() ? m_defaultStageLayout : chosen.stageLayout,
                         chosen.stagePictureLayout);
    }
    view.show(feed);
}

void OutputWindowController::setTheme(const SlideTheme& theme)
{
    for (auto& [id, output] : m_outputs) {
        if (!output.audience)
            continue;
        const auto configuration = m_configurations.find(id);
        // Written back to the configuration as well: the next refreshWindow hands the
        // configuration's theme to the view and would otherwise bring the old one back. Displays
        // without an open audience window keep the theme they were configured with.
        if (configuration != m_configurations.end())
            configuration->second.theme = theme;
        output.audience->setTheme(theme);
    }
    m_shareTheme = theme;
    if (m_shareView)
        m_shareView->setTheme(theme);
}

// MARK: share window and program mirror

void OutputWindowController::showShareWindow(const SlideTheme& theme)
{
    m_shareTheme = theme;
    if (m_shareWindow) {
        if (m_shareView)
            m_shareView->setTheme(theme);
        m_shareWindow->raise();
        m_shareWindow->requestActivate();
        return;
    }
    auto window = std::make_unique<OutputWindow>(OutputWindow::Kind::share);
    window->setTitle(kShareTitle);
    auto view = m_viewFactory->makeAudienceView(theme);
    if (!VESPERON_ASSERT(view))
        return;
    view->setCaptionOutput(CaptionOutput::shareWindow);
    view->setCrossfadeDuration(m_crossfadeDuration);
    view->setLogoImage(m_logo.value_or(QImage()));
    // The sound comes from the audience display chosen as audio output.
    if (view->isAudioOutput())
        view->setAudioOutput(false);
    view->setShowsAudiencePicture(true);
    const QPointer<OutputWindowController> self(this);
    // Its frames are relayed while no audience display has any.
    view->onFrameSourceChanged = [self] {
        if (self)
            self->refreshFrameSource();
    };
    placeItem(*window, view->item());
    // Applied before the window is shown, so capture software meets the current picture from the
    // start.
    view->apply(m_state, false);

    window->resize(kShareSize);
    // Centres the window on the part of the screen that panels leave free. On a free area of
    // 1920x1080 at the origin the centre is (959, 539), which puts the corner at (479, 269).
    // Without a screen the position is left to the window system.
    if (QScreen* screen = window->screen())
        window->setPosition(screen->availableGeometry().center() -
                            QPoint(kShareSize.width() / 2, kShareSize.height() / 2));
    window->show();

    connect(window.get(), &OutputWindow::closedByUser, this, [self] {
        if (!self)
            return;
        // Hidden before the listener is told, so the listener finds no share window and may open a
        // new one straight away. The pointer is tested again because the controller may be gone by
        // then.
        self->hideShareWindow();
        if (self && self->onShareWindowClosed)
            self->onShareWindowClosed();
    });
    m_shareWindow = std::move(window);
    // Both members are set before the frame source is chosen, because frameSourceView finds the
    // share view through m_shareView.
    m_shareView = std::move(view);
    // Without an audience display, the share window's frames are the ones relayed.
    refreshFrameSource();
}

void OutputWindowController::hideShareWindow()
{
    if (!m_shareWindow)
        return;
    // Removes the connections from this window to the controller, so hiding it cannot bring a
    // close message back here.
    disconnect(m_shareWindow.get(), nullptr, this, nullptr);
    if (m_shareView)
        m_shareView->tearDownBackgroundMedia();
    // Wrapped as an output without stage or broadcast view, so the share window gets the same
    // delayed destruction as a display window. That matters here too, because this method can run
    // from the window's own close signal.
    DisplayOutput output;
    output.window = std::move(m_shareWindow);
    output.audience = std::move(m_shareView);
    retire(std::move(output));
    // The moves have emptied m_shareView, so the relay now lets go of the share window's player
    // before that view is destroyed.
    refreshFrameSource();
}

void OutputWindowController::addStillViewer(QObject* owner, std::function<double()> stillPixelSize)
{
    if (!VESPERON_ASSERT(owner && stillPixelSize))
        return;
    // Entries whose owner has been destroyed are cleared out at the next registration, which keeps
    // the list from growing. Until then stillPrewarmSizes skips them.
    std::erase_if(m_stillViewers, [](const StillViewer& viewer) { return !viewer.owner; });
    m_stillViewers.push_back({QPointer<QObject>(owner), std::move(stillPixelSize)});
}

// MARK: caption routing, broadcast window and NDI

QList<BroadcastOutputView*> OutputWindowController::broadcastViews() const
{
    QList<BroadcastOutputView*> views;
    for (const auto& [id, output] : m_outputs) {
        if (output.broadcast)
            views.append(output.broadcast.get());
    }
    return views;
}

BroadcastOutputView* OutputWindowController::broadcastView(quint32 displayID) const
{
    const auto found = m_outputs.find(displayID);
    return found == m_outputs.end() ? nullptr : found->second.broadcast.get();
}

void OutputWindowController::setBroadcastStyle(const BroadcastStyle& style)
{
    for (auto& [id, output] : m_outputs) {
        if (!output.broadcast)
            continue;
        output.broadcast->setStyle(style);
        // The stored style has to follow the view, or the next refresh would set the former one
        // again.
        const auto configuration = m_configurations.find(id);
        if (configuration != m_configurations.end())
            configuration->second.broadcastStyle = style;
    }
    // The caption routing has outputs beyond these windows and gets the style even when no
    // broadcast display is open.
    m_captions->restyle(style);
}

// MARK: web page host

void OutputWindowController::setWebPage(const std::optional<QUrl>& url)
{
    // Without a host the address is logged and not stored, so a host installed afterwards has to
    // be given its page by another call.
    if (!m_webPageHost) {
        qCInfo(lcOutputKit) << "OutputWindowController: no web page host; page:" << (url ? url->toString() : QString());
        return;
    }
    m_webPageHost->setURL(url);
    // A page made now is placed at once, not only at the next output update.
    updateWebPage(false);
}

void OutputWindowController::setWebPageSnapshotting(bool fast)
{
    if (m_webPageHost)
        m_webPageHost->setSnapshotting(fast);
}

void OutputWindowController::setWebPageHost(std::unique_ptr<WebPageOverlay> host)
{
    // Destroys the former host, if there was one. The update at the end places the new host in the
    // current audience window without waiting for the next state.
    m_webPageHost = std::move(host);
    if (m_webPageHost)
        m_webPageHost->onFailed = [this](const std::optional<QUrl>& url, const QString& reason) {
            if (onWebPageFailed)
                onWebPageFailed(url, reason);
        };
    updateWebPage(false);
}

void OutputWindowController::reloadWebPage()
{
    if (m_webPageHost)
        m_webPageHost->reload();
}

} // namespace vesperon

#include "moc_OutputWindowController.cpp"
