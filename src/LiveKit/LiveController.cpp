#include "LiveController.h"

#include "ClockEdits.h"
#include "DocumentSession.h"
#include "LiveKitLog.h"
#include "LiveSettings.h"
#include "RunningOrder.h"
#include "SlideClipboard.h"
#include "SongEdits.h"

#include <Platform/Assert.h>
#include <Platform/Error.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>

#include <QPointer>

#include <algorithm>

namespace vesperon {

namespace {

constexpr int kMinTransitionTenths = 0;
constexpr int kMaxTransitionTenths = 30;

// OutputState has no equality of its own; for observers two states are the
// same when every field is, slides compared by identity.
bool sameState(const OutputState& a, const OutputState& b)
{
    return a.slide == b.slide && a.nextSlide == b.nextSlide && a.documentSize == b.documentSize &&
           a.backgroundMedia == b.backgroundMedia && a.foregroundMedia == b.foregroundMedia &&
           a.showsCapture == b.showsCapture && a.showsWebPage == b.showsWebPage && a.isBlack == b.isBlack &&
           a.isCleared == b.isCleared && a.showsLogo == b.showsLogo && a.clock == b.clock && a.message == b.message &&
           a.liveCaption == b.liveCaption && a.captionPriority == b.captionPriority &&
           a.captionsOnAudience == b.captionsOnAudience && a.logoGeneration == b.logoGeneration;
}

} // namespace

// MARK: construction

LiveController::LiveController(LiveOutputs outputs, QObject* parent)
    : QObject(parent)
    , m_outputs(std::move(outputs))
    , m_changes([this](unsigned pending) { emitChanges(pending); })
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_state(OutputState::empty)
    , m_published(std::make_shared<const OutputState>(OutputState::empty))
{
    VESPERON_ASSERT(m_outputs.isComplete());
    const Settle settle(*this);

    if (const std::optional<int> stored = LiveSettings::transitionTenths())
        setTransitionTenths(*stored);
    if (const std::optional<QString> raw = LiveSettings::outputMode()) {
        if (const std::optional<OutputMode> mode = OutputModes::fromString(*raw))
            setOutputMode(*mode);
    }
    m_outputs.picture->setCrossfadeDuration(m_transitionTenths / 10.0);

    // The outputs belong to this controller, but their callbacks may be queued
    // behind its destruction; a guarded pointer makes a late one do nothing.
    const QPointer<LiveController> self(this);
    m_outputs.transport->onMediaEndedRequestingBlack = [self] {
        if (self)
            self->handleMediaEndedBlack();
    };
    m_outputs.transport->onCaptureEnded = [self] {
        if (self)
            self->stopCapture();
    };
    installOutputRoles();
    m_options = std::make_unique<OutputOptions>(*m_outputs.feeds, *m_outputs.transport, m_changes, [this] {
        SlideTheme theme = SlideTheme::sanctuary();
        theme.textTemplate = m_template;
        return theme;
    });
    // The playback meter runs exactly while a display window is open.
    connect(m_roles.get(), &LiveOutputRoles::rolesChanged, this, [this] {
        if (m_options->measuresPlayback() != m_roles->hasLiveOutput())
            m_options->setMeasuresPlayback(m_roles->hasLiveOutput());
    });

    m_media =
        std::make_unique<MediaOnAir>(*m_outputs.transport, m_changes, [this](bool animated) { pushOutput(animated); });

    m_clipboard = std::make_unique<SlideClipboard>(this);
    m_runningOrder = std::make_unique<RunningOrder>(*this);
    m_editing = std::make_unique<DocumentSession>(*this);
    m_edits = std::make_unique<SongEdits>(*this, *m_editing, *m_clipboard);
    // The roles' notices (the pointer given back after a stall) reach the
    // operator where the control window shows a failed save.
    connect(m_roles.get(), &LiveOutputRoles::noticeRaised, m_editing.get(), &DocumentSession::showNotice);
}

LiveController::~LiveController()
{
    // The outputs must not call back into a controller that is going away.
    m_outputs.transport->onMediaEndedRequestingBlack = nullptr;
    m_outputs.transport->onCaptureEnded = nullptr;
    m_outputs.displays->onScreensChanged = nullptr;
    m_outputs.displays->onRequestStop = nullptr;
    m_outputs.displays->onMainThreadRecovered = nullptr;
    m_outputs.displays->onWindowClosed = nullptr;
}

void LiveController::installOutputRoles()
{
    LiveOutputRoles::Hooks hooks;
    hooks.pushOutput = [this](bool animated) { pushOutput(animated); };
    hooks.releaseOutputLock = [this] {
        // The emergency stop frees the output; the last refusal stays on record.
        if (!m_isOutputLocked)
            return;
        const Settle settle(*this);
        m_isOutputLocked = false;
        changed(lockGroup);
    };
    hooks.broadcastStyle = [this] { return m_options->broadcastStyle(); };
    hooks.livePositionChanged = [this] {
        if (onLivePositionChanged)
            onLivePositionChanged();
    };
    m_roles = std::make_unique<LiveOutputRoles>(*m_outputs.displays, std::move(hooks));
    const QPointer<LiveController> self(this);
    m_outputs.displays->onScreensChanged = [self] {
        if (self)
            self->m_roles->handleScreensChanged();
    };
    m_outputs.displays->onRequestStop = [self](quint32 displayID) {
        if (self)
            self->m_roles->handleOutputStopRequest(displayID);
    };
    m_outputs.displays->onMainThreadRecovered = [self] {
        if (self)
            self->m_roles->noteMainThreadRecovered();
    };
    m_outputs.displays->onWindowClosed = [self](quint32 displayID) {
        if (self)
            self->m_roles->handleOutputWindowClosed(displayID);
    };
}

void LiveController::setTimeSource(std::function<QDateTime()> now)
{
    if (VESPERON_ASSERT(now))
        m_now = std::move(now);
}

QDateTime LiveController::now() const
{
    return m_now();
}

// MARK: observation and batching

void LiveController::setOpenItem(const LibraryItemPtr& item)
{
    if (m_openItem == item)
        return;
    m_openItem = item;
    changed(openSongGroup);
}

void LiveController::setOpenDocument(const SongPtr& document)
{
    m_openDocument = document;
    changed(openSongGroup);
}

void LiveController::setOpenSlides(const QList<OpenSlide>& slides)
{
    m_openSlides = slides;
    changed(openSongGroup);
}

void LiveController::relocateLiveIndex(std::optional<int> index)
{
    setLiveIndex(index);
}

void LiveController::noteOpenSongContentChanged()
{
    ++m_contentRevision;
}

void LiveController::emitChanges(unsigned pending)
{
    if (pending & openSongGroup)
        emit openSongChanged();
    if (pending & outputModeGroup)
        emit outputModeChanged();
    if (pending & stagingGroup)
        emit stagingChanged();
    if (pending & onAirGroup)
        emit onAirChanged();
    if (pending & clockGroup)
        emit clockChanged();
    if (pending & messageGroup)
        emit messageChanged();
    if (pending & stateGroup)
        emit stateChanged();
    if (pending & lockGroup)
        emit lockChanged();
    if (pending & transitionGroup)
        emit transitionChanged();
    if (pending & transportGroup)
        emit transportChanged();
    if (pending & webPageGroup)
        emit webPageChanged();
    if (pending & templateGroup)
        emit templateChanged();
    if (pending & thumbnailGroup)
        emit thumbnailGenerationChanged();
    if (pending & outputOptionsGroup)
        emit outputOptionsChanged();
    if (pending & metersGroup)
        emit metersChanged();
    if (pending & audioDeviceGroup)
        emit audioOutputDeviceChanged();
}

void LiveController::batch(const std::function<void()>& changes)
{
    const bool outer = m_isBatching;
    m_isBatching = true;
    changes();
    m_isBatching = outer;
    if (!m_isBatching)
        pushOutput(true);
}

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
    if (m_isBatching)
        return;
    const Settle settle(*this);
    m_media->followOnAir();

