#pragma once

// A fake of Google's OAuth and Drive endpoints on 127.0.0.1: an HTTP/1.1
// server that records every request (method, target as sent, headers, body)
// and answers through a handler the test gives. Keeps connections alive as
// Qt's network access does. Bodies beyond 64 KiB are counted, not kept, so a
// large upload costs the fake no memory.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace vesperon::test {

struct FakeRequest {
    QByteArray method;
    QByteArray target;                    // path and query exactly as sent
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    qint64 bodySize = 0;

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

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    static FakeResponse json(const QByteArray& body, int status = 200) { return {status, body, {}}; }
};

class FakeGoogle : public QObject {
public:
    std::function<FakeResponse(const FakeRequest&)> handler;
    QList<FakeRequest> requests;
    // Called while a large body arrives, e.g. to watch the test's memory.
    std::function<void()> onBodyChunk;

    FakeGoogle()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto state = std::make_shared<Connection>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, state] { read(socket, *state); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listening = m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    QStringList trace() const
    {
        QStringList lines;
        for (const FakeRequest& r : requests)
            lines << r.line();
        return lines;
    }

    bool listening = false;

private:
    static constexpr qint64 kKeptBody = 64 * 1024;

    struct Connection {
        QByteArray buffer;
        std::optional<FakeRequest> current;
        qint64 remaining = 0;
    };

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
                FakeRequest request;
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
                }
                c.remaining = request.headers.value("content-length", "0").toLongLong();
                c.current = request;
            }
            const qint64 take = std::min<qint64>(c.remaining, c.buffer.size());
            if (c.current->body.size() < kKeptBody)
                c.current->body += c.buffer.left(std::min<qint64>(take, kKeptBody - c.current->body.size()));
            c.current->bodySize += take;
            c.buffer.remove(0, take);
            c.remaining -= take;
            if (onBodyChunk && take > 0)
                onBodyChunk();
            if (c.remaining > 0)
                return;
            FakeRequest request = std::move(*c.current);
            c.current.reset();
            requests.append(request);
            const FakeResponse response = handler ? handler(request) : FakeResponse{404, "not here", {}};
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

    QTcpServer m_server;
};

} // namespace vesperon::test
