#pragma once

#include <LiveKit/Crossfade.h>
#include <LiveKit/DocumentSession.h>
#include <LiveKit/EditingSlide.h>
#include <LiveKit/LiveCaptionSink.h>
#include <LiveKit/LiveChanges.h>
#include <LiveKit/LiveOutputRoles.h>
#include <LiveKit/LiveOutputs.h>
#include <LiveKit/MediaOnAir.h>
#include <LiveKit/PreServiceController.h>
#include <LiveKit/RunningOrder.h>
#include <LiveKit/SlideTemplate.h>
#include <LiveKit/SongEdits.h>
#include <LiveKit/StagedSlideCopy.h>
#include <LiveKit/StatePublisher.h>
#include <LiveKit/ThumbnailGeneration.h>
#include <LiveKit/WebPageStore.h>

#include <CaptionKit/SermonCaptionController.h>

#include <MediaKit/MediaItem.h>
#include <Platform/EnumTable.h>
#include <RenderKit/BroadcastStyle.h>
#include <RenderKit/ClockState.h>
#include <RenderKit/MessageState.h>
#include <RenderKit/NDIError.h>
#include <RenderKit/OutputState.h>
#include <RenderKit/PlaybackReading.h>
#include <RenderKit/SlideTheme.h>
#include <RenderKit/SystemLoad.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Values/MediaCue.h>
#include <SongKit/Model/Song.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesperon {

class AudioEngine;
class CaptionTranslationPort;
class CaptureAndPage;
class ClockAndNotice;
struct GroupPreset;
class LiveParts;
class MediaSettings;
class OutputOptions;
class SlideClipboard;

// The one owner of what the outputs show. Windows, the phone remote, the
// panel cards and the service aids change the picture only by calling it; it
// keeps the on-air and staged items, decides every change under the output
// lock and hands the outputs exactly one OutputState per on-air operation.
//
// Guarantees: an operation refused by the output lock records the moment in
// lockRefusedAt and changes nothing else; the slides on air are independent
// copies, so edits of the open song never change the picture by themselves;
// observers hear of a field group only after a batch of changes has settled.
//
// Its face is the whole of it for the rest of the program: commands in,
// published state out (values, never its parts), and its signals. The parts
// it is composed of stay inside the live kit (LiveParts.h).
// Lives on the main thread; nothing here is called from another thread.
class LiveController : public QObject {
    Q_OBJECT

public:
    enum class OutputMode { direct, previewProgram };

    // The records and choices the face speaks in.
    using OpenSlide = DocumentSession::OpenSlide;
    using SaveTiming = DocumentSession::SaveTiming;
    using OpenOutcome = DocumentSession::OpenOutcome;
    using OpenDone = DocumentSession::OpenDone;
    using QuitSave = DocumentSession::QuitSave;
    using SongRead = DocumentSession::SongRead;
    using SongReader = DocumentSession::SongReader;
    using ClearText = SongEdits::ClearText;
    using RunningOrderEntry = RunningOrder::Entry;
    using MediaLayer = MediaOnAir::Layer;
    using SessionDisplays = LiveOutputRoles::SessionDisplays;
    using StateSubscriber = StatePublisher::Subscriber;
    using WebPage = WebPageStore::Page;
    using WebAddressProblem = WebPageStore::AddressProblem;
    using PreServiceCountdownMode = PreServiceController::CountdownMode;
    // The operator's words for an address that is no web page.
    static QString webAddressProblemText(WebAddressProblem problem);

    // Shares ownership of the output ports and installs its callbacks on them;
    // reads the stored output mode and crossfade length. Opens no window,
    // pushes nothing. Every port is required.
    explicit LiveController(LiveOutputs outputs, QObject* parent = nullptr);
    ~LiveController() override;

    // The clock the controller reads "now" from (UTC); tests fix it.
    void setTimeSource(std::function<QDateTime()> now);
    QDateTime now() const { return m_now(); }

    // The operator's open: a song not read yet is read off the main thread
    // (as loadSong does); the latest open wins. Navigation indexes openSlides().
    void open(const LibraryItemPtr& item);

