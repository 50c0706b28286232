#include "WebPageProcess.h"

#include <OutputKit/OutputLog.h>
#include "WebPageError.h"
#include "WebPageSnapshots.h"

#include <Platform/Processes/ProcessChannel.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>

#include <QDeadlineTimer>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace vesperon {

using namespace WebPageProtocol;

namespace {

// Commands are a few bytes each: this much unread means the process has stopped reading.
constexpr qint64 kMaxUnsentBytes = 1 << 20;
// At quit the process gets this long to end on its own before it is killed.
constexpr int kQuitWaitMs = 2000;
// A process that closed its channel gets this long to exit, so that its exit status can tell why.
constexpr int kExitWaitMs = 1000;

quint64 windowNumber(QWindow* window)
{
    // Another process can name a window only on X11; elsewhere the page is
    // placed by its rectangle alone. A window without a native handle yet is
    // not given one here.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->handle())
        return 0;
    return quint64(window->winId());
}

// After these the page must be off the output: the process acknowledges them
// by answering the ping that follows them.
bool takesThePageOff(const Command& command)
{
    if (const auto* url = std::get_if<URLCommand>(&command))
        return !url->url;
    if (const auto* visible = std::get_if<VisibleCommand>(&command))
        return !visible->visible;
    return std::holds_alternative<DetachCommand>(command);
}

} // namespace

struct WebPageProcess::Helper {
    std::unique_ptr<QProcess> process;
    std::unique_ptr<QLocalSocket> socket;
    FrameReader reader{maxEventFrame};
    // Pings not answered yet, oldest first, each with the time its answer is due.
    std::deque<std::pair<quint32, QDeadlineTimer>> awaited;
    quint32 lastSerial = 0;
    bool hasAnswered = false;
};

WebPageProcess::WebPageProcess(QString helperPath, QObject* parent)
    : QObject(parent), m_helperPath(std::move(helperPath))
{
    m_pingTimer.setInterval(pingIntervalMs);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] {
        // One ping at a time is enough to tell a live process from a hung one.
        if (m_helper && m_helper->awaited.empty())
            ping(answerMs);
    });
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &WebPageProcess::checkAnswers);
}

WebPageProcess::~WebPageProcess()
{
    m_pingTimer.stop();
    m_answerTimer.stop();
    if (!m_helper)
        return;
    m_helper->process->disconnect(this);
    m_helper->socket->disconnect(this);
    // A closed channel ends the process; one that hangs is killed.
    m_helper->socket->close();
    if (!m_helper->process->waitForFinished(kQuitWaitMs)) {
        m_helper->process->kill();
        m_helper->process->waitForFinished(kQuitWaitMs);
    }
}

QString WebPageProcess::defaultHelperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vesperon-web");
}

std::optional<QRect> WebPageProcess::placedGeometry() const
{
    return m_placed ? std::optional<QRect>(m_placed->geometry) : std::nullopt;
}

qint64 WebPageProcess::processId() const
{
    return m_helper ? m_helper->process->processId() : 0;
}

bool WebPageProcess::hasAnswered() const
{
    return m_helper && m_helper->hasAnswered;
}

void WebPageProcess::setURL(const std::optional<QUrl>& url)
{
    if (url && !isAllowed(*url)) {
        qCWarning(lcOutputKit) << "WebPageProcess: refused" << url->scheme() << "address";
        setFailure(WebPageError(WebPageError::Kind::unsupportedScheme, url->scheme()).description());
        tellFailed(url);
        return;
    }
    // The process ends the conversation at a longer one: refused here, the page shown stays.
    if (url && !fitsInCommand(*url)) {
        qCWarning(lcOutputKit) << "WebPageProcess: refused an address of" << url->toEncoded().size() << "bytes";
        setFailure(WebPageError(WebPageError::Kind::addressTooLong).description());
        tellFailed(url);
        return;
    }
    // The same address again does nothing, unless its process is gone.
    if (url == m_url && (m_helper || !url))
        return;
    m_url = url;
    setFailure(std::nullopt);
    if (!url) {
        m_placed.reset();
        WebPageSnapshots::shared().setImage(QImage());
        if (m_helper) {
            send(URLCommand{});
            // The process counts every address it is given, none included.
            ++m_pagesSent;
        }
        return;
    }
    if (!m_helper && !start())
        return;
    sendURL();
}

void WebPageProcess::sendURL()
{
    send(URLCommand{m_url});
    ++m_pagesSent;
    // The process has a page now: it can be placed.
    m_placed.reset();
    place();
}

