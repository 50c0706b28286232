#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>

namespace vesperon {

// A file's size and modification time as read from the file system at one
// moment: what a record keeps, read before an upload so that a change made
// while the bytes travel is seen by the next run.
struct FileStamp {
    qint64 size = 0;
    QDateTime modified;

    // The file's stamp now; size 0 and the current time where the file system
    // does not answer.
    static FileStamp of(const QString& path);

    bool operator==(const FileStamp&) const = default;
};

// What has been uploaded: per relative path the file's stamp when it was
// recorded and the id of its copy on the drive, the drive folder those copies
// lie under, and when the last complete run finished. Stored as
// "backup-manifest.json"; dates as seconds since 2001-01-01 00:00:00 UTC.
// Plain value; any thread.
struct BackupManifest {
    struct Record {
        qint64 size = 0;
        QDateTime modified;
        QString driveFileID;

        bool operator==(const Record&) const = default;
    };

    // Keyed by relative path, in QString order (the writer's key order).
    std::map<QString, Record> records;
    std::optional<QDateTime> lastCompleted;
    // The drive folder the records' copies lie under. A run that finds the
    // plan's folder under another id starts from no records, since the ids
    // recorded name files that are not there.
    std::optional<QString> rootFolderID;

    bool operator==(const BackupManifest&) const = default;

    // The manifest stored at `path`; the empty one when the file is missing or
    // cannot be read or decoded. Blocks on the file system.
    static BackupManifest load(const QString& path);
    static std::optional<BackupManifest> fromJson(const QByteArray& bytes);
    QByteArray toJson() const;
    // Writes atomically, creating the folder first; false when that failed,
    // and the old file is then as it was. Blocks on the file system.
    bool save(const QString& path) const;

    // True when the file has no record, cannot be read, or its size differs or
    // its modification time lies more than one second from the record's.
    bool needsUpload(const QString& source, const QString& relativePath) const;
    // The same test against a stamp already read, as the folder walk reads
    // one; no stamp counts as a file that cannot be read.
    bool needsUpload(const QString& relativePath, const std::optional<FileStamp>& now) const;
    std::optional<QString> fileID(const QString& relativePath) const;
    void record(const QString& relativePath, const FileStamp& stamp, const QString& driveFileID);
};

// Seconds since 2001-01-01 00:00:00 UTC, the manifest's date form.
double secondsSince2001(const QDateTime& date);
QDateTime dateFromSecondsSince2001(double seconds);

} // namespace vesperon
