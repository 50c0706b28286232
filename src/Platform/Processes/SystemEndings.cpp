#include "SystemEndings.h"

#include <Platform/Log/Log.h>

#include <QDBusConnection>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesperon {

namespace {

// The write end of the live instance's pipe, read by the signal handler.
std::atomic<int> g_signalWriteEnd{-1};

void onSignal(int signalNumber)
{
    const int fd = g_signalWriteEnd.load();
    if (fd < 0)
        return;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Only async-signal-safe calls here; a full pipe drops the repeat, which is harmless.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

} // namespace

SystemEndings::SystemEndings(QObject* parent) : QObject(parent) {}

SystemEndings::~SystemEndings()
{
    if (m_pipe[1] >= 0) {
        int expected = m_pipe[1];
        g_signalWriteEnd.compare_exchange_strong(expected, -1);
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        sigemptyset(&defaults.sa_mask);
        sigaction(SIGTERM, &defaults, nullptr);
        sigaction(SIGINT, &defaults, nullptr);
    }
    m_notifier.reset();
    for (int& fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool SystemEndings::watchSignals()
{
    if (m_pipe[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_pipe) != 0) {
        qCWarning(lcPlatform) << "no pipe for SIGTERM and SIGINT; the signals end the program unhandled";
        m_pipe[0] = m_pipe[1] = -1;
        return false;
    }
    g_signalWriteEnd.store(m_pipe[1]);
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SystemEndings::readSignal);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

void SystemEndings::readSignal()
{
    unsigned char byte = 0;
    while (::read(m_pipe[0], &byte, 1) == 1)
        emit terminationRequested(int(byte));
}

bool SystemEndings::watchShutdown()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCInfo(lcPlatform) << "no system bus; a shut-down is seen only through SIGTERM";
        return false;
    }
    const bool subscribed =
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForShutdown"), this,
                    SLOT(prepareForShutdown(bool)));
    if (!subscribed)
        qCInfo(lcPlatform) << "logind not reachable; a shut-down is seen only through SIGTERM";
    return subscribed;
}

void SystemEndings::prepareForShutdown(bool starting)
{
    // false: a shut-down was cancelled; nothing was given up for it.
    if (starting)
        emit shutdownPreparing();
}

} // namespace vesperon

#include "moc_SystemEndings.cpp"
