/*
 * Chooses between drawing video through the Qt Quick scene graph and drawing it on the CPU.
 * create() can return the CPU layer even when asked for the quick one, so the requested kind is no
 * promise.
 */
#include "VideoLayer.h"

#include "QuickVideoLayer.h"
#include "SoftwareVideoLayer.h"

#include "OutputLog.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace vesperon {

VideoLayer::Kind VideoLayer::kindFor(const QQuickWindow* window)
{
    // The application-wide setting answers until the window has a renderer to ask; an unknown API
    // counts as software.
    QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (window && window->rendererInterface())
        api = window->rendererInterface()->graphicsApi();
    // The software scene graph, and OpenVG, cannot draw the video item.
    if (api == QSGRendererInterface::Software || api == QSGRendererInterface::OpenVG ||
        api == QSGRendererInterface::Unknown)
        return Kind::software;
    return Kind::quick;
}

VideoLayer* VideoLayer::create(Kind kind, QQuickItem* parent)
{
    if (kind == Kind::quick) {
        auto* layer = new QuickVideoLayer(parent);
        if (layer->isUsable())
            return layer;
        qCWarning(lcOutputKit) << "VideoOutput is not available; video is drawn on the CPU";
        delete layer;
    }
    return new SoftwareVideoLayer(parent);
}

} // namespace vesperon