    const OutputState before = m_state;
    m_state.backgroundMedia = m_media->backgroundMedia();
    m_state.foregroundMedia = m_media->foregroundMedia();
    m_state.showsCapture = m_captureLive;
    m_state.showsWebPage = m_webPageLive;
    m_state.clock = m_clock;
    m_state.isBlack = m_isBlack;
    m_state.isCleared = m_isCleared;
    m_state.showsLogo = m_showsLogo;
    m_state.message = m_message;
    m_state.liveCaption = m_liveCaption;
    m_state.captionPriority = m_captionPriority;
    m_state.captionsOnAudience = m_captionsOnAudience;
    m_state.logoGeneration = m_logoGeneration;
    if (!sameState(before, m_state))
        changed(stateGroup);

    m_published = std::make_shared<const OutputState>(m_state);
    m_outputs.picture->apply(*m_published, animated);
    // A subscriber may subscribe another, or end its own context: each is
    // told from a copy of the list, and gone ones are dropped afterwards.
    const std::shared_ptr<const OutputState> published = m_published;
    const std::vector<Subscription> subscriptions = m_subscriptions;
    for (const Subscription& subscription : subscriptions) {
        if (subscription.context)
            subscription.subscriber(published, animated);
    }
    std::erase_if(m_subscriptions, [](const Subscription& subscription) { return !subscription.context; });
    if (onLivePositionChanged)
        onLivePositionChanged();
}

