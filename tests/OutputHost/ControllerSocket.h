#pragma once

// The program's end of the output host's socket for tests: speaks the
// protocol by hand, one command at a time, and keeps the events it hears
// until a test takes them.

#include <OutputHost/OutputHostProtocol.h>

#include <QImage>
#include <QLocalSocket>
#include <QTest>

#include <functional>
#include <optional>
#include <utility>

namespace vesperon::test {

class Controller {
public:
    using Command = OutputHostProtocol::Command;
    using Event = OutputHostProtocol::Event;

    explicit Controller(const QString& path) { m_socket.connectToServer(path); }

    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    // Closes this end once what was sent is written, as a program that ends does.
    void leave() { m_socket.disconnectFromServer(); }
    bool waitForDisconnected()
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QLocalSocket::UnconnectedState; }, 30000);
    }

    void send(const Command& command) { sendRaw(OutputHostProtocol::encode(command)); }
    void sendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Hello, and the host's welcome.
    std::optional<OutputHostProtocol::WelcomeEvent> greet(quint32 version = OutputHostProtocol::version)
    {
        send(OutputHostProtocol::HelloCommand{version, 4242});
        return waitFor<OutputHostProtocol::WelcomeEvent>();
    }
    // A ping whose pong says that everything sent before it was applied.
    bool sync()
    {
        const quint32 serial = ++m_pings;
        send(OutputHostProtocol::PingCommand{serial});
        return waitFor<OutputHostProtocol::PongEvent>(
                   [serial](const OutputHostProtocol::PongEvent& pong) { return pong.serial == serial; })
            .has_value();
    }

    // The display's composed picture, as the host grabs it on this command:
    // a null image when the display has no window; none without an answer.
    std::optional<QImage> grab(quint64 serial, quint32 displayID)
    {
        send(OutputHostProtocol::GrabCommand{serial, displayID});
        const std::optional<OutputHostProtocol::GrabbedEvent> grabbed = waitFor<OutputHostProtocol::GrabbedEvent>(
            [serial](const OutputHostProtocol::GrabbedEvent& e) { return e.serial == serial; });
        return grabbed ? std::optional<QImage>(grabbed->image) : std::nullopt;
    }

    // The first event of that type (matching `accept`) not taken yet; waits
    // for it. The default wait is long enough for a host on a loaded machine.
    template <typename T> std::optional<T> waitFor(std::function<bool(const T&)> accept = {}, int timeoutMs = 30000)
    {
        std::optional<T> found;
        const bool arrived = QTest::qWaitFor(
            [&] {
                read();
                for (qsizetype i = 0; i < m_events.size(); ++i) {
                    if (const T* event = std::get_if<T>(&m_events[i]); event && (!accept || accept(*event))) {
                        found = *event;
                        m_events.remove(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return arrived ? found : std::nullopt;
    }
    // Every event received so far, taken.
    QList<Event> takeEvents()
    {
        read();
        return std::exchange(m_events, {});
    }

private:
    void read()
    {
        m_reader.append(m_socket.readAll());
        while (const std::optional<QByteArray> frame = m_reader.next())
            m_events.append(OutputHostProtocol::decodeEvent(*frame));
    }

    QLocalSocket m_socket;
    OutputHostProtocol::FrameReader m_reader{OutputHostProtocol::maxEventFrame};
    QList<Event> m_events;
    quint32 m_pings = 0;
};

} // namespace vesperon::test
