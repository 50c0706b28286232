#include "SingleInstance.h"

#include <Platform/Log/Log.h>
#include <Platform/Processes/PeerProcess.h>

#include <QCryptographicHash>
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

// Hidden: the backup and the library list no hidden file, and nothing the
// start-up clean-up removes has this name.
constexpr char kLockName[] = "/.vesperon.lock";
constexpr char kSocketPrefix[] = "/instance-";
constexpr char kRequest[] = "activate";
constexpr char kAnswer[] = "activated";
// Longer than any request; a peer that sends more without ending its line is cut off.
constexpr qint64 kLongestRequest = 64;
// Far longer than any record the holder writes.
constexpr qsizetype kLongestRecord = 4096;
// Later starts at once (a launcher clicked again and again): more wait in the socket's queue.
constexpr int kMostOpenConnections = 8;
constexpr auto kRetry = std::chrono::milliseconds(25);

constexpr char kStarting[] = "starting";
constexpr char kListening[] = "listening";
constexpr char kEnding[] = "ending";
// Could not listen: later starts cannot reach it, and are told so at once.
constexpr char kDeaf[] = "deaf";

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// What the holder says of itself in the lock file.
struct Holder {
    qint64 pid = 0;
    QByteArray state;
    QString socket;
};

// The holder's record, read through the lock file's own descriptor. A record
// being written (emptied, half there) reads as no state: the caller asks again.
Holder readHolder(int fd)
{
    QByteArray text(kLongestRecord, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    Holder holder;
    if (got <= 0)
        return holder;
    text.truncate(qsizetype(got));
    // Only whole lines: the last one may still be being written.
    text.truncate(text.lastIndexOf('\n') + 1);
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1);
        if (key == "pid")
            holder.pid = value.toLongLong();
        else if (key == "state")
            holder.state = value;
        else if (key == "socket")
            holder.socket = QFile::decodeName(QByteArray::fromPercentEncoding(value));
    }
    return holder;
}

enum class Heard { answer, closed, silence };

// The holder's answer, read until its line ends, it closes, or the wait runs out.
Heard readAnswer(int fd, const QDeadlineTimer& deadline, QByteArray* line)
{
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kLongestRequest) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Heard::silence;
        char buffer[kLongestRequest];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return Heard::closed;
        answer.append(buffer, got);
    }
    const qsizetype end = answer.indexOf('\n');
    if (end < 0)
        return Heard::closed;
    *line = answer.left(end);
    return Heard::answer;
}

enum class Refusal { none, link, notAFile, otherOwner };

Refusal refusalOf(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return Refusal::link;
    if (!S_ISREG(info.st_mode))
        return Refusal::notAFile;
    if (info.st_uid != ::geteuid())
        return Refusal::otherOwner;
    // A second name of another file: the holder's record would be written into it.
    if (info.st_nlink != 1)
        return Refusal::link;
    return Refusal::none;
}

QString refusalText(Refusal refusal, const QString& path)
{
    switch (refusal) {
    case Refusal::link:
        return QStringLiteral(
                   "잠금 파일(%1)이 링크라서 Vesperon을 시작하지 않습니다. 그 링크를 지운 뒤 다시 시작하세요.")
            .arg(path);
    case Refusal::notAFile:
        return QStringLiteral(
                   "잠금 파일(%1)이 일반 파일이 아니라서 Vesperon을 시작하지 않습니다. 그것을 지운 뒤 다시 시작하세요.")
            .arg(path);
    case Refusal::otherOwner:
        return QStringLiteral("잠금 파일(%1)이 다른 사용자의 것이라서 Vesperon을 시작하지 않습니다. 그 파일을 지운 뒤 "
                              "다시 시작하세요.")
            .arg(path);
    case Refusal::none:
        break;
    }
    return {};
}

QString notRespondingText(qint64 pid)
{
    const QString process = pid > 0 ? QStringLiteral("(프로세스 %1)").arg(pid) : QString();
    return QStringLiteral("Vesperon%1이 응답하지 않습니다. 실행 중인 Vesperon을 끝낸 뒤 다시 시작하세요.").arg(process);
}

QString unreachableText(qint64 pid)
{
    const QString process = pid > 0 ? QStringLiteral("(프로세스 %1)").arg(pid) : QString();
    return QStringLiteral(
               "Vesperon%1이 이미 실행 중이지만 연결할 수 없습니다. 실행 중인 Vesperon을 쓰거나, 끝낸 뒤 다시 "
               "시작하세요.")
        .arg(process);
}