void LiveController::subscribe(QObject* context, StateSubscriber subscriber)
{
    if (!VESPERON_ASSERT(context && subscriber))
        return;
    m_subscriptions.push_back({QPointer<QObject>(context), std::move(subscriber)});
}

// MARK: open song

void LiveController::open(const LibraryItemPtr& item)
{
    m_editing->open(item);
}

// MARK: settings

void LiveController::setOutputMode(OutputMode mode)
{
    const Settle settle(*this);
    assign(m_outputMode, mode, outputModeGroup);
    LiveSettings::setOutputMode(OutputModes::toString(mode));
    // Entering preview/program stages what is on air; leaving it drops the staged slide.
    setPreviewIndex(mode == OutputMode::previewProgram ? m_liveIndex : std::nullopt);
}

void LiveController::setTransitionTenths(int tenths)
{
    const Settle settle(*this);
    const int clamped = std::clamp(tenths, kMinTransitionTenths, kMaxTransitionTenths);
    assign(m_transitionTenths, clamped, transitionGroup);
    m_outputs.picture->setCrossfadeDuration(clamped / 10.0);
    LiveSettings::setTransitionTenths(clamped);
}

// MARK: plain on-air and staged fields

void LiveController::setPreviewIndex(std::optional<int> index)
{
    const Settle settle(*this);
    assign(m_previewIndex, index, stagingGroup);
    if (index) {
        setStagedBlank(false);
        setStagedCapture(false);
        setStagedWebPage(false);
    }
}

void LiveController::setLiveIndex(std::optional<int> index)
{
    assign(m_liveIndex, index, onAirGroup);
}

void LiveController::setStagedBlank(bool staged)
{
    assign(m_stagedBlank, staged, stagingGroup);
}

void LiveController::setStagedCapture(bool staged)
{
    assign(m_stagedCapture, staged, stagingGroup);
}

void LiveController::setStagedWebPage(bool staged)
{
    const bool old = m_stagedWebPage;
    assign(m_stagedWebPage, staged, stagingGroup);
    if (old != staged)
        m_outputs.feeds->setWebPageSnapshotting(m_webPageLive || m_stagedWebPage);
}

void LiveController::setCaptureLive(bool live)
{
    assign(m_captureLive, live, onAirGroup);
}

void LiveController::setWebPageLive(bool live)
{
    const bool old = m_webPageLive;
    assign(m_webPageLive, live, onAirGroup);
    if (old != live)
        m_outputs.feeds->setWebPageSnapshotting(m_webPageLive || m_stagedWebPage);
}

void LiveController::setStateSlides(SlidePtr slide, SlidePtr next)
{
    if (m_state.slide == slide && m_state.nextSlide == next)
        return;
    m_state.slide = std::move(slide);
    m_state.nextSlide = std::move(next);
    changed(stateGroup);
}

void LiveController::setBlack(bool black)
{
    const Settle settle(*this);
    assign(m_isBlack, black, onAirGroup);
    pushOutput(true);
}

