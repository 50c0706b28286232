/*
 * Takes the caption words for broadcast from the state on air and pushes them to display views, a
 * titled window and an NDI source. State changes enter through deliver(), while opening the
 * window, restyling or starting NDI pull the current words through broadcastText(). The NDI output
 * takes words and style together, so the last style is stored for later deliveries. A closed
 * window waits with its view in a retired list until the event loop runs.
 */
#include "CaptionRouting.h"

#include <OutputKit/OutputLog.h>
#include <OutputKit/Outputs/OutputWindow.h>

#include <LiveKit/Captions/CaptionPolicy.h>

#include <QPointer>
#include <QScreen>

namespace vesperon {

namespace {
constexpr QSize kBroadcastWindowSize(960, 540);
} // namespace

CaptionRouting::CaptionRouting(Outputs outputs, std::unique_ptr<NDIOutput> ndi, QObject* parent)
    : QObject(parent), m_outputs(std::move(outputs)), m_ndi(std::move(ndi))
{
    // Filled in when the caller passes none, so the other methods can use m_ndi unchecked.
    if (!m_ndi)
        m_ndi = std::make_unique<NDIOutput>();
    // The NDI output raises this on the main thread, after it dropped the sender.
    const QPointer<CaptionRouting> self(this);
    m_ndi->onFailure = [self](const NDIError& error) {
        if (self && self->onNDIFailed)
            self->onNDIFailed(error);
    };
}

CaptionRouting::~CaptionRouting()
{
    // Both callbacks are cut before the members are destroyed; otherwise a failure or a close
    // raised during teardown could reach a half-destroyed routing.
    m_ndi->onFailure = nullptr;
    if (m_broadcastWindow)
        disconnect(m_broadcastWindow.get(), nullptr, this, nullptr);
}

QString CaptionRouting::broadcastWindowTitle()
{
    return QStringLiteral("Vesperon 방송용");
}

// MARK: words

QString CaptionRouting::broadcastText() const
{
    return CaptionPolicy::shown(m_outputs.state(), CaptionOutput::broadcast).text;
}

void CaptionRouting::deliver(const OutputState& previous, const OutputState& next)
{
    const QString text = CaptionPolicy::shown(next, CaptionOutput::broadcast).text;
    // Decided once from both states, so every view makes this change the same way; the words
    // themselves come from next alone.
    const bool fade = CaptionPolicy::change(previous, next) == CaptionPolicy::Change::fade;
    for (BroadcastOutputView* view : m_outputs.broadcastViews())
        sendWords(*view, text, fade);
    if (m_broadcastView)
        sendWords(*m_broadcastView, text, fade);
    m_ndi->update(text, m_ndiStyle);
}

void CaptionRouting::sendWords(BroadcastOutputView& view, const QString& text, bool fade)
{
    view.setFadesTextChanges(fade);
    view.setText(text);
}

// MARK: style and NDI

void CaptionRouting::restyle(const BroadcastStyle& style)
{
    if (m_broadcastView)
        m_broadcastView->setStyle(style);
    m_ndiStyle = style;
    m_ndi->update(broadcastText(), style);
}

std::optional<NDIError> CaptionRouting::startNDI(const BroadcastStyle& style)
{
    // Kept even if the start fails, because deliver() passes the stored style with each text.
    m_ndiStyle = style;
    m_ndi->update(broadcastText(), style);
    const std::optional<NDIError> error = m_ndi->start();
    if (error)
        qCWarning(lcOutputKit) << "NDI not started:" << error->message() << error->detail();
    else
        qCInfo(lcOutputKit) << "NDI source running";
    return error;
}

void CaptionRouting::stopNDI()
{
    if (!m_ndi->isRunning())
        return;
    m_ndi->stop();
    qCInfo(lcOutputKit) << "NDI source stopped";
}

// MARK: broadcast window

void CaptionRouting::showBroadcastWindow(const BroadcastStyle& style)
{
    if (m_broadcastWindow) {
        if (m_broadcastView)
            m_broadcastView->setStyle(style);
        m_broadcastWindow->raise();
        m_broadcastWindow->requestActivate();
        return;
    }

    // An ordinary titled window on the operator's screen, for capture software.
    auto window = std::make_unique<OutputWindow>(OutputWindow::Kind::share);
    window->setTitle(broadcastWindowTitle());
    window->resize(kBroadcastWindowSize);

    auto view = std::make_unique<BroadcastOutputView>();
    view->setStyle(style);
    view->setCrossfadeDuration(m_outputs.crossfadeDuration());
    view->setText(broadcastText());
    view->setParentItem(window->contentItem());
    view->setPosition(QPointF(0, 0));
    view->setSize(kBroadcastWindowSize);
    BroadcastOutputView* item = view.get();
    // The view is the context object, so these connections end with it; the raw pointer stays
    // valid after the view moves into its member.
    connect(window.get(), &QWindow::widthChanged, item, [item](int width) { item->setWidth(width); });
    connect(window.get(), &QWindow::heightChanged, item, [item](int height) { item->setHeight(height); });

    // Centred by half the window size: a 1920 by 1040 area at the origin has its centre at (959,
    // 519), which puts the top left corner at (479, 249).
    if (QScreen* screen = window->screen())
        window->setPosition(screen->availableGeometry().center() -
                            QPoint(kBroadcastWindowSize.width() / 2, kBroadcastWindowSize.height() / 2));
    window->show();

    const QPointer<CaptionRouting> self(this);
    connect(window.get(), &OutputWindow::closedByUser, this, [self] {
        if (!self)
            return;
        // Closed first, so isBroadcastWindowOpen() is already false when the owner is told.
        self->hideBroadcastWindow();
        if (self && self->onBroadcastWindowClosed)
            self->onBroadcastWindowClosed();
    });
    m_broadcastWindow = std::move(window);
    m_broadcastView = std::move(view);
    qCInfo(lcOutputKit) << "broadcast window opened";
}

void CaptionRouting::hideBroadcastWindow()
{
    if (!m_broadcastWindow)
        return;
    // Cut before hiding, so that hide() cannot come back as a close by the user.
    disconnect(m_broadcastWindow.get(), nullptr, this, nullptr);
    m_broadcastWindow->hide();
    // The close may come from the window's own close event, still on the
    // stack: both go from the event loop, or with the routing.
    m_retired.push_back({std::move(m_broadcastWindow), std::move(m_broadcastView)});
    // Clears whatever is retired by then: a second close before this call runs is covered too, and
    // its own call finds an empty list.
    QMetaObject::invokeMethod(
        this, [this] { m_retired.clear(); }, Qt::QueuedConnection);
    qCInfo(lcOutputKit) << "broadcast window closed";
}

} // namespace vesperon

#include "moc_CaptionRouting.cpp"
