/*
 * Carries out folder lookup, upload, recursive listing and download on Google Drive as chains of
 * asynchronous HTTP requests. JSON calls go through send(), which checks the address, obtains a
 * token and passes the reply to finish(), where every outcome becomes an Answer or a DriveError.
 * An upload's second step sends the file without a token but still ends in finish(); a download
 * handles its own token and reply because it streams to disk. Callbacks hold a QPointer to the
 * client and stop the chain once it is gone. A listing shares one Listing object across all its
 * pages and sub-folders.
 */
#include "DriveClient.h"

#include "BackupLog.h"
#include "GoogleReply.h"

#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

#include <memory>
#include <utility>
#include <vector>

namespace vesperon {

namespace {

// The one MIME type that marks a folder: the search filters by it, creation sends it, and a
// listing descends into items that carry it.
const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");
const QString kNoUploadSession = QStringLiteral("업로드 세션을 열지 못했습니다");
const QString kUndecodable = QStringLiteral("Drive의 응답을 해석할 수 없습니다");
const QString kBadID = QStringLiteral("Drive 파일 ID가 올바르지 않습니다");
const QString kUntrusted = QStringLiteral("Drive 주소가 허용되지 않습니다: %1");
const QString kRedirectRefused = QStringLiteral("Drive가 허용되지 않은 주소로 넘기려 했습니다: %1");
const QString kNotWritten = QStringLiteral("파일을 끝까지 쓰지 못했습니다: %1");
// In milliseconds, so one minute. Qt applies it to a transfer on which no bytes move, not to the
// total duration, so a long upload that keeps progressing is not cut off.
constexpr int kTimeoutMs = 60000;

// Query items in the given order, each value percent-encoded here: "+"
// leaves as %2B, which a server would otherwise read as a space.
QUrl withQuery(QUrl url, const std::vector<std::pair<QString, QString>>& items)
{
    QByteArray query;
    for (const auto& [key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // Encoding both sides keeps a value from breaking the query apart: "a&b=c" becomes
        // "a%26b%3Dc" and stays one item.
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    // The string is plain ASCII by now and already encoded; strict mode takes its percent
    // sequences as they are instead of trying to repair them.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// Reads a member that must be a string. A missing member and one of another type both give none,
// while an empty string is returned as a value.
std::optional<QString> stringMember(const JsonValue& object, std::string_view key)
{
    const JsonValue* value = object.find(key);
    if (!value || value->type() != JsonValue::Type::string)
        return std::nullopt;
    return value->string();
}

// "id" of an answer naming one file.
std::optional<QString> fileRef(const QByteArray& body)
{
    // A body that is not a JSON object and an object without a string "id" give the same none;
    // callers report both as an undecodable answer.
    const std::optional<JsonValue> object = JsonValue::parseObject(body);
    return object ? stringMember(*object, "id") : std::nullopt;
}

// Turns the size, which arrives as decimal text, into a number: "2048" gives 2048. No text, text
// that is not a whole number, and a number too large for 64 bits all give 0, so an odd size does
// not fail the listing.
qint64 listedSize(const std::optional<QString>& text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!text || !digits.match(*text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 size = text->toLongLong(&ok);
    return ok ? size : 0;
}

// Common start of every request built here, including the upload session's and the download's, so
// that none goes out without the timeout and the redirect handling.
QNetworkRequest request(const QUrl& url)
{
    QNetworkRequest r(url);
    r.setTransferTimeout(kTimeoutMs);
    askBeforeRedirects(r);
    return r;
}

QString shownAddress(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// Writes all of the bytes or says why not: a disk that fills up (or a size
// limit) takes part of a write without an error, and only the next one fails.
std::optional<QString> writeAll(QSaveFile& file, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 now = file.write(bytes.constData() + written, bytes.size() - written);
        // Zero counts as failure as well as a negative result: without progress the loop would
        // never end. A short write is fine; if 4 of 10 bytes are taken, the next round offers the
        // other 6.
        if (now <= 0)
            return kNotWritten.arg(file.errorString());
        written += now;
    }
    return std::nullopt;
}

} // namespace

// Guards ids that become part of a URL path. A "/", "?" or "." in one could make the request name
// another resource; an empty id fails too, since at least one character is required.
bool isDriveID(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(id).hasMatch();
}

// The backslash has to be doubled first. For "it's" the result is "it\'s"; in the reverse order
// the backslash just added would itself be doubled, and the quote would end the search string
// early.
QString escapedForQuery(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return escaped;
}

// Text that leadingText() cannot supply is replaced by nothing, so the message then ends after the
// status and its space.
QString driveStatusMessage(int status, const QByteArray& body)
{
    return QStringLiteral("Drive 오류 %1 ").arg(status) + leadingText(body).value_or(QString());
}

GoogleDriveClient::Endpoints GoogleDriveClient::googleEndpoints()
{
    return {QUrl(QStringLiteral("https://www.googleapis.com/drive/v3/files")),
            QUrl(QStringLiteral("https://www.googleapis.com/upload/drive/v3/files"))};
}

GoogleDriveClient::GoogleDriveClient(QNetworkAccessManager& network, AccessTokenSource tokens, Endpoints endpoints,
                                     QObject* parent)
    : QObject(parent), m_network(network), m_tokens(std::move(tokens)), m_endpoints(std::move(endpoints))
{
}

// An empty suffix gives the collection's own address; otherwise the suffix becomes one more path
// segment. It is inserted unchecked, so callers validate an id first.
QUrl GoogleDriveClient::filesURL(const QString& suffix) const
{
    QUrl url = m_endpoints.files;
    if (!suffix.isEmpty())
        url.setPath(url.path() + QLatin1Char('/') + suffix);
    return url;
}

// Running state of one list() call, shared by every page and folder it visits. Because both counts
// cover the whole tree, the limits hold for the listing as a whole and not per folder.
struct GoogleDriveClient::Listing {
    QList<DriveEntry> entries;
    int requests = 0;
};

// The address is checked before a token is even asked for, so a refused endpoint costs no token
// refresh. The request is captured by value because the token may arrive long after this call has
// returned.
void GoogleDriveClient::send(QNetworkRequest r, const QByteArray& verb, const QByteArray& body, AnswerDone done)
{
    if (!m_endpoints.trusted.allows(r.url())) {
        // Queued instead of called directly, so that the caller does not receive its answer while
        // it is still inside the call.
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done), message = kUntrusted.arg(shownAddress(r.url()))] {
                done(DriveResult<Answer>::failure({message, 0}));
            },
            Qt::QueuedConnection);
        return;
    }
    QPointer<GoogleDriveClient> self(this);
    m_tokens([self, r, verb, body, done = std::move(done)](DriveResult<QString> token) mutable {
        if (!self)
            return;
        if (!token.ok()) {
            done(DriveResult<Answer>::failure(token.error));
            return;
        }
        r.setRawHeader("Authorization", "Bearer " + token.value->toUtf8());
        QNetworkReply* reply = self->m_network.sendCustomRequest(r, verb, body);
        self->finish(reply, std::move(done));
    });
}

// Sorts a reply into success or failure. Failures without a usable HTTP answer carry status 0; an
// answer outside the success range keeps its status, which lets callers tell, say, a 404 from a
// lost connection.
void GoogleDriveClient::finish(QNetworkReply* reply, AnswerDone done)
{
    readGoogleAnswer(
        reply, m_endpoints.trusted, limits.largestAnswerBytes, this, [done = std::move(done)](GoogleAnswer answer) {
            switch (answer.outcome) {
            case GoogleAnswer::Outcome::transportFailed:
                done(DriveResult<Answer>::failure({answer.detail, 0}));
                return;
            case GoogleAnswer::Outcome::tooLarge:
                done(DriveResult<Answer>::failure({kTooLarge, 0}));
                return;
            case GoogleAnswer::Outcome::redirectRefused:
                done(DriveResult<Answer>::failure({kRedirectRefused.arg(answer.detail), 0}));
                return;
            case GoogleAnswer::Outcome::answered:
                break;
            }
            if (!answer.succeeded()) {
                done(DriveResult<Answer>::failure({driveStatusMessage(answer.status, answer.body), answer.status}));
                return;
            }
            // Only an upload start needs this address. A missing header gives an empty URL and a
            // malformed one an invalid URL; neither fails here, because upload() rejects both
            // itself.
            const QUrl location =
                answer.location.isEmpty() ? QUrl() : QUrl::fromEncoded(answer.location, QUrl::StrictMode);
            done({Answer{answer.status, std::move(answer.body), location}, {}});
        });
}

// Searches by name and creates the folder only when the search was understood and came back empty.
// If several folders match, the first one listed is used.
void GoogleDriveClient::folder(const QString& name, const std::optional<QString>& parent, Done<QString> done)
{
    QString q = QStringLiteral("mimeType='%1' and name='%2' and trashed=false").arg(kFolderType, escapedForQuery(name));
    // "root" is Drive's alias for the top folder. Without this clause the search would match
    // folders of that name at any depth.
    q += parent ? QStringLiteral(" and '%1' in parents").arg(escapedForQuery(*parent))
                : QStringLiteral(" and 'root' in parents");
    const QUrl url = withQuery(m_endpoints.files, {{QStringLiteral("q"), q},
                                                   {QStringLiteral("fields"), QStringLiteral("files(id)")},
                                                   {QStringLiteral("spaces"), QStringLiteral("drive")}});
    QPointer<GoogleDriveClient> self(this);
    send(request(url), "GET", {}, [self, name, parent, done = std::move(done)](DriveResult<Answer> answer) {
        if (!self)
            return;
        if (!answer.ok()) {
            done(DriveResult<QString>::failure(answer.error));
            return;
        }
        // An answer that cannot be read, or one without its list of files, says
        // nothing about whether the folder is there: making one could leave two
        // of the same name, and the backup split between them.
        const std::optional<JsonValue> object = JsonValue::parseObject(answer.value->body);
        const JsonValue* files = object ? object->find("files") : nullptr;
        if (!files || files->type() != JsonValue::Type::array) {
            done(DriveResult<QString>::failure({kUndecodable, 0}));
            return;
        }
        std::optional<QString> first;
        for (const JsonValue& file : files->array()) {
            // Every entry is checked, even after the first id has been found: one entry without an
            // id makes the whole answer count as undecodable.
            const std::optional<QString> id =
                file.type() == JsonValue::Type::object ? stringMember(file, "id") : std::nullopt;
            if (!id) {
                done(DriveResult<QString>::failure({kUndecodable, 0}));
                return;
            }
            if (!first)
                first = id;
        }
        if (first)
            done({first, {}});
        else
            self->createFolder(name, parent, std::move(done));
    });
}

void GoogleDriveClient::createFolder(const QString& name, const std::optional<QString>& parent, Done<QString> done)
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("mimeType");
    writer.value(kFolderType);
    writer.key("name");
    writer.value(name);
    // With no parent the member is left out, and Drive then places the folder in the root, which
    // is where folder() searched for it.
    if (parent) {
        writer.key("parents");
        writer.beginArray();
        writer.value(*parent);
        writer.endArray();
    }
    writer.endObject();
    QNetworkRequest r = request(m_endpoints.files);
    r.setRawHeader("Content-Type", "application/json");
    send(r, "POST", writer.take(), [done = std::move(done)](DriveResult<Answer> answer) {
        if (!answer.ok()) {
            done(DriveResult<QString>::failure(answer.error));
            return;
        }
        const std::optional<QString> id = fileRef(answer.value->body);
        done(id ? DriveResult<QString>{id, {}} : DriveResult<QString>::failure({kUndecodable, 0}));
    });
}

// Works in two steps: this request sends only the metadata and opens a resumable session, and the
// address Drive returns for it then receives the content through putBytes(). With `replacing` set,
// the file's id goes into the path and `folderID` is not used.
void GoogleDriveClient::upload(const QString& source, const QString& name, const QString& folderID,
                               const std::optional<QString>& replacing, Done<QString> done)
{
    // Only this id needs the check, as it enters the URL path; the folder id travels inside JSON,
    // where the writer quotes it.
    if (replacing && !isDriveID(*replacing)) {
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done)] {
                done(DriveResult<QString>::failure({kBadID, 0}));
            },
            Qt::QueuedConnection);
        return;
    }
    JsonWriter writer;
    writer.beginObject();
    writer.key("name");
    writer.value(name);
    // Parents are given only for a new file. Drive v3 does not accept the member in an update, and
    // the replaced file is meant to stay in its folder.
    if (!replacing) {
        writer.key("parents");
        writer.beginArray();
        writer.value(folderID);
        writer.endArray();
    }
    writer.endObject();
    QUrl url = m_endpoints.upload;
    if (replacing)
        url.setPath(url.path() + QLatin1Char('/') + *replacing);
    url = withQuery(url, {{QStringLiteral("uploadType"), QStringLiteral("resumable")}});
    QNetworkRequest r = request(url);
    r.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    QPointer<GoogleDriveClient> self(this);
    // PATCH updates the existing file under its id, so the id survives the replacement; POST
    // creates a new file with a new id.
    send(r, replacing ? "PATCH" : "POST", writer.take(),
         [self, source, done = std::move(done)](DriveResult<Answer> answer) {
             if (!self)
                 return;
             if (!answer.ok()) {
                 done(DriveResult<QString>::failure(answer.error));
                 return;
             }
             // The session address receives the file: one that is not Drive's
             // (another host, a file: address) would send it, or write it, elsewhere.
             const QUrl location = answer.value->location;
             if (!location.isValid() || location.isRelative() || !self->m_endpoints.trusted.allows(location)) {
                 done(DriveResult<QString>::failure({kNoUploadSession, 0}));
                 return;
             }
             self->putBytes(source, location, std::move(done));
         });
}

