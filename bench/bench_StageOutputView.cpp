// One paint of the stage monitor at 1920 × 1080 with the "덱" preset (six
// widgets: a long lyric, its notes, the next lyric, clock, countdown and a
// notice): warm, as the one-second redraw paints it, a second later each time
// so that the clock and the countdown are new (target p99 ≤ 8 ms), and after
// a new lyric, whose font size is searched anew (target p99 ≤ 16.7 ms); and
// a lyric of megabytes, current and next, on the paint after it came.
// Run with --benchmark_repetitions and read the p99 from the custom statistic.
#include <OutputKit/Stage/StageOutputView.h>

#include "BenchMain.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::gui);

const QString kLyric =
    QStringLiteral("내 영혼아 찬양하라 주님을 찬양하라 내 속에 있는 것들아 다 그 거룩한 이름을 찬양하라\n"
                   "그 모든 은택 중 하나도 잊지 말지어다 네 모든 죄악을 사하시며 네 모든 병을 고치시며");
const QString kNotes =
    QStringLiteral("2절 후 간주 8마디 — 드럼 빠지고 피아노만. 후렴 두 번 반복, 마지막 후렴은 한 키 올려서. "
                   "인도자 기도 후 바로 다음 곡으로 넘어갑니다. 조명은 후렴부터 밝게.");

StageFeed deckFeed(int lyric)
{
    StageFeed feed;
    feed.layout = StageLayout::deck();
    feed.current = StagePanel::makeText(kLyric + QStringLiteral(" %1").arg(lyric));
    feed.next = StagePanel::makeText(QStringLiteral("나의 평생에 주를 찬양하리라"));
    feed.notes = kNotes;
    feed.message = QStringLiteral("주차장 B동 차량 이동 부탁드립니다");
    feed.clock.showsCountdown = true;
    feed.clock.countdownTarget = QDateTime::currentDateTime().addSecs(300);
    return feed;
}

double percentile99(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, std::size_t(double(sorted.size()) * 0.99))];
}

void paintOnce(StageOutputView& view, QImage& target)
{
    QPainter painter(&target);
    view.paint(&painter);
}

void BM_StagePaintWarm(benchmark::State& run)
{
    StageOutputView view;
    QDateTime now = QDateTime::currentDateTime();
    view.setTimeSource([&now] { return now; });
    view.setSize(QSizeF(1920, 1080));
    view.show(deckFeed(0));
    QImage target(1920, 1080, QImage::Format_RGB32);
    paintOnce(view, target);
    std::vector<double> times;
    for (auto _ : run) {
        now = now.addSecs(1);
        QElapsedTimer timer;
        timer.start();
        paintOnce(view, target);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    run.counters["p99_ms"] = percentile99(times);
}
BENCHMARK(BM_StagePaintWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StagePaintNewLyric(benchmark::State& run)
{
    StageOutputView view;
    view.setSize(QSizeF(1920, 1080));
    view.show(deckFeed(0));
    QImage target(1920, 1080, QImage::Format_RGB32);
    paintOnce(view, target);
    std::vector<double> times;
    int lyric = 0;
    for (auto _ : run) {
        run.PauseTiming();
        view.show(deckFeed(++lyric));
        run.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        paintOnce(view, target);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    run.counters["p99_ms"] = percentile99(times);
}
BENCHMARK(BM_StagePaintNewLyric)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The worst case beside it: every lyric of Hangul syllables drawn at random,
// of a random length, so that nearly every glyph and often the size is new
// and its picture is made on this paint. Real songs repeat most syllables.
void BM_StagePaintUnseenLyric(benchmark::State& run)
{
    StageOutputView view;
    view.setSize(QSizeF(1920, 1080));
    view.show(deckFeed(0));
    QImage target(1920, 1080, QImage::Format_RGB32);
    paintOnce(view, target);
    std::vector<double> times;
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (auto _ : run) {
        run.PauseTiming();
        QString lyric;
        const int length = 20 + int(next() % 60);
        for (int i = 0; i < length; ++i)
            lyric += (i % 5 == 4) ? QChar(u' ') : QChar(char16_t(0xAC00 + next() % 11172));
        StageFeed feed = deckFeed(0);
        feed.current = StagePanel::makeText(lyric);
        view.show(feed);
        run.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        paintOnce(view, target);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    run.counters["p99_ms"] = percentile99(times);
}
BENCHMARK(BM_StagePaintUnseenLyric)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A book pasted into one slide, current on the "인도자" layout and next after
// it: its size searched, laid out and drawn on the paint after it came (in
// KiB of UTF-8 Korean, one paragraph or a line every eight words). The paint
// runs on the output host's thread: 3 MB once took it seconds, every time.
void BM_StageLongLyric(benchmark::State& run)
{
    QString text;
    const qsizetype characters = run.range(0) * 1024 / 3;
    const bool shortLines = run.range(1) != 0;
    for (int word = 0; text.size() < characters; ++word)
        text += (shortLines && word % 8 == 7) ? QStringLiteral("찬양하라\n") : QStringLiteral("찬양하라 ");
    StageFeed feed = deckFeed(0);
    feed.layout = StageLayout::leader();
    QImage target(1920, 1080, QImage::Format_RGB32);
    int lyric = 0;
    for (auto _ : run) {
        run.PauseTiming();
        StageOutputView view;
        view.setSize(QSizeF(1920, 1080));
        // A new text each time: nothing searched or drawn before is kept.
        feed.current = StagePanel::makeText(text + QString::number(++lyric));
        feed.next = StagePanel::makeText(QString::number(lyric) + text);
        view.show(feed);
        run.ResumeTiming();
        paintOnce(view, target);
    }
    run.SetBytesProcessed(run.iterations() * run.range(0) * 1024 * 2);
}
BENCHMARK(BM_StageLongLyric)
    ->ArgsProduct({{16, 1024, 3072, 7168}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
