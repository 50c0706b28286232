/*
 * Takes one browser request over HTTP on a loopback socket and hands its query values to a
 * callback. The calls run open(), wait(), retire(); a request that comes before wait() is held in
 * m_early. Each connection has a handler that collects bytes until the request line is complete,
 * writes a page and passes the values to finish(), where request and timeout meet and the first
 * one wins. m_connections counts the sockets still alive and so decides when a retired listener
 * deletes itself.
 */
#include "LoopbackListener.h"

#include "BackupLog.h"

#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <sys/timerfd.h>
#include <unistd.h>

namespace vesperon {

namespace {

const QByteArray kHead = "<html><head><meta charset=\"utf-8\"><title>Vesperon</title></head><body "
                         "style=\"font-family:sans-serif;padding:3rem;text-align:center\"><h2>";
const QByteArray kTail = "</h2></body></html>";

// No Content-Length is sent: the body ends where the connection closes, so whoever writes a page
// must close the socket after it. The message goes into the HTML unescaped; both callers pass
// fixed text.
QByteArray page(const QByteArray& status, const QString& message)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n" + kHead +
           message.toUtf8() + kTail;
}

} // namespace

// The method word is not checked, and a line without a version still counts. "GET
// /?code=a%2Fb&state=s HTTP/1.1" gives the path "/", code "a/b", state "s" and no error value.
std::optional<LoopbackRequest> parseLoopbackRequest(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("\r\n");
    const QByteArray line = end < 0 ? bytes : bytes.left(end);
    const QList<QByteArray> pieces = line.split(' ');
    QList<QByteArray> words;
    for (const QByteArray& piece : pieces) {
        if (!piece.isEmpty())
            words << piece;
    }
    if (words.size() < 2)
        return std::nullopt;
    const QUrl url(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(words[1]), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    LoopbackRequest request;
    request.path = url.path();
    // Stays encoded until the items are split: in "code=a%26b" the %26 must not count as a
    // separator, and the value comes out as "a&b".
    const QString query = url.query(QUrl::FullyEncoded);
    if (url.hasQuery()) {
        // Stops at the first item of each name, as a first "code" decides.
        const auto value = [&](const QString& name) -> std::optional<QString> {
            for (const QString& item : query.split(QLatin1Char('&'))) {
                const qsizetype eq = item.indexOf(QLatin1Char('='));
                const QString key = eq < 0 ? item : item.left(eq);
                if (key != name)
                    continue;
                // A bare "code" counts as no value, while "code=" gives a present but empty one.
                if (eq < 0)
                    return std::nullopt;
                return QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
            }
            return std::nullopt;
        };
        request.callback = {value(QStringLiteral("code")), value(QStringLiteral("state")),
                            value(QStringLiteral("error"))};
    }
    return request;
}

LoopbackListener::LoopbackListener(QString expectedState, QObject* parent)
    : QObject(parent), m_expectedState(std::move(expectedState))
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackListener::accept);
}

LoopbackListener::~LoopbackListener()
{
    if (m_timerFd >= 0)
        ::close(m_timerFd);
}

bool LoopbackListener::open()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0) || m_server.serverPort() == 0) {
        qCWarning(lcBackup) << "loopback listener not opened:" << m_server.errorString();
        m_server.close();
        return false;
    }
    return true;
}

