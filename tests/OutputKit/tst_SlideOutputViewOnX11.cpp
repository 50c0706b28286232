#include "OutputViewFixtures.h"

#include <OutputKit/OutputQuickWindow.h>
#include <OutputKit/SlideOutputView.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

// The audience view on a hardware scene graph (X11 with Mesa's OpenGL): video
// goes through Qt Quick's VideoOutput and shows up in a grab of the window.
class TestSlideOutputViewOnX11 : public QObject {
    Q_OBJECT

private slots:
    void videoOutputShowsVideo();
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

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "threaded");
    QGuiApplication app(argc, argv);
    TestSlideOutputViewOnX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SlideOutputViewOnX11.moc"
