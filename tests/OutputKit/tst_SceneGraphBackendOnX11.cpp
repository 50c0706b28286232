/*
 * Checks which scene graph backend is picked for a given OpenGL renderer name, and that the pick
 * really takes effect. The table-driven test calls choose() with names and overrides, which needs
 * no graphics hardware. The last test runs the whole path on an X server: probe the renderer,
 * choose at start-up, then open a window and ask it what it draws with. That order matters,
 * because Qt Quick settles its graphics API with the first window.
 */
#include <OutputKit/Outputs/SceneGraphBackend.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

using namespace vesperon;
using Choice = SceneGraphBackend::Choice;

class tst_SceneGraphBackendOnX11 : public QObject {
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void machineWithoutGPUDrawsInSoftware();
};

void tst_SceneGraphBackendOnX11::choice_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<QString>("forced");
    QTest::addColumn<Choice>("expected");

    QTest::newRow("llvmpipe") << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << QString() << Choice::software;
    QTest::newRow("softpipe") << QStringLiteral("softpipe") << QString() << Choice::software;
    QTest::newRow("classic swrast") << QStringLiteral("Mesa DRI swrast") << QString() << Choice::software;
    // The CPU rasteriser is named only inside the parentheses, so the whole string has to be
    // searched, not just its start.
    QTest::newRow("zink over llvmpipe") << QStringLiteral("zink (llvmpipe (LLVM 15.0.6, 256 bits))") << QString()
                                        << Choice::software;
    QTest::newRow("software rasterizer") << QStringLiteral("Software Rasterizer") << QString() << Choice::software;
    QTest::newRow("no OpenGL at all") << QString() << QString() << Choice::software;
    QTest::newRow("Intel") << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << QString() << Choice::openGL;
    // This hardware name contains "LLVM" too, so that word alone must not be taken as a sign of
    // software drawing.
    QTest::newRow("AMD") << QStringLiteral("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)")
                         << QString() << Choice::openGL;
    QTest::newRow("NVIDIA") << QStringLiteral("NVIDIA GeForce GTX 1650/PCIe/SSE2") << QString() << Choice::openGL;
    QTest::newRow("virtual GPU") << QStringLiteral("virgl (Intel(R) UHD Graphics)") << QString() << Choice::openGL;
    QTest::newRow("forced software on a GPU")
        << QStringLiteral("NVIDIA GeForce GTX 1650/PCIe/SSE2") << QStringLiteral("software") << Choice::software;
    // The blanks and capitals are deliberate: an override is matched regardless of both.
    QTest::newRow("forced OpenGL on llvmpipe")
        << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << QStringLiteral(" OpenGL ") << Choice::openGL;
    // An override that is not recognised falls back to the renderer's name, here llvmpipe, and so
    // to software.
    QTest::newRow("unknown override ignored")
        << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << QStringLiteral("vulkan") << Choice::software;
}

void tst_SceneGraphBackendOnX11::choice()
{
    QFETCH(QString, renderer);
    QFETCH(QString, forced);
    QFETCH(Choice, expected);
    QCOMPARE(SceneGraphBackend::choose(renderer, forced), expected);
}

// The X server of the tests has Mesa's CPU rasteriser and no GPU: the probe
// names it, and the windows of the run get the software scene graph.
void tst_SceneGraphBackendOnX11::machineWithoutGPUDrawsInSoftware()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    // Settings inherited from the environment would otherwise decide in place of the probe.
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv(SceneGraphBackend::overrideVariable);
    const QString renderer = SceneGraphBackend::openGLRenderer();
    QCOMPARE(SceneGraphBackend::choose(renderer), Choice::software);

    // No idle wait before a window's update: a change is drawn on the event loop's next turn.
    qunsetenv(SceneGraphBackend::updateIdleVariable);
    // Nothing is decided until chooseAtStartUp() runs; the calls to choose() above only compute an
    // answer and do not record it.
    QCOMPARE(SceneGraphBackend::decided(), std::nullopt);
    QCOMPARE(SceneGraphBackend::chooseAtStartUp(), Choice::software);
    // The run's output host is told, so that it need not probe again.
    QCOMPARE(SceneGraphBackend::decided(), std::optional(Choice::software));
    QCOMPARE(SceneGraphBackend::overrideValue(Choice::software), "software");
    // The variable was unset above, so the value can only come from chooseAtStartUp().
    QCOMPARE(qgetenv(SceneGraphBackend::updateIdleVariable), QByteArray("0"));
    QQuickWindow window;
    window.resize(64, 64);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.rendererInterface());
    // Asks the live window, which shows that the choice reached Qt and was not merely recorded.
    QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
}

QTEST_MAIN(tst_SceneGraphBackendOnX11)

#include "tst_SceneGraphBackendOnX11.moc"
