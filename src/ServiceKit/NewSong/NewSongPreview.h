#pragma once

#include <SongKit/Model/SongTypes.h>

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace vesperon {

// One thumbnail of the new-song sheet's preview.
struct PreviewSlide {
    // The slide's running number in the whole song, from 1.
    int number = 0;
    // The group's name on the first slide of a named group; none elsewhere.
    std::optional<QString> groupName;
    // The slide at thumbnailSize; none when the renderer made no picture.
    std::optional<QImage> image;

    bool operator==(const PreviewSlide&) const = default;
};

namespace NewSongPreview {

inline constexpr int thumbnailWidth = 320;
inline constexpr int thumbnailHeight = 180;
inline constexpr std::chrono::milliseconds settleDelay{250};

// Every slide of the song drawn at 320 × 180 with the output's default theme:
// the template the sheet chose is already in the song. Reads the song only;
// any thread, and meant for a worker: it is the slow part of the preview.
// `stale` is asked before each slide; once it answers true the rest is not
// drawn and the result is empty.
QList<PreviewSlide> renderPreviews(const Song& song, const std::function<bool()>& stale = {});

} // namespace NewSongPreview

// Keeps the preview in step with the sheet while the operator types, without
// building or drawing on the GUI thread and without drawing for every
// keystroke: after a change it waits settleDelay (unless the preview is still
// empty, so pasted lyrics show at once), takes the sheet's values on the GUI
// thread, and builds and renders the song on a worker. Each revision cancels what the one before it still had to do; a
// result made for an older revision is dropped, so a stale picture never
// replaces a newer one. Lives on the GUI thread; the wait and the worker can
// be replaced for tests.
class NewSongPreviewRefresh : public QObject {
    Q_OBJECT

public:
    // The wait between a change and its build; the real one is a single-shot QTimer.
    class Delay {
    public:
        virtual ~Delay() = default;
        // Replaces any wait still running.
        virtual void start(std::chrono::milliseconds delay, std::function<void()> elapsed) = 0;
        virtual void cancel() = 0;
    };
    // Runs the render somewhere else and hands its result back on the GUI
    // thread, never inside the call. The real one is a one-thread pool that this
    // object owns and drains when it goes, so no render outlives the sheet.
    using Worker =
        std::function<void(std::function<QList<PreviewSlide>()> render, std::function<void(QList<PreviewSlide>)> done)>;

    explicit NewSongPreviewRefresh(QObject* parent = nullptr);
    ~NewSongPreviewRefresh() override;

    void setDelay(std::unique_ptr<Delay> delay);
    void setWorker(Worker worker);

    // Called on the GUI thread: the recipe of the sheet's song as it is now,
    // over copies of its values; the recipe runs on the worker.
    std::function<std::function<SongPtr()>()> prepareSong;
    // The previews of the latest revision.
    std::function<void(const QList<PreviewSlide>&)> onPreviews;

    // The sheet is shown, or changed to a new revision; `previewsEmpty` when
    // nothing is shown yet. The revision in hand again is no change.
    void refresh(quint64 revision, bool previewsEmpty);
    // The sheet closes: nothing more is built or shown.
    void cancel();

    // How many builds and renders were started.
    int buildCount() const { return m_builds; }

private:
    void run();

    std::unique_ptr<Delay> m_delay;
    // Declared before the worker that uses it; destroyed after cancel() made
    // its render stale, so draining it waits for one slide at most.
    std::unique_ptr<QThreadPool> m_pool;
    Worker m_worker;
    std::optional<quint64> m_revision;
    // Raised by every refresh and by cancel: what a wait or a render belongs to.
    quint64 m_generation = 0;
    bool m_cancelled = false;
    int m_builds = 0;
    // The generation, read by the worker, so a render queued behind a newer one is skipped.
    std::shared_ptr<std::atomic<quint64>> m_current = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace vesperon