void LiveController::setCleared(bool cleared)
{
    const Settle settle(*this);
    assign(m_isCleared, cleared, onAirGroup);
    pushOutput(true);
}

void LiveController::setShowsLogo(bool shows)
{
    const Settle settle(*this);
    assign(m_showsLogo, shows, onAirGroup);
    pushOutput(true);
}

void LiveController::setLogo(const std::optional<QImage>& image)
{
    const Settle settle(*this);
    m_outputs.picture->setLogo(image);
    // Views that draw from the state alone learn of the new picture from the record.
    ++m_logoGeneration;
    pushOutput(false);
}

// MARK: live caption

void LiveController::setLiveCaption(const QString& text)
{
    if (text == m_liveCaption)
        return;
    const Settle settle(*this);
    m_liveCaption = text;
    pushOutput(true);
}

void LiveController::setCaptionPriority(CaptionPriority priority)
{
    if (priority == m_captionPriority)
        return;
    const Settle settle(*this);
    m_captionPriority = priority;
    pushOutput(true);
}

void LiveController::setCaptionsOnAudience(bool shows)
{
    if (shows == m_captionsOnAudience)
        return;
    const Settle settle(*this);
    m_captionsOnAudience = shows;
    pushOutput(true);
}

// MARK: slides

bool LiveController::isValidIndex(std::optional<int> index) const
{
    return index && *index >= 0 && *index < m_openSlides.size();
}

SlidePtr LiveController::slideAt(int index) const
{
    return isValidIndex(index) ? m_openSlides.at(index).slide : nullptr;
}

SlidePtr LiveController::slideAfter(int index) const
{
    return slideAt(index + 1);
}

void LiveController::selectSlide(int index)
{
    if (!isValidIndex(index))
        return;
    if (m_outputMode == OutputMode::previewProgram)
        stageSlide(index);
    else
        goLive(index);
}

void LiveController::goLive(int index)
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    if (!isValidIndex(index) || !m_openDocument)
        return;
    const SongPtr song = m_openDocument;
    batch([&] { applyGoLive(index, song); });
    // Direct mode stages nothing: once a slide is live, a staged one is spent.
    if (m_outputMode == OutputMode::direct)
        setPreviewIndex(std::nullopt);
}

void LiveController::applyGoLive(int index, const SongPtr& song)
{
    setLiveIndex(index);
    setCaptureLive(false);
    setWebPageLive(false);
    setBlack(false);
    setCleared(false);
    // The outputs get copies: editing the open song must not change the picture on air.
    const SlidePtr next = slideAfter(index);
    setStateSlides(slideAt(index)->snapshot(), next ? next->snapshot() : nullptr);
    if (m_state.documentSize != song->authoredSize) {
        m_state.documentSize = song->authoredSize;
        changed(stateGroup);
    }
}

void LiveController::advance()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    if (m_outputMode == OutputMode::previewProgram) {
        take();
        return;
    }
    if (m_openSlides.isEmpty())
        return;
    // A slide staged while nothing is live (a recovered session's slide) is
    // where the service goes on, not the song's first slide.
    const int target = m_liveIndex ? *m_liveIndex + 1 : (isValidIndex(m_previewIndex) ? *m_previewIndex : 0);
    if (target >= m_openSlides.size())
        return;
    goLive(target);
}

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
    const int base = m_previewIndex.value_or(m_liveIndex.value_or(-1));
    if (isValidIndex(base + step))
        setPreviewIndex(base + step);
    else if (!m_previewIndex && !m_openSlides.isEmpty())
        setPreviewIndex(0);
}

void LiveController::jumpToSlide(int index)
{
    if (!isValidIndex(index))
        return;
    const Settle settle(*this);
    if (refusedByLock())
        return;
    goLive(index);
    if (m_outputMode == OutputMode::previewProgram)
        setPreviewIndex(isValidIndex(index + 1) ? index + 1 : index);
}

void LiveController::stageSlide(int index)
{
    if (isValidIndex(index))
        setPreviewIndex(index);
}

void LiveController::stageBlank()
{
    if (m_outputMode != OutputMode::previewProgram)
        return;
    const Settle settle(*this);
    setPreviewIndex(std::nullopt);
    m_media->setStagedMedia(std::nullopt);
    setStagedCapture(false);
    setStagedWebPage(false);
    setStagedBlank(true);
}

