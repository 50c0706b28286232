// vesperon-web: the web page process. The program starts it on the first web
// page it shows and talks to it over the channel at descriptor 3; the web
// engine, with the shared OpenGL context it needs, loads here and never in
// the program, so that the program starts without either.
#include <WebKit/WebPageHost.h>
#include <WebKit/WebPageSession.h>

#include <OutputKit/WebPages/WebPageError.h>
#include <OutputKit/WebPages/WebPageProtocol.h>
#include <Platform/Processes/ProcessChannel.h>

#include <QApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    using namespace vesperon;

    // The web engine's sandbox cannot run for root. Pages from the network
    // run without it only when the operator turned it off; this process
    // never does so on its own. The program tells the operator why by the exit status.
    if (::geteuid() == 0 && qgetenv("QTWEBENGINE_DISABLE_SANDBOX") != "1") {
        const QByteArray why = WebPageError(WebPageError::Kind::sandboxAsRoot).description().toUtf8();
        std::fprintf(stderr, "vesperon-web: %s\n", why.constData());
        return WebPageProtocol::refusedAsRootExitCode;
    }
    const int channel = ProcessChannel::inheritedEnd();
    if (channel < 0) {
        std::fputs("vesperon-web: no channel to the program on descriptor 3; Vesperon starts this program itself\n",
                   stderr);
        return 2;
    }
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vesperon-web"));
    QApplication::setOrganizationName(QStringLiteral("Vesperon"));
    QApplication::setQuitOnLastWindowClosed(false);

    WebPageHost host;
    WebPageSession session(channel, host);
    QObject::connect(&session, &WebPageSession::ended, &app, [](bool ok) { QCoreApplication::exit(ok ? 0 : 2); });
    return app.exec();
}
