/*
 * Turns operator commands into changes of the live and staged fields, then into one picture for
 * the outputs. A command opens a Settle, asks refusedByLock() if it is subject to the lock, and
 * changes fields through assign(), which marks the group that emitChanges() later turns into a
 * signal. Changes that belong together run inside batch(), where pushOutput() does nothing until
 * the outermost batch ends and publishes once. The parts never call each other directly from here:
 * they reach the controller and their siblings through the hooks that composeParts() and
 * installOutputRoles() give them.
 */
#include "LiveController.h"

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/Captions/LiveCaptionSink.h>
#include "LiveKitLog.h"
#include <LiveKit/Settings/LiveSettings.h>
#include <LiveKit/Media/MediaOnAir.h>
#include <LiveKit/Outputs/OutputOptions.h>
#include <LiveKit/PreService/PreServiceController.h>
#include <LiveKit/Control/PreviewPicture.h>
#include <LiveKit/Playlists/RunningOrder.h>
#include <LiveKit/Editor/SlideClipboard.h>
#include <LiveKit/Editor/SongEdits.h>
#include <LiveKit/WebPages/WebPageStore.h>

#include <CaptionKit/SermonCaptionController.h>
#include <Platform/Log/Assert.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>

#include <utility>

namespace vesperon {

// MARK: construction

LiveController::LiveController(LiveOutputs outputs, QObject* parent)
    : QObject(parent)
    , m_outputs(std::move(outputs))
    , m_changes([this](unsigned pending) { emitChanges(pending); })
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    VESPERON_ASSERT(m_outputs.isComplete());
    // Holds the signals back until construction ends, so the stored mode set below is not
    // announced while parts are still missing.
    const Settle settle(*this);
    // Comes before the rest because the options, the roles' hooks and the connections below all
    // use the parts made here.
    composeParts();

    // A missing or unknown stored word leaves the default, direct mode. Nothing is live yet, so
    // restoring preview/program stages nothing.
    if (const std::optional<QString> raw = LiveSettings::outputMode()) {
        if (const std::optional<OutputMode> mode = OutputModes::table.fromWord(*raw))
            setOutputMode(*mode);
    }
    installOutputRoles();
    m_options = std::make_unique<OutputOptions>(*m_outputs.feeds, *m_outputs.transport, m_changes,
                                                [this] { return m_template->outputTheme(); });
    // The playback meter runs exactly while a display window is open.
    connect(m_roles.get(), &LiveOutputRoles::rolesChanged, this, [this] {
        // rolesChanged also comes for changes that open or close no window, so the meter is
        // switched only when the two answers differ.
        if (m_options->measuresPlayback() != m_roles->hasLiveOutput())
            m_options->setMeasuresPlayback(m_roles->hasLiveOutput());
    });

    // The song edits take references to the session and the clipboard, so both must exist before
    // them.
    m_clipboard = std::make_unique<SlideClipboard>(this);
    m_runningOrder = std::make_unique<RunningOrder>(*this);
    m_editing = std::make_unique<DocumentSession>(*this);
    m_edits = std::make_unique<SongEdits>(*this, *m_editing, *m_clipboard);
    // The roles' notices (the pointer given back after a stall) reach the
    // operator where the control window shows a failed save.
    connect(m_roles.get(), &LiveOutputRoles::noticeRaised, m_editing.get(), &DocumentSession::showNotice);

    // These signals are forwarded as they come; they do not pass through m_changes, so a Settle or
    // a batch does not hold them back.
    connect(m_roles.get(), &LiveOutputRoles::rolesChanged, this, &LiveController::rolesChanged);
    connect(m_roles.get(), &LiveOutputRoles::earlierWindowsKnown, this, &LiveController::earlierOutputsKnown);
    connect(m_editing.get(), &DocumentSession::changed, this, &LiveController::editingChanged);
    connect(m_runningOrder.get(), &RunningOrder::changed, this, &LiveController::runningOrderChanged);
    connect(&m_captureAndPage->webPages(), &WebPageStore::pagesChanged, this, &LiveController::webPagesChanged);
    connect(&m_captureAndPage->webPages(), &WebPageStore::currentIDChanged, this,
            &LiveController::currentWebPageChanged);
}

