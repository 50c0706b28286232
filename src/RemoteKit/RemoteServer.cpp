/*
 * Serves HTTP over plain sockets on a thread of its own. RemoteServer owns the thread and a
 * worker, and passes listen and stop to it as queued calls; the worker accepts connections, parses
 * requests, calls the handler and writes the answers. A connection handles one request at a time
 * and moves from reading through handling and writing back to reading, or to lingering and its
 * end. Answers may come from any thread: they pass the gate, which stop clears first, and are
 * queued to the worker by connection number. A timer closes connections that have been idle too
 * long.
 */
#include "RemoteServer.h"

#include "RemoteKitLog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

namespace vesperon {

// The answers' way back into the server thread: cleared under the lock before
// the worker goes, so a late answer finds nobody instead of a dead object.
struct RemoteServerGate {
    // Guards worker, which answering threads read while stop clears it.
    QMutex mutex;
    RemoteServerWorker* worker = nullptr;
};

namespace {

constexpr qsizetype receiveChunk = 16384;
// After an answer that closes the connection, what the peer still sends is
// read and dropped this long, so the answer is not lost to a reset.
constexpr qint64 lingerMs = 2000;

QString hostOf(const sockaddr_storage& address)
{
    QHostAddress host(reinterpret_cast<const sockaddr*>(&address));
    bool isIPv4 = false;
    const quint32 ipv4 = host.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(ipv4).toString();
    host.setScopeId(QString());
    return host.toString();
}

// Opens a non-blocking listening socket, or gives -1 with nothing left open. For a wildcard
// address it tries one IPv6 socket that takes IPv4 as well, and falls back to IPv4 when the system
// has no IPv6; a specific IPv6 address has no such fallback.
int bindPort(const QHostAddress& address, quint16 port, quint16* bound)
{
    const bool any = address == QHostAddress::Any || address == QHostAddress::AnyIPv6;
    const bool wantsIPv6 = any || address.protocol() == QAbstractSocket::IPv6Protocol;
    int fd = -1;
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (wantsIPv6)
        fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        if (any) {
            in6->sin6_addr = in6addr_any;
            const int off = 0;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        } else {
            const Q_IPV6ADDR raw = address.toIPv6Address();
            std::memcpy(&in6->sin6_addr, raw.c, sizeof raw.c);
        }
        length = sizeof(sockaddr_in6);
    } else {
        if (wantsIPv6 && !any)
            return -1;
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        // toIPv4Address gives the number in host byte order, hence htonl; the IPv6 bytes above are
        // already in network order and are copied as they are.
        in4->sin_addr.s_addr = any ? htonl(INADDR_ANY) : htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    }
    // Address reuse lets a restart bind past connections in TIME_WAIT; port
    // sharing (SO_REUSEPORT) stays off, so a port someone listens on fails.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    // The port is read back from the socket because port 0 lets the system choose one; the
    // requested port stands if that fails.
    sockaddr_storage actual{};
    socklen_t actualLength = sizeof actual;
    *bound = port;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&actual), &actualLength) == 0)
        *bound = ntohs(actual.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&actual)->sin6_port
                                                    : reinterpret_cast<sockaddr_in*>(&actual)->sin_port);
    return fd;
}

} // namespace

// The part that lives on the server thread. After construction its methods run there alone, so its
// connections need no lock; other threads reach it through queued calls.
class RemoteServerWorker : public QObject {
public:
    RemoteServerWorker(RemoteServer::Handler handler, RemoteServer::Options options,
                       std::shared_ptr<RemoteServerGate> gate)
        : m_handler(std::move(handler)), m_options(options), m_gate(std::move(gate))
    {
        m_clock.start();
    }

