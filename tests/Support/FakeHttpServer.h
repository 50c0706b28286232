#pragma once

// An HTTP/1.1 server on 127.0.0.1 for the tests of network clients: records
// every request (method, target as sent, headers, body) and answers through a
// handler the test gives, or not at all (a hang), or with a redirect. Keeps
// connections alive as Qt's network access does. With a certificate and key it
// speaks TLS (QSslServer), so a client can be tried against a certificate it
// trusts and one it does not. A test of large uploads can keep only the start
// of each body (`keptBody`), so the server costs it no memory.

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                    // path and query exactly as sent
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QList<QByteArray> headerNames;        // lower-case, in the order sent
    QByteArray body;                      // as much as the server keeps
    qint64 bodySize = 0;                  // all of it

    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    // A query value as a form decoder reads it ("+" is a space), as Google does.
    QString query(const QString& key) const
    {
        const qsizetype mark = target.indexOf('?');
        if (mark < 0)
            return {};
        for (const QByteArray& item : target.mid(mark + 1).split('&')) {
            const qsizetype eq = item.indexOf('=');
            QByteArray name = item.left(eq);
            QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
            value.replace('+', ' ');
            if (QUrl::fromPercentEncoding(name) == key)
                return QUrl::fromPercentEncoding(value);
        }
        return {};
    }
    // The query's keys in the order sent.
    QStringList queryKeys() const
    {
        QStringList keys;
        const qsizetype mark = target.indexOf('?');
        if (mark < 0)
            return keys;
        for (const QByteArray& item : target.mid(mark + 1).split('&'))
            keys << QUrl::fromPercentEncoding(item.left(item.indexOf('=')));
        return keys;
    }
    // "GET /drive/v3/files" and so on, for traces.
    QString line() const { return QString::fromLatin1(method + ' ' + path()); }
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Never answered: the connection stays open and silent.
    bool hang = false;

    static HttpResponse json(const QByteArray& body, int status = 200) { return {status, body, {}, false}; }
    static HttpResponse redirect(const QUrl& to, int status = 302)
    {
        return {status, {}, {{"Location", to.toEncoded()}}, false};
    }
    static HttpResponse never() { return {0, {}, {}, true}; }
};

class FakeHttpServer : public QObject {
public:
    std::function<HttpResponse(const HttpRequest&)> handler;
    QList<HttpRequest> requests;
    // Called while a body arrives, e.g. to watch the test's memory.
    std::function<void()> onBodyChunk;
    // How much of each body `requests` keeps; negative keeps all.
    qint64 keptBody = -1;

    // Plain HTTP.
    FakeHttpServer() : m_server(std::make_unique<QTcpServer>()) { start(); }

    // HTTPS with this certificate and key (PEM files).
    FakeHttpServer(const QString& certificatePath, const QString& keyPath)
    {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QFile certificate(certificatePath);
        QFile key(keyPath);
        if (certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            tls.setLocalCertificate(QSslCertificate(certificate.readAll(), QSsl::Pem));
            tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
        }
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(tls);
        m_secure = true;
        m_server = std::move(server);
        start();
    }

    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(m_secure ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(m_server->serverPort())
                        .arg(path));
    }
    quint16 port() const { return m_server->serverPort(); }
    QStringList trace() const
    {
        QStringList lines;
        for (const HttpRequest& r : requests)
            lines << r.line();
        return lines;
    }

    bool listening = false;

private:
    struct Connection {
        QByteArray buffer;
        std::optional<HttpRequest> current;
        qint64 remaining = 0;
    };

    void start()
    {
        // QSslServer hands out sockets once their handshake is done, through the same signal.
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                auto state = std::make_shared<Connection>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, state] { read(socket, *state); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                if (socket->bytesAvailable() > 0)
                    read(socket, *state);
            }
        });
        listening = m_server->listen(QHostAddress::LocalHost);
    }

    void read(QTcpSocket* socket, Connection& c)
    {
        c.buffer += socket->readAll();
        for (;;) {
            if (!c.current) {
                const qsizetype end = c.buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> lines = c.buffer.left(end).split('\n');
                c.buffer.remove(0, end + 4);
                HttpRequest request;
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0) {
                        const QByteArray name = lines[i].left(colon).trimmed().toLower();
                        request.headers[name] = lines[i].mid(colon + 1).trimmed();
                        request.headerNames.append(name);
                    }
                }
                c.remaining = request.headers.value("content-length", "0").toLongLong();
                c.current = request;
            }
            const qint64 take = std::min<qint64>(c.remaining, c.buffer.size());
            const qint64 room = keptBody < 0 ? take : std::max<qint64>(0, keptBody - c.current->body.size());
            c.current->body += c.buffer.left(std::min(take, room));
            c.current->bodySize += take;
            c.buffer.remove(0, take);
            c.remaining -= take;
            if (onBodyChunk && take > 0)
                onBodyChunk();
            if (c.remaining > 0)
                return;
            HttpRequest request = std::move(*c.current);
            c.current.reset();
            requests.append(request);
            const HttpResponse response = handler ? handler(request) : HttpResponse{404, "not here", {}, false};
            if (response.hang)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
            bool typed = false;
            for (const auto& [name, value] : response.headers) {
                out += name + ": " + value + "\r\n";
                typed = typed || name.toLower() == "content-type";
            }
            if (!typed)
                out += "Content-Type: application/json; charset=UTF-8\r\n";
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
            socket->write(out);
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_secure = false;
};

} // namespace vesperon::test