SermonCaptionController& LiveController::captionController() const
{
    if (!m_captions) {
        m_captions = std::make_unique<SermonCaptionController>();
        m_captions->setSink(m_captionSink.get());
        // The const is cast away only to name this object as the receiver of the signals; the
        // controller's own on-air fields are not touched.
        auto* self = const_cast<LiveController*>(this);
        connect(m_captions.get(), &SermonCaptionController::changed, self, &LiveController::captionsChanged);
        connect(m_captions.get(), &SermonCaptionController::levelChanged, self, &LiveController::captionLevelChanged);
    }
    return *m_captions;
}

// The parts take back the callbacks they installed on the ports.
LiveController::~LiveController()
{
    // The ports are shared and can outlive this object, while the callback captures this; left in
    // place, it could call into a destroyed controller.
    m_outputs.picture->onEarlierPictureShown = nullptr;
}

void LiveController::installOutputRoles()
{
    LiveOutputRoles::Hooks hooks;
    hooks.pushOutput = [this](bool animated) { pushOutput(animated); };
    // Whatever the roles change in here is pushed with m_puttingBack above zero, so pushOutput()
    // does not count it as the operator's choice.
    hooks.putBack = [this](const std::function<void()>& changes) {
        const PuttingBack puttingBack(*this);
        changes();
    };
    hooks.puttingBack = [this] { return m_puttingBack > 0; };
    // Does nothing when the output is already unlocked, so observers get no lockChanged without a
    // change.
    hooks.releaseOutputLock = [this] {
        // The emergency stop frees the output; the last refusal stays on record.
        if (!m_isOutputLocked)
            return;
        const Settle settle(*this);
        m_isOutputLocked = false;
        changed(lockGroup);
    };
    // Looks m_options up when called, not when installed, because the constructor makes the
    // options after the roles.
    hooks.broadcastStyle = [this] { return m_options->broadcastStyle(); };
    // An audience output opened later starts with the template, not the plain theme.
    hooks.audienceTheme = [this] { return m_template->outputTheme(); };
    hooks.livePositionChanged = [this] {
        if (onLivePositionChanged)
            onLivePositionChanged();
    };
    m_roles = std::make_unique<LiveOutputRoles>(*m_outputs.displays, std::move(hooks));
}

PreServiceController& LiveController::preServiceController() const
{
    if (!m_preService) {
        // Made on a first reading too; the controller itself is never a const object.
        auto* self = const_cast<LiveController*>(this);
        m_preService = std::make_unique<PreServiceController>(*self);
        connect(m_preService.get(), &PreServiceController::changed, self, &LiveController::preServiceChanged);
    }
    return *m_preService;
}