    // Takes the first port that can be bound, in the order given: if the first is in use and the
    // second is free, the second is returned. The sweep timer starts along with the listener.
    std::optional<quint16> listen(const QList<quint16>& ports)
    {
        if (m_stopped)
            return std::nullopt;
        for (quint16 port : ports) {
            quint16 bound = 0;
            const int fd = bindPort(m_options.address, port, &bound);
            if (fd < 0)
                continue;
            m_listenFD = fd;
            m_listener = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            QObject::connect(m_listener, &QSocketNotifier::activated, this, [this] { acceptAll(); });
            m_sweep = new QTimer(this);
            m_sweep->setInterval(m_options.sweepIntervalMs);
            QObject::connect(m_sweep, &QTimer::timeout, this, [this] { sweep(); });
            m_sweep->start();
            return bound;
        }
        return std::nullopt;
    }

    // The listening notifier goes before its descriptor is closed, so it never watches a number
    // the system may have given out again. Setting m_stopped keeps a later listen from opening a
    // socket again.
    void shutdown()
    {
        m_stopped = true;
        delete m_sweep;
        m_sweep = nullptr;
        delete m_listener;
        m_listener = nullptr;
        if (m_listenFD >= 0)
            ::close(m_listenFD);
        m_listenFD = -1;
        // close erases the entry, so the loop takes the first one until none is left instead of
        // iterating.
        while (!m_connections.empty())
            close(m_connections.begin()->first);
    }

    // Runs on the server thread with the answer for one connection. The connection may have closed
    // since the request was handed out, so an unknown number, or one that is not waiting for an
    // answer, is dropped.
    void deliver(quint64 id, const HTTPResponse& response)
    {
        const auto found = m_connections.find(id);
        if (found == m_connections.end() || found->second.state != State::handling)
            return;
        Connection& connection = found->second;
        connection.out = response.serialize(connection.keepAlive, connection.isHead);
        connection.state = State::writing;
        flush(id);
    }

private:
    // While reading, the read notifier is on. In handling and writing it is off, so further
    // requests wait in the socket. Lingering comes after a closing answer and discards what
    // arrives.
    enum class State { reading, handling, writing, lingering };
    struct Connection {
        int fd = -1;
        QString client;
        QSocketNotifier* readable = nullptr;
        QSocketNotifier* writable = nullptr;
        // Bytes received and not yet parsed; they may already hold the start of the next request.
        QByteArray buffer;
        QByteArray out;
        State state = State::reading;
        // The peer has ended its sending side; it may still be reading, so a request already
        // received is answered.
        bool peerFinished = false;
        bool keepAlive = false;
        bool isHead = false;
        qint64 lastActive = 0;
        // When the first byte of the request being read arrived; -1 while none.
        qint64 requestStarted = -1;
    };

    qint64 now() const { return m_clock.elapsed(); }

    // One wake-up can stand for several waiting connections, so it accepts until accept4 fails, as
    // it does once the queue is empty.
    void acceptAll()
    {
        for (;;) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            const int fd =
                ::accept4(m_listenFD, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            const QString client = hostOf(peer);
            // Without a place the newcomer is closed at once, with no HTTP answer.
            if (!makeRoom(client)) {
                ::close(fd);
                continue;
            }
            // Numbers count up and are not taken from the descriptor, which the system reuses; a
            // late answer therefore cannot reach a newer connection.
            const quint64 id = ++m_lastID;
            Connection& connection = m_connections[id];
            connection.fd = fd;
            connection.client = client;
            connection.lastActive = now();
            connection.readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            QObject::connect(connection.readable, &QSocketNotifier::activated, this, [this, id] { receive(id); });
            connection.writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            // A socket is writable most of the time, so this notifier stays off until flush finds
            // the send buffer full; otherwise it would fire without pause.
            connection.writable->setEnabled(false);
            QObject::connect(connection.writable, &QSocketNotifier::activated, this, [this, id] { flush(id); });
        }
    }

    // When a connection last moved towards an answer, or none while it is in
    // the middle of one: a request being handled or written, or a head that
    // began arriving only just now. Bytes trickled into a head do not count.
    std::optional<qint64> idleSince(const Connection& connection, qint64 moment) const
    {
        switch (connection.state) {
        case State::lingering:
            return connection.lastActive;
        case State::handling:
        case State::writing:
            return std::nullopt;
        case State::reading:
            break;
        }
        // Nothing of a request has arrived, so the time since the last traffic counts.
        if (connection.buffer.isEmpty())
            return connection.lastActive;
        if (moment - connection.requestStarted > m_options.stalledRequestMs)
            return connection.requestStarted;
        return std::nullopt;
    }

