#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace vesperon::test {

// Serves one HTML page on 127.0.0.1, whatever path is asked for, and counts
// the requests for pages (the browser's favicon requests left out). By
// default the page is a full orange body with a heading, which a snapshot
// or a grab of the page can be recognised by.
class PageServer : public QObject {
public:
    explicit PageServer(QByteArray body = defaultBody()) : m_body(std::move(body))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.startsWith("GET "))
                        return;
                    if (!request.startsWith("GET /favicon"))
                        ++pageRequests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listening = m_server.listen(QHostAddress::LocalHost);
    }

    static QByteArray defaultBody()
    {
        return "<!doctype html><html><body style=\"margin:0;background:#ff8000\">"
               "<h1>예배 시작까지</h1></body></html>";
    }

    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    bool listening = false;
    int pageRequests = 0;

private:
    QByteArray m_body;
    QTcpServer m_server;
};

} // namespace vesperon::test
