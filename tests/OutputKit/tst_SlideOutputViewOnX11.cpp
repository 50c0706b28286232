#include "OutputViewFixtures.h"

#include <OutputKit/Outputs/OutputQuickWindow.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <Platform/Processes/ProcessUsage.h>
#include <Support/ResidentSize.h>

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <glib.h>

#include <cstring>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// GStreamer's complaint that an element was dropped outside the NULL state,
// which skips the element's clean-up: counted, then printed as usual.
int elementsDisposedOutsideNull = 0;

void countDisposals(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (message && std::strstr(message, "Trying to dispose element"))
        ++elementsDisposedOutsideNull;
    g_log_default_handler(domain, level, message, nullptr);
}

qint64 residentBytes()
{
    const std::optional<ProcessUsage::Reading> reading = ProcessUsage::read();
    return reading ? qint64(reading->residentBytes) : -1;
}

} // namespace

// The audience view on a hardware scene graph (X11 with Mesa's OpenGL): video
// goes through Qt Quick's VideoOutput and shows up in a grab of the window.
class TestSlideOutputViewOnX11 : public QObject {
    Q_OBJECT

private slots:
    void videoOutputShowsVideo();
    void memoryStaysFlatOverManyBackgroundChanges();
};

void TestSlideOutputViewOnX11::videoOutputShowsVideo()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = makeClip(QDir(dir.path()), QStringLiteral("blue.webm"), QStringLiteral("blue"), 60);
    QVERIFY(!clip.isEmpty());

    // Kept small: llvmpipe draws on the CPU.
    auto window = shownWindow(QSize(320, 180));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    if (view.videoLayerKind() != VideoLayer::Kind::quick)
        QFAIL("the scene graph here has no hardware graphics API; the VideoOutput path cannot be shown");

    OutputState state;
    state.slide = rectangleSlide(QStringLiteral("A"), white);
    state.backgroundMedia = clipCue(clip);
    view.apply(state, false);
    QTRY_VERIFY_WITH_TIMEOUT(isNear(colorAt(window->grabWindow(), 0.05, 0.05), Qt::blue), 30000);
    QVERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::white));
}

// Every background change retires a player. Qt 6.4's GStreamer video sink,
// destroyed with the layer it drew into, dropped its renderer element in the
// READY state; GStreamer then skips the element's clean-up, and the live
// service grew by about 50 MB per change. No sink may be dropped that way, and
// memory stays flat.
void TestSlideOutputViewOnX11::memoryStaysFlatOverManyBackgroundChanges()
{
    VESPERON_REQUIRE_CLIP_TOOL();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList clips{
        makeClip(QDir(dir.path()), QStringLiteral("red.webm"), QStringLiteral("red"), 30, 640, 360),
        makeClip(QDir(dir.path()), QStringLiteral("green.webm"), QStringLiteral("green"), 30, 640, 360)};
    QVERIFY(!clips.first().isEmpty() && !clips.last().isEmpty());

    auto window = shownWindow(QSize(160, 90));
    QVERIFY(window);
    SlideOutputView& view = window->view();
    if (view.videoLayerKind() != VideoLayer::Kind::quick)
        QFAIL("the scene graph here has no hardware graphics API; the VideoOutput path cannot be measured");

    OutputState state;
    int changes = 0;
    // Each change waits until the new player has its pipeline running, as on air.
    const auto change = [&] {
        state.backgroundMedia = clipCue(clips.at(changes++ % 2));
        view.apply(state, false);
        QTRY_VERIFY_WITH_TIMEOUT(view.frameSourcePlayer() &&
                                     view.frameSourcePlayer()->playbackState() == QMediaPlayer::PlayingState &&
                                     view.frameSourcePlayer()->position() > 0,
                                 20000);
    };

    const guint handler = g_log_set_handler("GStreamer", G_LOG_LEVEL_CRITICAL, countDisposals, nullptr);
    const auto removeHandler = qScopeGuard([handler] { g_log_remove_handler("GStreamer", handler); });
    elementsDisposedOutsideNull = 0;

    constexpr int warmUp = residentSizeShowsLeaks ? 20 : 2;
    constexpr int measured = residentSizeShowsLeaks ? 200 : 20;
    // Allocator and driver caches settle during the warm-up; what is left is slack.
    constexpr qint64 allowedGrowth = 64 * 1024 * 1024;
    for (int k = 0; k < warmUp; ++k) {
        change();
        if (QTest::currentTestFailed())
            return;
    }
    const qint64 baseline = residentBytes();
    QVERIFY(baseline > 0);
    qint64 peak = baseline;
    for (int k = 0; k < measured; ++k) {
        change();
        if (QTest::currentTestFailed())
            return;
        peak = std::max(peak, residentBytes());
        // A sink dropped outside the NULL state leaks what it holds.
        QCOMPARE(elementsDisposedOutsideNull, 0);
        // Stops at once on a leak: a leak of this size would exhaust the machine long before the end.
        QVERIFY2(!residentSizeShowsLeaks || peak - baseline < allowedGrowth,
                 qPrintable(QStringLiteral("%1 MB after %2 changes, %3 MB at the start")
                                .arg(peak >> 20)
                                .arg(k + 1)
                                .arg(baseline >> 20)));
    }
    qInfo("resident memory: %lld MB after %d warm-up changes, %lld MB at most over %d more", baseline >> 20, warmUp,
          peak >> 20, measured);
    QCOMPARE(view.playerCount(), 1);
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "threaded");
    QGuiApplication app(argc, argv);
    TestSlideOutputViewOnX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SlideOutputViewOnX11.moc"
