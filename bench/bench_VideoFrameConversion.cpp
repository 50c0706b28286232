// One decoded 1080p frame to the picture an output shows on the software scene
// graph: the CPU conversion the video layer runs for every frame, into
// recycled picture memory as the layer does it and into new memory, beside
// Qt's own QVideoFrame::toImage() (on the offscreen platform Qt converts on the
// CPU too; on X with Mesa it goes through llvmpipe, which costs far more).

#include <MediaKit/Thumbnails/VideoFrameConversion.h>
#include <RenderKit/Pictures/PictureBuffers.h>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QVideoFrame>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::gui);

constexpr QSize kFrameSize(1920, 1080);

// A frame of that format whose every byte varies, as decoded pictures do.
QVideoFrame makeFrame(QVideoFrameFormat::PixelFormat pixelFormat)
{
    QVideoFrameFormat format(kFrameSize, pixelFormat);
    format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int plane = 0; plane < frame.planeCount(); ++plane) {
        uchar* const bits = frame.bits(plane);
        for (int i = 0; i < frame.mappedBytes(plane); ++i)
            bits[i] = uchar(16 + (i * 7 + i / 1920 * 13 + plane * 50) % 220);
    }
    frame.unmap();
    return frame;
}

const QVideoFrameFormat::PixelFormat kFormats[] = {QVideoFrameFormat::Format_NV12, QVideoFrameFormat::Format_YUV420P,
                                                   QVideoFrameFormat::Format_UYVY, QVideoFrameFormat::Format_BGRX8888};

void setLabel(benchmark::State& state, QVideoFrameFormat::PixelFormat format)
{
    state.SetLabel(QVideoFrameFormat::pixelFormatToString(format).toStdString());
}

void BM_ConvertIntoRecycledPicture(benchmark::State& state)
{
    const QVideoFrameFormat::PixelFormat format = kFormats[state.range(0)];
    const QVideoFrame frame = makeFrame(format);
    PictureBuffers buffers;
    const VideoFrameConversion::Allocate recycled = [&buffers](const QSize& pixels, QImage::Format pictureFormat) {
        QImage picture = buffers.take(pixels);
        if (!picture.isNull() && picture.format() != pictureFormat)
            picture.reinterpretAsFormat(pictureFormat);
        return picture;
    };
    for (auto _ : state) {
        const QImage picture = VideoFrameConversion::toImage(frame, recycled);
        if (picture.size() != kFrameSize)
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(picture.constBits());
    }
    setLabel(state, format);
}
BENCHMARK(BM_ConvertIntoRecycledPicture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertIntoNewPicture(benchmark::State& state)
{
    const QVideoFrameFormat::PixelFormat format = kFormats[state.range(0)];
    const QVideoFrame frame = makeFrame(format);
    for (auto _ : state) {
        const QImage picture = VideoFrameConversion::toImage(frame);
        if (picture.size() != kFrameSize)
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(picture.constBits());
    }
    setLabel(state, format);
}
BENCHMARK(BM_ConvertIntoNewPicture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QtToImage(benchmark::State& state)
{
    const QVideoFrameFormat::PixelFormat format = kFormats[state.range(0)];
    for (auto _ : state) {
        // A frame keeps the picture it converted to once: each round needs a new one.
        state.PauseTiming();
        const QVideoFrame frame = makeFrame(format);
        state.ResumeTiming();
        const QImage picture = frame.toImage();
        if (picture.size() != kFrameSize)
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(picture.constBits());
    }
    setLabel(state, format);
}
BENCHMARK(BM_QtToImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
