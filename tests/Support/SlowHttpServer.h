#pragma once

// An HTTP/1.1 server on 127.0.0.1 whose answers never end soon: it answers
// every request with the given status and Content-Length, then sends the body
// `chunk` bytes at a time, every `intervalMs` (a trickle that keeps a
// transfer time-out from ever firing) or as fast as the client takes it (0:
// a body far larger than any client should hold), until the client goes or
// the body is complete (or, when asked, cut off part way). The body is made up as it goes, so even a TiB costs
// the server nothing.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace vesperon::test {

class SlowHttpServer : public QObject {
public:
    int status = 200;
    qint64 contentLength = 1LL << 40;
    qint64 chunk = 64 * 1024;
    int intervalMs = 0;
    // The connection is closed once this much of the body went out (-1: never).
    qint64 closeAfterBytes = -1;
    // Requests whose head arrived, and body bytes sent over all of them.
    int requests = 0;
    qint64 sent = 0;
    bool listening = false;

    SlowHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto head = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    if (head->endsWith("\r\n\r\n")) {
                        socket->readAll();
                        return;
                    }
                    head->append(socket->readAll());
                    if (head->contains("\r\n\r\n")) {
                        *head = "\r\n\r\n";
                        answer(socket);
                    }
                });
            }
        });
        listening = m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    void answer(QTcpSocket* socket)
    {
        ++requests;
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(contentLength) +
                      "\r\n\r\n");
        auto left = std::make_shared<qint64>(contentLength);
        const auto more = [this, socket, left] {
            if (*left <= 0 || socket->state() != QAbstractSocket::ConnectedState)
                return;
            const qint64 n = std::min(chunk, *left);
            *left -= n;
            sent += n;
            socket->write(QByteArray(n, ' '));
            if (closeAfterBytes >= 0 && contentLength - *left >= closeAfterBytes)
                socket->disconnectFromHost();
        };
        if (intervalMs > 0) {
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, more);
            timer->start(intervalMs);
            return;
        }
        // Only as fast as the client reads: nothing piles up in this process.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, more] {
            if (socket->bytesToWrite() == 0)
                more();
        });
        more();
    }

    QTcpServer m_server;
};

} // namespace vesperon::test