// Makes the parts in dependency order and wires them to each other through hooks. Several hooks
// use parts that are made further down (the media hooks use the capture part and the publisher),
// so no hook may run before this method has finished.
void LiveController::composeParts()
{
    const auto push = [this](bool animated) { pushOutput(animated); };
    const auto refused = [this] { return refusedByLock(); };
    const auto stagesFirst = [this] { return m_outputMode == OutputMode::previewProgram; };
    const auto runBatch = [this](const std::function<void()>& changes) { batch(changes); };
    MediaOnAir::Hooks mediaHooks;
    mediaHooks.pushOutput = push;
    mediaHooks.refusedByLock = refused;
    mediaHooks.batch = runBatch;
    // A staged slide is left in place: applyStaged() looks at staged media before it looks at the
    // slide.
    mediaHooks.dropOtherStaged = [this] {
        setStagedBlank(false);
        m_captureAndPage->dropStaged();
    };
    // Takes the slide's text away for media, but leaves m_liveIndex alone, so that advance() can
    // still go on from that position.
    mediaHooks.clearForMedia = [this] {
        m_captureAndPage->takeOffAir();
        setCleared(true);
        setBlack(false);
        m_publisher->setSlides(nullptr, nullptr);
    };
    m_media = std::make_unique<MediaOnAir>(*m_outputs.transport, m_changes, std::move(mediaHooks));

    ClockAndNotice::Hooks clockHooks;
    clockHooks.refusedByLock = refused;
    clockHooks.stagesFirst = stagesFirst;
    clockHooks.now = [this] { return now(); };
    clockHooks.pushOutput = push;
    clockHooks.batch = runBatch;
    clockHooks.clearSlideText = [this] { setCleared(true); };
    m_clockAndNotice = std::make_unique<ClockAndNotice>(m_changes, std::move(clockHooks));

    CaptureAndPage::Hooks sourceHooks;
    sourceHooks.refusedByLock = refused;
    sourceHooks.stagesFirst = stagesFirst;
    sourceHooks.batch = runBatch;
    // Clearing the preview index does not call dropStaged(), which setPreviewIndex() does for a
    // real index only; otherwise staging a source could drop that same source.
    sourceHooks.dropOtherStaged = [this] {
        setPreviewIndex(std::nullopt);
        m_media->setStagedMedia(std::nullopt);
        setStagedBlank(false);
    };
    sourceHooks.hidesSource = [this] { return m_isCleared || m_isBlack; };
    // Unlike clearForMedia this ends with cleared switched off, because hidesSource reports a
    // cleared or black screen as hiding the source. The live index goes too, as no slide is on air
    // any more.
    sourceHooks.clearForSource = [this] {
        m_media->setForegroundMedia(std::nullopt);
        setCleared(false);
        setBlack(false);
        m_publisher->setSlides(nullptr, nullptr);
        setLiveIndex(std::nullopt);
    };
    m_captureAndPage =
        std::make_unique<CaptureAndPage>(*m_outputs.transport, *m_outputs.feeds, m_changes, std::move(sourceHooks));
    m_captionSink = std::make_unique<LiveCaptionSink>(m_changes, push);
    // Holds references to the four parts it reads from, so it is made after them, and the template
    // and crossfade, which write to it, are made after it.
    m_publisher = std::make_unique<StatePublisher>(
        *m_outputs.picture, m_changes,
        StatePublisher::Parts{*m_media, *m_captureAndPage, *m_clockAndNotice, *m_captionSink});
    m_thumbnails = std::make_unique<ThumbnailGeneration>(m_changes);
    m_template = std::make_unique<SlideTemplate>(m_changes, [this](const SlideTheme& theme) {
        m_publisher->setTheme(theme);
        m_thumbnails->invalidate();
    });
    // The captured plain pointer stays valid for the crossfade's lifetime: m_publisher is declared
    // before m_crossfade and so is destroyed after it.
    m_crossfade = std::make_unique<Crossfade>(
        m_changes, [publisher = m_publisher.get()](double seconds) { publisher->setCrossfadeDuration(seconds); });
    m_editingSlide = std::make_unique<EditingSlide>([this] { emit editingSlideIndexChanged(); });
    m_outputs.picture->onEarlierPictureShown = [this] { takeBackRecoveredOnAir(); };
}

void LiveController::setTimeSource(std::function<QDateTime()> now)
{
    // An empty function would throw at the next now(), so it is not taken over and the earlier
    // time source stays.
    if (VESPERON_ASSERT(now))
        m_now = std::move(now);
}

// MARK: observation and batching

void LiveController::emitChanges(unsigned pending)
{
    // In this order, which observers have always heard them in.
    using Signal = void (LiveController::*)();
    // The table order is the emission order; the bit values of the groups play no part in it. With
    // stagingGroup and onAirGroup pending, stagingChanged goes out first, then onAirChanged, each
    // once however often its group was marked.
    static constexpr std::pair<LiveChange, Signal> kSignals[] = {
        {openSongGroup, &LiveController::openSongChanged},
        {outputModeGroup, &LiveController::outputModeChanged},
        {stagingGroup, &LiveController::stagingChanged},
        {onAirGroup, &LiveController::onAirChanged},
        {clockGroup, &LiveController::clockChanged},
        {messageGroup, &LiveController::messageChanged},
        {stateGroup, &LiveController::stateChanged},
        {lockGroup, &LiveController::lockChanged},
        {transitionGroup, &LiveController::transitionChanged},
        {transportGroup, &LiveController::transportChanged},
        {webPageGroup, &LiveController::webPageChanged},
        {templateGroup, &LiveController::templateChanged},
        {thumbnailGroup, &LiveController::thumbnailGenerationChanged},
        {outputOptionsGroup, &LiveController::outputOptionsChanged},
        {metersGroup, &LiveController::metersChanged},
        {audioDeviceGroup, &LiveController::audioOutputDeviceChanged},
    };
    for (const auto& [group, signal] : kSignals) {
        if (pending & group)
            emit(this->*signal)();
    }
}