    // Frees a place for a newcomer from `client`, if one must and can be
    // freed: within the address when it holds its most, else from an
    // address holding more places than the newcomer's (the most first), its
    // longest idle connection first.
    bool makeRoom(const QString& client)
    {
        QHash<QString, int> held;
        for (const auto& [id, connection] : m_connections)
            ++held[connection.client];
        // A full address must give up one of its own places, even when the server has others free.
        const bool addressFull = held.value(client) >= m_options.maxConnectionsPerAddress;
        if (!addressFull && int(m_connections.size()) < m_options.maxConnections)
            return true;
        const qint64 moment = now();
        std::optional<quint64> chosen;
        std::tuple<bool, int, qint64> best{false, 0, 0};
        for (const auto& [id, connection] : m_connections) {
            // Only an address holding more places than the newcomer's gives
            // one up, so clients closed to make room cannot take a phone's
            // place in turn when they come back.
            if (addressFull ? connection.client != client : held.value(connection.client) <= held.value(client))
                continue;
            const std::optional<qint64> since = idleSince(connection, moment);
            if (!since)
                continue;
            // Answered and closing first, then the most places held, then the longest idle.
            const std::tuple<bool, int, qint64> rank{connection.state == State::lingering,
                                                     held.value(connection.client), moment - *since};
            // Tuples compare from left to right. For a newcomer holding 2 places, an idle
            // connection of an address with 6 goes before one of an address with 3, however long
            // the latter has been idle; a lingering connection of the address with 3 would go
            // before both.
            if (!chosen || rank > best) {
                chosen = id;
                best = rank;
            }
        }
        if (!chosen)
            return false;
        qCDebug(lcRemoteKit) << "phone remote: closing an idle connection of" << m_connections.at(*chosen).client
                             << "to make room for" << client;
        close(*chosen);
        return true;
    }

    // Ends a connection and erases it, so references to it are dead afterwards and callers return
    // at once. The notifiers are deleted before the descriptor they watch is closed; an unknown
    // number is ignored.
    void close(quint64 id)
    {
        const auto found = m_connections.find(id);
        if (found == m_connections.end())
            return;
        delete found->second.readable;
        delete found->second.writable;
        ::close(found->second.fd);
        m_connections.erase(found);
    }

    // Reads until the socket is empty, the peer has finished or the buffer passes its limit, then
    // lets process look at the result. In the lingering state the bytes are thrown away and the
    // end of the peer's data closes the connection.
    void receive(quint64 id)
    {
        auto found = m_connections.find(id);
        if (found == m_connections.end())
            return;
        Connection& connection = found->second;
        char chunk[receiveChunk];
        bool gotBytes = false;
        for (;;) {
            const ssize_t count = ::recv(connection.fd, chunk, sizeof chunk, 0);
            if (count > 0) {
                connection.lastActive = now();
                if (connection.state == State::lingering)
                    continue;
                // The first byte of a request starts its clock; later bytes leave it alone, so
                // sending slowly does not extend the deadline that sweep applies.
                if (connection.buffer.isEmpty())
                    connection.requestStarted = connection.lastActive;
                connection.buffer.append(chunk, count);
                gotBytes = true;
                // Parse as the bytes come, so a flood is refused at the limit
                // rather than buffered.
                if (connection.buffer.size() > HTTPRequest::maxHeadBytes + 4 + HTTPRequest::maxBodyBytes)
                    break;
                continue;
            }
            // Zero means the peer has finished sending. The bytes read before it still go to
            // process.
            if (count == 0) {
                connection.peerFinished = true;
                break;
            }
            if (errno == EINTR)
                continue;
            // The socket is empty for now, which is the normal end of the loop; any other error
            // closes the connection.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            close(id);
            return;
        }
        if (connection.state == State::lingering) {
            if (connection.peerFinished)
                close(id);
            return;
        }
        if (gotBytes || connection.peerFinished)
            process(id);
    }

