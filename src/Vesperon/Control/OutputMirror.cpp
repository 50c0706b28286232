#include "OutputMirror.h"

#include <OutputKit/Outputs/SlideOutputView.h>
#include <OutputKit/Outputs/SlideOutputViewAdapter.h>
#include <ServiceKit/Session/StartUpSequence.h>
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
    // Black until the window is embedded, as the view draws.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    m_window = new QQuickWindow;
    m_window->setColor(Qt::black);
    // Watched, never used: no keys of the operator's go to it.
    m_window->setFlag(Qt::WindowDoesNotAcceptFocus);
    // A monitor that cannot draw must not end the program in the middle of a
    // service (Qt Quick aborts on a scene graph error nobody handles).
    connect(m_window, &QQuickWindow::sceneGraphError, this, [](QQuickWindow::SceneGraphError, const QString& message) {
        qCWarning(lcVesperon) << "output mirror cannot draw:" << message;
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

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
    // The offscreen platform (tests, benches) makes no native windows, so
    // there is nothing to wait for; and it activates every window it shows,
    // so a window embedded later would take the focus from a field in use.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        embed();
}

OutputMirror::~OutputMirror()
{
    // The view leaves the scene before its window goes with the container.
    m_adapter.reset();
    if (!m_container)
        delete m_window;
}

bool OutputMirror::isEmbedded() const
{
    return m_container != nullptr;
}

void OutputMirror::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_container || m_embedPending)
        return;
    // The window container makes native X windows, with round trips to the
    // server, and turns its siblings and its ancestors' siblings native too:
    // 50 to 700 ms on a loaded machine. In a turn of its own, after the turn
    // that shows the column around it, so that input waits for one or the
    // other, never for both.
    m_embedPending = true;
    StartUpSequence::runAfterPending(this, [this] { embed(); });
}

void OutputMirror::embed()
{
    m_embedPending = false;
    if (m_container)
        return;
    // The container owns the window from here on.
    m_container = QWidget::createWindowContainer(m_window, this);
    m_container->setObjectName(QStringLiteral("outputMirrorContainer"));
    m_container->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(m_container);
    if (isVisible())
        m_container->show();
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