void LiveController::batch(const std::function<void()>& changes)
{
    // The earlier value is kept so that batches nest. When take() runs goLive() inside its own
    // batch, the inner batch restores true and pushes nothing; the outer one restores false and
    // pushes the finished picture.
    const bool outer = m_isBatching;
    m_isBatching = true;
    changes();
    m_isBatching = outer;
    if (!m_isBatching)
        pushOutput(true);
}

// Callers ask this before they change anything, so that a refused command leaves the fields as
// they were. Each refusal renews the recorded moment and marks the lock group, so observers hear
// of repeated attempts too.
bool LiveController::refusedByLock()
{
    if (!m_isOutputLocked)
        return false;
    m_lockRefusedAt = now();
    changed(lockGroup);
    qCDebug(lcLiveKit) << "LiveController: refused while the output is locked";
    return true;
}

void LiveController::pushOutput(bool animated)
{
    // The batch that is running pushes when it ends, so nothing is lost by leaving here.
    if (m_isBatching)
        return;
    const Settle settle(*this);
    m_media->followOnAir();

    // With no PuttingBack open this is the operator's picture: a recovered slide still waiting to
    // be taken back is forgotten, and the outputs are told to stop keeping an earlier run's
    // picture.
    if (m_puttingBack == 0) {
        m_recoveredOnAir.reset();
        m_outputs.picture->operatorTakesOver();
    }
    m_publisher->publish({m_isBlack, m_isCleared, m_showsLogo}, animated);
    // Called last, so that a listener reading state() finds the picture just published.
    if (onLivePositionChanged)
        onLivePositionChanged();
}

// MARK: open song

void LiveController::open(const LibraryItemPtr& item)
{
    m_editing->load(item);
}

// MARK: settings

void LiveController::setOutputMode(OutputMode mode)
{
    const Settle settle(*this);
    assign(m_outputMode, mode, outputModeGroup);
    LiveSettings::setOutputMode(OutputModes::table.word(mode));
    // Entering preview/program stages what is on air; leaving it drops the staged slide.
    setPreviewIndex(mode == OutputMode::previewProgram ? m_liveIndex : std::nullopt);
}

// MARK: plain on-air and staged fields

void LiveController::setPreviewIndex(std::optional<int> index)
{
    // Does not check the range; callers do, and readers check again because the open list can
    // shrink. A real index replaces a staged blank and a staged source, while no index leaves both
    // alone, which stageBlank() and the dropOtherStaged hooks rely on.
    const Settle settle(*this);
    assign(m_previewIndex, index, stagingGroup);
    if (index) {
        setStagedBlank(false);
        m_captureAndPage->dropStaged();
    }
}

void LiveController::setLiveIndex(std::optional<int> index)
{
    // Moves the position only and pushes nothing. This lets relocateLiveIndex() follow an edit of
    // the list without touching the picture on air.
    assign(m_liveIndex, index, onAirGroup);
}

void LiveController::setStagedBlank(bool staged)
{
    assign(m_stagedBlank, staged, stagingGroup);
}

// Each assignment pushes, changed or not.
void LiveController::setBlack(bool black)
{
    assignAndPush(m_isBlack, black, onAirGroup);
}

void LiveController::setCleared(bool cleared)
{
    assignAndPush(m_isCleared, cleared, onAirGroup);
}

void LiveController::setShowsLogo(bool shows)
{
    assignAndPush(m_showsLogo, shows, onAirGroup);
}

void LiveController::setLogo(const std::optional<QImage>& image)
{
    const Settle settle(*this);
    // Views that draw from the state alone learn of the new picture from the
    // record. What is on air stays as chosen (the settings hand the logo over
    // at every start).
    m_publisher->setLogo(image);
    // Must be open before the push: it keeps pushOutput() from calling operatorTakesOver() and
    // from dropping a recovered slide that is still waiting.
    const PuttingBack unchosen(*this);
    pushOutput(false);
}

// MARK: slides

bool LiveController::isValidIndex(std::optional<int> index) const
{
    // With five slides open, 0 to 4 pass, while -1, 5 and no index at all fail.
    return index && *index >= 0 && *index < m_editing->openSlides().size();
}

SlidePtr LiveController::slideAt(int index) const
{
    return isValidIndex(index) ? m_editing->openSlides().at(index).slide : nullptr;
}