void LiveController::cancelStagedBlank()
{
    const Settle settle(*this);
    setStagedBlank(false);
}

void LiveController::clearMediaUnlessLocked(MediaLayer layer)
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    if (layer == MediaLayer::background)
        m_media->setBackgroundMedia(std::nullopt);
    else
        m_media->setForegroundMedia(std::nullopt);
    pushOutput(true);
}

bool LiveController::hasStaged() const
{
    if (m_outputMode != OutputMode::previewProgram)
        return false;
    return m_previewIndex || m_media->stagedMedia() || m_media->stagedBackground() || m_stagedClock || m_stagedBlank ||
           m_stagedCapture || m_stagedWebPage;
}

void LiveController::take()
{
    if (m_outputMode == OutputMode::direct)
        return;
    const Settle settle(*this);
    if (refusedByLock())
        return;
    batch([this] { applyStaged(); });
    if (m_previewIndex) {
        const int staged = *m_previewIndex;
        setPreviewIndex(isValidIndex(staged + 1) ? staged + 1 : staged);
    }
}

void LiveController::takeSlideOffAir()
{
    setCaptureLive(false);
    setWebPageLive(false);
    setCleared(true);
    setStateSlides(nullptr, nullptr);
    setLiveIndex(std::nullopt);
}

void LiveController::applyStaged()
{
    if (m_media->stagedBackground()) {
        const MediaCue background = *m_media->stagedBackground();
        m_media->setStagedBackground(std::nullopt);
        m_media->setBackgroundMedia(background);
        if (!m_media->stagedMedia())
            m_media->setForegroundMedia(std::nullopt);
    }

    const bool countdownStaged = m_stagedClock && m_stagedClock->showsCountdown;
    if (m_stagedClock) {
        const ClockState live = ClockEdits::takenLive(*m_stagedClock, now());
        setStagedClock(std::nullopt);
        setClock(live);
    }

    if (m_media->stagedMedia()) {
        const MediaCue media = *m_media->stagedMedia();
        m_media->setStagedMedia(std::nullopt);
        m_media->setForegroundMedia(media);
        takeSlideOffAir();
    } else if (m_stagedCapture) {
        setStagedCapture(false);
        commitStagedCapture();
    } else if (m_stagedWebPage) {
        setStagedWebPage(false);
        commitStagedWebPage();
    } else if (countdownStaged) {
        // The countdown goes out on a cleared screen; a staged blank waits.
        takeSlideOffAir();
    } else if (m_stagedBlank) {
        setStagedBlank(false);
        takeSlideOffAir();
    } else if (m_previewIndex) {
        goLive(*m_previewIndex);
    }
}

SlidePtr LiveController::nextSlide() const
{
    if (m_outputMode == OutputMode::previewProgram)
        return isValidIndex(m_previewIndex) ? slideAt(*m_previewIndex) : nullptr;
    if (!m_liveIndex)
        return slideAt(0);
    return slideAt(*m_liveIndex + 1);
}

bool LiveController::liveSlideIsOutdated() const
{
    if (!m_state.slide || !isValidIndex(m_liveIndex))
        return false;
    const SlidePtr current = slideAt(*m_liveIndex);
    return current->uuid == m_state.slide->uuid && current->lyricText() != m_state.slide->lyricText();
}