void GoogleDriveClient::putBytes(const QString& source, const QUrl& location, Done<QString> done)
{
    // Allocated on the heap because the network manager reads from it long after this function has
    // returned. Until the reply exists, each early exit must delete it by hand.
    auto* file = new QFile(source);
    if (!file->open(QIODevice::ReadOnly)) {
        const QString error = QStringLiteral("파일을 열 수 없습니다: %1").arg(file->errorString());
        delete file;
        done(DriveResult<QString>::failure({error, 0}));
        return;
    }
    // The bytes go without the token: the session address is the credential,
    // and it belongs to the upload host alone.
    QNetworkRequest r = request(location);
    // The size is taken when the file is opened and announced up front, so the source should not
    // change while it is being sent.
    r.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    QNetworkReply* reply = m_network.put(r, file);
    // Hands the file to the reply: it stays open as long as the reply may read from it and is
    // deleted together with it.
    file->setParent(reply);
    finish(reply, [done = std::move(done)](DriveResult<Answer> answer) {
        if (!answer.ok()) {
            done(DriveResult<QString>::failure(answer.error));
            return;
        }
        const std::optional<QString> id = fileRef(answer.value->body);
        done(id ? DriveResult<QString>{id, {}} : DriveResult<QString>::failure({kUndecodable, 0}));
    });
}

