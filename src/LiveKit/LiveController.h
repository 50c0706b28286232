#pragma once

#include <LiveKit/Control/Crossfade.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/Editor/EditingSlide.h>
#include <LiveKit/Captions/LiveCaptionSink.h>
#include <LiveKit/Captions/LiveCaptionsFace.h>
#include <LiveKit/Control/LiveChanges.h>
#include <LiveKit/Clock/LiveClockFace.h>
#include <LiveKit/Editor/LiveEditingFace.h>
#include <LiveKit/Media/LiveMediaFace.h>
#include <LiveKit/Outputs/LiveOutputRoles.h>
#include <LiveKit/Outputs/LiveOutputs.h>
#include <LiveKit/Outputs/LiveOutputsFace.h>
#include <LiveKit/Control/LivePictureFace.h>
#include <LiveKit/PreService/LivePreServiceFace.h>
#include <LiveKit/Playlists/LiveRunningOrderFace.h>
#include <LiveKit/Capture/LiveSourcesFace.h>
#include <LiveKit/Media/MediaOnAir.h>
#include <LiveKit/PreService/PreServiceController.h>
#include <LiveKit/Playlists/RunningOrder.h>
#include <LiveKit/Templates/SlideTemplate.h>
#include <LiveKit/Editor/SongEdits.h>
#include <LiveKit/Control/StagedSlideCopy.h>
#include <LiveKit/Control/StatePublisher.h>
#include <LiveKit/SlideGrid/ThumbnailGeneration.h>
#include <LiveKit/WebPages/WebPageStore.h>

#include <CaptionKit/SermonCaptionController.h>

#include <MediaKit/MediaBin/MediaItem.h>
#include <Platform/Core/EnumTable.h>
#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Clock/ClockState.h>
#include <RenderKit/Clock/MessageState.h>
#include <RenderKit/Broadcast/NDIError.h>
#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Outputs/PlaybackReading.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <RenderKit/Outputs/SystemLoad.h>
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
// published state out (values, never its parts), and its signals. This class
// keeps the core (navigation, preview and TAKE, black, clear and logo, the
// output lock, the output mode, batching); each feature's commands and
// readings come from a face of their own it derives from, which reaches its
// part only through the accessors implemented here. The parts it is composed
// of stay inside the live kit (LiveParts.h).
// Lives on the main thread; nothing here is called from another thread.
class LiveController : public QObject,
                       public LiveEditingFace,
                       public LiveRunningOrderFace,
                       public LiveMediaFace,
                       public LiveClockFace,
                       public LiveSourcesFace,
                       public LiveOutputsFace,
                       public LivePictureFace,
                       public LiveCaptionsFace,
                       public LivePreServiceFace {
    Q_OBJECT

public:
    enum class OutputMode { direct, previewProgram };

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
    // A recovered session's slide, which was on air (the logo over it when
    // showsLogo). Staged as stageSlide() does; but while the outputs still
    // show the picture an earlier run left them, or once they are found to
    // (OutputStateSink::showsEarlierPicture), that picture is this slide: it
    // is taken back as on air, so that the next slide follows it and the
    // logo key acts on the logo shown, without a picture sent. The
    // operator's first picture, or another song opened, ends the wait.
    void stageRecoveredSlide(int index, bool showsLogo);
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
    // it to the outputs; does nothing inside a batch. Outside a PuttingBack
    // it is the operator's picture (OutputStateSink::operatorTakesOver).
    void pushOutput(bool animated);

    // While alive, the output updates are the program putting back what it
    // had — a recovered session's background and outputs, a display change —
    // not the operator's choice: a picture that outputs adopted from an
    // earlier run of the program still show stays up through them. Nests.
    class PuttingBack {
    public:
        explicit PuttingBack(LiveController& controller) : m_controller(controller) { ++m_controller.m_puttingBack; }
        ~PuttingBack() { --m_controller.m_puttingBack; }
        PuttingBack(const PuttingBack&) = delete;
        PuttingBack& operator=(const PuttingBack&) = delete;

    private:
        LiveController& m_controller;
    };

    // Told after every output update (the start-up saves the session from it).
    std::function<void()> onLivePositionChanged;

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
    // awaitsEarlierOutputs() turned false.
    void earlierOutputsKnown();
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
    // The parts behind the faces.
    DocumentSession& editingPart() const override { return *m_editing; }
    SongEdits& editsPart() const override { return *m_edits; }
    EditingSlide& editingSlidePart() const override { return *m_editingSlide; }
    RunningOrder& runningOrderPart() const override { return *m_runningOrder; }
    MediaOnAir& mediaPart() const override { return *m_media; }
    ClockAndNotice& clockPart() const override { return *m_clockAndNotice; }
    CaptureAndPage& capturePart() const override { return *m_captureAndPage; }
    LiveOutputRoles& rolesPart() const override { return *m_roles; }
    OutputOptions& optionsPart() const override { return *m_options; }
    Crossfade& crossfadePart() const override { return *m_crossfade; }
    SlideTemplate& templatePart() const override { return *m_template; }
    ThumbnailGeneration& thumbnailsPart() const override { return *m_thumbnails; }
    StatePublisher& publisherPart() const override { return *m_publisher; }
    LiveCaptionSink& captionSinkPart() const override { return *m_captionSink; }
    // Made on first use, the same objects ever after: the caption controller
    // reads (and writes back) its settings, and the live controller writes
    // nothing while it is being made.
    SermonCaptionController& captionController() const override;
    PreServiceController& preServiceController() const override;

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
    void takeBackRecoveredOnAir();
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
    // The recovered slide that outputs showing an earlier run's picture show
    // (stageRecoveredSlide), until they are found to or the operator acts.
    struct RecoveredOnAir {
        LibraryItemPtr item;
        int index = 0;
        bool showsLogo = false;
    };
    std::optional<RecoveredOnAir> m_recoveredOnAir;
    bool m_isBatching = false;
    // Open PuttingBack scopes.
    int m_puttingBack = 0;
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