    // Tries to take one request off the front of the buffer. receive calls it after new bytes, and
    // flush after a kept-alive answer, since the next request may already be in the buffer. The
    // connection must exist, as at throws otherwise.
    void process(quint64 id)
    {
        Connection& connection = m_connections.at(id);
        HTTPRequest::ParseResult parsed = HTTPRequest::parse(connection.buffer);
        switch (parsed.kind) {
        case HTTPRequest::ParseResult::Kind::needMore:
            // An incomplete request can no longer be completed once the peer has finished;
            // otherwise reading goes on, which has to be switched on again after an answer.
            if (connection.peerFinished)
                close(id);
            else
                connection.readable->setEnabled(true);
            return;
        case HTTPRequest::ParseResult::Kind::error: {
            // After a malformed request the start of the next one cannot be found, so the rest is
            // dropped and the connection closes after the answer. The state is set to handling
            // first because deliver ignores any other.
            connection.buffer.clear();
            connection.readable->setEnabled(false);
            connection.keepAlive = false;
            connection.isHead = false;
            connection.state = State::handling;
            deliver(id, HTTPResponse::error(HTTPResponse::reasonPhrase(parsed.status), parsed.status));
            return;
        }
        case HTTPRequest::ParseResult::Kind::request:
            break;
        }
        connection.buffer.remove(0, parsed.consumed);
        // Bytes left over belong to the next request, whose clock starts now; with none left, no
        // request is under way.
        connection.requestStarted = connection.buffer.isEmpty() ? -1 : now();
        // A peer that has finished sending cannot ask again, so the connection ends after this
        // answer even if the request wanted to keep it.
        connection.keepAlive = parsed.request.keepsAlive() && !connection.peerFinished;
        connection.isHead = parsed.request.method == QLatin1String("HEAD");
        connection.state = State::handling;
        // No reading until the answer is out: this keeps one request in work per connection, and a
        // peer that has finished does not wake the notifier over and over.
        connection.readable->setEnabled(false);
        // The handler may keep the callback for as long as it likes; a weak pointer lets the gate
        // go with the server.
        std::weak_ptr<RemoteServerGate> gate = m_gate;
        auto answered = std::make_shared<std::atomic_bool>(false);
        m_handler(parsed.request, connection.client, [gate, id, answered](const HTTPResponse& response) {
            // The first call wins and repeated ones are ignored, whichever threads they come from.
            if (answered->exchange(true))
                return;
            const std::shared_ptr<RemoteServerGate> alive = gate.lock();
            if (!alive)
                return;
            // The lock is held while the call is queued, so stop cannot clear the gate and delete
            // the worker in between.
            const QMutexLocker locker(&alive->mutex);
            if (RemoteServerWorker* worker = alive->worker)
                QMetaObject::invokeMethod(
                    worker, [worker, id, response] { worker->deliver(id, response); }, Qt::QueuedConnection);
        });
    }

    // Sends as much of the answer as the socket takes and returns when it is full; the write
    // notifier then calls it again for the rest. Once all is out, the connection goes back to
    // reading or starts to close.
    void flush(quint64 id)
    {
        const auto found = m_connections.find(id);
        if (found == m_connections.end())
            return;
        Connection& connection = found->second;
        while (!connection.out.isEmpty()) {
            const ssize_t sent =
                ::send(connection.fd, connection.out.constData(), size_t(connection.out.size()), MSG_NOSIGNAL);
            // The bytes sent leave the front of out, so a later call goes on exactly where this
            // one stopped. If 3000 of 10000 bytes go out, 7000 remain.
            if (sent > 0) {
                connection.out.remove(0, sent);
                connection.lastActive = now();
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                connection.writable->setEnabled(true);
                return;
            }
            // The peer is gone or the socket has failed, so the rest of the answer is given up.
            close(id);
            return;
        }
        connection.writable->setEnabled(false);
        connection.lastActive = now();
        if (connection.keepAlive) {
            connection.state = State::reading;
            // A request that arrived together with the last one is already in the buffer and would
            // raise no read event, so it is parsed here.
            process(id);
            return;
        }
        // Half-close and drain, so the peer reads the whole answer before the end.
        ::shutdown(connection.fd, SHUT_WR);
        connection.state = State::lingering;
        connection.buffer.clear();
        // The end of the peer's data has been seen already, so there is nothing left to drain.
        if (connection.peerFinished) {
            close(id);
            return;
        }
        connection.readable->setEnabled(true);
    }

