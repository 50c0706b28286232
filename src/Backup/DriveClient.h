#pragma once

#include "GoogleHosts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QIODevice;

namespace vesperon {

// One file below a listed Drive folder: its id, its name, its path below the
// listed folder ("Docs/b.txt") and the size Drive reports (0 when none).
struct DriveEntry {
    QString id;
    QString name;
    QString path;
    qint64 size = 0;

    bool operator==(const DriveEntry&) const = default;
};

// Why a Drive operation failed: the text the user reads, and the HTTP status
// when Drive answered with one outside 200…299 (0 otherwise).
struct DriveError {
    QString message;
    int status = 0;

    bool operator==(const DriveError&) const = default;
};

// The outcome of one Drive operation: a value or the error.
template <typename T> struct DriveResult {
    std::optional<T> value;
    DriveError error;

    bool ok() const { return value.has_value(); }
    static DriveResult failure(DriveError e) { return {std::nullopt, std::move(e)}; }
};

// Hands out a bearer access token for the next request, or the error that
// keeps it from doing so (not signed in, the refresh refused). Answers on the
// caller's thread, at once or later.
using AccessTokenSource = std::function<void(std::function<void(DriveResult<QString>)> answer)>;

// The operations the backup needs of a drive. Each answers exactly once, on
// the thread the transport lives on, and never before the call has returned.
class DriveTransport {
public:
    template <typename T> using Done = std::function<void(DriveResult<T>)>;

    virtual ~DriveTransport() = default;

    // The id of the folder of that name directly inside the parent (the
    // drive's root when none), not in the trash; made when none is found.
    virtual void folder(const QString& name, const std::optional<QString>& parent, Done<QString> done) = 0;
    // Uploads the local file as a new file inside the folder, or over the
    // content and name of the Drive file `replacing` (which stays where it
    // is). Answers the Drive id.
    virtual void upload(const QString& source, const QString& name, const QString& folderID,
                        const std::optional<QString>& replacing, Done<QString> done) = 0;
    // Every file below the folder, sub-folders included, each path starting
    // with the prefix.
    virtual void list(const QString& folderID, const QString& prefix, Done<QList<DriveEntry>> done) = 0;
    // Writes the file's content to the destination, making missing folders
    // and replacing a file that is there (never a folder).
    virtual void download(const QString& fileID, const QString& destination, Done<bool> done) = 0;
};

// A Drive id as it may enter a request's path: letters, digits, "_" and "-".
bool isDriveID(const QString& id);
// A name as a Drive search expression quotes it: "\" and then "'" escaped.
QString escapedForQuery(const QString& name);
// Drive's failure text: "Drive 오류 <status> " and the first 300 characters
// of the body when it is UTF-8.
QString driveStatusMessage(int status, const QByteArray& body);

// The drive as Google's Drive v3 REST interface speaks it, over the given
// network manager. The two endpoints are given (tests use 127.0.0.1, and
// widen the trusted hosts to it). Sends nothing, the token least of all, to an
// address the trusted hosts do not allow: not to an endpoint, an upload
// session or a redirect. Reads no answer past its limits. Lives on one
// thread; keeps nothing between operations.
class GoogleDriveClient final : public QObject, public DriveTransport {
    Q_OBJECT

public:
    struct Endpoints {
        QUrl files;  // ".../drive/v3/files"
        QUrl upload; // ".../upload/drive/v3/files"
        GoogleHosts trusted = GoogleHosts::google();
    };

    // What a listing or an answer may cost. A drive that asks for more is
    // broken or hostile: the operation fails instead of waiting or growing.
    struct Limits {
        qint64 largestAnswerBytes = 8 * 1024 * 1024; // a page of 1000 files is some 200 KB
        int deepestFolder = 64;                      // folder levels below the listed one
        int mostListingRequests = 10000;             // pages of all folders of one listing
        int mostEntries = 500000;                    // files of one listing
    };

    static inline const QString kTooLarge = QStringLiteral("Drive의 응답이 너무 큽니다");
    static inline const QString kTooDeep = QStringLiteral("Drive 폴더가 너무 깊습니다");
    static inline const QString kLoop = QStringLiteral("Drive 폴더가 자기 자신을 담고 있습니다");
    static inline const QString kTooLong = QStringLiteral("Drive 목록이 너무 깁니다");

    static Endpoints googleEndpoints();

    GoogleDriveClient(QNetworkAccessManager& network, AccessTokenSource tokens, Endpoints endpoints,
                      QObject* parent = nullptr);

    // A seam for tests; the defaults are the program's.
    Limits limits;

    void folder(const QString& name, const std::optional<QString>& parent, Done<QString> done) override;
    void upload(const QString& source, const QString& name, const QString& folderID,
                const std::optional<QString>& replacing, Done<QString> done) override;
    void list(const QString& folderID, const QString& prefix, Done<QList<DriveEntry>> done) override;
    void download(const QString& fileID, const QString& destination, Done<bool> done) override;

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QUrl location;
    };
    using AnswerDone = std::function<void(DriveResult<Answer>)>;
    struct Listing;

    // Asks for a token, then sends; the answer passes the status check.
    void send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body, AnswerDone done);
    void finish(QNetworkReply* reply, AnswerDone done);
    void createFolder(const QString& name, const std::optional<QString>& parent, Done<QString> done);
    // `ancestors`: the ids of the folders from the listed one down to this one's parent.
    void listPage(const QString& folderID, const QString& prefix, const QString& pageToken, QStringList ancestors,
                  std::shared_ptr<Listing> into, Done<QList<DriveEntry>> done);
    void putBytes(const QString& source, const QUrl& location, Done<QString> done);
    QUrl filesURL(const QString& suffix = {}) const;

    QNetworkAccessManager& m_network;
    AccessTokenSource m_tokens;
    Endpoints m_endpoints;
};

} // namespace vesperon
