#pragma once

#include "HTTPMessage.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace vesperon {

class RemoteServerWorker;

struct RemoteServerOptions {
    QHostAddress address = QHostAddress::Any;
    int maxConnections = 32;
    // A browser opens at most six connections to one server, so a phone
    // never needs more; a seventh from one address takes the place of that
    // address's longest idle connection.
    int maxConnectionsPerAddress = 6;
    // A request whose head has been arriving this long is taken for a
    // trickle, not a request in progress, when a place must be freed.
    int stalledRequestMs = 2'000;
    // A connection with no activity for this long is closed at the next sweep.
    int idleLimitMs = 30'000;
    int sweepIntervalMs = 5'000;
    // A request whose head has not arrived this long after its first byte is
    // dropped, so peers trickling bytes cannot hold every place for ever.
    int headDeadlineMs = 30'000;
};
struct RemoteServerGate;

// The TCP side of the phone remote: listens on the first free port of a list
// (dual-stack, address reuse but never port sharing, so a port another
// program holds is skipped), holds up to 32 connections, at most 6 from one
// address, and when full makes room for a newcomer by closing the longest
// idle connection (never one in the middle of a request) of the address that
// holds the most, provided it holds more than the newcomer's: idle or
// trickling holders cannot lock a phone out, nor win its place back. Reads requests with
// HTTPRequest::parse, hands each to the handler, writes the answer and keeps
// or closes the connection. Answers on one connection go out strictly in
// order; a pipelined request waits until the answer before it has been sent.
//
// Everything runs on one thread of its own with non-blocking sockets under
// QSocketNotifier, so a slow or half-closed peer never holds anything up and
// a peer that has finished sending still gets its answer. That thread never
// waits for the main thread: the handler is called there, must return at
// once, and answers later through its reply callback from any thread. A
// connection whose request sits in the handler is not swept as idle.
class RemoteServer {
public:
    using Options = RemoteServerOptions;

    // Called once per answer; any thread; later calls are ignored.
    using Reply = std::function<void(const HTTPResponse& response)>;
    // Called on the server thread for every complete request with the client
    // key (the peer's host, IPv4-mapped addresses as plain IPv4); must not block.
    using Handler = std::function<void(const HTTPRequest& request, const QString& client, Reply reply)>;

    explicit RemoteServer(Handler handler, Options options = {});
    // Stops, as stop() does.
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Tries the ports in order on the server thread; `done` runs on the
    // thread of `context` with the bound port, or none when no port of the
    // list (or an empty list) could be bound. Port 0 asks for any free port.
    void listen(const QList<quint16>& ports, QObject* context, std::function<void(std::optional<quint16>)> done);
    // Closes the listener and every connection; when it returns the server
    // thread has ended. Answers still coming from the handler are dropped.
    void stop();

private:
    std::shared_ptr<RemoteServerGate> m_gate;
    QThread* m_thread = nullptr;
    RemoteServerWorker* m_worker = nullptr;
};

} // namespace vesperon
