#pragma once

// Scenes, clips and slides for the output view tests: a Qt Quick scene set up
// for headless runs, test clips made with GStreamer at test time, slides of
// plain coloured rectangles, and colour checks with tolerance.

#include <OutputKit/Outputs/OutputQuickWindow.h>

#include <SongKit/Model/Shape.h>

#include <Support/InkBounds.h>
#include <Support/SongFixtures.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>

namespace vesperon::test {

// Before the application exists: the software scene graph (what the audience
// windows use without a GPU), unless the caller's environment already chose.
// Its own render loop: Qt 6.4's threaded software loop can wait for ever when
// a window is destroyed soon after a resize, which these tests do often.
inline void prepareSoftwareScene()
{
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // Frames are converted on the CPU; no GL context on the converting threads.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
}

// Whether clips can be made here; a missing GStreamer fails under CI.
inline bool clipToolAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty();
}

#define VESPERON_REQUIRE_CLIP_TOOL()                                                                                   \
    do {                                                                                                               \
        if (!vesperon::test::clipToolAvailable()) {                                                                    \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                QFAIL("gst-launch-1.0 is needed to make the test clips");                                              \
            QSKIP("gst-launch-1.0 is not installed");                                                                  \
        }                                                                                                              \
    } while (false)

// A VP8 clip of one videotestsrc pattern ("blue", "red", "green", "white",
// "smpte"), `frames` frames at 30 per second; empty when it could not be made.
inline QString makeClip(const QDir& dir, const QString& name, const QString& pattern, int frames, int width = 320,
                        int height = 180)
{
    const QString path = dir.filePath(name);
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=%1").arg(pattern),
               QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("!"),
               QStringLiteral("video/x-raw,width=%1,height=%2,framerate=30/1").arg(width).arg(height),
               QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"),
               QStringLiteral("webmmux"), QStringLiteral("!"), QStringLiteral("filesink"),
               QStringLiteral("location=%1").arg(path)});
    if (!gst.waitForFinished(60000) || gst.exitCode() != 0 || !QFileInfo(path).size())
        return {};
    return path;
}

inline MediaCue clipCue(const QString& path, MediaCue::EndBehavior end = MediaCue::EndBehavior::loop,
                        MediaCue::Fit fit = MediaCue::Fit::stretch, bool muted = true, double volume = 1.0)
{
    return MediaCue(QUrl::fromLocalFile(path), MediaCue::Kind::video, muted, volume, end, fit);
}

// A slide of one rectangle in a colour, in document coordinates of 1920 × 1080.
inline SlidePtr rectangleSlide(const QString& uuid, const RVColor& color,
                               const RVRect3D& frame = RVRect3D{640, 360, 0, 640, 360})
{
    return slideWith({SlideElement(std::make_shared<Shape>(uuid + QStringLiteral("-shape"), frame, color, 1.0))},
                     RVColor::black, std::nullopt, uuid);
}

inline const RVColor red{1, 0, 0, 1};
inline const RVColor green{0, 1, 0, 1};
inline const RVColor white{1, 1, 1, 1};

// A shown window of that size with a view filling it and no fades.
inline std::unique_ptr<OutputQuickWindow> shownWindow(QSize size = QSize(640, 360))
{
    auto window = std::make_unique<OutputQuickWindow>();
    window->resize(size);
    window->view().setCrossfadeDuration(0);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

inline QColor colorAt(const QImage& image, double xFraction, double yFraction)
{
    const QPoint point(int(xFraction * (image.width() - 1)), int(yFraction * (image.height() - 1)));
    return image.pixelColor(point);
}

inline bool isNear(const QColor& actual, const QColor& expected, int tolerance = 48)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// The bounding box, in fractions of the picture, of the pixels that pass;
// empty when none does.
inline QRectF fractionsWhere(const QImage& image, const std::function<bool(QRgb)>& passes)
{
    const QRect pixels = pixelBounds(image, passes, QImage::Format_RGB32);
    if (pixels.isEmpty())
        return {};
    return QRectF(double(pixels.left()) / image.width(), double(pixels.top()) / image.height(),
                  double(pixels.width()) / image.width(), double(pixels.height()) / image.height());
}

// What is not black.
inline QRectF inkFractions(const QImage& image, int tolerance = 40)
{
    return fractionsWhere(
        image, [tolerance](QRgb p) { return qRed(p) > tolerance || qGreen(p) > tolerance || qBlue(p) > tolerance; });
}

// What is white, as letters are.
inline QRectF whiteFractions(const QImage& image)
{
    return fractionsWhere(image, [](QRgb p) { return qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230; });
}

} // namespace vesperon::test
