#pragma once

#include <QByteArray>
#include <QString>

namespace vesperon {

// Whole-file reads and atomic writes shared by every file format and store.
// Both throw FileSystemError; callers on any thread.
namespace FileIO {

// Reads the whole file. A missing file throws FileSystemError::Kind::noSuchFile.
QByteArray readAll(const QString& path);
// The same into `into`, whose allocation is reused when it is large enough, so
// that reading many files in a row does not allocate for each one.
void readAll(const QString& path, QByteArray& into);

// Writes into a temporary file beside the target, then renames it into place:
// a reader never sees half a file, and a failed write leaves the old file as it was.
void writeAtomically(const QString& path, const QByteArray& bytes);

} // namespace FileIO
} // namespace vesperon
