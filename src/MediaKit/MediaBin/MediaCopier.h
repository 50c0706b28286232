#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

namespace vesperon {

// The file work of importing media onto the shelves: choosing free names and
// copying. Names are chosen on the main thread; copies run on a worker thread.
namespace MediaCopier {

struct CopyJob {
    QUrl source;
    QUrl destination;
    bool operator==(const CopyJob&) const = default;
};

struct CopyFailure {
    QUrl url;
    QString reason;
    bool operator==(const CopyFailure&) const = default;
};

struct CopyOutcome {
    QList<QUrl> copied;
    QList<CopyFailure> failures;
};

// The folder plus the source's file name, or "name 2.ext", "name 3.ext", … when
// that is taken on disk or among `reserved` (normalised paths of destinations
// already promised to copies that have not run yet).
QUrl uniqueDestination(const QString& folder, const QUrl& source, const QSet<QString>& reserved = {});

// Copies each job in order, never overwriting; a failure does not stop the rest.
// Any thread; blocks.
CopyOutcome performCopies(const QList<CopyJob>& jobs);

} // namespace MediaCopier
} // namespace vesperon
