#pragma once

#include <QByteArray>
#include <QString>

namespace vesperon {

// Whole-file reads and atomic writes shared by every file format and store.
// Both throw FileSystemError; callers on any thread.
namespace FileIO {

// Reads the whole file. A missing file throws FileSystemError::Kind::noSuchFile.
QByteArray readAll(const QString& path);

// Writes into a temporary file beside the target, then renames it into place:
// a reader never sees half a file, and a failed write leaves the old file as it was.
void writeAtomically(const QString& path, const QByteArray& bytes);

} // namespace FileIO
} // namespace vesperon
