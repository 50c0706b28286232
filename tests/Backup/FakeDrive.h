/*
 * Plays the Drive side of a client's requests out of one in-memory map, which tests can seed and
 * inspect directly. The constructor installs a handler on the server; a request goes first to
 * intercept and, if that gives nothing, to answer, which picks a branch by method and path. An
 * upload takes two requests: a POST or PATCH names the item and answers with a Location, and a PUT
 * to that Location stores the bytes. The handler keeps a pointer to this object, so it must stay
 * alive while requests can still arrive.
 */
#pragma once

// A small Drive behind FakeGoogle: folders and files with ids, the folder
// search, folder creation, resumable uploads (start, then the bytes), paged
// listings and downloads, each answered in Drive's wire format. Tests break it
// on purpose through the fields below.

#include "FakeGoogle.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon::test {

class FakeDrive {
public:
    // The parent is the id of the containing folder, not its name. Items at the top have the
    // parent "root", an id that add gives to no item.
    struct Item {
        QString name;
        QString parent;
        bool folder = false;
        QByteArray content;
    };

    // The map is walked in string order of its ids, so "id10" comes before "id2". Listings follow
    // that order, not the order of creation.
    QMap<QString, Item> items; // by id
    // Answered instead of Drive's answer when it gives one for a request.
    std::function<std::optional<FakeResponse>(const FakeRequest&)> intercept;
    // Applies to listings of a folder's children; the folder search ignores it. It must be above
    // zero, or the next page token would equal the current one and a client would page forever.
    int pageSize = 1000;

    explicit FakeDrive(FakeGoogle& google) : m_google(google)
    {
        google.handler = [this](const FakeRequest& r) {
            // Looked up at request time, so a test can set or clear it after construction. When it
            // answers, the normal answer does not run and the map stays as it was unless the hook
            // changes it.
            if (intercept) {
                if (std::optional<FakeResponse> answer = intercept(r))
                    return *answer;
            }
            return answer(r);
        };
    }

    // Checks neither the parent nor the name: adding the same name twice under one parent makes
    // two items with different ids, as Drive itself allows.
    QString add(const QString& name, const QString& parent, bool folder, const QByteArray& content = {})
    {
        const QString id = QStringLiteral("id%1").arg(++m_next);
        items[id] = {name, parent, folder, content};
        return id;
    }
    // The id of the item at a path of names from the top ("Vesperon 백업/곡/a.json").
    QString idAt(const QString& path) const
    {
        QString parent = QStringLiteral("root");
        for (const QString& name : path.split(QLatin1Char('/'))) {
            QString found;
            // Where several items share the name and parent, the last one in id order wins.
            for (auto it = items.cbegin(); it != items.cend(); ++it) {
                if (it->parent == parent && it->name == name)
                    found = it.key();
            }
            if (found.isEmpty())
                return {};
            parent = found;
        }
        return parent;
    }

private:
    static QString quoted(const QString& q, qsizetype from)
    {
        QString out;
        for (qsizetype i = from; i < q.size(); ++i) {
            // An escaped character is taken as it stands, so it\'s followed by a closing quote
            // reads as it's. A backslash at the very end has nothing to escape and is kept.
            if (q[i] == QLatin1Char('\\') && i + 1 < q.size())
                out += q[++i];
            else if (q[i] == QLatin1Char('\''))
                break;
            else
                out += q[i];
        }
        return out;
    }

