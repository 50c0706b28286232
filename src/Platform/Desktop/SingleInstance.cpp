#include "SingleInstance.h"

#include <Platform/Log/Log.h>
#include <Platform/Processes/PeerProcess.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesperon {

namespace {

constexpr char kLockName[] = "/instance.lock";
constexpr char kSocketName[] = "/instance";
constexpr char kRequest[] = "activate";
constexpr char kAnswer[] = "activated";
// Longer than any request; a peer that sends more without ending its line is cut off.
constexpr qint64 kLongestRequest = 64;
// Later starts at once (a launcher clicked again and again): more wait in the socket's queue.
constexpr int kMostOpenConnections = 8;
constexpr auto kRetry = std::chrono::milliseconds(25);

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The holder's answer, read until its line ends, it closes, or the wait runs out.
QByteArray readAnswer(int fd, const QDeadlineTimer& deadline)
{
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kLongestRequest) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[kLongestRequest];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, got);
    }
    const qsizetype end = answer.indexOf('\n');
    return end < 0 ? QByteArray() : answer.left(end);
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : SingleInstance(std::move(folder), Options(), parent)
{
}

SingleInstance::SingleInstance(QString folder, Options options, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_options(options)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    // The file stays: removing it would let a start that opened it a moment
    // earlier lock a file nobody else can find any more.
    closeQuietly(m_lockFd);
}

QString SingleInstance::lockPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1String(kLockName);
}

QString SingleInstance::socketPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1String(kSocketName);
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_folder.isEmpty()) {
        qCWarning(lcPlatform) << "SingleInstance: no private runtime folder; running without the one-program check";
        return Claim::unguarded;
    }
    const QByteArray lockName = QFile::encodeName(lockPath());
    const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        qCWarning(lcPlatform).noquote() << "SingleInstance: cannot use the lock" << lockPath()
                                        << (fd < 0 ? QStringLiteral("(error %1)").arg(openError)
                                                   : QStringLiteral("(not a file of this user's)"))
                                        << "; running without the one-program check";
        closeQuietly(fd);
        return Claim::unguarded;
    }
    // A path longer than a socket address holds cannot be listened on by the
    // holder either: the lock alone then keeps a second program out.
    const bool socketUsable = QFile::encodeName(socketPath()).size() < qsizetype(sizeof(sockaddr_un::sun_path));
    const QDeadlineTimer deadline(m_options.holderWaitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockFd = fd;
            qCInfo(lcPlatform).noquote() << "SingleInstance: this process is the program of this user; lock"
                                         << lockPath();
            return Claim::first;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            qCWarning(lcPlatform) << "SingleInstance: cannot lock" << lockPath() << "(error" << errno
                                  << "); running without the one-program check";
            ::close(fd);
            return Claim::unguarded;
        }
        const Ask asked = socketUsable ? ask() : Ask::notListening;
        if (asked != Ask::notListening || deadline.hasExpired()) {
            ::close(fd);
            if (asked == Ask::handedOver)
                return Claim::handedOver;
            if (asked == Ask::foreign)
                qCCritical(lcPlatform).noquote() << "SingleInstance: another program holds" << lockPath()
                                                 << "and its socket belongs to another user";
            else
                qCCritical(lcPlatform).noquote() << "SingleInstance: another program of this user holds" << lockPath()
                                                 << "and took no request within" << m_options.holderWaitMs << "ms";
            return Claim::holderUnreachable;
        }
        std::this_thread::sleep_for(kRetry);
    }
}

SingleInstance::Ask SingleInstance::ask()
{
    const QByteArray path = QFile::encodeName(socketPath());
    // Not blocking: a holder that stands still with a full queue refuses at
    // once rather than holding this start.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Ask::notListening;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return Ask::notListening;
    }
    const std::optional<PeerProcess::Credentials> peer = PeerProcess::ofSocket(fd);
    if (!peer || peer->uid != PeerProcess::ownUserID()) {
        ::close(fd);
        return Ask::foreign;
    }
    const QByteArray request = QByteArray(kRequest) + '\n';
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        // It closed in between: it is ending, and its lock goes with it.
        ::close(fd);
        return Ask::notListening;
    }
    m_holderPid = peer->pid;
    const QByteArray answer = readAnswer(fd, QDeadlineTimer(m_options.answerWaitMs));
    ::close(fd);
    if (answer == kAnswer)
        qCInfo(lcPlatform) << "SingleInstance: the program of this user (process" << m_holderPid
                           << ") was asked to bring its window forward";
    else
        // The request waits in its socket: it is acted on when the holder next reads.
        qCWarning(lcPlatform) << "SingleInstance: the program of this user (process" << m_holderPid
                              << ") has not answered within" << m_options.answerWaitMs << "ms";
    return Ask::handedOver;
}

bool SingleInstance::listen()
{
    if (m_lockFd < 0 || isListening())
        return isListening();
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kMostOpenConnections);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    // Only the lock's holder comes here: a socket file there is a killed holder's.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        qCWarning(lcPlatform) << "SingleInstance: cannot listen at" << socketPath() << ":" << m_server->errorString()
                              << "; later starts find the lock held and end";
        m_server.reset();
        return false;
    }
    return true;
}

void SingleInstance::stopListening()
{
    if (!m_server)
        return;
    m_server->close();
    qCInfo(lcPlatform) << "SingleInstance: no longer listening; a later start waits for this program to end";
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        const std::optional<PeerProcess::Credentials> peer = PeerProcess::ofSocket(socket->socketDescriptor());
        const qsizetype open = findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size();
        if (!peer || peer->uid != PeerProcess::ownUserID() || open > kMostOpenConnections) {
            qCWarning(lcPlatform) << "SingleInstance: connection refused; peer uid"
                                  << (peer ? qint64(peer->uid) : qint64(-1)) << "open connections" << open;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* silence = new QTimer(socket);
        silence->setSingleShot(true);
        connect(silence, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        silence->start(m_options.requestWaitMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kLongestRequest) {
            qCWarning(lcPlatform) << "SingleInstance: a request without an end refused";
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray line = socket->readLine(kLongestRequest);
    if (line != QByteArray(kRequest) + '\n') {
        qCWarning(lcPlatform) << "SingleInstance: unknown request refused:" << line.trimmed();
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->disconnect(this);
    qCInfo(lcPlatform) << "SingleInstance: a later start asks this program to bring its window forward";
    emit activationRequested();
    socket->write(QByteArray(kAnswer) + '\n');
    socket->disconnectFromServer();
}

} // namespace vesperon

#include "moc_SingleInstance.cpp"