    // MARK: the open song's editing cycle
    // What DocumentSession tells here: the open song, its library item or its
    // listed slides changed (observers hear of it once the outermost batch has
    // settled), and the live position re-pointed into the list after an edit.
    void noteOpenSongChanged() { changed(openSongGroup); }
    void relocateLiveIndex(std::optional<int> index) { setLiveIndex(index); }
    // While alive, changes are batched: observers hear of them when the
    // outermost batch ends, so they never see half an operation.
    class Batch : public LiveChanges::Settle {
    public:
        explicit Batch(LiveController& controller) : LiveChanges::Settle(controller.m_changes) {}
    };

    // Output mode, stored under "outputMode"; every assignment re-bases the staged slide.
    OutputMode outputMode() const { return m_outputMode; }
    void setOutputMode(OutputMode mode);

    // Navigation, preview and TAKE.
    void selectSlide(int index);
    void goLive(int index);
    void advance();
    void goBack();
    void jumpToSlide(int index);
    void stepPreview(int step);
    void stageSlide(int index);
    void stageBlank();
    bool hasStaged() const;
    void take();
    SlidePtr nextSlide() const;
    bool liveSlideIsOutdated() const;
    OutputState previewState() const;

    std::optional<int> liveIndex() const { return m_liveIndex; }
    std::optional<int> previewIndex() const { return m_previewIndex; }
    void setPreviewIndex(std::optional<int> index);
    bool stagedBlank() const { return m_stagedBlank; }
    // MARK: monitors
    // The preview's cancel button: the staged blank is dropped, nothing goes on air.
    void cancelStagedBlank();

    // Black, clear and clear-all.
    void toggleBlack();
    void clearText();
    void toggleClearText();
    void clearAll();
    bool isBlack() const { return m_isBlack; }
    bool isCleared() const { return m_isCleared; }
    bool showsLogo() const { return m_showsLogo; }
    // The picture the audience views show while the logo is on; none hides it.
    void setLogo(const std::optional<QImage>& image);
    // Each assignment pushes, changed or not; the lock is not consulted.
    void setBlack(bool black);
    void setCleared(bool cleared);
    void setShowsLogo(bool shows);

    // Output lock.
    void toggleOutputLock();
    // True, after recording the refusal, when the output lock forbids the operation.
    bool refusedByLock();
    bool isOutputLocked() const { return m_isOutputLocked; }
    std::optional<QDateTime> lockRefusedAt() const { return m_lockRefusedAt; }

    // The picture last handed to the outputs.
    const OutputState& state() const { return m_publisher->state(); }
    bool isBatching() const { return m_isBatching; }
    // The central output update: copies the on-air fields into state and hands
    // it to the outputs; does nothing inside a batch.
    void pushOutput(bool animated);

    // Told after every output update (the start-up saves the session from it).
    std::function<void()> onLivePositionChanged;

    // MARK: the open song, its edits and the running order
    // The open song, its library item, its listed slides (with the group each
    // plays in), its sections and arrangement, and its editing cycle: opening,
    // reloading, closing and deleting songs; an edit is a request, and only one
    // that ran records an undo step, marks the song unsaved and saves it.
    LibraryItemPtr openItem() const;
    SongPtr openDocument() const;
    const QList<OpenSlide>& openSlides() const;
    int contentRevision() const;
    const QList<SlideSection>& slideSections() const;
    const std::optional<SongArrangement>& arrangement() const;
    void selectArrangement(const std::optional<SongArrangement>& arrangement);
    std::optional<QSize> openSongSize() const;
    void openNow(const LibraryItemPtr& item);
    void loadSong(const LibraryItemPtr& item, std::function<void(const QString& description)> failed = {},
                  OpenDone done = {});
    void reloadOpenSong(OpenDone done = {});
    void closeSong();
    bool deleteSong(const LibraryItemPtr& item);
    void setSongReader(SongReader reader);
    bool requestSongEdit(const std::function<bool(Song&)>& edit, SaveTiming timing);
    void setSlideNotes(const QString& notes, const SlidePtr& slide);
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    bool saveSong();
    QuitSave saveBeforeQuit(int limitMs);
    bool hasUnsavedChanges() const;
    bool autosavePending() const;
    const std::optional<QString>& saveFailure() const;
    void clearSaveFailure();
    const std::optional<QDateTime>& lastSavedAt() const;
    const std::optional<QString>& deleteFailure() const;
    void clearDeleteFailure();
    const std::optional<QString>& openFailure() const;
    void setSlideContentObserver(const void* key, std::function<void(const QString& slideID)> callback);
    void removeSlideContentObserver(const void* key);
    void notifySlideContentObservers(const QString& slideID);
    void bulkResize(const QList<QUrl>& urls, int width, int height, std::function<void(const BulkResizeResult&)> done);

