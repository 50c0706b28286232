#include "Application.h"

#include "ControlWindow.h"

#include <QApplication>

namespace vesperon {

int runApplication(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesperon"));
    QApplication::setOrganizationName(QStringLiteral("Vesperon"));

    ControlWindow window;
    window.show();
    return app.exec();
}

} // namespace vesperon
