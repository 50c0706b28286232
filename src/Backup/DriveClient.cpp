#include "DriveClient.h"

#include "BackupLog.h"

#include <Platform/JsonValue.h>
#include <Platform/JsonWriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <memory>
#include <utility>
#include <vector>

namespace vesperon {

namespace {

const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");
const QString kNoUploadSession = QStringLiteral("업로드 세션을 열지 못했습니다");
const QString kUndecodable = QStringLiteral("Drive의 응답을 해석할 수 없습니다");
const QString kBadID = QStringLiteral("Drive 파일 ID가 올바르지 않습니다");
constexpr int kTimeoutMs = 60000;

// Query items in the given order, each value percent-encoded here: "+"
// leaves as %2B, which a server would otherwise read as a space.
QUrl withQuery(QUrl url, const std::vector<std::pair<QString, QString>>& items)
{
    QByteArray query;
    for (const auto& [key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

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
    const std::optional<JsonValue> object = JsonValue::parseObject(body);
    return object ? stringMember(*object, "id") : std::nullopt;
}

qint64 listedSize(const std::optional<QString>& text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!text || !digits.match(*text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 size = text->toLongLong(&ok);
    return ok ? size : 0;
}

QNetworkRequest request(const QUrl& url)
{
    QNetworkRequest r(url);
    r.setTransferTimeout(kTimeoutMs);
    return r;
}

} // namespace

bool isDriveID(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(id).hasMatch();
}

QString escapedForQuery(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return escaped;
}

QString driveStatusMessage(int status, const QByteArray& body)
{
    QString text;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(body);
    if (!decoder.hasError()) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, decoded);
        qsizetype end = decoded.size();
        for (int count = 0; count < 300; ++count) {
            if (graphemes.toNextBoundary() < 0) {
                end = decoded.size();
                break;
            }
            end = graphemes.position();
        }
        text = decoded.left(end);
    }
    return QStringLiteral("Drive 오류 %1 ").arg(status) + text;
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

QUrl GoogleDriveClient::filesURL(const QString& suffix) const
{
    QUrl url = m_endpoints.files;
    if (!suffix.isEmpty())
        url.setPath(url.path() + QLatin1Char('/') + suffix);
    return url;
}

void GoogleDriveClient::send(QNetworkRequest r, const QByteArray& verb, const QByteArray& body, AnswerDone done)
{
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

void GoogleDriveClient::finish(QNetworkReply* reply, AnswerDone done)
{
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusAttribute.isValid()) {
            done(DriveResult<Answer>::failure({reply->errorString(), 0}));
            return;
        }
        const int status = statusAttribute.toInt();
        const QByteArray body = reply->readAll();
        if (status < 200 || status > 299) {
            done(DriveResult<Answer>::failure({driveStatusMessage(status, body), status}));
            return;
        }
        const QByteArray location = reply->rawHeader("Location");
        done({Answer{status, body, location.isEmpty() ? QUrl() : QUrl::fromEncoded(location, QUrl::StrictMode)}, {}});
    });
}

void GoogleDriveClient::folder(const QString& name, const std::optional<QString>& parent, Done<QString> done)
{
    QString q = QStringLiteral("mimeType='%1' and name='%2' and trashed=false").arg(kFolderType, escapedForQuery(name));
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
        // An answer that cannot be read says nothing about whether the folder
        // is there: making one could leave two of the same name.
        const std::optional<JsonValue> object = JsonValue::parseObject(answer.value->body);
        const JsonValue* files = object ? object->find("files") : nullptr;
        if (object && !files) {
            self->createFolder(name, parent, std::move(done));
            return;
        }
        if (!files || files->type() != JsonValue::Type::array) {
            done(DriveResult<QString>::failure({kUndecodable, 0}));
            return;
        }
        std::optional<QString> first;
        for (const JsonValue& file : files->array()) {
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

void GoogleDriveClient::upload(const QString& source, const QString& name, const QString& folderID,
                               const std::optional<QString>& replacing, Done<QString> done)
{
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
    send(r, replacing ? "PATCH" : "POST", writer.take(),
         [self, source, done = std::move(done)](DriveResult<Answer> answer) {
             if (!self)
                 return;
             if (!answer.ok()) {
                 done(DriveResult<QString>::failure(answer.error));
                 return;
             }
             const QUrl location = answer.value->location;
             if (!location.isValid() || location.isRelative()) {
                 done(DriveResult<QString>::failure({kNoUploadSession, 0}));
                 return;
             }
             self->putBytes(source, location, std::move(done));
         });
}

void GoogleDriveClient::putBytes(const QString& source, const QUrl& location, Done<QString> done)
{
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
    r.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    QNetworkReply* reply = m_network.put(r, file);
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

void GoogleDriveClient::list(const QString& folderID, const QString& prefix, Done<QList<DriveEntry>> done)
{
    listPage(folderID, prefix, {}, std::make_shared<QList<DriveEntry>>(), std::move(done));
}

void GoogleDriveClient::listPage(const QString& folderID, const QString& prefix, const QString& pageToken,
                                 std::shared_ptr<QList<DriveEntry>> into, Done<QList<DriveEntry>> done)
{
    std::vector<std::pair<QString, QString>> query{
        {QStringLiteral("q"), QStringLiteral("'%1' in parents and trashed=false").arg(escapedForQuery(folderID))},
        {QStringLiteral("fields"), QStringLiteral("nextPageToken,files(id,name,mimeType,size)")},
        {QStringLiteral("pageSize"), QStringLiteral("1000")}};
    if (!pageToken.isEmpty())
        query.emplace_back(QStringLiteral("pageToken"), pageToken);
    QPointer<GoogleDriveClient> self(this);
    send(request(withQuery(m_endpoints.files, query)), "GET", {},
         [self, folderID, prefix, into, done = std::move(done)](DriveResult<Answer> answer) mutable {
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
             if (!files || files->type() != JsonValue::Type::array ||
                 (next && next->type() != JsonValue::Type::string)) {
                 done(DriveResult<QList<DriveEntry>>::failure({kUndecodable, 0}));
                 return;
             }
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
                 if (!id || !name || !type || (size && size->type() != JsonValue::Type::string)) {
                     done(DriveResult<QList<DriveEntry>>::failure({kUndecodable, 0}));
                     return;
                 }
                 const QString path = prefix.isEmpty() ? *name : prefix + QLatin1Char('/') + *name;
                 items->push_back({*id, *name, path, *type == kFolderType,
                                   listedSize(size ? std::optional<QString>(size->string()) : std::nullopt)});
             }
             const QString nextToken = next ? next->string() : QString();
             // Walks this page's items in order: a folder's files stand at the
             // folder's place, then the next page follows.
             auto walk = std::make_shared<std::function<void(std::size_t)>>();
             *walk = [self, folderID, prefix, into, items, nextToken, done, walk](std::size_t index) mutable {
                 if (!self)
                     return;
                 for (; index < items->size(); ++index) {
                     const Item& item = (*items)[index];
                     if (!item.isFolder) {
                         into->append({item.id, item.name, item.path, item.size});
                         continue;
                     }
                     self->listPage(item.id, item.path, {}, into,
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
                 const std::shared_ptr<QList<DriveEntry>> listed = into;
                 Done<QList<DriveEntry>> finished = std::move(done);
                 *walk = nullptr;
                 if (!token.isEmpty())
                     client->listPage(folder, folderPrefix, token, listed, std::move(finished));
                 else
                     finished({*listed, {}});
             };
             (*walk)(0);
         });
}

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
    if (QFileInfo(destination).isDir()) {
        failLater(std::move(done), QStringLiteral("같은 이름의 폴더가 있어 바꿀 수 없습니다"));
        return;
    }
    QUrl url = filesURL(fileID);
    url.setQuery(QStringLiteral("alt=media"));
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
        // replaces it only when the whole body has arrived.
        auto file = std::make_shared<QSaveFile>(destination);
        auto fileError = std::make_shared<QString>();
        const auto okStatus = [reply] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return status >= 200 && status <= 299;
        };
        QObject::connect(reply, &QNetworkReply::readyRead, self, [reply, file, fileError, destination, okStatus] {
            if (!okStatus() || !fileError->isEmpty()) {
                reply->readAll();
                return;
            }
            if (!file->isOpen()) {
                if (!QDir().mkpath(QFileInfo(destination).absolutePath()) || !file->open(QIODevice::WriteOnly)) {
                    *fileError = file->errorString();
                    reply->abort();
                    return;
                }
            }
            if (file->write(reply->readAll()) < 0) {
                *fileError = file->errorString();
                reply->abort();
            }
        });
        QObject::connect(
            reply, &QNetworkReply::finished, self, [reply, file, fileError, destination, done = std::move(done)] {
                reply->deleteLater();
                if (!fileError->isEmpty()) {
                    file->cancelWriting();
                    done(DriveResult<bool>::failure({*fileError, 0}));
                    return;
                }
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (!status.isValid()) {
                    file->cancelWriting();
                    done(DriveResult<bool>::failure({reply->errorString(), 0}));
                    return;
                }
                if (status.toInt() < 200 || status.toInt() > 299) {
                    file->cancelWriting();
                    done(DriveResult<bool>::failure({driveStatusMessage(status.toInt(), {}), status.toInt()}));
                    return;
                }
                if (!file->isOpen() &&
                    (!QDir().mkpath(QFileInfo(destination).absolutePath()) || !file->open(QIODevice::WriteOnly))) {
                    done(DriveResult<bool>::failure({file->errorString(), 0}));
                    return;
                }
                if (!file->commit()) {
                    done(DriveResult<bool>::failure({file->errorString(), 0}));
                    return;
                }
                done({true, {}});
            });
    });
}

} // namespace vesperon

#include "moc_DriveClient.cpp"
