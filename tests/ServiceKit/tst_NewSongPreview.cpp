// The new-song sheet's preview: the thumbnails numbered and labelled by group,
// and the refresh that waits out a burst of edits, fills an empty preview at
// once, renders off the GUI thread and never lets an older result replace a
// newer one. The wait and the worker are fakes the test drives, except in the
// last test, which runs the real ones.
#include <ServiceKit/NewSong/NewSongPreview.h>
#include <ServiceKit/NewSong/NewSongSheet.h>

#include "../Support/InkBounds.h"

#include <RenderKit/Slides/SlideRenderer.h>
#include <SongKit/Model/Song.h>

#include <QTest>

#include <deque>

using namespace vesperon;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A wait on a clock the test moves.
class FakeDelay : public NewSongPreviewRefresh::Delay {
public:
    struct State {
        std::chrono::milliseconds now{0};
        std::optional<std::chrono::milliseconds> deadline;
        std::function<void()> elapsed;
        std::chrono::milliseconds lastDelay{0};
    };
    explicit FakeDelay(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void start(std::chrono::milliseconds delay, std::function<void()> elapsed) override
    {
        m_state->deadline = m_state->now + delay;
        m_state->elapsed = std::move(elapsed);
        m_state->lastDelay = delay;
    }
    void cancel() override
    {
        m_state->deadline.reset();
        m_state->elapsed = nullptr;
    }

private:
    std::shared_ptr<State> m_state;
};

void passTime(FakeDelay::State& clock, std::chrono::milliseconds by)
{
    clock.now += by;
    if (clock.deadline && clock.now >= *clock.deadline) {
        clock.deadline.reset();
        auto elapsed = std::move(clock.elapsed);
        elapsed();
    }
}

struct Job {
    std::function<QList<PreviewSlide>()> render;
    std::function<void(QList<PreviewSlide>)> done;
};

// The song a sheet with these lyrics would show.
SongPtr songOf(const QString& lyrics)
{
    NewSongSheet sheet({}, false);
    sheet.title = u"미리보기"_s;
    sheet.setLyrics(lyrics);
    return sheet.buildSong(std::nullopt, {});
}

// The refresh under test with a fake wait and a worker that keeps its jobs
// until the test finishes them; every song it builds is numbered.
struct Rig {
    NewSongPreviewRefresh refresh;
    std::shared_ptr<FakeDelay::State> clock = std::make_shared<FakeDelay::State>();
    std::deque<Job> jobs;
    QList<int> shown;
    int built = 0;

    Rig()
    {
        refresh.setDelay(std::make_unique<FakeDelay>(clock));
        refresh.setWorker([this](auto render, auto done) { jobs.push_back({std::move(render), std::move(done)}); });
        // Song n has n slides, so a result tells which build it came from.
        refresh.prepareSong = [this] {
            ++built;
            QStringList stanzas;
            for (int i = 0; i < built; ++i)
                stanzas.append(u"줄 %1"_s.arg(i));
            return [lyrics = stanzas.join(u"\n\n"_s)] { return songOf(lyrics); };
        };
        refresh.onPreviews = [this](const QList<PreviewSlide>& previews) { shown.append(int(previews.size())); };
    }
    void finish(size_t index)
    {
        Job job = std::move(jobs.at(index));
        jobs.erase(jobs.begin() + qsizetype(index));
        job.done(job.render());
    }
};

} // namespace

