#include "WebPageSession.h"

#include "WebKitLog.h"
#include "WebPageHost.h"

#include <OutputKit/WebPages/WebPageSnapshots.h>

#include <QGuiApplication>
#include <QLocalSocket>
#include <QThread>
#include <QWindow>

namespace vesperon {

using namespace WebPageProtocol;

namespace {

// Two full-size still pictures.
constexpr qint64 kMaxUnsentBytes = 2 * maxEventFrame;
// How often waiting commands are looked at while a nested loop runs.
constexpr int kRetryMs = 20;

} // namespace

WebPageSession::WebPageSession(int descriptor, WebPageHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_socket(std::make_unique<QLocalSocket>())
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &WebPageSession::readCommands);
    connect(m_socket.get(), &QLocalSocket::readyRead, this, &WebPageSession::readCommands);
    connect(m_socket.get(), &QLocalSocket::disconnected, this, [this] {
        qCInfo(lcWebKit) << "WebPageSession: the program closed the channel";
        end(true);
    });
    connect(&m_host, &WebPageHost::loadFinished, this, [this](bool ok) { send(LoadedEvent{m_pages, ok}); });
    connect(&WebPageSnapshots::shared(), &WebPageSnapshots::changed, this, [this] {
        // None is no news to the program: it drops its picture itself when it clears the page.
        const QImage& image = WebPageSnapshots::shared().image();
        if (!image.isNull())
            send(SnapshotEvent{m_pages, image});
    });
    if (!m_socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        qCWarning(lcWebKit) << "WebPageSession: no channel on descriptor" << descriptor << m_socket->errorString();
        QMetaObject::invokeMethod(
            this, [this] { end(false); }, Qt::QueuedConnection);
        return;
    }
    // Commands written before this process started are waiting already.
    QMetaObject::invokeMethod(this, &WebPageSession::readCommands, Qt::QueuedConnection);
}

WebPageSession::~WebPageSession()
{
    m_socket->disconnect(this);
    // The page's window must not keep the foreign window as its transient parent.
    if (m_above)
        m_host.detach();
}

void WebPageSession::readCommands()
{
    if (m_ended)
        return;
    m_reader.append(m_socket->readAll());
    if (mustWait())
        return;
    m_applying = true;
    try {
        while (const std::optional<QByteArray> frame = m_reader.next()) {
            apply(decodeCommand(*frame));
            if (m_ended)
                break;
        }
    } catch (const WebPageProtocol::Error& error) {
        qCWarning(lcWebKit) << "WebPageSession: the program sent a bad message:" << error.detail();
        end(false);
    }
    m_applying = false;
}

bool WebPageSession::mustWait()
{
    const int level = QThread::currentThread()->loopLevel();
    if (!m_loopLevel)
        m_loopLevel = level;
    // Inside a command being applied, or in a loop nested in the one commands are applied from.
    if (!m_applying && level <= *m_loopLevel)
        return false;
    qCDebug(lcWebKit) << "WebPageSession: commands wait for a nested event loop to return";
    if (!m_applying)
        m_retry.start();
    return true;
}

void WebPageSession::apply(const Command& command)
{
    std::visit(
        [this](const auto& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, URLCommand>) {
                ++m_pages;
                m_host.setURL(message.url);
            } else if constexpr (std::is_same_v<T, AttachCommand>) {
                attach(message);
            } else if constexpr (std::is_same_v<T, DetachCommand>) {
                m_host.detach();
            } else if constexpr (std::is_same_v<T, VisibleCommand>) {
                m_host.setVisible(message.visible, message.fadeMs / 1000.0);
            } else if constexpr (std::is_same_v<T, SnapshottingCommand>) {
                m_host.setSnapshotting(message.fast);
            } else if constexpr (std::is_same_v<T, ReloadCommand>) {
                m_host.reload();
            } else {
                static_assert(std::is_same_v<T, PingCommand>);
                send(PongEvent{message.serial});
            }
        },
        command);
}

void WebPageSession::attach(const AttachCommand& command)
{
    // On X11 the output window is known to this process by its number; the
    // page is made its transient window so the window manager keeps it above.
    // Elsewhere (offscreen tests) the page is placed by its rectangle alone.
    if (command.windowID != m_aboveID) {
        m_host.detach();
        m_above.reset();
        m_aboveID = command.windowID;
        if (command.windowID != 0 && QGuiApplication::platformName() == QLatin1String("xcb"))
            m_above.reset(QWindow::fromWinId(WId(command.windowID)));
    }
    m_host.attachOver(command.geometry, m_above.get());
}

void WebPageSession::send(const Event& event)
{
    if (m_ended || m_socket->state() != QLocalSocket::ConnectedState)
        return;
    // A program that reads nothing for a while (its main thread busy) gets
    // the newer pictures when it reads again, not a growing queue of old ones.
    if (const auto* snapshot = std::get_if<SnapshotEvent>(&event)) {
        if (m_socket->bytesToWrite() > kMaxUnsentBytes) {
            qCDebug(lcWebKit) << "WebPageSession: snapshot dropped; unread" << m_socket->bytesToWrite();
            return;
        }
        // The program stops a process that breaks the protocol's picture bounds.
        if (!fitsInSnapshot(snapshot->image.size())) {
            qCWarning(lcWebKit) << "WebPageSession: snapshot of" << snapshot->image.size() << "not sent";
            return;
        }
    }
    m_socket->write(encode(event));
}

void WebPageSession::end(bool ok)
{
    if (m_ended)
        return;
    m_ended = true;
    emit ended(ok);
}

} // namespace vesperon

#include "moc_WebPageSession.cpp"
