#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

namespace vesperon {

// The outcome of a bulk resize: every file handed in counts exactly once, in
// changed, failed or skipped. A value.
struct BulkResizeResult {
    struct Failure {
        QString name;
        QString reason;
        bool operator==(const Failure&) const = default;
    };

    // File names (last path component of the file handed in) of the songs resized and written.
    QList<QString> changed;
    QList<Failure> failed;
    // Songs left as they were: already at the size, refused by the resize, or
    // a foreign document whose song now lives in its native file beside it.
    int skipped = 0;
    // The files written, in the order handed in (for a foreign document, the
    // native file beside it).
    QList<QUrl> written;

    bool operator==(const BulkResizeResult&) const = default;
};

// Converts a set of song files to one slide size in one go: every song not at
// that size is rescaled by the song model and written as the program's own
// song file, after its file was copied into the backup folder. A ProPresenter
// document is never written: its song goes to a native file beside it, and
// when such a file exists already (edits saved from the program) the document
// is left alone, so those edits are never overwritten: the native file is
// resized in its own right when it is in the list.
// Stateless; any thread; blocks on file work. Never throws.
namespace BulkResize {

BulkResizeResult run(const QList<QUrl>& urls, int width, int height, const QUrl& backupFolder);

} // namespace BulkResize
} // namespace vesperon