OutputState LiveController::previewState() const
{
    OutputState preview = m_state;
    if (m_media->stagedBackground()) {
        preview.backgroundMedia = m_media->stagedBackground();
        preview.foregroundMedia.reset();
    }
    const auto showsNoSlide = [&preview] {
        preview.slide.reset();
        preview.nextSlide.reset();
        preview.isBlack = false;
    };
    if (m_stagedWebPage) {
        showsNoSlide();
        preview.showsWebPage = true;
        preview.showsCapture = false;
        preview.foregroundMedia.reset();
        preview.isCleared = false;
    } else if (m_stagedCapture) {
        showsNoSlide();
        preview.showsCapture = true;
        preview.showsWebPage = false;
        preview.foregroundMedia.reset();
        preview.isCleared = false;
    } else if (m_media->stagedMedia()) {
        showsNoSlide();
        preview.foregroundMedia = m_media->stagedMedia();
        preview.showsCapture = false;
        preview.showsWebPage = false;
        preview.isCleared = false;
    } else if (m_stagedBlank) {
        showsNoSlide();
        preview.showsCapture = false;
        preview.showsWebPage = false;
        preview.isCleared = true;
    } else if (isValidIndex(m_previewIndex)) {
        preview.slide = stagedSlideCopy(slideAt(*m_previewIndex));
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

SlidePtr LiveController::stagedSlideCopy(const SlidePtr& slide) const
{
    if (!VESPERON_ASSERT(slide))
        return nullptr;
    if (m_stagedCopy && m_stagedCopy->source == slide && m_stagedCopy->revision == m_contentRevision)
        return m_stagedCopy->copy;
    m_stagedCopy = StagedCopy{slide, slide->snapshot(), m_contentRevision};
    return m_stagedCopy->copy;
}

// MARK: black, clear and the lock

void LiveController::toggleBlack()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    setBlack(!m_isBlack);
}

void LiveController::clearText()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    setCleared(true);
}

void LiveController::toggleClearText()
{
    const Settle settle(*this);
    if (m_isCleared && isValidIndex(m_liveIndex))
        goLive(*m_liveIndex);
    else
        clearText();
}

void LiveController::clearAll()
{
    const Settle settle(*this);
    batch([this] {
        setBlack(false);
        setCleared(true);
        setShowsLogo(false);
        setLiveIndex(std::nullopt);
        setPreviewIndex(std::nullopt);
        setStateSlides(nullptr, nullptr);
        m_media->setBackgroundMedia(std::nullopt);
        m_media->setForegroundMedia(std::nullopt);
        setCaptureLive(false);
        setWebPageLive(false);
        MessageState hidden = m_message;
        hidden.isVisible = false;
        setMessage(hidden);
    });
}

void LiveController::toggleOutputLock()
{
    const Settle settle(*this);
    m_isOutputLocked = !m_isOutputLocked;
    if (!m_isOutputLocked)
        m_lockRefusedAt.reset();
    changed(lockGroup);
}

// MARK: clock, countdown and notice

void LiveController::setClock(const ClockState& clock)
{
    const Settle settle(*this);
    assign(m_clock, clock, clockGroup);
    pushOutput(false);
}

void LiveController::setStagedClock(const std::optional<ClockState>& clock)
{
    const Settle settle(*this);
    assign(m_stagedClock, clock, stagingGroup);
}

void LiveController::editClock(const std::function<void(ClockState&)>& edit)
{
    const Settle settle(*this);
    if (m_stagedClock) {
        ClockState staged = *m_stagedClock;
        edit(staged);
        setStagedClock(staged);
        return;
    }
    ClockState live = m_clock;
    edit(live);
    setClock(live);
}

void LiveController::setCountdownZeroBehavior(ClockState::ZeroBehavior behavior)
{
    editClock([behavior](ClockState& clock) { clock.zeroBehavior = behavior; });
}

void LiveController::setShows(bool shows, bool ClockState::*part, bool ClockState::*otherPart)
{
    const Settle settle(*this);
    if (shows && m_outputMode == OutputMode::previewProgram) {
        ClockState staged = m_stagedClock.value_or(m_clock);
        staged.*part = true;
        setStagedClock(staged);
        return;
    }
    if (refusedByLock())
        return;
    if (m_stagedClock) {
        ClockState staged = *m_stagedClock;
        staged.*part = shows;
        if (shows || staged.*otherPart) {
            // A staged clock that still shows something keeps the change for TAKE.
            setStagedClock(staged);
            return;
        }
        setStagedClock(std::nullopt);
    }
    ClockState live = m_clock;
    live.*part = shows;
    setClock(live);
}

void LiveController::setShowsClock(bool shows)
{
    setShows(shows, &ClockState::showsClock, &ClockState::showsCountdown);
}

void LiveController::setShowsCountdown(bool shows)
{
    setShows(shows, &ClockState::showsCountdown, &ClockState::showsClock);
}

