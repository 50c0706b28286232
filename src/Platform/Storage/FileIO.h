#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vesperon {

// Whole-file reads and atomic writes shared by every file format and store.
// Both throw FileSystemError; callers on any thread.
namespace FileIO {

// Reads the whole file. A missing file throws FileSystemError::Kind::noSuchFile.
QByteArray readAll(const QString& path);
// The same for a file that may be no larger than `maximumBytes`: a larger one
// throws FileSystemError::Kind::readFailed after reading at most one byte more
// than the limit, so a huge or endless file costs no more memory than that.
QByteArray readAll(const QString& path, qint64 maximumBytes);
// The same into `into`, whose allocation is reused when it is large enough, so
// that reading many files in a row does not allocate for each one.
void readAll(const QString& path, QByteArray& into);

// Writes into a temporary file beside the target, then renames it into place:
// a reader never sees half a file, and a failed write leaves the old file as it was.
// The temporary file is named ".vesperon-<random>.tmp".
void writeAtomically(const QString& path, const QByteArray& bytes);

// How many times writeAtomically has waited for the disk (fsync): on the
// calling thread, and in the whole process. A seam for tests that check which
// thread waits on the disk; any thread.
quint64 fsyncCallsOnThisThread();
quint64 fsyncCalls();

// A fresh name in `folder` for a file that lives only while a write is checked
// or committed, of the form removeStaleTemporaryFiles removes. Nothing is created.
QString temporaryPath(const QString& folder);
// Whether a file of that name (without its folder) is such a temporary file.
bool isTemporaryFileName(const QString& name);

// Removes from `folder` (not its subfolders) the temporary files of
// writeAtomically (and of temporaryPath) last changed before `olderThan`: what a write that was
// killed midway left behind. Files of any other name are never touched.
// Answers how many were removed; a folder that cannot be listed removes none.
int removeStaleTemporaryFiles(const QString& folder, const QDateTime& olderThan);

} // namespace FileIO
} // namespace vesperon