    // Slide and group edits of the open song and its slide clipboard; each is
    // one step of the editing cycle, indexes into openSlides().
    void moveSlides(const QList<int>& indices, int gap, const SlideGroupPtr& group = nullptr);
    void moveSlidesToGroup(const QList<int>& indices, const SlideGroupPtr& group);
    void groupSlidesAsNewGroup(const QList<int>& indices, const GroupPreset& preset);
    void startGroupAtSlide(int index, const GroupPreset& preset);
    void moveSlideToGroup(int index, const SlideGroupPtr& group);
    bool renameGroup(const SlideGroupPtr& group, const QString& name);
    void deleteSlides(const QList<int>& indices);
    void addSlideAfter(int index, ClearText clearsText);
    void setSlideLyrics(const QString& text, int index);
    void clearSlideBackground(int index);
    void setSlideBackground(const MediaItem& item, int index);
    void noteSlideContentChanged(std::optional<int> index);
    bool showsGroupHeaders() const;
    QString slideLyrics(int index) const;
    bool canQuickEditLyrics(int index) const;
    std::optional<MediaCue> slideBackground(int index) const;
    int copySlides(const QList<int>& indices);
    int pasteSlides(std::optional<int> anchor);
    bool canPasteSlides();

    // The running order: the playlist's songs browsed as one list of sections.
    void loadRunningOrder(const QList<RunningOrderEntry>& songs);
    void clearRunningOrder();
    const QList<BrowseSection>& browseSections() const;
    std::optional<int> browseSongIndex() const;
    const QList<RunningOrderEntry>& browseSongList() const;
    bool showsRunningOrder() const;
    void setShowsRunningOrder(bool shows);

    // The slide the slide editor opens on; observers hear only of a change.
    std::optional<int> editingSlideIndex() const;
    void setEditingSlideIndex(std::optional<int> index);

    // Undo steps recorded for the open song.
    qsizetype undoCount() const;