void WebPageProcess::attach(QWindow* window)
{
    m_window = window;
    if (!window) {
        detach();
        return;
    }
    place();
}

void WebPageProcess::detach()
{
    m_window = nullptr;
    if (m_placed && m_helper)
        send(DetachCommand{});
    m_placed.reset();
}

void WebPageProcess::place()
{
    if (!m_helper || !m_url || !m_window)
        return;
    const AttachCommand attach{m_window->geometry(), windowNumber(m_window)};
    if (m_placed == attach)
        return;
    m_placed = attach;
    send(attach);
}

void WebPageProcess::setVisible(bool visible, double fadeSeconds)
{
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    if (m_helper) {
        const double fadeMs = std::isfinite(fadeSeconds) ? std::lround(fadeSeconds * 1000) : 0;
        send(VisibleCommand{visible, int(std::clamp(fadeMs, 0.0, double(maxFadeMs)))});
    }
}

void WebPageProcess::setSnapshotting(bool fast)
{
    m_wantsSnapshots = fast;
    if (m_helper)
        send(SnapshottingCommand{fast});
}

void WebPageProcess::reload()
{
    if (!m_url)
        return;
    if (m_helper) {
        send(ReloadCommand{});
        return;
    }
    // The process that showed the page is gone: loading it again needs a new one.
    if (start()) {
        setFailure(std::nullopt);
        sendURL();
    }
}

bool WebPageProcess::start()
{
    ProcessChannel channel;
    if (!channel.isOpen()) {
        helperEnded(nullptr, QStringLiteral("no channel to a new process: ") + qt_error_string());
        return false;
    }
    auto helper = std::make_unique<Helper>();
    Helper* const started = helper.get();
    helper->process = std::make_unique<QProcess>();
    helper->process->setProgram(m_helperPath);
    helper->process->setProcessChannelMode(QProcess::ForwardedChannels);
    helper->process->setStandardInputFile(QProcess::nullDevice());
    helper->process->setChildProcessModifier(channel.childSetup());
    connect(helper->process.get(), &QProcess::errorOccurred, this, [this, started](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            helperEnded(started, QStringLiteral("could not start ") + m_helperPath);
        else if (error == QProcess::Crashed)
            helperEnded(started, QStringLiteral("crashed"));
    });
    connect(helper->process.get(), &QProcess::finished, this,
            [this, started](int exitCode, QProcess::ExitStatus status) {
                const bool refusedAsRoot = status == QProcess::NormalExit && exitCode == refusedAsRootExitCode;
                helperEnded(started, QStringLiteral("exited with code %1").arg(exitCode),
                            refusedAsRoot ? WebPageError::Kind::sandboxAsRoot : WebPageError::Kind::helperStopped);
            });
    helper->socket = std::make_unique<QLocalSocket>();
    if (!helper->socket->setSocketDescriptor(channel.takeOwnEnd(), QLocalSocket::ConnectedState,
                                             QIODevice::ReadWrite)) {
        helperEnded(nullptr, QStringLiteral("no channel to a new process: ") + helper->socket->errorString());
        return false;
    }
    connect(helper->socket.get(), &QLocalSocket::readyRead, this, [this, started] { readEvents(started); });
    connect(helper->socket.get(), &QLocalSocket::disconnected, this, [this, started] {
        // An exiting process closes its channel first; one that keeps running without it is stopped.
        QTimer::singleShot(kExitWaitMs, started->process.get(),
                           [this, started] { helperEnded(started, QStringLiteral("closed its channel")); });
    });

    m_helper = std::move(helper);
    m_pagesSent = 0;
    m_placed.reset();
    ++m_startCount;
    qCInfo(lcOutputKit) << "WebPageProcess: starting" << m_helperPath;
    m_helper->process->start();
    channel.closeChildEnd();
    if (m_helper.get() != started)
        // It failed at once and was cleaned up.
        return false;
    // What the page should be like before it loads, in the order the engine's host expects.
    if (m_wantsSnapshots)
        send(SnapshottingCommand{true});
    if (m_isVisible)
        send(VisibleCommand{true, 0});
    // The first ping goes out after the first page, so its answer also waits for the web engine to start.
    m_pingTimer.start();
    return m_helper.get() == started;
}

void WebPageProcess::send(const Command& command)
{
    Helper* const helper = m_helper.get();
    if (!helper || helper->socket->state() != QLocalSocket::ConnectedState)
        return;
    helper->socket->write(encode(command));
    if (helper->socket->bytesToWrite() > kMaxUnsentBytes) {
        helperEnded(helper, QStringLiteral("stopped reading"));
        return;
    }
    if (takesThePageOff(command))
        ping(pageOffAnswerMs);
}

