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
    QMutex mutex;
    std::atomic_bool holds = false;
    QList<RemoteServer::Reply> held;
    QStringList clients;

    RemoteServer::Handler handler()
    {
        return [this](const HTTPRequest& request, const QString& client, const RemoteServer::Reply& reply) {
            const QMutexLocker locker(&mutex);
            clients.append(client);
            HTTPResponse response;
            response.contentType = QStringLiteral("text/plain");
            response.body = (request.method + u' ' + request.path).toUtf8();
            if (holds) {
                held.append([reply, response](const HTTPResponse&) { reply(response); });
                return;
            }
            reply(response);
        };
    }
    void release()
    {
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
    while (clock.elapsed() < ms && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(50);
        bytes += socket.readAll();
    }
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
        for (;;) {
            const qsizetype end = bytes.indexOf("\r\n\r\n");
            if (end < 0)
                break;
            const qsizetype lengthAt = bytes.indexOf("Content-Length: ");
            const qsizetype lengthEnd = bytes.indexOf("\r\n", lengthAt);
            const int length = bytes.mid(lengthAt + 16, lengthEnd - lengthAt - 16).toInt();
            const bool head = bytes.contains("\r\nX-Head: 1");
            const qsizetype total = end + 4 + (head ? 0 : length);
            if (bytes.size() < total)
                break;
            answers.append(bytes.left(total));
            bytes.remove(0, total);
        }
    }
    return answers;
}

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
        const quint16 freePort = free.serverPort();
        free.close();

        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        QCOMPARE(listen(server, {held.serverPort(), freePort}), std::optional<quint16>(freePort));

        RemoteServer allHeld(echo.handler(), loopback());
        QCOMPARE(listen(allHeld, {held.serverPort(), freePort}), std::nullopt);
        RemoteServer none(echo.handler(), loopback());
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
        socket.write(
            "GET /one HTTP/1.1\r\n\r\nPOST /two HTTP/1.1\r\nContent-Length: 2\r\n\r\nhiGET /three HTTP/1.1\r\n\r\n");
        const QList<QByteArray> answers = readAnswers(socket, 3);
        QCOMPARE(answers.size(), 3);
        QVERIFY(answers[0].endsWith("\r\n\r\nGET /one"));
        QVERIFY(answers[1].endsWith("\r\n\r\nPOST /two"));
        QVERIFY(answers[2].endsWith("\r\n\r\nGET /three"));
        QVERIFY(answers[0].contains("Connection: keep-alive\r\n"));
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
        for (const char* piece : {"GE", "T /sl", "ow HTTP/1.1\r", "\n\r", "\n"}) {
            socket.write(piece);
            socket.flush();
            QTest::qWait(30);
        }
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
        socket.flush();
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

    void connectionCap()
    {
        Echo echo;
        RemoteServer server(echo.handler(), loopback());
        const std::optional<quint16> port = listen(server, {0});
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 32; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectFrom(*sockets.back(), *port));
        }
        // Each of the 32 is served.
        sockets.front()->write("GET /a HTTP/1.1\r\n\r\n");
        QCOMPARE(readAnswers(*sockets.front(), 1).size(), 1);

        QTcpSocket extra;
        QVERIFY(connectFrom(extra, *port));
        extra.write("GET /b HTTP/1.1\r\n\r\n");
        QCOMPARE(readAll(extra), QByteArray());
        QCOMPARE(extra.state(), QAbstractSocket::UnconnectedState);

        sockets.back()->disconnectFromHost();
        sockets.pop_back();
        QTest::qWait(100);
        QTcpSocket next;
        QVERIFY(connectFrom(next, *port));
        next.write("GET /c HTTP/1.1\r\n\r\n");
        const QList<QByteArray> answers = readAnswers(next, 1);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers[0].endsWith("GET /c"));
    }

    void idleConnectionsSweptButNotWhileHandled()
    {
        Echo echo;
        RemoteServerOptions options = loopback();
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
        auto server = std::make_unique<RemoteServer>(echo.handler(), loopback());
        const std::optional<quint16> port = listen(*server, {0});
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, *port));
        socket.write("GET /late HTTP/1.1\r\n\r\n");
        QTRY_COMPARE(echo.heldCount(), 1);
        server->stop();
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        server.reset();
        echo.release();
        QCOMPARE(socket.readAll(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestRemoteServer)
#include "tst_RemoteServer.moc"