    // MARK: media
    // Media on air and staged, the transport's reading and the operator's
    // adjustments. Putting media on air honours the output lock; the adjustments
    // act on the foreground medium while one is on air, else on the background.
    void setMediaSettings(MediaSettings* settings);
    void setBackground(const MediaItem& item);
    void stageBackground(const MediaItem& item);
    void stageMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior);
    void showMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior);
    void clearMediaUnlessLocked(MediaLayer layer);
    const std::optional<MediaCue>& backgroundMedia() const;
    const std::optional<MediaCue>& foregroundMedia() const;
    const std::optional<MediaCue>& stagedBackground() const;
    const std::optional<MediaCue>& stagedMedia() const;
    std::optional<MediaCue> mediaOnAir() const;
    bool mediaOnAirIsVideo() const;
    bool relocateMedia(const MediaRelocation& relocation);
    double mediaCurrentTime() const;
    double mediaDuration() const;
    bool isMediaPlaying() const;
    const QString& mediaRefusal() const;
    void togglePlayPause();
    void toggleMute();
    void setMediaVolume(double volume);
    void seekMedia(double seconds);
    void restartMedia();
    bool mediaIsMuted() const;
    double mediaVolume() const;
    void setForegroundEndBehavior(MediaCue::EndBehavior behavior);
    void setMediaFit(MediaCue::Fit fit);

    // MARK: clock, countdown and notice
    // The clock and countdown on air and staged, and the notice. Showing, starting
    // and hiding honour the output lock; pausing, resuming, stopping and editing
    // do not, so a running countdown can always be brought under control.
    const ClockState& clock() const;
    void setClock(const ClockState& clock);
    const std::optional<ClockState>& stagedClock() const;
    void setStagedClock(const std::optional<ClockState>& clock);
    void editClock(const std::function<void(ClockState&)>& edit);
    void setCountdownZeroBehavior(ClockState::ZeroBehavior behavior);
    void setShowsClock(bool shows);
    void setShowsCountdown(bool shows);
    void startCountdown(int minutes);
    void pauseCountdown();
    void resumeCountdown();
    void stopCountdown();
    const MessageState& message() const;
    void setMessage(const MessageState& message);
    void showMessage();
    void hideMessage();

    // MARK: capture and web pages
    // Window capture and the saved web pages, on air and staged.
    bool captureLive() const;
    bool stagedCapture() const;
    bool webPageLive() const;
    bool stagedWebPage() const;
    void showCapture();
    void stopCapture();
    const std::optional<QUrl>& webPageURL() const;
    void showWebPageByID(const QUuid& id);
    void removeWebPage(const QUuid& id);
    bool isWebPageOnAir(const QUuid& id) const;
    bool isWebPageStaged(const QUuid& id) const;

    // The saved web pages the operator shows (stored under "webPages").
    const QList<WebPage>& webPages() const;
    const std::optional<QUuid>& currentWebPageID() const;
    std::optional<WebPage> webPage(const QUuid& id) const;
    bool webPagesUnreadable() const;
    void selectWebPage(const std::optional<QUuid>& id);
    std::variant<WebPage, WebAddressProblem> addWebPage(const QString& address, const QString& name);
    void renameWebPage(const QUuid& id, const QString& name);
    void moveWebPages(const QSet<int>& sources, int destination);

    // MARK: outputs, their options and the picture
    // Which display carries the audience, stage and broadcast outputs, and the
    // stage layout; rolesChanged() tells of every change.
    std::optional<quint32> activeScreenID() const;
    std::optional<quint32> stageScreenID() const;
    std::optional<quint32> broadcastScreenID() const;
    bool hasLiveOutput() const;
    bool hasOpenOutputs() const;
    QList<AvailableScreen> availableScreens() const;
    void startAudienceOutput(quint32 displayID);
    void stopAudienceOutput();
    void startStageOutput(quint32 displayID);
    void stopStageOutput();
    void startBroadcastOutput(quint32 displayID);
    void stopBroadcastOutput();
    void stopAllOutputs();
    const StageLayout& stageLayout() const;
    void setStageLayout(const StageLayout& layout);
    const std::optional<StageLayout>& stagePictureLayout() const;
    void setStagePictureLayout(const std::optional<StageLayout>& layout);
    SessionDisplays sessionDisplays() const;

    // The operator's output options: share and broadcast windows, NDI, the
    // broadcast look, the meters and the sound device.
    bool showsShareWindow() const;
    void setShowsShareWindow(bool shows);
    bool showsBroadcastWindow() const;
    void setShowsBroadcastWindow(bool shows);
    bool sendsNDI() const;
    void toggleNDI();
    const std::optional<NDIError>& ndiProblem() const;
    void setNDIProblem(const std::optional<NDIError>& problem);
    const BroadcastStyle& broadcastStyle() const;
    void setBroadcastStyle(const BroadcastStyle& style);
    bool measuresPlayback() const;
    void setMeasuresPlayback(bool measures);
    const std::optional<PlaybackReading>& playbackReading() const;
    void receivePlaybackReading(const std::optional<PlaybackReading>& reading);
    const SystemLoad& systemLoad() const;
    void receiveSystemLoad(const SystemLoad& load);
    const std::optional<QString>& audioOutputDeviceUID() const;
    void setAudioOutputDeviceUID(const std::optional<QString>& uid);
    void setMusicPlayer(AudioEngine* player);
    AudioEngine* musicPlayer() const;

    // The crossfade between pictures, stored under "transitionTenths".
    int crossfadeTenths() const;
    void setCrossfadeTenths(int tenths);

    // The text template every output restyles slide text with.
    const std::optional<TextTemplate>& textTemplate() const;
    void setTextTemplate(const std::optional<TextTemplate>& value);

    // Raised whenever every slide thumbnail must be drawn again.
    quint64 thumbnailGeneration() const;

    // The on-air record last handed to the outputs, and its subscribers (the
    // program mirror, the monitors, the volunteer screen); a subscriber hears of
    // every later record while its context object lives.
    const std::shared_ptr<const OutputState>& published() const;
    void subscribe(QObject* context, StateSubscriber subscriber);

    // Told when the last display output ended by itself (a display went away).
    void setOnLiveOutputEnded(std::function<void()> callback);

    // MARK: sermon captions
    // The sermon caption on air, its priority and its place on the audience displays.
    const QString& liveCaption() const;
    CaptionPriority captionPriority() const;
    bool captionsOnAudience() const;
    void setLiveCaption(const QString& text);
    void setCaptionPriority(CaptionPriority priority);
    void setCaptionsOnAudience(bool shows);

    // The one sermon caption controller, made on first use (it reads and writes
    // back its settings): its phase, settings, transcript and translation.
    const SermonCaptionController::Phase& captionPhase() const;
    const QStringList& captionTranscript() const;
    const QList<CaptionLine>& captionLines() const;
    const QString& pendingCaption() const;
    float captionLevel() const;
    const std::optional<QString>& captionTranscriptFile() const;
    const QString& captionTranscriptFolder() const;
    const QString& captionTranslation() const;
    const std::optional<QString>& captionTranslationStatus() const;
    const std::optional<QString>& captionInputDeviceUID() const;
    void setCaptionInputDeviceUID(const std::optional<QString>& uid);
    CaptionPriority sermonCaptionPriority() const;
    void setSermonCaptionPriority(CaptionPriority priority);
    bool showsSermonCaptionOnAudience() const;
    void setShowsSermonCaptionOnAudience(bool shows);
    bool savesCaptionTranscript() const;
    void setSavesCaptionTranscript(bool saves);
    bool translatesCaptions() const;
    void setTranslatesCaptions(bool translates);
    TranslationEngine captionTranslationEngine() const;
    void setCaptionTranslationEngine(TranslationEngine engine);
    CloudProvider captionCloudProvider() const;
    void setCaptionCloudProvider(CloudProvider provider);
    const TranslationLanguage& captionTranslationLanguage() const;
    void setCaptionTranslationLanguage(const TranslationLanguage& language);
    CaptionDisplay captionDisplay() const;
    void setCaptionDisplay(CaptionDisplay display);
    void startCaptions();
    void stopCaptions();
    void commitCaptionLine(const QString& text, const QDateTime& now);
    QStringList exportCaptionFiles(const std::optional<QString>& folder, const QDateTime& date, double offset);
    void revealCaptionTranscript();
    void setCaptionTranslationPort(std::unique_ptr<CaptionTranslationPort> port);
    void setCaptionTranslationKey(const QString& key);
    bool hasCaptionTranslationKey() const;
    void receiveCaptionTranslation(int index, const QString& text);
    void receiveCaptionTranslationFailure(const QString& message);
    void setCaptionTranscriberFactory(SermonCaptionController::TranscriberFactory factory);
    void setCaptionTranscriptFolder(const QString& folder);
    void waitForCaptionTranscriptWrites();

    // Gives the caption controller its translation port, reading keys from the
    // desktop keyring; queued, so the keyring is never waited for while the
    // program is still making its objects.
    void installCaptionTranslationWithKeyring();

    // MARK: pre-service
    // The announcement loop and the pre-service countdown, made on first use.
    int announcementLoopInterval() const;
    void setAnnouncementLoopInterval(int seconds);
    PreServiceCountdownMode preServiceCountdownMode() const;
    void setPreServiceCountdownMode(PreServiceCountdownMode mode);
    int preServiceTargetHour() const;
    void setPreServiceTargetHour(int hour);
    int preServiceTargetMinute() const;
    void setPreServiceTargetMinute(int minute);
    int preServiceDurationMinutes() const;
    void setPreServiceDurationMinutes(int minutes);
    bool stopsAnnouncementLoopAtZero() const;
    void setStopsAnnouncementLoopAtZero(bool stops);
    bool isAnnouncementLooping() const;
    std::optional<int> secondsToNextAnnouncement() const;
    std::optional<int> preServiceCountdownSeconds() const;
    const std::optional<QString>& announcementStopReason() const;
    bool canLoopAnnouncements() const;
    bool isPreServiceCountdownRunning() const;
    void startAnnouncementLoop();
    void stopAnnouncementLoop(const std::optional<QString>& reason);
    bool startPreServiceCountdown();
    void stopPreServiceCountdown();
    void setPreServiceRunsTimer(bool runs);
    bool preServiceHasTimer() const;
    void tickPreService();
