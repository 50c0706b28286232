#include "Application.h"

#include "ControlWindow.h"

#include <MediaKit/MediaProbe.h>

#include <QApplication>

namespace vesperon {

int runApplication(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesperon"));
    QApplication::setOrganizationName(QStringLiteral("Vesperon"));

    // The song layer reads media headers through the media layer's probe.
    MediaProbe::install();

    ControlWindow window;
    window.show();
    return app.exec();
}

} // namespace vesperon