void LiveController::startCountdown(int minutes)
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    const double seconds = minutes * 60.0;
    if (m_outputMode == OutputMode::previewProgram) {
        setStagedClock(ClockEdits::waitingCountdown(m_stagedClock.value_or(m_clock), seconds));
        return;
    }
    batch([this, seconds] {
        setClock(ClockEdits::runningCountdown(m_clock, seconds, now()));
        // The slide stays on air; only its text is hidden while the countdown runs.
        setCleared(true);
    });
}

void LiveController::pauseCountdown()
{
    if (const std::optional<ClockState> paused = ClockEdits::pausedCountdown(m_clock, now()))
        setClock(*paused);
}

void LiveController::resumeCountdown()
{
    if (const std::optional<ClockState> resumed = ClockEdits::resumedCountdown(m_clock, now()))
        setClock(*resumed);
}

void LiveController::stopCountdown()
{
    setClock(ClockEdits::stoppedCountdown(m_clock));
}

void LiveController::startCountdownUntil(const QDateTime& target, const QString& label)
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    setClock(ClockEdits::countdownUntil(m_clock, target, label));
}

void LiveController::setMessage(const MessageState& message)
{
    const Settle settle(*this);
    assign(m_message, message, messageGroup);
    pushOutput(true);
}

void LiveController::showMessage()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    if (m_message.drawnText().isEmpty())
        return;
    MessageState shown = m_message;
    shown.isVisible = true;
    setMessage(shown);
}

void LiveController::hideMessage()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    MessageState hidden = m_message;
    hidden.isVisible = false;
    setMessage(hidden);
}

// MARK: media

void LiveController::setBackground(const MediaItem& item)
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    if (item.kind == MediaCue::Kind::audio)
        return;
    // As when staged: the loop's duration and the still's picture are read off
    // this thread, so the outputs find them ready instead of probing the file.
    m_media->prewarm(item.url);
    const MediaCue cue = m_media->backgroundCue(item);
    batch([this, &cue] {
        m_media->setBackgroundMedia(cue);
        m_media->setForegroundMedia(std::nullopt);
    });
}

void LiveController::stageBackground(const MediaItem& item)
{
    if (item.kind == MediaCue::Kind::audio)
        return;
    const Settle settle(*this);
    m_media->setStagedBackground(m_media->backgroundCue(item));
    m_media->prewarm(item.url);
}

void LiveController::stageMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior)
{
    if (item.kind == MediaCue::Kind::audio)
        return;
    const Settle settle(*this);
    m_media->setStagedMedia(m_media->foregroundCue(item, endBehavior));
    setStagedBlank(false);
    setStagedCapture(false);
    setStagedWebPage(false);
    m_media->prewarm(item.url);
}

void LiveController::showMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior)
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    if (item.kind == MediaCue::Kind::audio)
        return;
    batch([&] { applyShowMedia(item, endBehavior); });
}

void LiveController::applyShowMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior)
{
    m_media->setForegroundMedia(m_media->foregroundCue(item, endBehavior));
    setCaptureLive(false);
    setWebPageLive(false);
    // liveIndex stays: showing the text again brings that slide back.
    setCleared(true);
    setBlack(false);
    setStateSlides(nullptr, nullptr);
}

void LiveController::handleMediaEndedBlack()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    m_media->setForegroundMedia(std::nullopt);
    pushOutput(true);
}

void LiveController::setSlideBackground(const MediaItem& item, int slideIndex)
{
    if (item.kind == MediaCue::Kind::audio || !isValidIndex(slideIndex))
        return;
    const SlidePtr slide = slideAt(slideIndex);
    if (!slide)
        return;
    const Settle settle(*this);
    const MediaCue cue = m_media->backgroundCue(item);
    m_editing->prepareEdit();
    slide->setBackground(cue);
    m_editing->commitEdit(DocumentSession::SaveTiming::later);
    m_edits->noteSlideContentChanged(slideIndex);
    // The slide is the operator's to edit at any time; the air is not: the
    // lock keeps it, and preview/program waits for TAKE.
    if (refusedByLock())
        return;
    if (m_outputMode == OutputMode::previewProgram) {
        stageBackground(item);
        return;
    }
    m_media->setBackgroundMedia(cue);
    m_media->setForegroundMedia(std::nullopt);
    pushOutput(true);
}

