#pragma once

#include <OutputKit/WebPages/WebPageProtocol.h>

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class QLocalSocket;
class QWindow;

namespace vesperon {

class WebPageHost;

// The web page process's side of its channel to the program: reads the
// program's commands and drives the page host with them, and sends back the
// host's finished loads and still pictures. The program is a peer like any
// other: a frame it sends that breaks the protocol ends the session, as does
// the program closing the channel (it quit or crashed), so the process never
// outlives it. Pings are answered in order with the other commands, so an
// answer tells the program that everything before it was applied.
//
// Commands are applied only from the event loop the session first read in,
// never inside a nested one (a modal loop run from inside a call into the
// page): a command that drops the page there would delete it under the call
// still running. They wait, and are applied once that loop has returned.
// Main thread.
class WebPageSession : public QObject {
    Q_OBJECT

public:
    // Takes over the connected socket descriptor. The host outlives the session.
    WebPageSession(int descriptor, WebPageHost& host, QObject* parent = nullptr);
    ~WebPageSession() override;

    // How many URL commands arrived: the page number the events carry.
    quint32 pages() const { return m_pages; }

signals:
    // The conversation is over: the program closed the channel (ok) or sent a bad frame (not ok).
    void ended(bool ok);

private:
    void readCommands();
    bool mustWait();
    void apply(const WebPageProtocol::Command& command);
    void attach(const WebPageProtocol::AttachCommand& command);
    void send(const WebPageProtocol::Event& event);
    void end(bool ok);

    WebPageHost& m_host;
    std::unique_ptr<QLocalSocket> m_socket;
    WebPageProtocol::FrameReader m_reader{WebPageProtocol::maxCommandFrame};
    quint32 m_pages = 0;
    // The program's output window, as a foreign window the page stays above.
    std::unique_ptr<QWindow> m_above;
    quint64 m_aboveID = 0;
    bool m_ended = false;
    // The event loop level commands are applied at; set by the first read.
    std::optional<int> m_loopLevel;
    bool m_applying = false;
    // Looks again for waiting commands while a nested loop runs.
    QTimer m_retry;
};

} // namespace vesperon
