// The output host's cost per video frame it hands to the program mirror: a
// 1080p picture scaled into the 640 × 360 box and copied into the shared ring
// (on the host's worker thread), beside the cheaper nearest-pixel scale it
// does not use, and the program's cost of reading the newest frame back out
// (on its GUI thread).

#include <MediaKit/Thumbnails/VideoFrameConversion.h>
#include <OutputHost/SharedFrameReader.h>
#include <OutputHost/SharedFrameWriter.h>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::gui);

// A picture whose every pixel differs, as decoded video does.
QImage fullHDPicture(QImage::Format format)
{
    QImage picture(1920, 1080, format);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgb((x * 7 + y) % 256, (y * 3 + x / 5) % 256, (x ^ y) % 256);
    }
    return picture;
}

void BM_WriteFullHDFrame(benchmark::State& state)
{
    const auto writer = SharedFrameWriter::create();
    const QImage picture = fullHDPicture(state.range(0) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (!writer) {
        state.SkipWithError("no shared memory");
        return;
    }
    for (auto _ : state)
        writer->write(picture);
    state.SetLabel(state.range(0) ? "premultiplied ARGB32" : "RGB32");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteFullHDFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a nearest-pixel scale would save, for comparison: the writer keeps the
// area-averaging scale because a 3:1 nearest-pixel scale flickers on text and
// fine lines of moving video.
void BM_NearestScaleOnly(benchmark::State& state)
{
    const QImage picture = fullHDPicture(QImage::Format_RGB32);
    for (auto _ : state) {
        QImage scaled = picture.scaled(640, 360, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}
BENCHMARK(BM_NearestScaleOnly)->Unit(benchmark::kMillisecond);

// A decoded frame without the source view's picture: converted, then scaled and copied.
void BM_WriteFullHDDecodedFrame(benchmark::State& state)
{
    const auto writer = SharedFrameWriter::create();
    if (!writer) {
        state.SkipWithError("no shared memory");
        return;
    }
    const QImage picture = fullHDPicture(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(picture.size(), QVideoFrameFormat::Format_BGRX8888));
    if (!frame.map(QVideoFrame::WriteOnly)) {
        state.SkipWithError("cannot map the frame");
        return;
    }
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), picture.constScanLine(y), 1920 * 4);
    frame.unmap();
    for (auto _ : state) {
        const QImage converted = VideoFrameConversion::toImage(frame);
        writer->write(converted);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteFullHDDecodedFrame)->Unit(benchmark::kMillisecond);

void BM_ReadNewestFrame(benchmark::State& state)
{
    const auto writer = SharedFrameWriter::create();
    if (!writer) {
        state.SkipWithError("no shared memory");
        return;
    }
    const QImage picture = fullHDPicture(QImage::Format_RGB32).scaled(640, 360);
    SharedFrameReader reader;
    reader.open(writer->name());
    for (auto _ : state) {
        state.PauseTiming();
        writer->write(picture);
        state.ResumeTiming();
        std::optional<SharedFrameReader::Frame> frame = reader.readNewest();
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadNewestFrame)->Unit(benchmark::kMicrosecond);

} // namespace
