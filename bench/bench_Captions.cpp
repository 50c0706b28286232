// The sermon caption's hot paths. Composer and publish: the cost of one
// recognition result must stay flat however long the sermon runs, so the
// same mix of guesses and final results is timed per result after 1,000 and
// after 20,000. Microphone tap: level and 16 kHz mono conversion of one
// 4096-frame buffer (48 kHz stereo float, what a USB microphone delivers),
// which must stay far below a millisecond.
#include "BenchMain.h"

#include <CaptionKit/CaptionSink.h>
#include <CaptionKit/MicrophoneTap.h>
#include <CaptionKit/SermonCaptionController.h>

#include <QAudioFormat>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::core);

class CountingSink : public CaptionSink {
public:
    void setLiveCaption(const QString&) override { ++captions; }
    void setCaptionPriority(CaptionPriority) override {}
    void setCaptionsOnAudience(bool) override {}
    int captions = 0;
};

const QStringList sentence =
    QStringLiteral("우리가 함께 나누는 이 시간이 모두에게 위로와 소망이 되기를 바랍니다").split(' ');

// Results of one spoken sentence: a growing guess word by word, then the final text.
void speakSentence(SermonCaptionController& controller, const QDateTime& now)
{
    for (qsizetype words = 1; words < sentence.size(); ++words)
        controller.handle(CaptionEvent::text(sentence.mid(0, words).join(' '), false), now);
    controller.handle(CaptionEvent::text(sentence.join(' '), true), now);
}

void BM_ComposerAndPublish(benchmark::State& state)
{
    QTemporaryDir folder;
    SermonCaptionController controller;
    controller.setTranscriptFolder(folder.path());
    CountingSink sink;
    controller.setSink(&sink);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qsizetype perSentence = sentence.size();
    // The sermon so far: results already received before timing starts.
    for (qint64 done = 0; done < state.range(0); done += perSentence)
        speakSentence(controller, now);
    for (auto _ : state)
        speakSentence(controller, now);
    state.SetItemsProcessed(state.iterations() * perSentence);
    state.counters["sinkCalls"] = sink.captions;
    controller.setSink(nullptr);
}
BENCHMARK(BM_ComposerAndPublish)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_TapBuffer(benchmark::State& state)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    QByteArray bytes;
    for (int i = 0; i < MicrophoneTap::framesPerBuffer; ++i) {
        const auto sample = float(0.3 * std::sin(2.0 * std::numbers::pi * 220.0 * i / 48000.0));
        bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
        bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
    MicrophoneTap tap;
    std::size_t frames = 0;
    tap.setHandlers([&](std::vector<float> mono) { frames += mono.size(); }, [](const CaptionEvent&) {});
    qint64 atMs = 0;
    for (auto _ : state) {
        // Every buffer is past the level interval, so each one is measured too.
        atMs += 200;
        tap.feed(format, bytes, atMs);
    }
    benchmark::DoNotOptimize(frames);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapBuffer)->Unit(benchmark::kMicrosecond);

} // namespace
