/*
 * Drives a RemoteServer through real loopback sockets and checks what the peer sees: answers,
 * their order, and when a connection is closed. Echo is the handler in most tests; while it holds,
 * requests stay in the middle of being handled until release(), which is how the tests make
 * connections busy instead of idle. The client side often blocks in waitForReadyRead() without
 * running the test thread's event loop, so the server has to make progress without that loop. The
 * tests of places depend on the order in which connections are opened and used, and wait for each
 * step before taking the next.
 */
#include <RemoteKit/RemoteServer.h>

#include <QEventLoop>
#include <QMutex>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>

#include <atomic>

using namespace vesperon;

namespace {

// Answers every request with its method, path and client key, unless told to
// hold the answers back for the test to release.
struct Echo {
    // Guards `held` and `clients`, which the handler fills on whatever thread the server calls it
    // from while the test reads them. `holds` is atomic instead, so that a test can switch it
    // without the lock.
    QMutex mutex;
    std::atomic_bool holds = false;
    QList<RemoteServer::Reply> held;
    QStringList clients;

    // The returned handler keeps a pointer to this Echo, so the Echo must outlive the server's
    // calls. The tests declare it before the server, which destroys it after.
    RemoteServer::Handler handler()
    {
        return [this](const HTTPRequest& request, const QString& client, const RemoteServer::Reply& reply) {
            const QMutexLocker locker(&mutex);
            clients.append(client);
            HTTPResponse response;
            response.contentType = QStringLiteral("text/plain");
            response.body = (request.method + u' ' + request.path).toUtf8();
            if (holds) {
                // The answer is made now and stored with its reply; the argument given later is
                // ignored, so release() can pass an empty response and the peer still gets the
                // method and path.
                held.append([reply, response](const HTTPResponse&) { reply(response); });
                return;
            }
            reply(response);
        };
    }
    void release()
    {
        // Takes the list out under the lock and replies outside it, so a reply that lets the
        // server hand over another request does not meet a locked handler. The list is left empty:
        // no reply is called twice.
        QList<RemoteServer::Reply> replies;
        {
            const QMutexLocker locker(&mutex);
            replies.swap(held);
        }
        for (const RemoteServer::Reply& reply : replies)
            reply({});
    }
    int heldCount()
    {
        const QMutexLocker locker(&mutex);
        return int(held.size());
    }
};

// Turns the server's listen(), which reports through a callback, into a call that returns the
// bound port, or nullopt if none could be bound.
std::optional<quint16> listen(RemoteServer& server, const QList<quint16>& ports)
{
    QObject context;
    std::optional<quint16> bound;
    bool done = false;
    QEventLoop loop;
    server.listen(ports, &context, [&](std::optional<quint16> port) {
        bound = port;
        done = true;
        loop.quit();
    });
    // The callback may already have run inside listen(). Its quit() would then have come before
    // the loop started and had no effect, and exec() would never return.
    if (!done)
        loop.exec();
    return bound;
}

RemoteServerOptions loopback()
{
    RemoteServerOptions options;
    options.address = QHostAddress::LocalHost;
    return options;
}

// Reads until the peer closes or `ms` pass.
QByteArray readAll(QTcpSocket& socket, int ms = 3000)
{
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    // Ends early when the peer closes, so callers look at the socket's state afterwards to tell a
    // close from a timeout.
    while (clock.elapsed() < ms && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(50);
        bytes += socket.readAll();
    }
    // Bytes that arrived together with the close are still in the buffer when the loop ends.
    return bytes + socket.readAll();
}

// Reads until `count` whole answers (by their "HTTP/1.1 " lines and lengths) arrived.
QList<QByteArray> readAnswers(QTcpSocket& socket, int count, int ms = 3000)
{
    QByteArray bytes;
    QList<QByteArray> answers;
    QElapsedTimer clock;
    clock.start();
    while (answers.size() < count && clock.elapsed() < ms) {
        socket.waitForReadyRead(50);
        bytes += socket.readAll();
        // One read can bring several answers or a part of one, so whole ones are cut off the front
        // until the rest is incomplete; that rest waits for the next read.
        for (;;) {
            const qsizetype end = bytes.indexOf("\r\n\r\n");
            if (end < 0)
                break;
            const qsizetype lengthAt = bytes.indexOf("Content-Length: ");
            const qsizetype lengthEnd = bytes.indexOf("\r\n", lengthAt);
            // 16 is the length of "Content-Length: ". From "Content-Length: 8" this takes the 8.
            const int length = bytes.mid(lengthAt + 16, lengthEnd - lengthAt - 16).toInt();
            const bool head = bytes.contains("\r\nX-Head: 1");
            // For the body "GET /one" that is the position of the blank line, plus its 4 bytes,
            // plus 8.
            const qsizetype total = end + 4 + (head ? 0 : length);
            if (bytes.size() < total)
                break;
            answers.append(bytes.left(total));
            bytes.remove(0, total);
        }
    }
    // Fewer than `count` after a timeout, so callers compare the size before they index.
    return answers;
}

// Binding before connecting sets the address the server sees, which lets one machine play many
// clients from 127.0.0.x. True means only that the connection was made: a newcomer the server
// refuses also connects first and is closed afterwards.
bool connectFrom(QTcpSocket& socket, quint16 port, const QString& from = QString())
{
    if (!from.isEmpty() && !socket.bind(QHostAddress(from)))
        return false;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(3000);
}

} // namespace

