#include "OutputMirror.h"

#include <OutputKit/SlideOutputView.h>
#include <OutputKit/SlideOutputViewAdapter.h>
#include <Vesperon/VesperonLog.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVBoxLayout>

namespace vesperon {
namespace {

// Without a display server there is no GPU to draw with: the offscreen
// platform only has Qt Quick's software scene graph.
void drawInSoftwareWithoutADisplay()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen") &&
        !qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && QQuickWindow::graphicsApi() != QSGRendererInterface::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace

OutputMirror::OutputMirror(QWidget* parent) : QWidget(parent)
{
    drawInSoftwareWithoutADisplay();
    m_window = new QQuickWindow;
    m_window->setColor(Qt::black);
    // A monitor that cannot draw must not end the program in the middle of a
    // service (Qt Quick aborts on a scene graph error nobody handles).
    connect(m_window, &QQuickWindow::sceneGraphError, this, [](QQuickWindow::SceneGraphError, const QString& message) {
        qCWarning(lcVesperon) << "output mirror cannot draw:" << message;
    });
    // The container owns the window from here on.
    m_container = QWidget::createWindowContainer(m_window, this);
    m_container->setObjectName(QStringLiteral("outputMirrorContainer"));
    m_container->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_container);

    m_adapter = std::make_unique<SlideOutputViewAdapter>(SlideTheme::sanctuary());
    // The monitor is watched, never heard, and has no stop button of its own.
    m_adapter->setAudioOutput(false);
    m_adapter->setShowsEscapeControl(false);
    // The operator reads the caption on the broadcast outputs; the mirror shows the slide.
    m_adapter->setCaptionOutput(CaptionOutput::programMirror);
    QQuickItem* item = m_adapter->item();
    item->setParentItem(m_window->contentItem());
    item->setSize(m_window->contentItem()->size());
    connect(m_window->contentItem(), &QQuickItem::widthChanged, item,
            [this] { m_adapter->item()->setWidth(m_window->contentItem()->width()); });
    connect(m_window->contentItem(), &QQuickItem::heightChanged, item,
            [this] { m_adapter->item()->setHeight(m_window->contentItem()->height()); });
}

OutputMirror::~OutputMirror()
{
    // The view leaves the scene before its window goes with the container.
    m_adapter.reset();
}

SlideOutputView& OutputMirror::view() const
{
    return m_adapter->view();
}

double OutputMirror::stillPixelSize() const
{
    return m_adapter->stillPixelSize();
}

void OutputMirror::apply(const OutputState& state, bool animated)
{
    m_adapter->apply(state, animated && m_hasShown);
    m_hasShown = true;
}

void OutputMirror::setCrossfadeDuration(double seconds)
{
    m_adapter->setCrossfadeDuration(seconds);
}

void OutputMirror::setTheme(const SlideTheme& theme)
{
    m_adapter->setTheme(theme);
}

void OutputMirror::setLogo(const std::optional<QImage>& image)
{
    m_adapter->setLogoImage(image.value_or(QImage()));
}

void OutputMirror::setMediaSource(bool isStill, std::shared_ptr<FrameRelay> relay)
{
    SlideOutputView::MediaSource source = SlideOutputView::MediaSource::poster();
    if (!isStill)
        source =
            relay ? SlideOutputView::MediaSource::relayed(std::move(relay)) : SlideOutputView::MediaSource::decoding();
    view().setMediaSource(source);
}

} // namespace vesperon

#include "moc_OutputMirror.cpp"