void LiveController::setEditingSlideIndex(std::optional<int> index)
{
    if (m_editingSlideIndex == index)
        return;
    m_editingSlideIndex = index;
    emit editingSlideIndexChanged();
}

// MARK: capture and web page

void LiveController::showCapture()
{
    if (!m_outputs.transport->isCapturing()) {
        m_outputs.transport->pickCaptureWindow();
        return;
    }
    if (m_outputMode == OutputMode::previewProgram)
        stageCapture();
    else
        showCaptureLive();
}

void LiveController::showWebPage()
{
    if (!m_webPageURL)
        return;
    if (m_outputMode == OutputMode::previewProgram)
        stageWebPage();
    else
        showWebPageLive();
}

void LiveController::stageCapture()
{
    stageSource(StagedSource::capture);
}

void LiveController::showCaptureLive()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    batch([this] { commitStagedCapture(); });
}

void LiveController::commitStagedCapture()
{
    commitSource(StagedSource::capture);
}

void LiveController::stopCapture()
{
    const Settle settle(*this);
    setStagedCapture(false);
    if (m_captureLive)
        batch([this] { setCaptureLive(false); });
}

void LiveController::stageWebPage()
{
    stageSource(StagedSource::webPage);
}

// The captured window and the web page each take the whole picture: staging one
// drops every other staged thing, putting one on air takes the other off.
void LiveController::stageSource(StagedSource source)
{
    if (m_outputMode != OutputMode::previewProgram)
        return;
    const Settle settle(*this);
    setPreviewIndex(std::nullopt);
    m_media->setStagedMedia(std::nullopt);
    setStagedBlank(false);
    setStagedCapture(source == StagedSource::capture);
    setStagedWebPage(source == StagedSource::webPage);
}

void LiveController::commitSource(StagedSource source)
{
    const Settle settle(*this);
    setWebPageLive(source == StagedSource::webPage);
    setCaptureLive(source == StagedSource::capture);
    m_media->setForegroundMedia(std::nullopt);
    setCleared(false);
    setBlack(false);
    setStateSlides(nullptr, nullptr);
    setLiveIndex(std::nullopt);
}

void LiveController::showWebPageLive()
{
    const Settle settle(*this);
    if (refusedByLock())
        return;
    batch([this] { commitStagedWebPage(); });
}

void LiveController::commitStagedWebPage()
{
    commitSource(StagedSource::webPage);
}

void LiveController::setWebPageURL(const std::optional<QUrl>& url)
{
    const Settle settle(*this);
    const std::optional<QUrl> old = m_webPageURL;
    assign(m_webPageURL, url, webPageGroup);
    // The same address again does not reload the page.
    if (old == url)
        return;
    if (!url) {
        setStagedWebPage(false);
        if (m_webPageLive)
            batch([this] { setWebPageLive(false); });
    }
    m_outputs.feeds->setWebPage(url);
}

// MARK: output modes

namespace OutputModes {

QString toString(LiveController::OutputMode mode)
{
    return table.word(mode);
}

std::optional<LiveController::OutputMode> fromString(const QString& raw)
{
    return table.fromWord(raw);
}

} // namespace OutputModes

void LiveController::setTemplate(const std::optional<TextTemplate>& value)
{
    const Settle settle(*this);
    assign(m_template, value, templateGroup);
    applyTemplate();
}

void LiveController::applyTemplate()
{
    const Settle settle(*this);
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = m_template;
    m_outputs.picture->setTheme(theme);
    invalidateThumbnails();
}

void LiveController::invalidateThumbnails()
{
    ++m_thumbnailGeneration;
    changed(thumbnailGroup);
}

// MARK: media folder moves

bool LiveController::relocateMedia(const MediaRelocation& relocation)
{
    const Settle settle(*this);
    // One output update, without animation: only the addresses changed.
    const bool outer = m_isBatching;
    m_isBatching = true;
    m_media->relocate(relocation);
    m_isBatching = outer;
    if (!m_isBatching)
        pushOutput(false);
    return true;
}

} // namespace vesperon

#include "moc_LiveController.cpp"