void LoopbackListener::wait(qint64 timeoutMs, Done done)
{
    m_done = std::move(done);
    // Delivered from the event loop, so that done is not called before wait() has returned.
    if (m_early) {
        QTimer::singleShot(0, this, [this] { finish(m_early); });
        return;
    }
    // CLOCK_BOOTTIME goes on through suspend: a laptop closed for the night
    // does not keep the port open for another five minutes in the morning.
    m_timerFd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec expiry{};
    expiry.it_value.tv_sec = time_t(timeoutMs / 1000);
    expiry.it_value.tv_nsec = long((timeoutMs % 1000) * 1000000);
    // An all-zero it_value disarms a timerfd, so a timeout of 0 would never fire; one nanosecond
    // lets it fire at once. A timeout of 1500 ms becomes 1 s and 500000000 ns.
    if (m_timerFd >= 0 && expiry.it_value.tv_sec == 0 && expiry.it_value.tv_nsec == 0)
        expiry.it_value.tv_nsec = 1;
    if (m_timerFd >= 0 && ::timerfd_settime(m_timerFd, 0, &expiry, nullptr) == 0) {
        m_timerNotifier = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
        connect(m_timerNotifier, &QSocketNotifier::activated, this, [this] { finish(std::nullopt); });
        return;
    }
    // Reached when the timerfd could not be made or set. This timer does not count time spent in
    // suspend, and a timeout beyond INT_MAX ms (about 24.8 days) is cut to that.
    m_fallbackTimer = new QTimer(this);
    m_fallbackTimer->setSingleShot(true);
    m_fallbackTimer->setTimerType(Qt::PreciseTimer);
    connect(m_fallbackTimer, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    m_fallbackTimer->start(int(std::min<qint64>(timeoutMs, INT_MAX)));
}

void LoopbackListener::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The connection belongs to the listener, not to the server: closing
        // the server must not cut off a page on its way out.
        socket->setParent(this);
        ++m_connections;
        // Counted at destruction, not at disconnect, so a socket lowers the count once whether its
        // page went out or it was aborted.
        connect(socket, &QObject::destroyed, this, [this] {
            if (--m_connections == 0 && m_retired)
                deleteLater();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kConnectionMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        QPointer<LoopbackListener> self(this);
        // Only the request line is read, and no more of it than a browser sends.
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, socket, [self, socket, buffer, answered] {
            if (*answered) {
                // The rest of the request (its headers) is read and dropped:
                // bytes left unread would make the close a reset, which can
                // take the page with it.
                socket->skip(socket->bytesAvailable());
                return;
            }
            // The bound leaves room for a line of 8192 bytes plus its CR LF. Without a line end
            // the handler waits while it holds up to 8192 bytes; beyond that the connection is
            // dropped without a page.
            buffer->append(socket->read(kLargestRequestLine + 2 - buffer->size()));
            const bool lineEnded = buffer->contains("\r\n");
            if (!lineEnded && buffer->size() <= kLargestRequestLine)
                return;
            const std::optional<LoopbackRequest> request = lineEnded ? parseLoopbackRequest(*buffer) : std::nullopt;
            if (!self || !request) {
                disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
                socket->abort();
                socket->deleteLater();
                return;
            }
            *answered = true;
            if (request->path != QLatin1String("/")) {
                self->answer(socket, page("404 Not Found", QStringLiteral("찾을 수 없습니다.")));
                return;
            }
            const LoopbackCallback& callback = request->callback;
            // Chooses only the page's wording. The callback goes to finish() whatever its state,
            // so the receiver must compare the state itself.
            const bool done = callback.code && callback.state == self->m_expectedState;
            self->answer(
                socket,
                page("200 OK", done ? QStringLiteral("로그인이 완료되었습니다. 이 창을 닫고 Vesperon로 돌아가세요.")
                                    : QStringLiteral("로그인이 취소되었거나 실패했습니다. Vesperon로 돌아가세요.")));
            self->finish(callback);
        });
    }
}

void LoopbackListener::answer(QTcpSocket* socket, const QByteArray& reply)
{
    socket->write(reply);
    socket->skip(socket->bytesAvailable());
    // Closes once the page is written; "disconnected" then frees the socket.
    socket->disconnectFromHost();
}

// The timers stop too, so a listener kept alive for a page reports no timeout. With sockets left,
// the destroyed handler of the last one does the deleting.
void LoopbackListener::retire()
{
    m_retired = true;
    m_server.close();
    if (m_timerNotifier)
        m_timerNotifier->setEnabled(false);
    if (m_fallbackTimer)
        m_fallbackTimer->stop();
    if (m_connections == 0)
        deleteLater();
}

void LoopbackListener::finish(std::optional<LoopbackCallback> callback)
{
    if (m_finished)
        return;
    // Without m_done no wait has begun. m_finished stays false here, so that wait() can deliver
    // m_early through this same method.
    if (!m_done) {
        // A request that came before the wait began is kept for it.
        if (callback && !m_early)
            m_early = callback;
        m_server.close();
        return;
    }
    m_finished = true;
    m_server.close();
    if (m_timerNotifier)
        m_timerNotifier->setEnabled(false);
    if (m_fallbackTimer)
        m_fallbackTimer->stop();
    // Moved to a local first, so that nothing of the listener is used once the callback runs.
    Done done = std::move(m_done);
    done(std::move(callback));
}

} // namespace vesperon

#include "moc_LoopbackListener.cpp"
