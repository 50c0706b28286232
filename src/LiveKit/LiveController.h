#pragma once

#include <LiveKit/LiveChanges.h>
#include <LiveKit/LiveOutputRoles.h>
#include <LiveKit/LiveOutputs.h>
#include <LiveKit/MediaOnAir.h>
#include <LiveKit/OutputOptions.h>

#include <MediaKit/MediaItem.h>
#include <MediaKit/MediaRelocation.h>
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

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesperon {

class AudioEngine;
class MediaSettings;
class DocumentSession;
class RunningOrder;
class SlideClipboard;
class SongEdits;

// The one owner of what the outputs show. Windows, the phone remote, the
// panel cards and the service aids change the picture only by calling it; it
// keeps the on-air and staged items, decides every change under the output
// lock and hands the outputs exactly one OutputState per on-air operation.
//
// Guarantees: an operation refused by the output lock records the moment in
// lockRefusedAt and changes nothing else; the slides on air are independent
// copies, so edits of the open song never change the picture by themselves;
// observers hear of a field group only after a batch of changes has settled.
// Lives on the main thread; nothing here is called from another thread.
class LiveController : public QObject {
    Q_OBJECT

public:
    enum class OutputMode { direct, previewProgram };

    struct OpenSlide {
        SlideGroupPtr group;
        SlidePtr slide;
        bool operator==(const OpenSlide&) const = default;
    };

    // Shares ownership of the output ports and installs its callbacks on them;
    // reads the stored output mode and crossfade length. Opens no window,
    // pushes nothing. Every port is required.
    explicit LiveController(LiveOutputs outputs, QObject* parent = nullptr);
    ~LiveController() override;

    // Which display carries the audience, stage and broadcast outputs.
    LiveOutputRoles& roles() const { return *m_roles; }
    // The clock the controller reads "now" from (UTC); tests fix it.
    void setTimeSource(std::function<QDateTime()> now);
    QDateTime now() const;

    // Open song: opening goes through its editing cycle, which also saves,
    // undoes, closes and deletes songs; the slide and group edits and the
    // clipboard; the running order of the playlist's songs.
    void open(const LibraryItemPtr& item);
    DocumentSession& editing() const { return *m_editing; }
    SongEdits& edits() const { return *m_edits; }
    RunningOrder& runningOrder() const { return *m_runningOrder; }
    LibraryItemPtr openItem() const { return m_openItem; }
    SongPtr openDocument() const { return m_openDocument; }
    const QList<OpenSlide>& openSlides() const { return m_openSlides; }

    // MARK: the open song's editing cycle
    // What DocumentSession changes here: the open song, its library item and
    // its listed slides (observers hear of them once the outermost batch has
    // settled), the live position re-pointed into the list after an edit, and
    // the content revision the staged copy is judged by.
    void setOpenItem(const LibraryItemPtr& item);
    void setOpenDocument(const SongPtr& document);
    void setOpenSlides(const QList<OpenSlide>& slides);
    void relocateLiveIndex(std::optional<int> index);
    void noteOpenSongContentChanged();
    // While alive, changes are batched: observers hear of them when the
    // outermost batch ends, so they never see half an operation.
    class Batch : public LiveChanges::Settle {
    public:
        explicit Batch(LiveController& controller) : LiveChanges::Settle(controller.m_changes) {}
    };

    // Output mode, stored under "outputMode"; every assignment re-bases the staged slide.
    OutputMode outputMode() const { return m_outputMode; }
    void setOutputMode(OutputMode mode);

    // Crossfade length in tenths of a second, 0…30, stored under "transitionTenths".
    int transitionTenths() const { return m_transitionTenths; }

    // The text template every output restyles slide text with; none for the
    // slides' own styles. Every assignment re-themes the outputs.
    const std::optional<TextTemplate>& textTemplate() const { return m_template; }
    void setTemplate(const std::optional<TextTemplate>& value);
    void applyTemplate();
    // Raised whenever every slide thumbnail must be drawn again.
    quint64 thumbnailGeneration() const { return m_thumbnailGeneration; }
    void invalidateThumbnails();
    void setTransitionTenths(int tenths);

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
    SlidePtr stagedSlideCopy(const SlidePtr& slide) const;

    std::optional<int> liveIndex() const { return m_liveIndex; }
    std::optional<int> previewIndex() const { return m_previewIndex; }
    void setPreviewIndex(std::optional<int> index);
    bool stagedBlank() const { return m_stagedBlank; }
    // MARK: monitors
    // The preview's cancel button: the staged blank is dropped, nothing goes on air.
    void cancelStagedBlank();
    // Takes the background or the foreground medium off air with a crossfade;
    // while the output is locked only the refusal is recorded.
    enum class MediaLayer { background, foreground };
    void clearMediaUnlessLocked(MediaLayer layer);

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

    // MARK: live caption
    // The sermon caption typed live, which of it and the slide text the
    // caption-only outputs show, and whether the audience displays show it in
    // their caption band. Each change goes out in the on-air state; the same
    // value again does nothing. The lock is not consulted: captions follow
    // the speaker, not the slides.
    const QString& liveCaption() const { return m_liveCaption; }
    void setLiveCaption(const QString& text);
    CaptionPriority captionPriority() const { return m_captionPriority; }
    void setCaptionPriority(CaptionPriority priority);
    bool captionsOnAudience() const { return m_captionsOnAudience; }
    void setCaptionsOnAudience(bool shows);

    // Output lock.
    void toggleOutputLock();
    bool isOutputLocked() const { return m_isOutputLocked; }
    std::optional<QDateTime> lockRefusedAt() const { return m_lockRefusedAt; }

    // Clock, countdown and notice.
    const ClockState& clock() const { return m_clock; }
    // Pushes, not animated, changed or not.
    void setClock(const ClockState& clock);
    const std::optional<ClockState>& stagedClock() const { return m_stagedClock; }
    // Stores without a push: the preview shows the live clock.
    void setStagedClock(const std::optional<ClockState>& clock);
    void editClock(const std::function<void(ClockState&)>& edit);
    void setCountdownZeroBehavior(ClockState::ZeroBehavior behavior);
    void setShowsClock(bool shows);
    void setShowsCountdown(bool shows);
    void startCountdown(int minutes);
    void pauseCountdown();
    void resumeCountdown();
    void stopCountdown();
    void startCountdownUntil(const QDateTime& target, const QString& label);
    const MessageState& message() const { return m_message; }
    // Pushes, animated, changed or not; the lock is not consulted.
    void setMessage(const MessageState& message);
    void showMessage();
    void hideMessage();

    // Media on air and staged: the cues, the transport and its adjustments.
    MediaOnAir& media() const { return *m_media; }
    void setBackground(const MediaItem& item);
    void stageBackground(const MediaItem& item);
    void stageMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior);
    void showMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior);
    void handleMediaEndedBlack();

    // Window capture and web page on air.
    void stageCapture();
    void showCaptureLive();
    void commitStagedCapture();
    void stopCapture();
    void stageWebPage();
    void showWebPageLive();
    void commitStagedWebPage();
    bool captureLive() const { return m_captureLive; }
    bool stagedCapture() const { return m_stagedCapture; }
    bool webPageLive() const { return m_webPageLive; }
    bool stagedWebPage() const { return m_stagedWebPage; }
    const std::optional<QUrl>& webPageURL() const { return m_webPageURL; }
    void setWebPageURL(const std::optional<QUrl>& url);

    // MARK: capture and web page requests
    // The item becomes the slide's stored background (an edit of the open
    // song) and goes on air as the background in direct mode, or is staged in
    // preview/program; while the output is locked only the slide changes.
    void setSlideBackground(const MediaItem& item, int slideIndex);
    // The slide the slide editor opens on; observers hear only of a change.
    std::optional<int> editingSlideIndex() const { return m_editingSlideIndex; }
    void setEditingSlideIndex(std::optional<int> index);
    // After the media folder moved: the cues on air and staged follow their
    // files, so the next session snapshot records where the files are now.
    // Always succeeds; a cue whose file did not move keeps its address.
    bool relocateMedia(const MediaRelocation& relocation);
    // The capture card: without a running capture asks the operator to pick a
    // window; with one, stages it (preview/program) or puts it on air (direct).
    void showCapture();
    // The current page: staged (preview/program) or on air (direct); nothing without an address.
    void showWebPage();

    // The picture last handed to the outputs.
    const OutputState& state() const { return m_state; }
    // The same picture as the one record every subscriber received: a fresh
    // record for each output update, never changed afterwards, so a holder
    // may keep it (or hand it to another thread) as long as it likes.
    const std::shared_ptr<const OutputState>& publishedState() const { return m_published; }
    // Told after the outputs at every output update, with the published record.
    // The subscription ends when the context object goes away.
    using StateSubscriber = std::function<void(const std::shared_ptr<const OutputState>& state, bool animated)>;
    void subscribe(QObject* context, StateSubscriber subscriber);
    bool isBatching() const { return m_isBatching; }
    // The central output update: copies the on-air fields into state and hands
    // it to the outputs; does nothing inside a batch.
    void pushOutput(bool animated);

    // Told after every output update (the start-up saves the session from it).
    std::function<void()> onLivePositionChanged;

    // The operator's output options: share and broadcast windows, NDI, the
    // broadcast look, the meters and the sound device.
    OutputOptions& outputOptions() const { return *m_options; }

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

