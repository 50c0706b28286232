#pragma once

#include <RenderKit/Pictures/PictureBuffers.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <SongKit/Model/Slide.h>

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

// What one slide picture is drawn from. Two keys are equal for the same slide
// (the same object, or the same uuid and content), document size, pixel size,
// pixel ratio and theme as it draws that slide (a slide without text looks the
// same under any text template or fitting rule): equal keys share one picture.
struct SlidePictureKey {
    std::shared_ptr<const Slide> slide;
    QSizeF documentSize;
    QSize pixelSize;
    double devicePixelRatio = 1;
    SlideTheme theme;

    bool operator==(const SlidePictureKey& other) const;
};

// Draws the slides of the program outputs on a thread of its own, each key once
// while its picture is held, and hands the same picture (implicitly shared,
// never written to again) to every view that asked for it. A view asks with
// request(); the picture reaches it on the main thread, at once when it is held
// already, else as soon as the drawing thread finished it. A view wants one
// picture at a time: its newer request supersedes the older one, whose picture
// then never reaches it, and keys nobody waits for any more are never drawn.
// A picture asked for by a view that is not an audience view, smaller than the
// largest audience picture and of its shape (the stage's slide panels), is not
// drawn but scaled down from the audience picture of the same slide, which is
// drawn for it when nobody has yet and held for the audience view that asks
// next: a slide change then draws one picture, not one per size. A view may
// also name the picture it will likely ask for next (the next slide): drawn
// while nobody waits, it is held, and the change to it draws nothing.
//
// Main thread: every method is called there, and no slide is drawn there.
class ProgramRenderer : public QObject {
    Q_OBJECT

public:
    using Delivery = std::function<void(const QImage& picture)>;

    // How many pictures are held for views that ask again (another view, a
    // resize back, the slide shown again).
    static constexpr qsizetype heldPictures = 6;

    ProgramRenderer();
    ~ProgramRenderer() override;

    // The one renderer of the program's outputs.
    static ProgramRenderer& shared();

    // Asks for the picture of `key` for `receiver`, superseding its earlier
    // request. `deliver` runs on the main thread unless the receiver was
    // destroyed or asked again meanwhile; a slide that cannot be drawn gives a
    // null picture.
    void request(const SlidePictureKey& key, QObject* receiver, Delivery deliver);
    // Withdraws the receiver's pending request.
    void cancel(QObject* receiver);

    // The picture of `key` when it is held.
    std::optional<QImage> held(const SlidePictureKey& key) const;
    // Whether a picture is being drawn or waits to be, ahead of need included.
    bool isBusy() const;
    // How long the picture being drawn has been drawing; zero while none is.
    // A drawing that never ends (a picture file that never answers) shows
    // here, while every other part of the outputs goes on.
    std::chrono::milliseconds drawingFor() const;
    // Waits up to `bound` for the drawing thread to finish what it draws;
    // whether it is idle then. Blocks.
    bool waitForDrawing(std::chrono::milliseconds bound);

    // Names the picture `receiver` will likely ask for next, replacing the one
    // it named before; a key without a slide names none. Once no view waits
    // for a picture and prewarmDelayMs passed since the last was handed over
    // (the views draw their frames meanwhile), it is drawn and held, unless it
    // is held already. Only an equal key (the same slide content, size, pixel
    // ratio and theme as drawn) is given that picture later.
    void prewarm(const SlidePictureKey& key, QObject* receiver);
    static constexpr int prewarmDelayMs = 20;

    // The size an audience picture is drawn at: pixels and pixel ratio.
    struct PictureSize {
        QSize pixels;
        double devicePixelRatio = 1;
        bool operator==(const PictureSize&) const = default;
    };
    // An audience view tells the size it draws at (none: it draws no more).
    // Views that show the audience's picture scaled (the program mirror, the
    // share window) ask at the largest of these, so a change is drawn once.
    void setAudienceSize(QObject* view, std::optional<PictureSize> size);
    std::optional<PictureSize> audienceSize() const { return m_audienceSize; }

signals:
    // The largest audience size changed, or the last audience view went.
    void audienceSizeChanged();

private:
    struct Waiter {
        QPointer<QObject> receiver;
        quint64 ticket = 0;
        Delivery deliver;
    };
    // A smaller picture made from a job's picture by scaling it down.
    struct Scaled {
        SlidePictureKey key;
        QList<Waiter> waiters;
    };
    struct Job {
        SlidePictureKey key;
        QList<Waiter> waiters;
        QList<Scaled> scaled;
        // The job's picture when it is held already: only the scaling is left.
        std::optional<QImage> held;
    };

    bool isWanted(const Waiter& waiter) const;
    bool isWanted(const Job& job) const;
    // The audience-sized key a request is scaled down from, if it may be.
    std::optional<SlidePictureKey> scaledSource(const SlidePictureKey& key, QObject* receiver) const;
    void requestScaled(const SlidePictureKey& source, const SlidePictureKey& key, Waiter waiter);
    void startNext();
    void startPrewarm();
    void launch();
    void finished(const QImage& picture, const QList<QImage>& scaled);
    void hold(const SlidePictureKey& key, const QImage& picture);
    void watch(QObject* receiver);
    void updateAudienceSize();

    QThreadPool m_thread;
    // When the drawing thread began what it draws now, on m_clock; -1 while
    // it draws nothing. Written by that thread, so that a late hand-over to
    // the main thread never counts as drawing.
    QElapsedTimer m_clock;
    std::atomic<qint64> m_drawingSinceMs{-1};
    PictureBuffers m_buffers;
    QHash<QObject*, SlidePictureKey> m_prewarms;
    QTimer m_prewarmTimer;
    QList<Job> m_queue;
    std::optional<Job> m_running;
    QList<std::pair<SlidePictureKey, QImage>> m_held;
    QHash<QObject*, quint64> m_tickets;
    QHash<QObject*, PictureSize> m_audienceSizes;
    std::optional<PictureSize> m_audienceSize;
    QSet<QObject*> m_watched;
    quint64 m_nextTicket = 0;
};

} // namespace vesperon
