#pragma once

// A session bus of the test's own (a dbus-daemon it starts and ends), so that
// a test neither needs nor touches the desktop's bus. Made before anything
// connects to the session bus: it points DBUS_SESSION_BUS_ADDRESS at itself.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QtGlobal>

namespace vesperon::test {

class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return;
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_daemon.readLine().trimmed());
        m_running = true;
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return m_running; }

private:
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace vesperon::test

// main() for a test class that talks to services on the session bus.
#define VESPERON_TEST_WITH_PRIVATE_BUS(TestClass)                                                                      \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        vesperon::test::PrivateSessionBus bus;                                                                         \
        if (!bus.isRunning()) {                                                                                        \
            qCritical("dbus-daemon did not start");                                                                    \
            return 1;                                                                                                  \
        }                                                                                                              \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