QString stillEndingText()
{
    return QStringLiteral("Vesperon이 아직 종료하는 중입니다. 종료가 끝난 뒤 다시 시작하세요.");
}

} // namespace

SingleInstance::SingleInstance(QString lockFolder, QObject* parent)
    : SingleInstance(std::move(lockFolder), Options(), parent)
{
}

SingleInstance::SingleInstance(QString lockFolder, Options options, QObject* parent)
    : QObject(parent), m_folder(std::move(lockFolder)), m_options(options)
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

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_folder.isEmpty()) {
        qCWarning(lcPlatform) << "SingleInstance: no folder for the lock; running without the one-program check";
        return Claim::unguarded;
    }
    const QByteArray lockName = QFile::encodeName(lockPath());
    const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    const int openError = errno;
    struct stat info {};
    const bool described = fd >= 0 ? ::fstat(fd, &info) == 0 : ::lstat(lockName.constData(), &info) == 0;
    const Refusal refusal = described ? refusalOf(info) : Refusal::none;
    if (refusal != Refusal::none) {
        qCCritical(lcPlatform).noquote() << "SingleInstance: the lock" << lockPath()
                                         << "is a link, not a plain file, or another user's; this start ends";
        closeQuietly(fd);
        m_explanation = refusalText(refusal, lockPath());
        return Claim::lockRefused;
    }
    if (fd < 0 || !described) {
        // A folder that cannot be written holds no store of this program's either.
        qCWarning(lcPlatform).noquote() << "SingleInstance: cannot use the lock" << lockPath() << "(error" << openError
                                        << "); running without the one-program check";
        closeQuietly(fd);
        return Claim::unguarded;
    }
    const QDeadlineTimer deadline(m_options.holderWaitMs);
    // Since when the holder's socket has failed while it says it listens.
    std::optional<QDeadlineTimer> failingSince;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockFd = fd;
            record(kStarting);
            qCInfo(lcPlatform).noquote() << "SingleInstance: this process is the program of these stores; lock"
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
        const Holder holder = readHolder(fd);
        if (holder.state == kDeaf) {
            ::close(fd);
            qCCritical(lcPlatform) << "SingleInstance: the program of these stores (process" << holder.pid
                                   << ") could not listen for later starts";
            m_explanation = unreachableText(holder.pid);
            return Claim::unreachable;
        }
        if (holder.state == kListening && holder.pid > 0 && !holder.socket.isEmpty()) {
            const Ask asked = ask(holder.socket, holder.pid);
            if (asked == Ask::handedOver) {
                ::close(fd);
                return Claim::handedOver;
            }
            if (asked == Ask::noAnswer) {
                ::close(fd);
                m_explanation = notRespondingText(holder.pid);
                return Claim::notResponding;
            }
            // A holder that closes without an answer is quitting, and says so
            // next; a record a moment old names a socket just replaced. What
            // lasts is the holder's state.
            if (!failingSince)
                failingSince = QDeadlineTimer(m_options.answerWaitMs);
            else if (failingSince->hasExpired()) {
                ::close(fd);
                if (asked == Ask::busy) {
                    qCCritical(lcPlatform) << "SingleInstance: the program of these stores (process" << holder.pid
                                           << ") takes no connection at" << holder.socket;
                    m_explanation = notRespondingText(holder.pid);
                    return Claim::notResponding;
                }
                qCCritical(lcPlatform) << "SingleInstance: the program of these stores (process" << holder.pid
                                       << ") cannot be reached at" << holder.socket
                                       << (asked == Ask::foreign ? "(another process listens there)" : "");
                m_explanation = unreachableText(holder.pid);
                return Claim::unreachable;
            }
        } else if (deadline.hasExpired()) {
            ::close(fd);
            if (holder.state == kEnding) {
                qCCritical(lcPlatform) << "SingleInstance: the program of these stores (process" << holder.pid
                                       << ") was still ending after" << m_options.holderWaitMs << "ms";
                m_explanation = stillEndingText();
                return Claim::stillEnding;
            }
            qCCritical(lcPlatform) << "SingleInstance: the program of these stores (process" << holder.pid
                                   << ") did not begin to listen within" << m_options.holderWaitMs << "ms";
            m_explanation = notRespondingText(holder.pid);
            return Claim::notResponding;
        }
        std::this_thread::sleep_for(kRetry);
    }
}

