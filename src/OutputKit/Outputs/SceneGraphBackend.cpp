/*
 * Picks the scene graph in two steps: a probe reads the name of the machine's OpenGL renderer, and
 * choose turns that name and any forced value into a Choice from its arguments alone.
 * chooseAtStartUp joins the two, hands the result to QQuickWindow and keeps it in g_decided, which
 * decided() reads back. A failed probe yields an empty name and so ends in the software scene
 * graph.
 */
#include "SceneGraphBackend.h"

#include <OutputKit/OutputLog.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace vesperon::SceneGraphBackend {

namespace {

// Mesa's CPU rasterisers, also behind a layered driver ("zink (llvmpipe)").
bool isSoftwareRasteriser(const QString& renderer)
{
    static const char* const names[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
    for (const char* name : names) {
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::optional<Choice> g_decided;

// Reads back what Qt is set to use; an API other than Software is reported as openGL.
Choice currentChoice()
{
    return QQuickWindow::graphicsApi() == QSGRendererInterface::Software ? Choice::software : Choice::openGL;
}

} // namespace

Choice choose(const QString& renderer, const QString& forced)
{
    // A forced value is tested before the renderer, so " OpenGL " wins even over "llvmpipe"; an
    // unknown word falls through to the renderer test.
    const QString named = forced.trimmed().toLower();
    if (named == QLatin1String("software"))
        return Choice::software;
    if (named == QLatin1String("opengl"))
        return Choice::openGL;
    if (renderer.trimmed().isEmpty() || isSoftwareRasteriser(renderer))
        return Choice::software;
    return Choice::openGL;
}

QString openGLRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    // The surface takes the format the context really got, which is known only after create(), so
    // that the two are compatible in makeCurrent.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    // The string belongs to the GL driver, so it is copied while the context is still current;
    // null becomes an empty name.
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

Choice chooseAtStartUp()
{
    // Read once, at a window's first update request.
    if (!qEnvironmentVariableIsSet(updateIdleVariable))
        qputenv(updateIdleVariable, "0");
    // A variable that is set but empty counts as well: nothing is probed and g_decided stays
    // empty.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return currentChoice();
    const QString forced = qEnvironmentVariable(overrideVariable);
    // Stays software on the offscreen platform, where the override is read but not applied.
    Choice choice = Choice::software;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // The probe costs a context; a forced choice needs none.
        const QString named = forced.trimmed().toLower();
        // Must accept the same words as choose: a word known only here would skip the probe, and
        // choose would take the empty name for a machine without OpenGL.
        const bool isForced = named == QLatin1String("software") || named == QLatin1String("opengl");
        const QString renderer = isForced ? QString() : openGLRenderer();
        choice = choose(renderer, forced);
        qCInfo(lcOutputKit) << "scene graph:" << (choice == Choice::software ? "software" : "OpenGL")
                            << "for OpenGL renderer" << renderer;
    }
    QQuickWindow::setGraphicsApi(choice == Choice::software ? QSGRendererInterface::Software
                                                            : QSGRendererInterface::OpenGL);
    g_decided = choice;
    return choice;
}

std::optional<Choice> decided()
{
    return g_decided;
}

const char* overrideValue(Choice choice)
{
    // These are words choose accepts, so a value passed on through the variable yields the same
    // choice.
    return choice == Choice::software ? "software" : "opengl";
}

} // namespace vesperon::SceneGraphBackend