class tst_NewSongPreview : public QObject {
    Q_OBJECT

private slots:
    void renderPreviews_data()
    {
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("entries");
        QTest::newRow("no header") << u"가\n나\n\n다\n\n라"_s << u"1 2 3"_s;
        QTest::newRow("headers") << u"1절\n가\n\n나\n\n후렴\n다\n\n2절\n라"_s << u"1:1절 2 3:후렴 4:2절"_s;
        QTest::newRow("lines before the first header") << u"가\n\n후렴\n나"_s << u"1 2:후렴"_s;
        QTest::newRow("nothing") << u"\n \n"_s << QString();
    }
    void renderPreviews()
    {
        QFETCH(QString, lyrics);
        const QList<PreviewSlide> previews = NewSongPreview::renderPreviews(*songOf(lyrics));
        QStringList entries;
        for (const PreviewSlide& preview : previews) {
            entries.append(QString::number(preview.number) +
                           (preview.groupName ? u":"_s + *preview.groupName : QString()));
            QVERIFY(preview.image);
            QCOMPARE(preview.image->size(), QSize(320, 180));
            // White text, centred, on the black ground.
            const QRect ink = test::inkBounds(*preview.image, Qt::black);
            QVERIFY2(!ink.isEmpty() && ink.left() < 160 && ink.right() > 160 && ink.top() > 0 && ink.bottom() < 179,
                     qPrintable(u"ink %1,%2 %3×%4"_s.arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        }
        QTEST(entries.join(u' '), "entries");
    }

    // A render made stale part-way stops drawing and shows nothing.
    void staleRenderStopsBetweenSlides()
    {
        int asked = 0;
        const QList<PreviewSlide> previews =
            NewSongPreview::renderPreviews(*songOf(u"가\n\n나\n\n다\n\n라"_s), [&asked] { return ++asked > 2; });
        QVERIFY(previews.isEmpty());
        QCOMPARE(asked, 3);
    }

    // The sheet closing while its render runs: the render is over when the
    // refresh is gone, since what it reads goes with the application.
    void destroyingWaitsForTheRunningRender()
    {
        const quint64 before = SlideRenderer::renderCounts().total;
        {
            NewSongPreviewRefresh refresh;
            NewSongSheet sheet({}, false);
            sheet.setLyrics(QStringList(200, u"가사 한 줄\n"_s).join(u'\n'));
            refresh.prepareSong = [&sheet] { return sheet.recipe(std::nullopt, {}); };
            refresh.refresh(1, true);
            QTRY_VERIFY(SlideRenderer::renderCounts().total > before);
        }
        const quint64 afterDestruction = SlideRenderer::renderCounts().total;
        QTest::qWait(50);
        QCOMPARE(SlideRenderer::renderCounts().total, afterDestruction);
    }

    // The first filling shows at once; later edits wait for a pause.
    void firstFillingHasNoWait()
    {
        Rig rig;
        rig.refresh.refresh(1, true);
        QCOMPARE(rig.built, 1);
        QCOMPARE(rig.clock->deadline, std::nullopt);
        rig.finish(0);
        QCOMPARE(rig.shown, QList<int>{1});
        // The same revision asked for again (the sheet shown again) is no new task.
        rig.refresh.refresh(1, false);
        QCOMPARE(rig.built, 1);
        QCOMPARE(rig.clock->deadline, std::nullopt);
    }

    // Twenty edits 100 ms apart over a shown preview: one build and one render,
    // 250 ms after the last edit.
    void burstGivesOneRenderAfterTheLast()
    {
        Rig rig;
        for (quint64 revision = 1; revision <= 20; ++revision) {
            rig.refresh.refresh(revision, false);
            passTime(*rig.clock, 100ms);
        }
        QCOMPARE(rig.built, 0);
        QCOMPARE(rig.clock->lastDelay, 250ms);
        passTime(*rig.clock, 140ms);
        QCOMPARE(rig.built, 0);
        passTime(*rig.clock, 10ms);
        QCOMPARE(rig.built, 1);
        QCOMPARE(rig.jobs.size(), 1u);
        rig.finish(0);
        QCOMPARE(rig.shown, QList<int>{1});
    }

    // Whichever render ends first, only the newest revision's result is shown.
    void staleResultNeverReplacesNewer_data()
    {
        QTest::addColumn<bool>("newerFinishesFirst");
        QTest::newRow("older finishes first") << false;
        QTest::newRow("newer finishes first") << true;
    }
    void staleResultNeverReplacesNewer()
    {
        QFETCH(bool, newerFinishesFirst);
        Rig rig;
        rig.refresh.refresh(1, true);
        rig.refresh.refresh(2, true);
        QCOMPARE(rig.jobs.size(), 2u);
        if (newerFinishesFirst) {
            rig.finish(1);
            rig.finish(0);
        } else {
            rig.finish(0);
            rig.finish(0);
        }
        QCOMPARE(rig.shown, QList<int>{2});
    }

    // A render that had not started when a newer revision came draws nothing.
    void queuedStaleRenderIsSkipped()
    {
        Rig rig;
        rig.refresh.refresh(1, true);
        rig.refresh.refresh(2, true);
        QCOMPARE(rig.jobs.at(0).render().size(), 0);
        QCOMPARE(rig.jobs.at(1).render().size(), 2);
    }

    // Closing the sheet: the wait is called off and a render in flight shows nothing.
    void cancelDropsEverything()
    {
        Rig rig;
        rig.refresh.refresh(1, true);
        rig.refresh.refresh(2, false);
        rig.refresh.cancel();
        passTime(*rig.clock, 1s);
        QCOMPARE(rig.built, 1);
        rig.finish(0);
        QVERIFY(rig.shown.isEmpty());
    }

    // The real wait and worker: the thumbnails arrive through the event loop,
    // built and drawn off the GUI thread, from the sheet as it was when asked.
    void realWorkerRendersOffTheGuiThread()
    {
        NewSongPreviewRefresh refresh;
        QList<QList<PreviewSlide>> shown;
        NewSongSheet sheet({}, false);
        sheet.setLyrics(u"1절\n가\n나\n\n후렴\n다"_s);
        refresh.prepareSong = [&sheet] { return sheet.recipe(std::nullopt, {}); };
        refresh.onPreviews = [&shown](const QList<PreviewSlide>& previews) { shown.append(previews); };
        const quint64 onMainThread = SlideRenderer::renderCounts().onMainThread;
        refresh.refresh(1, true);
        sheet.setLyrics(u"다른 가사"_s);
        QVERIFY(shown.isEmpty());
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.first().size(), 2);
        QCOMPARE(shown.first().at(1).groupName, std::optional(u"후렴"_s));
        refresh.refresh(2, false);
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(SlideRenderer::renderCounts().onMainThread, onMainThread);
    }
};

QTEST_MAIN(tst_NewSongPreview)
#include "tst_NewSongPreview.moc"