// Starts at the first page with no ancestors, so the listed folder itself counts as depth 0.
void GoogleDriveClient::list(const QString& folderID, const QString& prefix, Done<QList<DriveEntry>> done)
{
    listPage(folderID, prefix, {}, {}, std::make_shared<Listing>(), std::move(done));
}

// Fetches one page, checks all of it, then walks its items, calling itself for each sub-folder and
// finally for the folder's next page. Requests thus run one after another, and `into` collects
// files in depth-first order.
void GoogleDriveClient::listPage(const QString& folderID, const QString& prefix, const QString& pageToken,
                                 QStringList ancestors, std::shared_ptr<Listing> into, Done<QList<DriveEntry>> done)
{
    // Endless next pages or folders would keep the listing going for ever.
    if (++into->requests > limits.mostListingRequests) {
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done)] {
                done(DriveResult<QList<DriveEntry>>::failure({kTooLong, 0}));
            },
            Qt::QueuedConnection);
        return;
    }
    // The fields are limited to those read below, and 1000 is the largest page Drive grants, which
    // keeps the number of requests down.
    std::vector<std::pair<QString, QString>> query{
        {QStringLiteral("q"), QStringLiteral("'%1' in parents and trashed=false").arg(escapedForQuery(folderID))},
        {QStringLiteral("fields"), QStringLiteral("nextPageToken,files(id,name,mimeType,size)")},
        {QStringLiteral("pageSize"), QStringLiteral("1000")}};
    if (!pageToken.isEmpty())
        query.emplace_back(QStringLiteral("pageToken"), pageToken);
    QPointer<GoogleDriveClient> self(this);
    send(request(withQuery(m_endpoints.files, query)), "GET", {},
         [self, folderID, prefix, ancestors, into, done = std::move(done)](DriveResult<Answer> answer) mutable {
             if (!self)
                 return;
             if (!answer.ok()) {
                 done(DriveResult<QList<DriveEntry>>::failure(answer.error));
                 return;
             }
             struct Item {
                 QString id, name, path;
                 bool isFolder = false;
                 qint64 size = 0;
             };
             const std::optional<JsonValue> object = JsonValue::parseObject(answer.value->body);
             const JsonValue* files = object ? object->find("files") : nullptr;
             const JsonValue* next = object ? object->find("nextPageToken") : nullptr;
             // A missing "nextPageToken" marks the last page. One of another type fails the
             // listing, because taking it for the end would silently drop the remaining files.
             if (!files || files->type() != JsonValue::Type::array ||
                 (next && next->type() != JsonValue::Type::string)) {
                 done(DriveResult<QList<DriveEntry>>::failure({kUndecodable, 0}));
                 return;
             }
             // The values are copied out of the JSON, which dies with this callback while the walk
             // may still wait for sub-folders. The page is also checked in full before any
             // sub-folder is requested.
             auto items = std::make_shared<std::vector<Item>>();
             for (const JsonValue& file : files->array()) {
                 if (file.type() != JsonValue::Type::object) {
                     done(DriveResult<QList<DriveEntry>>::failure({kUndecodable, 0}));
                     return;
                 }
                 const std::optional<QString> id = stringMember(file, "id");
                 const std::optional<QString> name = stringMember(file, "name");
                 const std::optional<QString> type = stringMember(file, "mimeType");
                 const JsonValue* size = file.find("size");
                 // Size may be absent, as it is for folders, and then counts as 0. Id, name and
                 // type are required: without them the item can be neither fetched, placed nor
                 // recognised as a folder.
                 if (!id || !name || !type || (size && size->type() != JsonValue::Type::string)) {
                     done(DriveResult<QList<DriveEntry>>::failure({kUndecodable, 0}));
                     return;
                 }
                 const QString path = prefix.isEmpty() ? *name : prefix + QLatin1Char('/') + *name;
                 const bool isFolder = *type == kFolderType;
                 // Catches a folder that contains itself, directly or through others. If A holds B
                 // and B holds A, then while B is listed the ancestors are [A], and meeting A
                 // again ends the listing. Only the current branch is compared, so the same folder
                 // in two separate branches is no loop.
                 if (isFolder && (*id == folderID || ancestors.contains(*id))) {
                     done(DriveResult<QList<DriveEntry>>::failure({kLoop, 0}));
                     return;
                 }
                 // The ancestor count plus one is the level of the folder found. With the default
                 // of 64, a folder at level 64 is still entered (63 + 1) and one at level 65 fails
                 // (64 + 1).
                 if (isFolder && ancestors.size() + 1 > self->limits.deepestFolder) {
                     done(DriveResult<QList<DriveEntry>>::failure({kTooDeep, 0}));
                     return;
                 }
                 items->push_back({*id, *name, path, isFolder,
                                   listedSize(size ? std::optional<QString>(size->string()) : std::nullopt)});
             }
             QStringList below = ancestors;
             // The chain handed to sub-folders, now including this folder; `ancestors` stays
             // unchanged for the folder's own next page.
             below.append(folderID);
             const QString nextToken = next ? next->string() : QString();
             // Walks this page's items in order: a folder's files stand at the
             // folder's place, then the next page follows.
             auto walk = std::make_shared<std::function<void(std::size_t)>>();
             *walk = [self, folderID, prefix, ancestors, below, into, items, nextToken, done,
                      walk](std::size_t index) mutable {
                 if (!self)
                     return;
                 // Files are appended in a plain loop; a folder leaves it, and the walk resumes at
                 // the following index once that folder's listing has answered.
                 for (; index < items->size(); ++index) {
                     const Item& item = (*items)[index];
                     if (!item.isFolder) {
                         // Checked before appending, so exactly `mostEntries` files are accepted
                         // and the next one fails the whole listing; no shortened list is
                         // returned.
                         if (into->entries.size() >= self->limits.mostEntries) {
                             Done<QList<DriveEntry>> failed = std::move(done);
                             *walk = nullptr;
                             failed(DriveResult<QList<DriveEntry>>::failure({kTooLong, 0}));
                             return;
                         }
                         into->entries.append({item.id, item.name, item.path, item.size});
                         continue;
                     }
                     // Begins at the sub-folder's first page. Its files go straight into the
                     // shared `into`, so the answer is needed only for its error and as the signal
                     // to go on.
                     self->listPage(item.id, item.path, {}, below, into,
                                    [walk, index, done](DriveResult<QList<DriveEntry>> sub) mutable {
                                        if (!sub.ok()) {
                                            done(DriveResult<QList<DriveEntry>>::failure(sub.error));
                                            *walk = nullptr;
                                            return;
                                        }
                                        (*walk)(index + 1);
                                    });
                     return;
                 }
                 // Ending the walk drops this very closure: only locals from here on.
                 const QPointer<GoogleDriveClient> client = self;
                 const QString folder = folderID;
                 const QString folderPrefix = prefix;
                 const QString token = nextToken;
                 const QStringList above = ancestors;
                 const std::shared_ptr<Listing> listed = into;
                 // Moved out before the closure is cleared. Clearing is necessary because the
                 // function holds a shared pointer to itself and would otherwise never be freed.
                 Done<QList<DriveEntry>> finished = std::move(done);
                 *walk = nullptr;
                 // A next page belongs to the same folder, so it gets the same prefix and the same
                 // ancestors. Only a folder without further pages answers, handing over everything
                 // gathered so far; for a sub-folder the parent's walk ignores that list.
                 if (!token.isEmpty())
                     client->listPage(folder, folderPrefix, token, above, listed, std::move(finished));
                 else
                     finished({listed->entries, {}});
             };
             (*walk)(0);
         });
}