SingleInstance::Ask SingleInstance::ask(const QString& socketPath, qint64 pid)
{
    const QByteArray path = QFile::encodeName(socketPath);
    if (path.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return Ask::gone;
    // Not blocking: a holder that stands still with a full queue refuses at
    // once rather than holding this start.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Ask::gone;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EAGAIN ? Ask::busy : Ask::gone;
    }
    // Only the holder the lock file names: anything else listening there is
    // not asked, and would not be told apart from it by its answer.
    const std::optional<PeerProcess::Credentials> peer = PeerProcess::ofSocket(fd);
    if (!peer || peer->uid != PeerProcess::ownUserID() || peer->pid != pid) {
        ::close(fd);
        return Ask::foreign;
    }
    const QByteArray request = QByteArray(kRequest) + '\n';
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        // It closed in between: it is ending, and its lock goes with it.
        ::close(fd);
        return Ask::gone;
    }
    m_holderPid.store(pid);
    QByteArray answer;
    const Heard heard = readAnswer(fd, QDeadlineTimer(m_options.answerWaitMs), &answer);
    ::close(fd);
    if (heard == Heard::answer && answer == kAnswer) {
        qCInfo(lcPlatform) << "SingleInstance: the program of these stores (process" << pid
                           << ") was asked to bring its window forward";
        return Ask::handedOver;
    }
    if (heard == Heard::silence) {
        qCCritical(lcPlatform) << "SingleInstance: the program of these stores (process" << pid
                               << ") has not answered within" << m_options.answerWaitMs << "ms";
        return Ask::noAnswer;
    }
    // Closed unanswered: it began to quit before it read the request.
    qCInfo(lcPlatform) << "SingleInstance: the program of these stores (process" << pid
                       << ") closed the request unanswered";
    return Ask::gone;
}

void SingleInstance::record(const QByteArray& state)
{
    if (m_lockFd < 0)
        return;
    QByteArray text = "pid " + QByteArray::number(qint64(::getpid())) + "\nstate " + state + '\n';
    if (state == kListening)
        text += "socket " + QFile::encodeName(m_socketPath).toPercentEncoding("/") + '\n';
    // Emptied first: a reader sees no record or a whole one, never the
    // tail of an older one behind a shorter new one.
    if (::ftruncate(m_lockFd, 0) != 0 || ::pwrite(m_lockFd, text.constData(), size_t(text.size()), 0) != text.size())
        qCWarning(lcPlatform) << "SingleInstance: cannot write the state" << state << "into" << lockPath() << "(error"
                              << errno << ")";
}

bool SingleInstance::listen(const QString& socketFolder)
{
    if (m_lockFd < 0 || m_ending || isListening())
        return isListening();
    if (socketFolder.isEmpty()) {
        qCWarning(lcPlatform) << "SingleInstance: no private runtime folder for the socket; later starts find the "
                                 "lock held and end";
        record(kDeaf);
        return false;
    }
    // Named after the lock: programs of other stores may share the runtime
    // folder, and must not take each other's socket.
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(lockPath()), QCryptographicHash::Sha256);
    m_socketPath = socketFolder + QLatin1String(kSocketPrefix) + QString::fromLatin1(key.toHex().left(12));
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kMostOpenConnections);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    // Only the lock's holder comes here: a socket file there is a killed holder's.
    QLocalServer::removeServer(m_socketPath);
    if (QFile::encodeName(m_socketPath).size() >= qsizetype(sizeof(sockaddr_un::sun_path)) ||
        !m_server->listen(m_socketPath)) {
        qCWarning(lcPlatform) << "SingleInstance: cannot listen at" << m_socketPath << ":" << m_server->errorString()
                              << "; later starts find the lock held and end";
        m_server.reset();
        record(kDeaf);
        return false;
    }
    record(kListening);
    return true;
}

void SingleInstance::stopListening()
{
    if (m_lockFd < 0 || m_ending)
        return;
    m_ending = true;
    // Said before the socket goes: a later start that finds it gone then
    // already reads that this program is ending, and waits for the lock.
    record(kEnding);
    if (!m_server)
        return;
    m_server->close();
    // Taken but not yet answered: they must not hear that a quitting program
    // came forward.
    for (QLocalSocket* socket : findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->abort();
        socket->deleteLater();
    }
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
    if (!isListening()) {
        // Quitting: unanswered, the later start waits for the lock.
        socket->abort();
        socket->deleteLater();
        return;
    }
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
