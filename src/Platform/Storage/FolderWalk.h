#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// The files below a folder, listed the way a QDirIterator over
// QDir::Files | QDir::NoDotAndDotDot with Subdirectories lists them: regular
// files and links to regular files, no hidden entries, never entering a hidden
// or a linked folder. Each entry is read once, relative to its folder's open
// descriptor, so a walk over ten thousand files costs no path lookup per file
// and no second look to learn a file's size and time.
namespace FolderWalk {

struct File {
    QString path;     // the root as given, "/" and the names below it
    QString relative; // the names below the root, joined by "/"
    bool isLink = false;
    qint64 size = 0;
    QDateTime modified; // UTC, to the millisecond
};

// Calls `visit` for every file, in no particular order. A folder that cannot
// be opened is skipped with what lies below it; false when the root itself
// cannot be opened.
bool files(const QString& root, const std::function<void(const File&)>& visit);

} // namespace FolderWalk
} // namespace vesperon