void WebPageProcess::ping(int boundMs)
{
    Helper* const helper = m_helper.get();
    if (!helper)
        return;
    const int bound = helper->hasAnswered ? boundMs : std::max(boundMs, startAnswerMs);
    helper->awaited.emplace_back(++helper->lastSerial, QDeadlineTimer(bound));
    send(PingCommand{helper->lastSerial});
    armAnswerTimer();
}

void WebPageProcess::armAnswerTimer()
{
    if (!m_helper || m_helper->awaited.empty()) {
        m_answerTimer.stop();
        return;
    }
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const auto& [serial, due] : m_helper->awaited)
        earliest = std::min(earliest, due.remainingTime());
    m_answerTimer.start(int(std::clamp<qint64>(earliest, 0, startAnswerMs)));
}

void WebPageProcess::checkAnswers()
{
    Helper* const helper = m_helper.get();
    if (!helper)
        return;
    for (const auto& [serial, due] : helper->awaited) {
        if (due.hasExpired()) {
            helperEnded(helper, QStringLiteral("did not answer ping %1 in time").arg(serial));
            return;
        }
    }
    armAnswerTimer();
}

bool WebPageProcess::answered(Helper* helper, quint32 serial)
{
    // An answer to a ping never sent is as bad as any other broken message.
    if (serial == 0 || serial > helper->lastSerial)
        return false;
    // Answers come in order: this one answers every earlier ping too.
    while (!helper->awaited.empty() && helper->awaited.front().first <= serial)
        helper->awaited.pop_front();
    helper->hasAnswered = true;
    armAnswerTimer();
    return true;
}

void WebPageProcess::readEvents(Helper* helper)
{
    if (helper != m_helper.get())
        return;
    helper->reader.append(helper->socket->readAll());
    try {
        while (const std::optional<QByteArray> frame = helper->reader.next()) {
            const Event event = decodeEvent(*frame);
            if (const auto* pong = std::get_if<PongEvent>(&event); pong && !answered(helper, pong->serial)) {
                helperEnded(helper, QStringLiteral("answered ping %1, never sent").arg(pong->serial));
                return;
            }
            handle(event);
            if (helper != m_helper.get())
                return;
        }
    } catch (const WebPageProtocol::Error& error) {
        helperEnded(helper, QStringLiteral("sent a bad message: ") + error.detail());
    }
}

void WebPageProcess::handle(const Event& event)
{
    std::visit(
        [this](const auto& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, PongEvent>) {
                // Answered as it was read.
            } else {
                // An event about a page since replaced is late news.
                if (!m_url || message.page != m_pagesSent)
                    return;
                if constexpr (std::is_same_v<T, LoadedEvent>) {
                    emit loadFinished(message.ok);
                } else {
                    static_assert(std::is_same_v<T, SnapshotEvent>);
                    WebPageSnapshots::shared().setImage(message.image);
                    emit snapshotReceived();
                }
            }
        },
        event);
}

void WebPageProcess::helperEnded(Helper* helper, const QString& reason, WebPageError::Kind kind)
{
    if (helper != m_helper.get())
        return;
    m_pingTimer.stop();
    m_answerTimer.stop();
    qCWarning(lcOutputKit) << "WebPageProcess: the web page process" << reason << "; its page is gone";
    if (std::unique_ptr<Helper> ended = std::move(m_helper)) {
        ended->process->disconnect(this);
        ended->socket->disconnect(this);
        ended->socket->abort();
        // A process that still runs (it sent nonsense or stopped reading) is stopped here;
        // its windows go with it. Deleted from the event loop: this may run inside its own signal.
        if (ended->process->state() != QProcess::NotRunning)
            ended->process->kill();
        ended->process.release()->deleteLater();
        ended->socket.release()->deleteLater();
    }
    m_placed.reset();
    m_pagesSent = 0;
    WebPageSnapshots::shared().setImage(QImage());
    setFailure(WebPageError(kind, reason).description());
    emit helperStopped();
    if (m_url)
        tellFailed(m_url);
}

void WebPageProcess::tellFailed(const std::optional<QUrl>& url)
{
    // From the event loop: whoever is told may set another page at once,
    // which must not run inside this object's own handling of the failure.
    QMetaObject::invokeMethod(
        this,
        [this, url, reason = m_failure.value_or(QString())] {
            if (onFailed)
                onFailed(url, reason);
        },
        Qt::QueuedConnection);
}

void WebPageProcess::setFailure(const std::optional<QString>& failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

} // namespace vesperon

#include "moc_WebPageProcess.cpp"
