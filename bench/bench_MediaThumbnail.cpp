// The thumbnail of a 4000 × 3000 camera JPEG at the media bin's 480-pixel
// bound, as the thumbnail cache makes it on a miss (decode at reduced size,
// orientation applied), and the PNG it then writes to the disk cache.

#include <MediaKit/Thumbnails/PictureThumbnailer.h>

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace vesperon;

namespace {

// A photo-like picture: gradients and detail, so the JPEG is of realistic size.
QString writePhoto(const QString& folder)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(230, 180, 90));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 4000; ++i) {
        painter.setPen(QColor::fromHsv((i * 37) % 360, 160, 200));
        painter.drawLine((i * 97) % 4000, (i * 53) % 3000, (i * 61) % 4000, (i * 29) % 3000);
    }
    painter.end();
    const QString path = folder + "/photo.jpg";
    image.save(path, "JPG", 90);
    return path;
}

void BM_PictureThumbnail(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writePhoto(dir.path());
    for (auto _ : state) {
        const QImage thumbnail = PictureThumbnailer::make(path, 480);
        if (thumbnail.width() != 480)
            state.SkipWithError("thumbnail not made");
        benchmark::DoNotOptimize(thumbnail.constBits());
    }
}
BENCHMARK(BM_PictureThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PictureThumbnailWithPng(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writePhoto(dir.path());
    for (auto _ : state) {
        const QImage thumbnail = PictureThumbnailer::make(path, 480);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        thumbnail.save(&buffer, "PNG");
        benchmark::DoNotOptimize(png.constData());
    }
}
BENCHMARK(BM_PictureThumbnailWithPng)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