SlidePtr LiveController::slideAfter(int index) const
{
    // Gives null after the last slide, since slideAt() checks the range.
    return slideAt(index + 1);
}

void LiveController::selectSlide(int index)
{
    if (!isValidIndex(index))
        return;
    // Staging does not ask the lock, as it leaves the outputs alone; goLive() asks it itself.
    if (m_outputMode == OutputMode::previewProgram)
        stageSlide(index);
    else
        goLive(index);
}

void LiveController::goLive(int index)
{
    const Settle settle(*this);
    // Asked before the index is checked, so under the lock even an attempt with a bad index is
    // recorded.
    if (refusedByLock())
        return;
    const SongPtr song = m_editing->openDocument();
    if (!isValidIndex(index) || !song)
        return;
    // The setters in applyGoLive() would each push a half-changed picture; in the batch they end
    // in one.
    batch([&] { applyGoLive(index, song); });
    // Direct mode stages nothing: once a slide is live, a staged one is spent.
    if (m_outputMode == OutputMode::direct)
        setPreviewIndex(std::nullopt);
}

// Expects a valid index, since the slide is used without a null check, and a surrounding batch,
// which both callers provide.
void LiveController::applyGoLive(int index, const SongPtr& song)
{
    setLiveIndex(index);
    m_captureAndPage->takeOffAir();
    setBlack(false);
    setCleared(false);
    // The outputs get copies: editing the open song must not change the picture on air.
    const SlidePtr next = slideAfter(index);
    m_publisher->setSlides(slideAt(index)->snapshot(), next ? next->snapshot() : nullptr);
    m_publisher->setDocumentSize(song->authoredSize);
}

void LiveController::advance()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    // In preview/program going forward means taking what is staged, whatever kind of item that is.
    if (m_outputMode == OutputMode::previewProgram) {
        take();
        return;
    }
    const qsizetype count = m_editing->openSlides().size();
    if (count == 0)
        return;
    // A slide staged while nothing is live (a recovered session's slide) is
    // where the service goes on, not the song's first slide.
    const int target = m_liveIndex ? *m_liveIndex + 1 : (isValidIndex(m_previewIndex) ? *m_previewIndex : 0);
    // At the end of the song nothing changes: with four slides and slide 3 live, the target is 4
    // and the last slide stays on air.
    if (target >= count)
        return;
    goLive(target);
}

// In direct mode steps one slide back and stops at the first. In preview/program with slide 3
// live, slide 2 goes live and 3 is staged; with nothing live, only the staged slide moves back.
void LiveController::goBack()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    if (m_outputMode == OutputMode::direct) {
        if (m_liveIndex && isValidIndex(*m_liveIndex - 1))
            goLive(*m_liveIndex - 1);
        return;
    }
    if (!m_liveIndex) {
        stepPreview(-1);
        return;
    }
    // Copied because goLive() overwrites m_liveIndex, and the old position is still needed for
    // staging.
    const int live = *m_liveIndex;
    if (!isValidIndex(live - 1))
        return;
    goLive(live - 1);
    // The slide that was live is staged again, to go forward with TAKE.
    setPreviewIndex(isValidIndex(live) ? live : live - 1);
}

void LiveController::stepPreview(int step)
{
    if (m_outputMode != OutputMode::previewProgram)
        return;
    const Settle settle(*this);
    // Counts from the staged slide, else the live one, else from -1, so that the first step
    // forward lands on 0. With nothing staged or live, a step back gives -2, which is invalid, and
    // the fallback below stages slide 0.
    const int base = m_previewIndex.value_or(m_liveIndex.value_or(-1));
    if (isValidIndex(base + step))
        setPreviewIndex(base + step);
    else if (!m_previewIndex && !m_editing->openSlides().isEmpty())
        setPreviewIndex(0);
}

void LiveController::jumpToSlide(int index)
{
    if (!isValidIndex(index))
        return;
    const Settle settle(*this);
    // Asked here as well because goLive() does not report a refusal; without this the staged slide
    // would move on although nothing went live.
    if (refusedByLock())
        return;
    goLive(index);
    // A jump to slide 4 stages 5; a jump to the last slide stages that slide itself.
    if (m_outputMode == OutputMode::previewProgram)
        setPreviewIndex(isValidIndex(index + 1) ? index + 1 : index);
}

void LiveController::stageSlide(int index)
{
    if (isValidIndex(index))
        setPreviewIndex(index);
}

