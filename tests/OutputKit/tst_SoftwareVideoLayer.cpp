// The software video layer shows decoded frames as the decoder leaves them
// (NV12, as hardware and libav decoders hand them out) in their colours, as
// opaque pictures, and every picture is wholly new although its memory was
// used by an earlier frame.
#include "OutputViewFixtures.h"

#include <OutputKit/Media/SoftwareVideoLayer.h>

#include <QGuiApplication>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// A uniform NV12 frame of that colour, limited-range BT.709 as HD clips are.
QVideoFrame nv12Frame(const QColor& colour, QSize size)
{
    QVideoFrameFormat format(size, QVideoFrameFormat::Format_NV12);
    format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const double kr = 0.2126;
    const double kb = 0.0722;
    const double y = kr * colour.redF() + (1 - kr - kb) * colour.greenF() + kb * colour.blueF();
    const auto level = [](double value) { return uchar(std::clamp(int(std::lround(value)), 0, 255)); };
    const uchar luma = level(16 + 219 * y);
    const uchar cb = level(128 + 224 * (colour.blueF() - y) / (2 * (1 - kb)));
    const uchar cr = level(128 + 224 * (colour.redF() - y) / (2 * (1 - kr)));
    for (int row = 0; row < size.height(); ++row)
        std::memset(frame.bits(0) + row * frame.bytesPerLine(0), luma, size_t(size.width()));
    for (int row = 0; row < size.height() / 2; ++row) {
        uchar* const pairs = frame.bits(1) + row * frame.bytesPerLine(1);
        for (int x = 0; x < size.width(); x += 2) {
            pairs[x] = cb;
            pairs[x + 1] = cr;
        }
    }
    frame.unmap();
    return frame;
}

bool near(QRgb actual, const QColor& expected)
{
    constexpr int tolerance = 3;
    return std::abs(qRed(actual) - expected.red()) <= tolerance &&
           std::abs(qGreen(actual) - expected.green()) <= tolerance &&
           std::abs(qBlue(actual) - expected.blue()) <= tolerance && qAlpha(actual) == 255;
}

} // namespace

class TestSoftwareVideoLayer : public QObject {
    Q_OBJECT

private slots:
    void showsEachFrameWhollyInItsColours();
};

void TestSoftwareVideoLayer::showsEachFrameWhollyInItsColours()
{
    SoftwareVideoLayer layer;
    QImage shown;
    connect(&layer, &VideoLayer::pictureReady, this, [&shown](const QImage& picture) { shown = picture; });
    const QSize size(640, 360);
    // Alternating colours: a pixel left from the frame before would show.
    const QColor colours[] = {QColor(230, 20, 20), QColor(20, 200, 40), QColor(30, 40, 220), QColor(240, 240, 240)};
    for (int index = 0; index < 12; ++index) {
        const QColor colour = colours[index % 4];
        shown = QImage();
        layer.videoSink()->setVideoFrame(nv12Frame(colour, size));
        QTRY_VERIFY(!shown.isNull());

        QCOMPARE(shown.size(), size);
        // Opaque: the scene graph copies it rather than blending it over what is below.
        QCOMPARE(shown.format(), QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                if (!near(shown.pixel(x, y), colour))
                    QFAIL(qPrintable(QStringLiteral("frame %1 at %2,%3 is #%4")
                                         .arg(index)
                                         .arg(x)
                                         .arg(y)
                                         .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))));
            }
        }
    }
    QCOMPARE(layer.picturesShown(), quint64(12));
    QCOMPARE(layer.frameSize(), size);
}

int main(int argc, char** argv)
{
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestSoftwareVideoLayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SoftwareVideoLayer.moc"
