/*
 * Copies a file into a backup folder once and afterwards reports the copy that is already there. A
 * JSON index in that folder records which source each copy came from, so files of the same name
 * from different folders get separate copies. backUp() loads the index, then tries numbered names
 * until one is free or already belongs to the source. An existing copy is returned as it is, even
 * if the source has changed since.
 */
#include "SongBackup.h"

#include <Platform/Error.h>
#include <Platform/FileIO.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace vesperon::SongBackup {

namespace {

// Backup name → the absolute path of the file it is a copy of.
using Index = QMap<QString, QString>;

Index readIndex(const QString& path)
{
    Index index;
    if (!QFileInfo::exists(path))
        return index;
    // Malformed JSON does not throw here: fromJson() gives a null document, whose object is empty,
    // so the index comes back empty.
    const QJsonDocument document = QJsonDocument::fromJson(FileIO::readAll(path));
    const QJsonArray files = document.object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue& entry : files) {
        const QJsonObject object = entry.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        const QString source = object.value(QStringLiteral("source")).toString();
        // toString() gives an empty string for a missing or non-string value, so incomplete
        // entries are dropped here.
        if (!name.isEmpty() && !source.isEmpty())
            index.insert(name, source);
    }
    return index;
}

void writeIndex(const QString& path, const Index& index)
{
    QJsonArray files;
    for (auto it = index.begin(); it != index.end(); ++it)
        files.append(QJsonObject{{QStringLiteral("name"), it.key()}, {QStringLiteral("source"), it.value()}});
    const QJsonObject root{{QStringLiteral("files"), files}};
    FileIO::writeAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Compact));
}

QString sourceKey(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() resolves links, so a file reached by two paths has one key; it is empty
    // when the file does not exist.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// "Hymn.vesperon", then "Hymn 2.vesperon", "Hymn 3.vesperon", …
QString candidateName(const QString& fileName, int number)
{
    if (number == 1)
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char(' ') + QString::number(number);
    // A leading dot starts a hidden name, not an extension: ".hymn" becomes ".hymn 2", not "
    // 2.hymn".
    if (dot <= 0)
        return fileName + suffix;
    return fileName.left(dot) + suffix + fileName.mid(dot);
}

} // namespace

QString indexFileName()
{
    return QStringLiteral(".vesperon-backups.json");
}

Outcome backUp(const QString& filePath, const QString& backupFolder)
{
    if (!QDir().mkpath(backupFolder))
        throw FileSystemError(FileSystemError::Kind::writeFailed, backupFolder,
                              QStringLiteral("백업 폴더를 만들 수 없습니다"));
    const QString folder = QDir(backupFolder).absolutePath() + QLatin1Char('/');
    const QString indexPath = folder + indexFileName();
    const QString source = sourceKey(filePath);
    const QString fileName = QFileInfo(filePath).fileName();

    Index index;
    try {
        index = readIndex(indexPath);
    } catch (const FileSystemError&) {
        // An index that cannot be read is rebuilt from what follows; the
        // copies themselves are never touched.
    }

    for (int number = 1;; ++number) {
        const QString name = candidateName(fileName, number);
        const QString path = folder + name;
        const QFileInfo existing(path);
        // exists() follows links and is false for a dangling one, so the link itself is tested too
        // and its name is not taken as free.
        if (!existing.exists() && !existing.isSymLink()) {
            const QByteArray bytes = FileIO::readAll(filePath);
            FileIO::writeAtomically(path, bytes);
            index.insert(name, source);
            // Recorded only once the copy is written, so the index does not name a copy that was
            // never made.
            writeIndex(indexPath, index);
            return Outcome{path, true};
        }
        // A copy the index does not know predates it: it counts as this
        // file's, as it always did. Folders and copies of other files are passed by.
        const auto recorded = index.constFind(name);
        // With /a/Hymn.vesperon already recorded, /b/Hymn.vesperon finds number 1 belongs to
        // another source and moves on to "Hymn 2.vesperon".
        const bool isOurs = recorded == index.constEnd() ? existing.isFile() : *recorded == source;
        if (isOurs && existing.isFile())
            return Outcome{path, false};
    }
}

} // namespace vesperon::SongBackup
