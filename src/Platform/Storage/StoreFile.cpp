#include "StoreFile.h"

#include "BackgroundWriter.h"
#include <Platform/Core/Error.h>
#include "FileIO.h"
#include <Platform/Json/JsonFile.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Log/Log.h>
#include "StoreHealth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesperon {

StoreFile::StoreFile(QString path, QString storeName) : m_path(std::move(path)), m_storeName(std::move(storeName))
{
    if (m_storeName.isEmpty())
        m_storeName = QFileInfo(m_path).fileName();
}

StoreFile::StoreFile(QString path, QString storeName, StoreFormat format)
    : StoreFile(std::move(path), std::move(storeName))
{
    m_format = std::move(format);
}

void StoreFile::reportNotSaved(const QString& reason) const
{
    StoreHealth::shared().report(m_storeName, m_path + QStringLiteral(": ") + reason);
}

StoreFile::State StoreFile::load(const std::function<bool(const JsonValue&)>& decode)
{
    const JsonFile::Reading reading = JsonFile::read(m_path);
    m_isOfNewerVersion = false;
    switch (reading.status) {
    case JsonFile::Reading::Status::missing:
        m_isUnreadable = false;
        m_lastProblem.clear();
        return State::missing;
    case JsonFile::Reading::Status::unreadable:
        qCWarning(lcPlatform) << "store file unreadable, kept as it is:" << m_path << reading.problem;
        m_isUnreadable = true;
        m_lastProblem = reading.problem;
        reportNotSaved(reading.problem);
        return State::unreadable;
    case JsonFile::Reading::Status::read:
        break;
    }
    bool decoded = false;
    QString problem = QStringLiteral("not the store's content");
    try {
        if (m_format)
            decoded = decode(m_format->upToDate(reading.document, m_storeName));
        else
            decoded = decode(reading.document);
    } catch (const StoreFormat::NewerVersion& newer) {
        problem = newer.description();
        m_isOfNewerVersion = true;
    } catch (const JsonReader::Failure& failure) {
        problem = failure.description();
    }
    if (!decoded) {
        qCWarning(lcPlatform) << "store file holds what its store cannot decode, kept as it is:" << m_path << problem;
        m_isUnreadable = true;
        m_lastProblem = problem;
        reportNotSaved(problem);
        return State::unreadable;
    }
    m_isUnreadable = false;
    m_lastProblem.clear();
    return State::present;
}

bool StoreFile::save(const std::function<void(JsonWriter&)>& encode) const
{
    try {
        write(encode);
    } catch (const Error& error) {
        qCWarning(lcPlatform) << "store file not written:" << error.description();
        reportNotSaved(error.description());
        return false;
    }
    return true;
}

void StoreFile::write(const std::function<void(JsonWriter&)>& encode) const
{
    if (m_isUnreadable)
        throw FileSystemError(FileSystemError::Kind::writeFailed, m_path,
                              QStringLiteral("읽지 못한 파일은 고칠 수 있도록 덮어쓰지 않습니다"));
    // Encoded whole before the file is touched: content that cannot be stored
    // leaves the old file as it was.
    JsonWriter writer;
    if (m_format)
        m_format->mark(writer);
    encode(writer);
    FileIO::writeAtomically(m_path, writer.take());
}

void StoreFile::saveInBackground(BackgroundWriter& writer, std::function<void(JsonWriter&)> encode, QObject* context,
                                 std::function<void(bool saved)> done) const
{
    // The task holds its own copy of this file's description: the store may
    // load again on its thread while the write waits.
    writer.run(
        [file = *this, encode = std::move(encode)]() -> BackgroundWriter::Outcome {
            file.write(encode);
            return std::nullopt;
        },
        context,
        [file = *this, done = std::move(done)](const BackgroundWriter::Outcome& outcome) {
            if (outcome) {
                qCWarning(lcPlatform) << "store file not written:" << *outcome;
                file.reportNotSaved(*outcome);
            }
            if (done)
                done(!outcome);
        });
}

QString StoreFile::asidePath(const QString& path)
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QDir folder = info.dir();
    QString candidate = folder.filePath(base + QStringLiteral(".unreadable.json"));
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = folder.filePath(base + QStringLiteral(".unreadable %1.json").arg(n));
    return candidate;
}

bool StoreFile::setAside()
{
    if (!m_isUnreadable)
        return true;
    const QString aside = asidePath(m_path);
    // A file that went away meanwhile has nothing left to keep.
    if (QFileInfo::exists(m_path) && !QFile::rename(m_path, aside)) {
        qCWarning(lcPlatform) << "unreadable store file could not be set aside:" << m_path;
        return false;
    }
    qCInfo(lcPlatform) << "unreadable store file set aside as" << aside;
    m_isUnreadable = false;
    return true;
}

} // namespace vesperon