    // Closes what has waited too long: any connection without traffic beyond the idle limit, a
    // closing one after lingerMs, and a request not complete within the head deadline. That last
    // limit runs from the first byte, so it applies while bytes still trickle in.
    void sweep()
    {
        const qint64 moment = now();
        QList<quint64> expired;
        for (const auto& [id, connection] : m_connections) {
            // Here the handler is at work, not the peer, so its time is not held against the
            // connection.
            if (connection.state == State::handling)
                continue;
            const qint64 idle = moment - connection.lastActive;
            const bool lingeredOut = connection.state == State::lingering && idle > lingerMs;
            const bool headLate = connection.state == State::reading && connection.requestStarted >= 0 &&
                                  moment - connection.requestStarted > m_options.headDeadlineMs;
            if (idle > m_options.idleLimitMs || lingeredOut || headLate)
                expired.append(id);
        }
        // Closed after the loop above, because close erases from the map being iterated.
        for (quint64 id : expired)
            close(id);
    }

    RemoteServer::Handler m_handler;
    RemoteServer::Options m_options;
    std::shared_ptr<RemoteServerGate> m_gate;
    QElapsedTimer m_clock;
    int m_listenFD = -1;
    QSocketNotifier* m_listener = nullptr;
    QTimer* m_sweep = nullptr;
    // A map keeps references to its entries valid while others come and go, so methods can hold a
    // Connection by reference.
    std::map<quint64, Connection> m_connections;
    quint64 m_lastID = 0;
    bool m_stopped = false;
};

// The worker moves to the thread and is entered in the gate before the thread starts, so nothing
// can use either while they are set up and no lock is needed here.
RemoteServer::RemoteServer(Handler handler, Options options) : m_gate(std::make_shared<RemoteServerGate>())
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("app.vesperon.phone-remote"));
    m_worker = new RemoteServerWorker(std::move(handler), options, m_gate);
    m_worker->moveToThread(m_thread);
    m_gate->worker = m_worker;
    m_thread->start();
}

RemoteServer::~RemoteServer()
{
    stop();
}

// Returns at once; done gets the bound port, or none, through the event loop of the thread context
// lives in. After stop it gets none, still as a queued call, so the caller sees one order of
// events in both cases.
void RemoteServer::listen(const QList<quint16>& ports, QObject* context,
                          std::function<void(std::optional<quint16>)> done)
{
    if (!m_worker) {
        QMetaObject::invokeMethod(
            context, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    RemoteServerWorker* worker = m_worker;
    // The context may be deleted while the ports are tried, and a QPointer then turns null instead
    // of dangling.
    QPointer<QObject> target(context);
    QMetaObject::invokeMethod(
        worker,
        [worker, ports, target, done = std::move(done)] {
            const std::optional<quint16> port = worker->listen(ports);
            if (!port)
                qCInfo(lcRemoteKit) << "no free port among" << ports.size() << "ports";
            QMetaObject::invokeMethod(
                target.data(), [done, port] { done(port); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// Ends the server and waits for it; a second call does nothing. It blocks on the server thread, so
// calling it from there, for instance directly inside the handler, would deadlock.
void RemoteServer::stop()
{
    if (!m_worker)
        return;
    {
        // Cleared first, so from here on no answer is queued to the worker; those queued earlier
        // run before shutdown.
        const QMutexLocker locker(&m_gate->mutex);
        m_gate->worker = nullptr;
    }
    // Sockets and notifiers belong to the server thread, so they are closed there, while its event
    // loop still runs.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // Deleted after the thread has ended, when nothing can be running in the worker any more.
    delete m_worker;
    m_worker = nullptr;
    delete m_thread;
    m_thread = nullptr;
}

} // namespace vesperon
