// vesperon-output: the output host. The program starts it (or finds it still
// running after the program itself was killed) and drives it through the
// socket at the rendezvous; every output window lives here, so that a stall
// or a crash of the control window never reaches the projector.
//
// Options: --stepped-clock (test mode: animations advance only when the
// program steps them, and the composed picture can be asked for);
// --reports-presents (each picture is answered once every audience window
// drew it, for benchmarks; test mode does so too).
// Exit status: 0 when told to quit (by the program, or by SIGTERM or SIGINT)
// or when no program came back in time,
// 2 for a wrong command line, 3 when another host of this user already
// serves the rendezvous, 4 when the rendezvous cannot be taken.
#include <OutputHost/OutputHostServer.h>
#include <OutputHost/OutputHostWindows.h>
#include <OutputHost/SharedFrameWriter.h>
#include <OutputHost/SteppedAnimationDriver.h>

#include <MediaKit/Probe/MediaProbe.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/SceneGraphBackend.h>
#include <OutputKit/WebPages/WebPageProcess.h>
#include <Platform/Processes/MallocArenas.h>
#include <Platform/Desktop/PictureLimits.h>
#include <Platform/Log/ProgramLog.h>
#include <Platform/Processes/SystemEndings.h>
#include <Platform/Desktop/ShaderDiskCache.h>
#include <RenderKit/Outputs/ProgramRenderer.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kAlreadyServedExitCode = 3;
constexpr int kCannotListenExitCode = 4;

// How long a slide still being drawn may hold the ending.
constexpr std::chrono::milliseconds kDrawingWaitAtEnd{500};

constexpr char kSteppedClock[] = "--stepped-clock";
constexpr char kReportsPresents[] = "--reports-presents";

} // namespace

int main(int argc, char* argv[])
{
    using namespace vesperon;

    // Read before Qt starts: the render loop is chosen with the first window.
    bool steppedClock = false;
    bool reportsPresents = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kSteppedClock) == 0) {
            steppedClock = true;
        } else if (std::strcmp(argv[i], kReportsPresents) == 0) {
            reportsPresents = true;
        } else {
            std::fprintf(stderr, "usage: vesperon-output [%s] [%s]\nVesperon starts this program itself.\n",
                         kSteppedClock, kReportsPresents);
            return kUsageExitCode;
        }
    }

    // As the program does, before the first thread and before anything speaks;
    // the host keeps a log of its own beside the program's.
    MallocArenas::bound();
    ProgramLog::Options log;
    log.folder = ProgramLog::defaultFolder() + QStringLiteral("/output-host");
    ProgramLog::install(log);
    ShaderDiskCache::applyAtStartUp();

    // The stepped clock drives the animations of the GUI thread; a threaded
    // render loop would run the fades on a clock of its own.
    if (steppedClock)
        qputenv("QSG_RENDER_LOOP", "basic");

    QGuiApplication app(argc, argv);
    // The program's name and organisation: the same folders and settings.
    QGuiApplication::setApplicationName(QStringLiteral("Vesperon"));
    QGuiApplication::setOrganizationName(QStringLiteral("Vesperon"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    SceneGraphBackend::chooseAtStartUp();
    MediaProbe::install();
    PictureLimits::applyToQt();

    // Installed before the first window exists, so no render loop has put its own in place.
    std::unique_ptr<SteppedAnimationDriver> clock;
    if (steppedClock) {
        clock = std::make_unique<SteppedAnimationDriver>();
        clock->install();
    }

    std::shared_ptr<OutputWindowController> outputs = OutputWindowController::make();
    // Web pages are shown by a process of their own, started with the first page.
    outputs->setWebPageHost(std::make_unique<WebPageProcess>());

    OutputHostServer::Options options;
    options.testMode = steppedClock;
    options.reportsPresents = steppedClock || reportsPresents;
    OutputHostServer server(LiveOutputs::of(outputs), OutputHostWindows::of(*outputs, clock.get()), options);
    switch (server.listen()) {
    case OutputHostServer::ListenResult::listening:
        break;
    case OutputHostServer::ListenResult::alreadyServed:
        qInfo("vesperon-output: %s", qPrintable(server.errorString()));
        return kAlreadyServedExitCode;
    case OutputHostServer::ListenResult::failed:
        qCritical("vesperon-output: %s", qPrintable(server.errorString()));
        return kCannotListenExitCode;
    }
    // The program mirror's video: the audience output's frames through shared
    // memory, made only once this host serves the rendezvous. Without one the
    // mirror shows no relayed video and the outputs go on.
    std::unique_ptr<SharedFrameWriter> frames = SharedFrameWriter::create();
    if (frames)
        frames->follow(outputs->frameRelay());
    QObject::connect(&server, &OutputHostServer::controllerConnected, &server, [&server, &frames] {
        server.publish(OutputHostProtocol::SharedFramesEvent{frames ? frames->name() : QString(), 1});
    });
    QObject::connect(&server, &OutputHostServer::finished, &app, [&frames](OutputHostServer::Ending) {
        // From the event loop: the command that ended the host is still on the stack.
        QMetaObject::invokeMethod(
            qApp,
            [&frames] {
                // The outputs are closed by now. A slide still drawing would
                // hold the ending (Qt waits for its thread before taking the
                // fonts down), so a drawing that does not end soon is left
                // behind: what a normal end removes is removed here, and the
                // process ends where it stands.
                if (!ProgramRenderer::shared().waitForDrawing(kDrawingWaitAtEnd)) {
                    qWarning("vesperon-output: a slide is still being drawn; ending without it");
                    frames.reset();
                    std::fflush(nullptr);
                    ::_exit(0);
                }
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    });
    // Logging out or shutting down ends the host as the program's Quit does:
    // NDI stopped, windows closed, the frame object and the socket removed.
    SystemEndings endings;
    endings.watchSignals();
    QObject::connect(&endings, &SystemEndings::terminationRequested, &server, [&server](int signalNumber) {
        server.quit(QStringLiteral("ended by signal %1").arg(signalNumber));
    });
    return app.exec();
}
