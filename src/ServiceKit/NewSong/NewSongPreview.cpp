#include "NewSongPreview.h"

#include <MediaKit/Playback/FutureHandoff.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace vesperon {

QList<PreviewSlide> NewSongPreview::renderPreviews(const Song& song, const std::function<bool()>& stale)
{
    QList<PreviewSlide> result;
    int number = 0;
    for (const SlideGroupPtr& group : song.groups) {
        bool first = true;
        for (const SlidePtr& slide : group->slides) {
            if (stale && stale())
                return {};
            PreviewSlide entry;
            entry.number = ++number;
            if (first && !group->name.isEmpty())
                entry.groupName = group->name;
            first = false;
            entry.image = SlideRenderer::render(*slide, song.authoredSize, QSizeF(thumbnailWidth, thumbnailHeight),
                                                SlideTheme::sanctuary());
            result.append(std::move(entry));
        }
    }
    return result;
}

namespace {

class TimerDelay : public NewSongPreviewRefresh::Delay {
public:
    TimerDelay() { m_timer.setSingleShot(true); }

    void start(std::chrono::milliseconds delay, std::function<void()> elapsed) override
    {
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(elapsed));
        m_timer.start(delay);
    }
    void cancel() override
    {
        m_timer.stop();
        m_timer.disconnect();
    }

private:
    QTimer m_timer;
};

} // namespace

NewSongPreviewRefresh::NewSongPreviewRefresh(QObject* parent)
    : QObject(parent), m_delay(std::make_unique<TimerDelay>()), m_pool(std::make_unique<QThreadPool>())
{
    // One thread: renders of a burst run one after another, the stale ones
    // skipped, and never on Qt's global pool, which others fill.
    m_pool->setMaxThreadCount(1);
    m_pool->setObjectName(QStringLiteral("NewSongPreview"));
    m_worker = [this](std::function<QList<PreviewSlide>()> render, std::function<void(QList<PreviewSlide>)> done) {
        whenFinished(this, QtConcurrent::run(m_pool.get(), std::move(render)), std::move(done));
    };
}

NewSongPreviewRefresh::~NewSongPreviewRefresh()
{
    cancel();
    // The render reads fonts and the renderer's caches, which go with the
    // application: it must have ended before this object does.
    m_pool->waitForDone();
}

void NewSongPreviewRefresh::setDelay(std::unique_ptr<Delay> delay)
{
    if (m_delay)
        m_delay->cancel();
    m_delay = std::move(delay);
}

void NewSongPreviewRefresh::setWorker(Worker worker)
{
    m_worker = std::move(worker);
}

void NewSongPreviewRefresh::refresh(quint64 revision, bool previewsEmpty)
{
    // One task per revision: asking again for the one in hand changes nothing.
    if (!m_cancelled && m_revision == revision)
        return;
    m_cancelled = false;
    m_revision = revision;
    m_current->store(++m_generation);
    m_delay->cancel();
    if (previewsEmpty) {
        run();
        return;
    }
    m_delay->start(NewSongPreview::settleDelay, [this, generation = m_generation] {
        if (!m_cancelled && generation == m_generation)
            run();
    });
}

void NewSongPreviewRefresh::cancel()
{
    m_cancelled = true;
    // A render still queued sees that it is stale and draws nothing.
    m_current->store(++m_generation);
    if (m_delay)
        m_delay->cancel();
}

void NewSongPreviewRefresh::run()
{
    if (!prepareSong)
        return;
    std::function<SongPtr()> build = prepareSong();
    if (!build)
        return;
    ++m_builds;
    auto render = [build = std::move(build), generation = m_generation, current = m_current]() -> QList<PreviewSlide> {
        if (current->load() != generation)
            return {};
        // The song is this render's alone: nobody else holds or changes it.
        const SongPtr song = build();
        if (!song)
            return {};
        return NewSongPreview::renderPreviews(*song, [&] { return current->load() != generation; });
    };
    m_worker(std::move(render), [this, generation = m_generation](const QList<PreviewSlide>& previews) {
        if (m_cancelled || generation != m_generation)
            return;
        if (onPreviews)
            onPreviews(previews);
    });
}

} // namespace vesperon

#include "moc_NewSongPreview.cpp"
