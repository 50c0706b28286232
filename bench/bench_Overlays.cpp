// The overlays' per-second and per-change work: the clock's displayed-text
// check that runs every second, drawing the clock, fitting a notice (at most
// fourteen measurements however long the text) and laying out a caption.
#include <RenderKit/Captions/CaptionOverlay.h>
#include <RenderKit/Clock/ClockOverlay.h>
#include <RenderKit/Clock/MessageOverlay.h>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

// A fixed local time, so a run does not depend on the wall clock: the clock reads 10:59:30 in each
// picture drawn at it.
const QDateTime moment(QDate(2026, 12, 13), QTime(10, 59, 30), Qt::LocalTime);

// Clock, seconds and a labelled countdown all on at once. The target is 300 s after the fixed
// moment, 11:04:30, so a picture drawn at that moment has five minutes left to count.
ClockState clockAndCountdown()
{
    ClockState state;
    state.showsClock = true;
    state.showsSeconds = true;
    state.showsCountdown = true;
    state.countdownTarget = moment.addSecs(300);
    state.countdownLabel = QStringLiteral("예배 시작까지");
    return state;
}

void BM_ClockDisplayedText(benchmark::State& run)
{
    const ClockState state = clockAndCountdown();
    qint64 step = 0;
    // Each iteration asks one second later than the last, as the running check would. The
    // countdown reaches its target at step 300, and from step 301 the time asked about lies past
    // it.
    for (auto _ : run)
        benchmark::DoNotOptimize(state.displayedText(moment.addMSecs(++step * 1000)));
}
BENCHMARK(BM_ClockDisplayedText);

void BM_ClockPicture1080(benchmark::State& run)
{
    ClockOverlay overlay;
    overlay.setState(clockAndCountdown());
    for (auto _ : run)
        benchmark::DoNotOptimize(overlay.picture(QSize(1920, 1080), moment));
}
BENCHMARK(BM_ClockPicture1080)->Unit(benchmark::kMillisecond);

// Same state, size and moment as BM_ClockPicture1080 with only the shadow off, so the difference
// between the two figures is what the shadow costs.
void BM_ClockPictureWithoutShadow1080(benchmark::State& run)
{
    ClockState state = clockAndCountdown();
    state.drawsShadow = false;
    ClockOverlay overlay;
    overlay.setState(state);
    for (auto _ : run)
        benchmark::DoNotOptimize(overlay.picture(QSize(1920, 1080), moment));
}
BENCHMARK(BM_ClockPictureWithoutShadow1080)->Unit(benchmark::kMillisecond);

void BM_ClockPlacements(benchmark::State& run)
{
    const ClockState state = clockAndCountdown();
    for (auto _ : run)
        benchmark::DoNotOptimize(ClockOverlay::placements(state, QSizeF(1920, 1080), moment));
}
BENCHMARK(BM_ClockPlacements)->Unit(benchmark::kMicrosecond);

// The argument is how many times the sentence is repeated, joined by spaces into one notice: 1, 4
// and 40 show how the fitting grows with length. The notice is built before the loop and stays
// untimed.
void BM_NoticeFitting(benchmark::State& run)
{
    QStringList words;
    for (int i = 0; i < run.range(0); ++i)
        words << QStringLiteral("오늘 예배 후 친교실에서 점심 식사가 있습니다");
    const MessageState notice{words.join(' '), MessageState::Style::lowerThird, true,
                              MessageState::Destination::audience};
    for (auto _ : run)
        benchmark::DoNotOptimize(MessageOverlay::layout(notice, QSizeF(1920, 1080)));
}
BENCHMARK(BM_NoticeFitting)->Arg(1)->Arg(4)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_CaptionBand(benchmark::State& run)
{
    // The line break makes the band hold at least two lines.
    const QString caption = QStringLiteral("하나님이 세상을 이처럼 사랑하사\n독생자를 주셨으니");
    for (auto _ : run)
        benchmark::DoNotOptimize(CaptionOverlay::band(caption, QSizeF(1920, 1080)));
}
BENCHMARK(BM_CaptionBand)->Unit(benchmark::kMicrosecond);

} // namespace
