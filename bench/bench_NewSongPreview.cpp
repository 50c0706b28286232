// The new-song sheet while the operator types 40 slides of Korean lyrics:
// what one keystroke costs the GUI thread (the lyrics taken, the slide count
// and "만들기" worked out again, and the preview's recipe taken over copies of
// the values), and what the preview's worker does once per refresh: the song
// built, then all thumbnails rendered at 320 × 180. Median and 99th
// percentile of each as counters. Aims: the keystroke within 4 ms, the
// worker's part within the 250 ms the preview waits.
#include "BenchMain.h"

#include <ServiceKit/NewSong/NewSongPreview.h>
#include <ServiceKit/NewSong/NewSongSheet.h>
#include <SongKit/Model/Song.h>

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::gui);

// 20 stanzas of four lines under headers, two slides each at two lines a slide.
QString fortySlides()
{
    const QStringList lines{QStringLiteral("은혜로 날 보듬으시고"),       QStringLiteral("사랑으로 날 이끄시네"),
                            QStringLiteral("주 하나님 지으신 모든 세계"), QStringLiteral("내 마음 속에 그리어 볼 때"),
                            QStringLiteral("하늘의 별 울려 퍼지는 뇌성"), QStringLiteral("주님의 권능 우주에 찼네")};
    QString text;
    for (int stanza = 0; stanza < 20; ++stanza) {
        text += (stanza % 2 ? QStringLiteral("후렴") : QString::number(stanza / 2 + 1) + QStringLiteral("절")) +
                QLatin1Char('\n');
        for (int line = 0; line < 4; ++line)
            text += lines.at((stanza + line) % lines.size()) + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text;
}

double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples.at(std::size_t(double(samples.size() - 1) * fraction));
}

NewSongSheet typingSheet()
{
    NewSongSheet sheet({}, false);
    sheet.title = QStringLiteral("은혜");
    sheet.setLyrics(fortySlides());
    return sheet;
}

// One keystroke at the end of the lyrics and what the view asks of the state after it.
void BM_Keystroke(benchmark::State& run)
{
    NewSongSheet sheet = typingSheet();
    // Typed at the end of the last line, so the count stays at 40.
    const QString lyrics = sheet.lyrics().trimmed();
    std::vector<double> samples;
    int index = 0;
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        sheet.setLyrics(lyrics + QString(QChar(u'가' + (index++ % 100))));
        benchmark::DoNotOptimize(sheet.slideCount());
        benchmark::DoNotOptimize(sheet.canSave());
        benchmark::DoNotOptimize(sheet.recipe(std::nullopt, {}));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        samples.push_back(ms);
        run.SetIterationTime(ms / 1000);
    }
    run.counters["slides"] = sheet.slideCount();
    run.counters["median_ms"] = percentile(samples, 0.5);
    run.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_Keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// The worker's first step: the song built from the recipe.
void BM_BuildSong(benchmark::State& run)
{
    const NewSongSheet sheet = typingSheet();
    std::vector<double> samples;
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(sheet.buildSong(std::nullopt, {}));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        samples.push_back(ms);
        run.SetIterationTime(ms / 1000);
    }
    run.counters["median_ms"] = percentile(samples, 0.5);
    run.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_BuildSong)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The worker's whole share: the song built and its 40 thumbnails drawn.
void BM_BuildAndRenderPreviews(benchmark::State& run)
{
    const std::function<SongPtr()> recipe = typingSheet().recipe(std::nullopt, {});
    const SongPtr song = recipe();
    std::vector<double> samples;
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(NewSongPreview::renderPreviews(*recipe()));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        samples.push_back(ms);
        run.SetIterationTime(ms / 1000);
    }
    run.counters["slides"] = double(song->slides().size());
    run.counters["median_ms"] = percentile(samples, 0.5);
    run.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_BuildAndRenderPreviews)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