class TestRemoteServer : public QObject {
    Q_OBJECT

private slots:
    void portsInOrderSkippingHeldOnes()
    {
        QTcpServer held;
        QVERIFY(held.listen(QHostAddress::LocalHost));
        QTcpServer free;
        QVERIFY(free.listen(QHostAddress::LocalHost));
        // Bound once and closed again, to get the number of a port that nobody is holding.
        const quint16 freePort = free.serverPort();
        free.close();

        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        QCOMPARE(listen(server, {held.serverPort(), freePort}), std::optional<quint16>(freePort));

        RemoteServer allHeld(echo.handler(), loopback());
        // The first server is still listening on freePort, so now both ports are taken.
        QCOMPARE(listen(allHeld, {held.serverPort(), freePort}), std::nullopt);
        RemoteServer none(echo.handler(), loopback());
        // An empty list must still reach the callback, or the helper would wait forever.
        QCOMPARE(listen(none, {}), std::nullopt);
    }

    void pipelinedAnswersInOrderAndClientKey()
    {
        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        QVERIFY(port);
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, *port, QStringLiteral("127.0.0.2")));
        // The body "hi" runs straight into the next request. Taking one byte too few or too many
        // of it would spoil the third request line.
        socket.write(
            "GET /one HTTP/1.1\r\n\r\nPOST /two HTTP/1.1\r\nContent-Length: 2\r\n\r\nhiGET /three HTTP/1.1\r\n\r\n");
        const QList<QByteArray> answers = readAnswers(socket, 3);
        QCOMPARE(answers.size(), 3);
        QVERIFY(answers[0].endsWith("\r\n\r\nGET /one"));
        QVERIFY(answers[1].endsWith("\r\n\r\nPOST /two"));
        QVERIFY(answers[2].endsWith("\r\n\r\nGET /three"));
        QVERIFY(answers[0].contains("Connection: keep-alive\r\n"));
        // The handler appends to `clients` under this lock, possibly on another thread.
        const QMutexLocker locker(&echo.mutex);
        QCOMPARE(echo.clients.first(), QStringLiteral("127.0.0.2"));
    }

    void requestInSmallPiecesAnsweredOnce()
    {
        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, *port));
        // The cuts fall inside the method, the path and the blank line that ends the head, so the
        // server has to keep what it has between reads.
        for (const char* piece : {"GE", "T /sl", "ow HTTP/1.1\r", "\n\r", "\n"}) {
            socket.write(piece);
            socket.flush();
            QTest::qWait(30);
        }
        // Asks for two answers though one is expected, so that it waits the full 600 ms for a
        // second that must not come.
        const QList<QByteArray> answers = readAnswers(socket, 2, 600);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers[0].endsWith("GET /slow"));
    }

    void halfClosedPeerStillAnswered()
    {
        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, *port));
        socket.write("GET /bye HTTP/1.1\r\n\r\n");
        // The write must leave Qt's buffer before the raw shutdown below; after it nothing more
        // can be sent.
        socket.flush();
        // Ends only the sending direction. The socket can still read, which disconnectFromHost()
        // would not leave possible.
        QCOMPARE(::shutdown(int(socket.socketDescriptor()), SHUT_WR), 0);
        const QByteArray answer = readAll(socket);
        QVERIFY2(answer.endsWith("GET /bye"), answer.constData());
        // Whether the end of its sending was seen before or after the request
        // was read, a peer that has finished sending is not kept.
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }

    void unfinishedRequestThenCloseGetsNoAnswer()
    {
        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, *port));
        // The blank line is missing, so the request never becomes complete and the handler has
        // nothing to answer.
        socket.write("GET /half HTTP/1.1\r\n");
        socket.flush();
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
        QCOMPARE(readAll(socket), QByteArray());
    }

    void oversizedHeadAnsweredThenClosed()
    {
        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, *port));
        // No blank line follows the 9000 bytes: the limit has to act on a head that is still
        // unfinished, not only on a whole one.
        socket.write("GET / HTTP/1.1\r\nx: " + QByteArray(9000, 'a'));
        const QByteArray answer = readAll(socket);
        QVERIFY2(answer.startsWith("HTTP/1.1 431 Request Header Fields Too Large\r\n"), answer.constData());
        QVERIFY(answer.contains("Connection: close\r\n"));
        QVERIFY(answer.endsWith("{\"error\":\"Request Header Fields Too Large\"}"));
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }

    void http10ClosedAfterAnswer()
    {
        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, *port));
        // HTTP/1.0 connections are not kept open unless the client asks for it, and this one does
        // not.
        socket.write("GET /old HTTP/1.0\r\n\r\n");
        const QByteArray answer = readAll(socket);
        QVERIFY(answer.contains("Connection: close\r\n"));
        QVERIFY(answer.endsWith("GET /old"));
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }

    void headAnswerKeepsConnectionInStep()
    {
        RemoteServer server(
            [](const HTTPRequest& request, const QString&, const RemoteServer::Reply& reply) {
                HTTPResponse response;
                // The handler gives HEAD a body like any other request. Leaving it out while still
                // naming its length, 6 for "/first", is the server's part.
                response.body = request.path.toUtf8();
                if (request.method == QLatin1String("HEAD"))
                    response.headers.append({QStringLiteral("X-Head"), QStringLiteral("1")});
                reply(response);
            },
            loopback());
        const std::optional<quint16> port = listen(server, {0});
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, *port));
        socket.write("HEAD /first HTTP/1.1\r\n\r\nGET /second HTTP/1.1\r\n\r\n");
        QByteArray stream;
        QElapsedTimer clock;
        clock.start();
        while (!stream.endsWith("/second") && clock.elapsed() < 3000) {
            socket.waitForReadyRead(50);
            stream += socket.readAll();
        }
        // Two answers and nothing else: the HEAD answer names its length but
        // sends no body, so "/first" never reaches the peer.
        QCOMPARE(stream.count("HTTP/1.1 200 OK\r\n"), 2);
        QVERIFY(stream.contains("Content-Length: 6\r\n"));
        QVERIFY2(!stream.contains("/first"), stream.constData());
        QVERIFY(stream.endsWith("\r\n\r\n/second"));
    }

    // Thirty-two places: with every one in the middle of a request there is
    // none to free, and a newcomer is closed without an answer.
    void connectionCapWhenAllBusy()
    {
        Echo echo;
        echo.holds = true;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 32; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectFrom(*sockets.back(), *port, QStringLiteral("127.0.0.%1").arg(10 + i)));
            sockets.back()->write("GET /a HTTP/1.1\r\n\r\n");
            sockets.back()->flush();
        }
        // Until its request has reached the handler, a connection could still count as idle and be
        // closed for the newcomer.
        QTRY_COMPARE(echo.heldCount(), 32);

        QTcpSocket extra;
        QVERIFY(connectFrom(extra, *port, QStringLiteral("127.0.0.99")));
        extra.write("GET /b HTTP/1.1\r\n\r\n");
        QCOMPARE(readAll(extra), QByteArray());
        QCOMPARE(extra.state(), QAbstractSocket::UnconnectedState);

        // Switched off before the release, so that later requests are answered at once.
        echo.holds = false;
        echo.release();
        QCOMPARE(readAnswers(*sockets.front(), 1).size(), 1);
        sockets.back()->disconnectFromHost();
        sockets.pop_back();
        // Gives the server time to notice the disconnect before the next client comes.
        QTest::qWait(100);
        QTcpSocket next;
        QVERIFY(connectFrom(next, *port, QStringLiteral("127.0.0.100")));
        next.write("GET /c HTTP/1.1\r\n\r\n");
        const QList<QByteArray> answers = readAnswers(next, 1);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers[0].endsWith("GET /c"));
    }

    // A seventh connection from one address takes the place of that
    // address's longest idle one; when all six are busy it is refused, and
    // other addresses are not touched either way.
    void placesPerAddress()
    {
        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        QTcpSocket other;
        QVERIFY(connectFrom(other, *port, QStringLiteral("127.0.0.3")));
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 6; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectFrom(*sockets.back(), *port, QStringLiteral("127.0.0.2")));
            sockets.back()->write("GET /held HTTP/1.1\r\n\r\n");
            // Waiting for each answer before opening the next fixes the order of last use: 0 is
            // the oldest, 5 the newest.
            QCOMPARE(readAnswers(*sockets.back(), 1).size(), 1);
        }
        // The first one was used longest ago; the newest of the rest now.
        sockets[1]->write("GET /again HTTP/1.1\r\n\r\n");
        // The order of last use is now 0, 2, 3, 4, 5, 1.
        QCOMPARE(readAnswers(*sockets[1], 1).size(), 1);

        QTcpSocket seventh;
        QVERIFY(connectFrom(seventh, *port, QStringLiteral("127.0.0.2")));
        seventh.write("GET /seventh HTTP/1.1\r\n\r\n");
        QCOMPARE(readAnswers(seventh, 1).size(), 1);
        // The client socket learns of the close through the test thread's event loop, which this
        // macro runs while it waits.
        QTRY_COMPARE(sockets[0]->state(), QAbstractSocket::UnconnectedState);
        for (int i = 1; i < 6; ++i)
            QCOMPARE(sockets[size_t(i)]->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(other.state(), QAbstractSocket::ConnectedState);

        // Now all six of the address are in the middle of a request.
        echo.holds = true;
        // Drops the closed socket: a fresh one takes slot 0, changes places with the last and is
        // removed. Five connected ones remain, and `seventh` makes six.
        sockets[0] = std::make_unique<QTcpSocket>();
        sockets[0].swap(sockets.back());
        sockets.pop_back();
        for (const auto& socket : sockets)
            socket->write("GET /busy HTTP/1.1\r\n\r\n");
        seventh.write("GET /busy HTTP/1.1\r\n\r\n");
        QTRY_COMPARE(echo.heldCount(), 6);
        QTcpSocket refused;
        QVERIFY(connectFrom(refused, *port, QStringLiteral("127.0.0.2")));
        refused.write("GET /no HTTP/1.1\r\n\r\n");
        QCOMPARE(readAll(refused, 1000), QByteArray());
        QCOMPARE(refused.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(other.state(), QAbstractSocket::ConnectedState);
        echo.release();
    }

    // A full server closes the longest idle connection of the address that
    // holds the most places for a newcomer; one in the middle of a request
    // is passed over however long it has waited.
    void fullServerMakesRoom()
    {
        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // Eight addresses with four places each, opened in turn, so that the
        // oldest come first; the very first is busy in the handler.
        for (int i = 0; i < 32; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectFrom(*sockets.back(), *port, QStringLiteral("127.0.0.%1").arg(10 + i % 8)));
            if (i == 0) {
                // Holds only this first request. The other connections send nothing and are idle
                // from the start.
                echo.holds = true;
                sockets.back()->write("GET /busy HTTP/1.1\r\n\r\n");
                QTRY_COMPARE(echo.heldCount(), 1);
                echo.holds = false;
            }
            // Keeps the connections apart in time, so that which one has been idle longest is
            // clear.
            QTest::qWait(5);
        }
        // A phone from a new address: the longest idle connection makes room,
        // the second, not the busy first.
        QTcpSocket phone;
        QVERIFY(connectFrom(phone, *port, QStringLiteral("127.0.0.2")));
        phone.write("GET /phone HTTP/1.1\r\n\r\n");
        QCOMPARE(readAnswers(phone, 1).size(), 1);
        QTRY_COMPARE(sockets[1]->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(sockets[0]->state(), QAbstractSocket::ConnectedState);

        // Another: 127.0.0.11 now holds three places, the others four, so
        // the longest idle of those goes.
        QTcpSocket second;
        QVERIFY(connectFrom(second, *port, QStringLiteral("127.0.0.3")));
        second.write("GET /second HTTP/1.1\r\n\r\n");
        QCOMPARE(readAnswers(second, 1).size(), 1);
        QTRY_COMPARE(sockets[2]->state(), QAbstractSocket::UnconnectedState);

        // A newcomer from an address that holds as many as any other takes
        // nobody's place.
        QTcpSocket greedy;
        // Sockets 3, 11, 19 and 27 have this address. Its four places are the most any address
        // holds, and the two phones have filled the two places that were freed.
        QVERIFY(connectFrom(greedy, *port, QStringLiteral("127.0.0.13")));
        greedy.write("GET /greedy HTTP/1.1\r\n\r\n");
        QCOMPARE(readAll(greedy, 1000), QByteArray());
        // 1 and 2 were closed for the phones; the rest must have survived all three newcomers.
        for (size_t i = 3; i < sockets.size(); ++i)
            QCOMPARE(sockets[i]->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(sockets[0]->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(phone.state(), QAbstractSocket::ConnectedState);
        echo.release();
        QCOMPARE(readAnswers(*sockets[0], 1).size(), 1);
    }

    void idleConnectionsSweptButNotWhileHandled()
    {
        Echo echo;
        RemoteServerOptions options = loopback();
        // Short limits let the sweep come round several times within the test.
        options.idleLimitMs = 300;
        options.sweepIntervalMs = 50;
        RemoteServer server(echo.handler(), options);
        const std::optional<quint16> port = listen(server, {0});

        QTcpSocket idle;
        QVERIFY(connectFrom(idle, *port));
        QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 3000);

        echo.holds = true;
        QTcpSocket busy;
        QVERIFY(connectFrom(busy, *port));
        busy.write("GET /slow-handler HTTP/1.1\r\n\r\n");
        QTRY_COMPARE(echo.heldCount(), 1);
        // Three idle limits pass while the request sits in the handler.
        QTest::qWait(900);
        // The same wait would have closed an idle connection; time in the handler does not count
        // as idle.
        QCOMPARE(busy.state(), QAbstractSocket::ConnectedState);
        echo.release();
        const QList<QByteArray> answers = readAnswers(busy, 1);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers[0].endsWith("GET /slow-handler"));
    }

    void tricklingHeadDropped()
    {
        Echo echo;
        RemoteServerOptions options = loopback();
        options.headDeadlineMs = 300;
        options.sweepIntervalMs = 50;
        RemoteServer server(echo.handler(), options);
        const std::optional<quint16> port = listen(server, {0});
        QTcpSocket slow;
        QVERIFY(connectFrom(slow, *port));
        // A byte every 100 ms keeps it active, but the head never completes in time.
        QElapsedTimer clock;
        clock.start();
        while (slow.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 3000) {
            // No run of these bytes contains a line end, so the head stays unfinished however many
            // arrive before the 300 ms deadline.
            slow.write("x");
            slow.flush();
            QTest::qWait(100);
        }
        QCOMPARE(slow.state(), QAbstractSocket::UnconnectedState);
    }

    void stopWhileHandlingDropsTheLateAnswer()
    {
        Echo echo;
        echo.holds = true;
        // On the heap, so that the test can destroy it while Echo still holds a reply.
        auto server = std::make_unique<RemoteServer>(echo.handler(), loopback());
        const std::optional<quint16> port = listen(*server, {0});
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, *port));
        socket.write("GET /late HTTP/1.1\r\n\r\n");
        // Stopping earlier could catch the request before the handler has it, and there would be
        // no late answer to test.
        QTRY_COMPARE(echo.heldCount(), 1);
        server->stop();
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        // The server is gone before the reply is called, so the reply must cope with outliving it
        // and send nothing.
        server.reset();
        echo.release();
        QCOMPARE(socket.readAll(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestRemoteServer)
#include "tst_RemoteServer.moc"