void LiveController::stageRecoveredSlide(int index, bool showsLogo)
{
    // Works in direct mode too, where advance() uses the staged index as its starting point while
    // nothing is live.
    stageSlide(index);
    if (!isValidIndex(index))
        return;
    // The item is remembered with the index because the outputs may report the earlier picture
    // later, when another song could be open. The call below covers the case where they already
    // show it; onEarlierPictureShown covers the later one.
    m_recoveredOnAir = RecoveredOnAir{openItem(), index, showsLogo};
    takeBackRecoveredOnAir();
}

void LiveController::takeBackRecoveredOnAir()
{
    if (!m_recoveredOnAir || !m_outputs.picture->showsEarlierPicture())
        return;
    // Taken out before the checks, so the slide is used at most once: if the song changed or
    // something went live meanwhile, the wait ends here without effect.
    const RecoveredOnAir recovered = *std::exchange(m_recoveredOnAir, std::nullopt);
    const SongPtr song = m_editing->openDocument();
    if (!song || openItem() != recovered.item || m_liveIndex || !isValidIndex(recovered.index))
        return;
    const Settle settle(*this);
    {
        // What the outputs show already: remembered, not sent.
        const PuttingBack restoring(*this);
        // The batch must end inside the PuttingBack scope, because its closing push would
        // otherwise count as the operator's picture.
        batch([&] {
            applyGoLive(recovered.index, song);
            assign(m_showsLogo, recovered.showsLogo, onAirGroup);
        });
    }
    // As after a TAKE of it: preview/program stages the slide after it.
    if (m_outputMode == OutputMode::direct)
        setPreviewIndex(std::nullopt);
    else
        setPreviewIndex(isValidIndex(recovered.index + 1) ? recovered.index + 1 : recovered.index);
}

// A staged background or clock is not touched here; applyStaged() handles both before it comes to
// the blank.
void LiveController::stageBlank()
{
    if (m_outputMode != OutputMode::previewProgram)
        return;
    const Settle settle(*this);
    setPreviewIndex(std::nullopt);
    m_media->setStagedMedia(std::nullopt);
    m_captureAndPage->dropStaged();
    setStagedBlank(true);
}

void LiveController::cancelStagedBlank()
{
    const Settle settle(*this);
    setStagedBlank(false);
}

bool LiveController::hasStaged() const
{
    // Direct mode answers false even when a recovered slide's index is set, since TAKE does
    // nothing there.
    if (m_outputMode != OutputMode::previewProgram)
        return false;
    return m_previewIndex || m_media->stagedMedia() || m_media->stagedBackground() || m_clockAndNotice->stagedClock() ||
           m_stagedBlank || m_captureAndPage->hasStaged();
}

void LiveController::take()
{
    if (m_outputMode == OutputMode::direct)
        return;
    const Settle settle(*this);
    if (refusedByLock())
        return;
    batch([this] { applyStaged(); });
    // In this mode goLive() leaves the staged index as it was, so it is moved on here: after
    // taking slide 2 of a longer song, 3 is staged. On the last slide it stays put.
    if (m_previewIndex) {
        const int staged = *m_previewIndex;
        setPreviewIndex(isValidIndex(staged + 1) ? staged + 1 : staged);
    }
}

// Goes further than clearText(), which keeps the slides and the live index so that the text can
// come back. Black is left as it is.
void LiveController::takeSlideOffAir()
{
    m_captureAndPage->takeOffAir();
    setCleared(true);
    m_publisher->setSlides(nullptr, nullptr);
    setLiveIndex(std::nullopt);
}

