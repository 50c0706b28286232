/*
 * Reads and writes whole files through Qt, turning failures into a FileSystemError with the path
 * and Qt's reason.
 */
#include "FileIO.h"

#include "Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vesperon::FileIO {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Asked only after open() failed, so a successful read pays for no extra lookup.
        if (!QFileInfo::exists(path))
            throw FileSystemError(FileSystemError::Kind::noSuchFile, path, file.errorString());
        throw FileSystemError(FileSystemError::Kind::readFailed, path, file.errorString());
    }
    QByteArray bytes = file.readAll();
    // QFile::readAll() returns whatever it got, so a read that broke off midway shows only in the
    // error state.
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(FileSystemError::Kind::readFailed, path, file.errorString());
    return bytes;
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Never fall back to writing the target in place: that is what could leave half a file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(FileSystemError::Kind::writeFailed, path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Taken first because cancelWriting() puts its own error text in place of this one.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemError(FileSystemError::Kind::writeFailed, path, reason);
    }
    if (!file.commit())
        throw FileSystemError(FileSystemError::Kind::writeFailed, path, file.errorString());
}

} // namespace vesperon::FileIO
