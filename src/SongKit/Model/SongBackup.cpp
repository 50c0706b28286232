#include "SongBackup.h"

#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Storage/PathName.h>
#include <Platform/Storage/StoreFile.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>

namespace vesperon::SongBackup {

namespace {

// Backup name → the absolute path of the file it is a copy of.
using Index = QMap<QString, QString>;

// The index as the folder's file has it: {"files": [{"name": …, "source": …}, …]}.
// Throws JsonReader::Failure when it is not.
bool decodeIndex(const JsonValue& document, Index& index)
{
    const JsonReader top(document, QString());
    const std::size_t count = top.array("files").size();
    for (std::size_t i = 0; i < count; ++i) {
        const JsonReader entry = top.objectAt("files", i);
        index.insert(entry.string("name"), entry.string("source"));
    }
    return true;
}

void encodeIndex(JsonWriter& out, const Index& index)
{
    out.beginObject();
    out.key("files");
    out.beginArray();
    for (auto it = index.begin(); it != index.end(); ++it) {
        out.beginObject();
        out.key("name");
        out.value(it.key());
        out.key("source");
        out.value(it.value());
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

QString sourceKey(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// "Hymn.vesperon", then "Hymn 2.vesperon", "Hymn 3.vesperon", …
QString candidateName(const QString& fileName, int number)
{
    return PathName::numbered(fileName, number);
}

// The file's current state, unless one of its copies (`found`, or any the
// index names for it) already holds exactly these bytes.
Outcome keepState(const QString& filePath, const QString& folder, const QString& found, const QString& source,
                  Index& index, const StoreFile& indexFile)
{
    const QByteArray bytes = FileIO::readAll(filePath);
    QStringList copies{found};
    for (auto it = index.cbegin(); it != index.cend(); ++it)
        if (it.value() == source && it.key() != found)
            copies.append(it.key());
    for (const QString& copy : copies) {
        const QFileInfo info(folder + copy);
        if (info.isFile() && info.size() == bytes.size() && FileIO::readAll(folder + copy) == bytes)
            return Outcome{folder + copy, false};
    }
    const QString fileName = QFileInfo(filePath).fileName();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    const QString extension = PathName::extension(fileName);
    const QString stamped = PathName::stem(fileName) + QLatin1Char(' ') + stamp +
                            (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    for (int number = 1;; ++number) {
        const QString name = candidateName(stamped, number);
        const QFileInfo existing(folder + name);
        if (existing.exists() || existing.isSymLink())
            continue;
        FileIO::writeAtomically(folder + name, bytes);
        index.insert(name, source);
        indexFile.write([&index](JsonWriter& out) { encodeIndex(out, index); });
        return Outcome{folder + name, true};
    }
}

} // namespace

QString indexFileName()
{
    return QStringLiteral(".vesperon-backups.json");
}

Outcome backUp(const QString& filePath, const QString& backupFolder, Keep keep)
{
    if (!QDir().mkpath(backupFolder))
        throw FileSystemError(FileSystemError::Kind::writeFailed, backupFolder,
                              QStringLiteral("백업 폴더를 만들 수 없습니다"));
    const QString folder = QDir(backupFolder).absolutePath() + QLatin1Char('/');
    const QString indexPath = folder + indexFileName();
    const QString source = sourceKey(filePath);
    const QString fileName = QFileInfo(filePath).fileName();

    // Which copy belongs to which file is known only from the index: one that
    // cannot be read would let the copy of another song of the same name pass
    // for this one's, and the song would then be rewritten with no copy of it.
    StoreFile indexFile(indexPath, QStringLiteral("곡 백업 목록"), StoreFormat());
    Index index;
    if (indexFile.load([&index](const JsonValue& document) { return decodeIndex(document, index); }) ==
        StoreFile::State::unreadable) {
        QString reason = QStringLiteral("백업 목록을 읽을 수 없어 이 곡을 백업하지 않았습니다");
        // A list from a later release says which release it needs.
        if (indexFile.isOfNewerVersion())
            reason += QStringLiteral(" (") + indexFile.lastProblem() + QLatin1Char(')');
        throw FileSystemError(FileSystemError::Kind::readFailed, indexPath, reason);
    }

    for (int number = 1;; ++number) {
        const QString name = candidateName(fileName, number);
        const QString path = folder + name;
        const QFileInfo existing(path);
        if (!existing.exists() && !existing.isSymLink()) {
            const QByteArray bytes = FileIO::readAll(filePath);
            FileIO::writeAtomically(path, bytes);
            index.insert(name, source);
            indexFile.write([&index](JsonWriter& out) { encodeIndex(out, index); });
            return Outcome{path, true};
        }
        // A copy the index does not know predates it: it counts as this
        // file's, as it always did. Folders and copies of other files are passed by.
        const auto recorded = index.constFind(name);
        const bool isOurs = recorded == index.constEnd() ? existing.isFile() : *recorded == source;
        if (isOurs && existing.isFile()) {
            if (keep == Keep::oldest)
                return Outcome{path, false};
            return keepState(filePath, folder, name, source, index, indexFile);
        }
    }
}

} // namespace vesperon::SongBackup