signals:
    // showsShareWindow, showsBroadcastWindow, sendsNDI, ndiProblem,
    // broadcastStyle, audioOutputDeviceUID.
    void outputOptionsChanged();
    // measuresPlayback, playbackReading, systemLoad.
    void metersChanged();
    // Only when the device itself changed.
    void audioOutputDeviceChanged();

signals:
    void openSongChanged();
    void outputModeChanged();
    // previewIndex and every staged item.
    void stagingChanged();
    // liveIndex, black, cleared, logo, media, capture and web page on air.
    void onAirChanged();
    void stateChanged();
    void clockChanged();
    void messageChanged();
    // isOutputLocked and lockRefusedAt.
    void lockChanged();
    void transitionChanged();
    // mediaCurrentTime, mediaDuration, isMediaPlaying.
    void transportChanged();
    void webPageChanged();
    void templateChanged();
    void thumbnailGenerationChanged();
    void editingSlideIndexChanged();
    // Display roles and the stage layout.
    void rolesChanged();
    // The editing session: its undo flags, unsaved mark, save and delete
    // failures, the open song's list and sections.
    void editingChanged();
    void runningOrderChanged();
    // The saved pages, and which of them is chosen.
    void webPagesChanged();
    void currentWebPageChanged();
    // The caption controller's phase, settings, transcript and translation;
    // its input level apart, as it changes many times a second.
    void captionsChanged();
    void captionLevelChanged();
    void preServiceChanged();