private:
    enum class StagedSource { capture, webPage };
    void stageSource(StagedSource source);
    void commitSource(StagedSource source);

    using Change = LiveChange;
    template <typename T> void assign(T& field, const T& value, Change group) { m_changes.assign(field, value, group); }
    void changed(Change group) { m_changes.changed(group); }
    void emitChanges(unsigned pending);
    class Settle : public LiveChanges::Settle {
    public:
        explicit Settle(LiveController& controller) : LiveChanges::Settle(controller.m_changes) {}
    };

    // Runs changes as one batch: pushes made meanwhile do nothing, and the
    // outermost batch pushes once, animated.
    void batch(const std::function<void()>& changes);
    // True, after recording the refusal, when the output lock forbids the operation.
    bool refusedByLock();

    void installOutputRoles();
    bool isValidIndex(std::optional<int> index) const;
    SlidePtr slideAt(int index) const;
    SlidePtr slideAfter(int index) const;
    void applyGoLive(int index, const SongPtr& song);
    void applyStaged();
    void takeSlideOffAir();
    void applyShowMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior);
    void setCaptureLive(bool live);
    void setWebPageLive(bool live);
    void setStagedCapture(bool staged);
    void setStagedWebPage(bool staged);
    void setStagedBlank(bool staged);
    void setLiveIndex(std::optional<int> index);
    void setStateSlides(SlidePtr slide, SlidePtr next);
    void setShows(bool shows, bool ClockState::*part, bool ClockState::*otherPart);

    LiveOutputs m_outputs;
    LiveChanges m_changes;
    std::unique_ptr<LiveOutputRoles> m_roles;
    std::unique_ptr<OutputOptions> m_options;
    std::unique_ptr<MediaOnAir> m_media;
    std::function<QDateTime()> m_now;

    LibraryItemPtr m_openItem;
    SongPtr m_openDocument;
    QList<OpenSlide> m_openSlides;
    int m_contentRevision = 0;

    OutputMode m_outputMode = OutputMode::direct;
    std::optional<int> m_previewIndex;
    bool m_stagedBlank = false;
    bool m_captureLive = false;
    bool m_stagedCapture = false;
    std::optional<QUrl> m_webPageURL;
    bool m_webPageLive = false;
    bool m_stagedWebPage = false;
    std::optional<int> m_liveIndex;
    std::optional<int> m_editingSlideIndex;
    OutputState m_state;
    std::shared_ptr<const OutputState> m_published;
    struct Subscription {
        QPointer<QObject> context;
        StateSubscriber subscriber;
    };
    std::vector<Subscription> m_subscriptions;
    ClockState m_clock;
    std::optional<ClockState> m_stagedClock;
    int m_transitionTenths = 4;
    std::optional<TextTemplate> m_template;
    quint64 m_thumbnailGeneration = 0;
    bool m_isBlack = false;
    bool m_isCleared = false;
    bool m_showsLogo = false;
    quint64 m_logoGeneration = 0;
    QString m_liveCaption;
    CaptionPriority m_captionPriority = CaptionPriority::slide;
    bool m_captionsOnAudience = false;
    bool m_isBatching = false;
    MessageState m_message;
    bool m_isOutputLocked = false;
    std::optional<QDateTime> m_lockRefusedAt;

    struct StagedCopy {
        SlidePtr source;
        SlidePtr copy;
        int revision = 0;
    };
    mutable std::optional<StagedCopy> m_stagedCopy;

    // Declared last, so they are made last and destroyed first: they refer back
    // to the fields above.
    std::unique_ptr<SlideClipboard> m_clipboard;
    std::unique_ptr<RunningOrder> m_runningOrder;
    std::unique_ptr<DocumentSession> m_editing;
    std::unique_ptr<SongEdits> m_edits;
};

namespace OutputModes {
// The stored words of the "outputMode" setting.
inline constexpr auto table = makeEnumTable<LiveController::OutputMode>({
    {LiveController::OutputMode::direct, "direct"},
    {LiveController::OutputMode::previewProgram, "previewProgram"},
});
QString toString(LiveController::OutputMode mode);
std::optional<LiveController::OutputMode> fromString(const QString& raw);
} // namespace OutputModes

} // namespace vesperon
