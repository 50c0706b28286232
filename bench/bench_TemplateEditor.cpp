// The template editor's two costs: the 640 × 360 preview drawn again after a
// change of the draft (a slider step of the font size, warm: the song and
// its fonts already used), median and 99th percentile as counters, aim p99
// within 8 ms so that sliders stay smooth; and an apply-to-files run over 500
// small native songs of two slides each, in files per second.
#include "BenchMain.h"

#include <ServiceKit/Templates/TemplateStore.h>
#include <ServiceKit/Templates/TemplateBake.h>
#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::gui);

double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples.at(std::size_t(double(samples.size() - 1) * fraction));
}

SongPtr koreanSong(int slides)
{
    QList<SlidePtr> list;
    for (int i = 0; i < slides; ++i) {
        auto slide = std::make_shared<Slide>(QStringLiteral("s%1").arg(i), QString(), QString(), QString(), true,
                                             RVColor::black, std::nullopt, QList<SlideElement>{});
        slide->addTextElement(QStringLiteral("주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때"),
                              RVRect3D{96, 86, 0, 1728, 908});
        list.append(slide);
    }
    return std::make_shared<Song>(QStringLiteral("U"), QStringLiteral("찬양"), std::nullopt, std::nullopt,
                                  QSizeF(1920, 1080), CCLIInfo{},
                                  QList<SlideGroupPtr>{std::make_shared<SlideGroup>(
                                      QStringLiteral("g"), QStringLiteral("1절"), RVColor::clear, list)},
                                  QList<SongArrangement>{}, std::nullopt);
}

// What the preview does after each draft change: the first slide with text
// drawn with the draft, the slide's own background left out.
void BM_PreviewPerDraftChange(benchmark::State& run)
{
    const SongPtr song = koreanSong(2);
    const SlidePtr slide = song->slides().first();
    TextTemplate draft = TemplateStore::builtIns().first();
    SlideTheme theme = SlideTheme::sanctuary();
    theme.showsBackground = false;
    theme.fallbackBackgroundColor = RVColor::clear;
    theme.textTemplate = draft;
    benchmark::DoNotOptimize(SlideRenderer::render(*slide, song->authoredSize, QSizeF(640, 360), theme));
    std::vector<double> samples;
    int step = 0;
    for (auto _ : run) {
        draft.fontSize = 60 + (step++ % 120);
        theme.textTemplate = draft;
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(SlideRenderer::render(*slide, song->authoredSize, QSizeF(640, 360), theme));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        samples.push_back(ms);
        run.SetIterationTime(ms / 1000);
    }
    run.counters["median_ms"] = percentile(samples, 0.5);
    run.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_PreviewPerDraftChange)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_ApplyTo500Files(benchmark::State& run)
{
    TextTemplate red = TextTemplate::empty(QStringLiteral("빨강"));
    red.textColor = RVColor{1, 0, 0, 1};
    red.fontSize = 80;
    for (auto _ : run) {
        run.PauseTiming();
        QTemporaryDir dir;
        QList<QUrl> files;
        const SongPtr song = koreanSong(2);
        for (int i = 0; i < 500; ++i) {
            const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("곡 %1.vesperon").arg(i)));
            song->write(url);
            files.append(url);
        }
        const QUrl backup = TemplateBake::backupFolder(QUrl::fromLocalFile(dir.path()));
        run.ResumeTiming();
        const TemplateApplier::Result result = TemplateApplier::applyAndSave(red, files, backup);
        if (result.documentsChanged != 500)
            run.SkipWithError("not every file was written");
    }
    run.SetItemsProcessed(run.iterations() * 500);
}
BENCHMARK(BM_ApplyTo500Files)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