// Streams the content to disk instead of going through send(), whose answers are held in memory
// and bounded by `largestAnswerBytes`. It therefore repeats the address check and the token step
// itself.
void GoogleDriveClient::download(const QString& fileID, const QString& destination, Done<bool> done)
{
    const auto failLater = [this](Done<bool> d, QString message) {
        QMetaObject::invokeMethod(
            this,
            [d = std::move(d), message] {
                d(DriveResult<bool>::failure({message, 0}));
            },
            Qt::QueuedConnection);
    };
    if (!isDriveID(fileID)) {
        failLater(std::move(done), kBadID);
        return;
    }
    // Refused before anything is requested, since a folder must not be replaced by a file.
    if (QFileInfo(destination).isDir()) {
        failLater(std::move(done), QStringLiteral("같은 이름의 폴더가 있어 바꿀 수 없습니다"));
        return;
    }
    QUrl url = filesURL(fileID);
    // Asks for the file's content; without it Drive answers with the metadata as JSON.
    url.setQuery(QStringLiteral("alt=media"));
    if (!m_endpoints.trusted.allows(url)) {
        failLater(std::move(done), kUntrusted.arg(shownAddress(url)));
        return;
    }
    QPointer<GoogleDriveClient> self(this);
    m_tokens([self, url, destination, done = std::move(done)](DriveResult<QString> token) mutable {
        if (!self)
            return;
        if (!token.ok()) {
            done(DriveResult<bool>::failure(token.error));
            return;
        }
        QNetworkRequest r = request(url);
        r.setRawHeader("Authorization", "Bearer " + token.value->toUtf8());
        QNetworkReply* reply = self->m_network.get(r);
        // The body goes into a temporary file beside the destination, which
        // replaces it only when every byte has arrived and is on disk.
        auto file = std::make_shared<QSaveFile>(destination);
        // The signal handlers below outlive this function, so what they tell each other (the file
        // error, the byte count and the refused redirect) lives in shared pointers.
        auto fileError = std::make_shared<QString>();
        auto received = std::make_shared<qint64>(0);
        auto refused = std::make_shared<QString>();
        followRedirectsWithin(reply, self->m_endpoints.trusted,
                              [refused](const QUrl& to) { *refused = kRedirectRefused.arg(shownAddress(to)); });
        const auto okStatus = [reply] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return status >= 200 && status <= 299;
        };
        // Opens the file on first need, creating missing folders. An error answer therefore leaves
        // nothing behind, and repeated calls do nothing once the file is open.
        const auto open = [file, destination] {
            return file->isOpen() ||
                   (QDir().mkpath(QFileInfo(destination).absolutePath()) && file->open(QIODevice::WriteOnly));
        };
        QObject::connect(reply, &QNetworkReply::readyRead, self, [reply, file, fileError, received, okStatus, open] {
            // The body of an error answer must not end up in the file, and after a write error the
            // rest is useless; it is skipped so that it does not pile up in the reply.
            if (!okStatus() || !fileError->isEmpty()) {
                reply->skip(reply->bytesAvailable());
                return;
            }
            // The reason is stored before abort(), because aborting makes the reply finish, and
            // the finished handler then has to find it.
            if (!open()) {
                *fileError = file->errorString();
                reply->abort();
                return;
            }
            const QByteArray bytes = reply->readAll();
            if (const std::optional<QString> error = writeAll(*file, bytes)) {
                *fileError = *error;
                reply->abort();
                return;
            }
            *received += bytes.size();
        });
        QObject::connect(
            reply, &QNetworkReply::finished, self,
            [reply, file, fileError, received, refused, open, done = std::move(done)] {
                reply->deleteLater();
                // Every failure before the commit ends here: the temporary file is dropped and an
                // existing destination stays as it was. The references it captures are valid
                // because it is called only within this handler.
                const auto fail = [&](QString message, int status = 0) {
                    file->cancelWriting();
                    done(DriveResult<bool>::failure({std::move(message), status}));
                };
                // The specific reasons come first. A refused redirect or a file error also ends
                // the reply with a network error, whose general text would hide the real cause.
                if (!refused->isEmpty())
                    return fail(*refused);
                if (!fileError->isEmpty())
                    return fail(*fileError);
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                // No status at all means that no HTTP answer arrived, for example when the host
                // could not be reached.
                if (!status.isValid())
                    return fail(reply->errorString());
                if (status.toInt() < 200 || status.toInt() > 299)
                    return fail(driveStatusMessage(status.toInt(), {}), status.toInt());
                // A transfer that broke off carries a good status and half a file.
                if (reply->error() != QNetworkReply::NoError)
                    return fail(reply->errorString());
                // An empty file brings no data and so has not been opened yet; opening it here
                // still creates it at the destination.
                if (!open())
                    return fail(file->errorString());
                // Small writes wait in the file's buffer: they reach the disk
                // here (commit would not notice a flush that failed), and the
                // disk must then hold every byte that came.
                if (!file->flush())
                    return fail(kNotWritten.arg(file->errorString()));
                if (file->size() != *received)
                    return fail(kNotWritten.arg(QStringLiteral("%1 / %2 바이트").arg(file->size()).arg(*received)));
                // Puts the temporary file in the destination's place. By this point the commit
                // itself has ended the writing, so its failure is reported directly, without
                // cancelling.
                if (!file->commit()) {
                    done(DriveResult<bool>::failure({kNotWritten.arg(file->errorString()), 0}));
                    return;
                }
                done({true, {}});
            });
    });
}

} // namespace vesperon

#include "moc_DriveClient.cpp"