private:
    friend class LiveParts;
    // Made on first use, the same objects ever after: the caption controller
    // reads (and writes back) its settings, and the live controller writes
    // nothing while it is being made.
    SermonCaptionController& captionController() const;
    PreServiceController& preServiceController() const;

    using Change = LiveChange;
    template <typename T> void assign(T& field, const T& value, Change group) { m_changes.assign(field, value, group); }
    // Assigns, then updates the outputs, animated, whether the value changed or not.
    template <typename T> void assignAndPush(T& field, const T& value, Change group)
    {
        const Settle settle(*this);
        assign(field, value, group);
        pushOutput(true);
    }
    void changed(Change group) { m_changes.changed(group); }
    void emitChanges(unsigned pending);
    class Settle : public LiveChanges::Settle {
    public:
        explicit Settle(LiveController& controller) : LiveChanges::Settle(controller.m_changes) {}
    };

    // Runs changes as one batch: pushes made meanwhile do nothing, and the
    // outermost batch pushes once, animated.
    void batch(const std::function<void()>& changes);
    void installOutputRoles();
    void composeParts();
    bool isValidIndex(std::optional<int> index) const;
    SlidePtr slideAt(int index) const;
    SlidePtr slideAfter(int index) const;
    void applyGoLive(int index, const SongPtr& song);
    void applyStaged();
    void takeSlideOffAir();
    void setStagedBlank(bool staged);
    void setLiveIndex(std::optional<int> index);

    LiveOutputs m_outputs;
    LiveChanges m_changes;
    std::unique_ptr<LiveOutputRoles> m_roles;
    std::unique_ptr<OutputOptions> m_options;
    std::unique_ptr<MediaOnAir> m_media;
    std::unique_ptr<ClockAndNotice> m_clockAndNotice;
    std::unique_ptr<CaptureAndPage> m_captureAndPage;
    std::unique_ptr<LiveCaptionSink> m_captionSink;
    std::unique_ptr<StatePublisher> m_publisher;
    std::unique_ptr<ThumbnailGeneration> m_thumbnails;
    std::unique_ptr<SlideTemplate> m_template;
    std::unique_ptr<Crossfade> m_crossfade;
    std::unique_ptr<EditingSlide> m_editingSlide;
    std::function<QDateTime()> m_now;

    OutputMode m_outputMode = OutputMode::direct;
    std::optional<int> m_previewIndex;
    bool m_stagedBlank = false;
    std::optional<int> m_liveIndex;
    bool m_isBlack = false;
    bool m_isCleared = false;
    bool m_showsLogo = false;
    bool m_isBatching = false;
    bool m_isOutputLocked = false;
    std::optional<QDateTime> m_lockRefusedAt;

    mutable StagedSlideCopy m_stagedCopy;

    // Declared last, so they are made last and destroyed first: they refer back
    // to the fields above.
    std::unique_ptr<SlideClipboard> m_clipboard;
    std::unique_ptr<RunningOrder> m_runningOrder;
    std::unique_ptr<DocumentSession> m_editing;
    std::unique_ptr<SongEdits> m_edits;
    mutable std::unique_ptr<PreServiceController> m_preService;
    mutable std::unique_ptr<SermonCaptionController> m_captions;
};

namespace OutputModes {
// The stored words of the "outputMode" setting.
inline constexpr auto table = makeEnumTable<LiveController::OutputMode>({
    {LiveController::OutputMode::direct, "direct"},
    {LiveController::OutputMode::previewProgram, "previewProgram"},
});
} // namespace OutputModes

} // namespace vesperon
