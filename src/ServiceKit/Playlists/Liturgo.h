#pragma once

#include <Platform/Core/Error.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace vesperon {

class SecretStore;

// The client of the Liturgo web service, where the church plans its services:
// the records of its reply, the one request that fetches the upcoming
// services, the failure with its Korean texts, and the connection code kept in
// the desktop's secret store. No state of its own. The request runs on the
// thread of the network manager it is given (the GUI thread); the secret store
// calls block and belong on a worker thread.
namespace Liturgo {

struct Song {
    QString id;
    QString title;
    std::optional<QString> key;
    std::optional<QStringList> arrangement;
    bool operator==(const Song&) const = default;
};

struct Item {
    qint64 position = 0;
    QString kind;
    QString title;
    std::optional<QString> note;
    std::optional<QString> leader;
    std::optional<qint64> minutes;
    std::optional<QString> key;
    std::optional<Song> song;
    bool operator==(const Item&) const = default;
};

struct Service {
    QString id;
    QString name;
    QDateTime startsAt; // UTC
    double updatedAt = 0;
    QList<Item> items;
    bool operator==(const Service&) const = default;
};

struct Feed {
    struct Church {
        QString id;
        QString name;
        bool operator==(const Church&) const = default;
    };
    Church church;
    QList<Service> services;
    bool operator==(const Feed&) const = default;
};

struct ServerError {
    QString error;
};

class Failure : public Error {
public:
    enum class Case { rejected, unreachable, notConfigured, badAddress, unreadable };

    explicit Failure(Case kind, QString text = {}) : m_case(kind), m_text(std::move(text)) {}

    Case kind() const { return m_case; }
    // The server's message of `rejected`, the transport's text of `unreachable`.
    const QString& text() const { return m_text; }
    QString description() const override;

private:
    Case m_case;
    QString m_text;
};

// What the program uses while LiturgoKeys::server holds no text, and the start of
// the codes the service issues. Placeholders until the church's service is
// known: set both before shipping (the README says where).
inline constexpr char16_t defaultAddress[] = u"https://liturgo.example";
inline constexpr char16_t codePrefix[] = u"ltg_";

// The secret store item of the connection code.
inline constexpr char16_t keychainService[] = u"app.vesperon.liturgo";
inline constexpr char16_t keychainAccount[] = u"church-token";

// The time the service may stay silent, the time the whole request may take
// (a server that sends a byte now and then never falls silent), and the most
// of an answer read: more is no feed of upcoming services, and is not kept in
// memory.
inline constexpr int requestTimeoutMs = 15000;
inline constexpr int requestDeadlineMs = 30000;
inline constexpr qint64 maximumReplyBytes = 4 * 1024 * 1024;

// An RFC 3339 date-time with a zone designator (Z or ±hh:mm), with or without
// fractional seconds; nothing for any other form, such as a date alone or a
// time without a zone. Pure; any thread.
std::optional<QDateTime> parseDate(const QString& text);

// The reply of a successful request, or nothing when it is not one (a
// missing, null or mistyped required field, a bad date anywhere). Pure.
std::optional<Feed> readFeed(const QByteArray& body);
std::optional<ServerError> readServerError(const QByteArray& body);

// The request's address: the trimmed address with "/api/vesperon/services"
// joined by exactly one "/". Throws Failure badAddress for anything but an
// http or https address with a host. Pure.
QUrl servicesURL(const QString& address);

struct Outcome {
    std::optional<Feed> feed;
    std::optional<Failure> failure;
};

// Sends the one request through `network` (GUI thread) and calls `done` once,
// always later through the event loop, on `context`'s thread; never when
// `context` is gone first. Only the Bearer header is set; redirects are
// followed only within the same origin, so the code never reaches another
// host. Fails as timed out when the server is silent for `timeoutMs` or the
// whole request takes `deadlineMs`; both are for tests.
void fetch(QNetworkAccessManager& network, const QString& address, const std::optional<QString>& code, QObject* context,
           std::function<void(Outcome)> done, int timeoutMs = requestTimeoutMs, int deadlineMs = requestDeadlineMs);

// The stored code; nothing when none is stored, the store failed or the bytes
// are no UTF-8. Blocks on the secret store: worker thread.
std::optional<QString> readCode(SecretStore& secrets);
// Stores `code` in place of the old one. The store's own text when it refused,
// the old code then kept; empty on success. Worker thread.
QString saveCode(SecretStore& secrets, const QString& code);

} // namespace Liturgo
} // namespace vesperon