void LiveController::applyStaged()
{
    // The background is applied apart from the choice below, so it can go out together with a
    // slide. Without staged media it also removes the foreground media, which would otherwise stay
    // over it.
    if (m_media->stagedBackground()) {
        // Copied first, because the next line empties the staged field.
        const MediaCue background = *m_media->stagedBackground();
        m_media->setStagedBackground(std::nullopt);
        m_media->setBackgroundMedia(background);
        if (!m_media->stagedMedia())
            m_media->setForegroundMedia(std::nullopt);
    }

    // Called ahead of the choice, not within it, so a staged clock is taken even when media or a
    // source gets the picture.
    const bool countdownStaged = m_clockAndNotice->takeStagedClock();

    // One item gets the picture, the first found in this order: media, captured window or page,
    // countdown, blank, slide. With media and slide 2 both staged, the media goes out and slide 2
    // does not go live.
    if (m_media->stagedMedia()) {
        const MediaCue media = *m_media->stagedMedia();
        m_media->setStagedMedia(std::nullopt);
        m_media->setForegroundMedia(media);
        takeSlideOffAir();
    } else if (m_captureAndPage->takeStaged()) {
        // The captured window or the page took the whole picture.
    } else if (countdownStaged) {
        // The countdown goes out on a cleared screen; a staged blank waits.
        takeSlideOffAir();
    } else if (m_stagedBlank) {
        setStagedBlank(false);
        takeSlideOffAir();
    } else if (m_previewIndex) {
        // Runs inside the batch of take(), so it adds no push of its own; an index the list no
        // longer has is ignored there.
        goLive(*m_previewIndex);
    }
}

SlidePtr LiveController::nextSlide() const
{
    // Here the next slide is the staged one, and null when none is staged, even if a slide is
    // live.
    if (m_outputMode == OutputMode::previewProgram)
        return isValidIndex(m_previewIndex) ? slideAt(*m_previewIndex) : nullptr;
    if (!m_liveIndex)
        return slideAt(0);
    return slideAt(*m_liveIndex + 1);
}

bool LiveController::liveSlideIsOutdated() const
{
    if (!state().slide || !isValidIndex(m_liveIndex))
        return false;
    const SlidePtr current = slideAt(*m_liveIndex);
    // Compares the copy on air with the open song's slide at the same position. A different uuid
    // means another slide stands there now, which does not count as outdated; nor does a change
    // that leaves the lyric text alone.
    return current->uuid == state().slide->uuid && current->lyricText() != state().slide->lyricText();
}

OutputState LiveController::previewState() const
{
    StagedPicture staged;
    staged.background = m_media->stagedBackground();
    staged.media = m_media->stagedMedia();
    staged.capture = m_captureAndPage->stagedCapture();
    staged.webPage = m_captureAndPage->stagedWebPage();
    staged.blank = m_stagedBlank;
    if (isValidIndex(m_previewIndex))
        staged.slide = [this] { return m_stagedCopy.of(slideAt(*m_previewIndex), m_editing->contentRevision()); };
    // Starts from the picture on air and lays the staged items over it, without changing either.
    // The slide is passed as a function, so its copy is looked up only if it is asked for.
    return stagedPreview(state(), staged);
}

// MARK: black, clear and the lock

void LiveController::toggleBlack()
{
    const Settle settle(*this);
    // The lock holds in both directions: black can be neither switched on nor off by this command.
    if (refusedByLock())
        return;
    setBlack(!m_isBlack);
}

void LiveController::clearText()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    // The slides and the live index stay, which is what lets toggleClearText() bring the text
    // back.
    setCleared(true);
}

void LiveController::toggleClearText()
{
    const Settle settle(*this);
    // Bringing the text back is a full goLive(): it takes a fresh copy, so edits made meanwhile go
    // on air, and it ends black and a source on air. Both branches ask the lock themselves. If
    // nothing is live, the screen stays cleared.
    if (m_isCleared && isValidIndex(m_liveIndex))
        goLive(*m_liveIndex);
    else
        clearText();
}

void LiveController::clearAll()
{
    const Settle settle(*this);
    // Each of these setters would push by itself; the batch sends the outputs straight to the
    // empty picture, with no steps between visible.
    batch([this] {
        setBlack(false);
        setCleared(true);
        setShowsLogo(false);
        setLiveIndex(std::nullopt);
        setPreviewIndex(std::nullopt);
        m_publisher->setSlides(nullptr, nullptr);
        m_media->setBackgroundMedia(std::nullopt);
        m_media->setForegroundMedia(std::nullopt);
        m_captureAndPage->takeOffAir();
        m_clockAndNotice->withdrawMessage();
    });
}

void LiveController::toggleOutputLock()
{
    const Settle settle(*this);
    m_isOutputLocked = !m_isOutputLocked;
    // Unlocking by hand also forgets the last refusal, unlike the releaseOutputLock hook, which
    // keeps it.
    if (!m_isOutputLocked)
        m_lockRefusedAt.reset();
    changed(lockGroup);
}

} // namespace vesperon

#include "moc_LiveController.cpp"
