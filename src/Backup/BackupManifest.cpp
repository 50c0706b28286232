#include "BackupManifest.h"

#include "BackupLog.h"

#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Storage/StoreFormat.h>

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace vesperon {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 kEpoch2001Ms = 978307200000LL;
// Dates beyond this many seconds either way are no file's: refusing them keeps
// the conversion to milliseconds from overflowing.
constexpr double kLargestSeconds = 1e11;

std::optional<double> readSeconds(const JsonValue* value)
{
    if (!value || value->type() != JsonValue::Type::number)
        return std::nullopt;
    const double seconds = value->number().value;
    if (!std::isfinite(seconds) || std::abs(seconds) > kLargestSeconds)
        return std::nullopt;
    return seconds;
}

} // namespace

double secondsSince2001(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - kEpoch2001Ms) / 1000.0;
}

QDateTime dateFromSecondsSince2001(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(kEpoch2001Ms + qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

FileStamp FileStamp::of(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {0, QDateTime::currentDateTimeUtc()};
    const QDateTime modified = info.lastModified().toUTC();
    return {info.size(), modified.isValid() ? modified : QDateTime::currentDateTimeUtc()};
}

std::optional<BackupManifest> BackupManifest::fromJson(const QByteArray& bytes)
{
    const std::optional<JsonValue> parsed = JsonValue::parseObject(bytes);
    if (!parsed)
        return std::nullopt;
    JsonValue document;
    try {
        document = StoreFormat().upToDate(*parsed, QStringLiteral("백업 기록"));
    } catch (const StoreFormat::NewerVersion& newer) {
        // Unreadable like any other manifest: every file counts as new.
        qCWarning(lcBackup) << "manifest not read:" << newer.description();
        return std::nullopt;
    } catch (const JsonReader::Failure&) {
        return std::nullopt;
    }
    const JsonValue* records = document.find("records");
    if (!records || records->type() != JsonValue::Type::object)
        return std::nullopt;
    BackupManifest manifest;
    for (const JsonValue::Member& member : records->object()) {
        const JsonValue& value = member.value;
        if (value.type() != JsonValue::Type::object)
            return std::nullopt;
        const JsonValue* size = value.find("size");
        const std::optional<double> modified = readSeconds(value.find("modified"));
        const JsonValue* id = value.find("driveFileID");
        if (!size || size->type() != JsonValue::Type::number || !size->number().integer || !modified || !id ||
            id->type() != JsonValue::Type::string)
            return std::nullopt;
        manifest.records[QString::fromStdString(member.key)] =
            Record{*size->number().integer, dateFromSecondsSince2001(*modified), id->string()};
    }
    if (const JsonValue* last = document.find("lastCompleted")) {
        const std::optional<double> seconds = readSeconds(last);
        if (!seconds)
            return std::nullopt;
        manifest.lastCompleted = dateFromSecondsSince2001(*seconds);
    }
    if (const JsonValue* root = document.find("rootFolderID")) {
        if (root->type() != JsonValue::Type::string)
            return std::nullopt;
        manifest.rootFolderID = root->string();
    }
    return manifest;
}

QByteArray BackupManifest::toJson() const
{
    JsonWriter writer;
    // A record takes about 120 bytes. Reserving too little costs more than the
    // spare room: growing a megabyte-sized buffer copies it into fresh pages,
    // which took a save of 10,000 records from 7 to 22 ms.
    writer.reserve(qsizetype(records.size()) * 160 + 64);
    StoreFormat().mark(writer);
    writer.beginObject();
    if (lastCompleted) {
        writer.key("lastCompleted");
        writer.value(secondsSince2001(*lastCompleted));
    }
    writer.key("records");
    writer.beginObject();
    for (const auto& [path, record] : records) {
        writer.key(QStringView(path));
        writer.beginObject();
        writer.key("driveFileID");
        writer.value(record.driveFileID);
        writer.key("modified");
        writer.value(secondsSince2001(record.modified));
        writer.key("size");
        writer.value(record.size);
        writer.endObject();
    }
    writer.endObject();
    if (rootFolderID) {
        writer.key("rootFolderID");
        writer.value(*rootFolderID);
    }
    writer.endObject();
    return writer.take();
}

BackupManifest BackupManifest::load(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = FileIO::readAll(path);
    } catch (const Error&) {
        return {};
    }
    std::optional<BackupManifest> manifest = fromJson(bytes);
    if (!manifest)
        qCWarning(lcBackup) << "manifest unreadable, every file counts as new:" << path;
    return manifest.value_or(BackupManifest{});
}

bool BackupManifest::save(const QString& path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        FileIO::writeAtomically(path, toJson());
    } catch (const Error& error) {
        qCWarning(lcBackup) << "manifest not saved:" << path << error.description();
        return false;
    }
    return true;
}

bool BackupManifest::needsUpload(const QString& source, const QString& relativePath) const
{
    if (records.find(relativePath) == records.end())
        return true;
    const QFileInfo info(source);
    if (!info.exists())
        return true;
    return needsUpload(relativePath, FileStamp{info.size(), info.lastModified().toUTC()});
}

bool BackupManifest::needsUpload(const QString& relativePath, const std::optional<FileStamp>& now) const
{
    const auto found = records.find(relativePath);
    if (found == records.end() || !now || !now->modified.isValid() || now->size != found->second.size)
        return true;
    return std::abs(found->second.modified.msecsTo(now->modified)) > 1000;
}

std::optional<QString> BackupManifest::fileID(const QString& relativePath) const
{
    const auto found = records.find(relativePath);
    if (found == records.end())
        return std::nullopt;
    return found->second.driveFileID;
}

void BackupManifest::record(const QString& relativePath, const FileStamp& stamp, const QString& driveFileID)
{
    records[relativePath] = Record{stamp.size, stamp.modified, driveFileID};
}

} // namespace vesperon
