/*
 * Chooses the video item that suits a window's graphics API and ties a sink to the layer that
 * draws it. kindFor() names the kind, create() builds it or falls back to the software one, and
 * claimSink() leaves a property on the sink through which forSink() finds the layer again.
 */
#include "VideoLayer.h"

#include "QuickVideoLayer.h"
#include "SoftwareVideoLayer.h"

#include <OutputKit/OutputLog.h>

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVideoSink>

namespace vesperon {

namespace {

constexpr char ownerProperty[] = "vesperonVideoLayer";

} // namespace

void VideoLayer::claimSink(QVideoSink* sink)
{
    if (sink)
        sink->setProperty(ownerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

VideoLayer* VideoLayer::forSink(const QVideoSink* sink)
{
    if (!sink)
        return nullptr;
    // A sink that was never claimed lacks the property; the value is then a null pointer and so is
    // the result.
    return qobject_cast<VideoLayer*>(sink->property(ownerProperty).value<QObject*>());
}

VideoLayer::Kind VideoLayer::kindFor(const QQuickWindow* window)
{
    QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    // The API the window really renders with wins over the application-wide one.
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

#include "moc_VideoLayer.cpp"