    static QByteArray json(const QString& text)
    {
        QByteArray out = "\"";
        for (const QChar c : text) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out += '\\';
            out += QString(c).toUtf8();
        }
        return out + '"';
    }

    FakeResponse answer(const FakeRequest& r)
    {
        const QByteArray path = r.path();
        if (r.method == "GET" && path == "/drive/v3/files") {
            const QString q = r.query(QStringLiteral("q"));
            if (q.startsWith(QLatin1String("mimeType="))) {
                const QString name = quoted(q, q.indexOf(QLatin1String("name='")) + 6);
                // The parent is found as the last clause that opens with a quote. A quote inside
                // the name is escaped with a backslash, so it cannot form this pattern. Both this
                // marker and name=' are six characters long.
                const QString parent = quoted(q, q.lastIndexOf(QLatin1String(" and '")) + 6);
                QByteArray files;
                for (auto it = items.cbegin(); it != items.cend(); ++it) {
                    if (it->folder && it->name == name && it->parent == parent)
                        files += QByteArray(files.isEmpty() ? "" : ",") + "{\"id\":" + json(it.key()) + "}";
                }
                return FakeResponse::json("{\"files\":[" + files + "]}");
            }
            const QString parent = quoted(q, 1);
            QStringList children;
            for (auto it = items.cbegin(); it != items.cend(); ++it) {
                if (it->parent == parent)
                    children << it.key();
            }
            // The token is an index into the children. Text that is no number, the empty one
            // included, converts to 0 and gives the first page.
            const qsizetype start = r.query(QStringLiteral("pageToken")).toLongLong();
            QByteArray files;
            for (qsizetype i = start; i < std::min<qsizetype>(children.size(), start + pageSize); ++i) {
                const Item& item = items[children[i]];
                files += QByteArray(files.isEmpty() ? "" : ",") + "{\"id\":" + json(children[i]) +
                         ",\"name\":" + json(item.name) + ",\"mimeType\":" +
                         (item.folder
                              ? QByteArray("\"application/vnd.google-apps.folder\"")
                              : "\"application/json\",\"size\":\"" + QByteArray::number(item.content.size()) + "\"") +
                         "}";
            }
            // With 5 children and a page size of 2 the tokens are "2" and "4", and the third page
            // has none. With 4 children the second page is already the last, since 2 + 2 < 4 is
            // false.
            const QByteArray next = start + pageSize < children.size()
                                        ? "\"nextPageToken\":\"" + QByteArray::number(start + pageSize) + "\","
                                        : QByteArray();
            return FakeResponse::json("{" + next + "\"files\":[" + files + "]}");
        }
        if (r.method == "POST" && path == "/drive/v3/files") {
            const QJsonLikeFields body(r.body);
            return FakeResponse::json("{\"id\":" + json(add(body.name, body.parent.value_or("root"), true)) + "}");
        }
        if (r.method == "POST" && path == "/upload/drive/v3/files") {
            const QJsonLikeFields body(r.body);
            // The item exists with empty content from here on, so an upload broken off before its
            // PUT leaves an empty file in the map.
            return session(add(body.name, body.parent.value_or("root"), false));
        }
        if (r.method == "PATCH" && path.startsWith("/upload/drive/v3/files/")) {
            const QString id = QString::fromUtf8(path.mid(23));
            if (!items.contains(id))
                return FakeResponse::json("{\"error\":{\"code\":404}}", 404);
            // The name is replaced at once, while the parent stays and the old content remains
            // until the PUT.
            items[id].name = QJsonLikeFields(r.body).name;
            return session(id);
        }
        if (r.method == "PUT" && path.startsWith("/upload/session/")) {
            const QString id = QString::fromUtf8(path.mid(16));
            // Replaces the content rather than appending, so an upload is expected in a single
            // PUT. FakeGoogle keeps 64 KiB of a body, so a longer upload is stored and later
            // listed with 65536 bytes.
            items[id].content = r.body;
            return FakeResponse::json("{\"id\":" + json(id) + ",\"name\":\"x\"}");
        }
        if (r.method == "GET" && path.startsWith("/drive/v3/files/")) {
            const QString id = QString::fromUtf8(path.mid(16));
            // Checked before the lookup below, because operator[] on the map would insert an empty
            // item for an unknown id.
            if (!items.contains(id))
                return FakeResponse{404, {}, {}};
            return FakeResponse{200, items[id].content, {{"Content-Type", "application/octet-stream"}}};
        }
        return FakeResponse{400, "unexpected", {}};
    }

    FakeResponse session(const QString& id)
    {
        // The item's id in the path is the whole session state: the PUT branch reads it back from
        // there.
        return FakeResponse{200, {}, {{"Location", m_google.url(QStringLiteral("/upload/session/") + id).toEncoded()}}};
    }

    // The two members a request body of this fake's clients carries.
    struct QJsonLikeFields {
        QString name;
        std::optional<QString> parent;
        explicit QJsonLikeFields(const QByteArray& body)
        {
            const QString text = QString::fromUtf8(body);
            // Matches the exact text, so the body must be compact JSON with no space after the
            // colon. The offsets 8 and 12 are the lengths of the two search texts.
            const qsizetype n = text.indexOf(QLatin1String("\"name\":\""));
            if (n >= 0)
                name = unescape(text, n + 8);
            const qsizetype p = text.indexOf(QLatin1String("\"parents\":[\""));
            if (p >= 0)
                parent = unescape(text, p + 12);
        }
        static QString unescape(const QString& text, qsizetype from)
        {
            QString out;
            for (qsizetype i = from; i < text.size() && text[i] != QLatin1Char('"'); ++i)
                out += text[i] == QLatin1Char('\\') ? text[++i] : text[i];
            return out;
        }
    };

    FakeGoogle& m_google;
    int m_next = 0;
};

} // namespace vesperon::test
