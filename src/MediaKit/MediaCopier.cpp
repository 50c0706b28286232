/*
 * Picks free file names for media to be copied and then carries out the copies. Names are settled
 * before any copying, so the reserved set stands for files that are promised but not yet on disk.
 */
#include "MediaCopier.h"

#include "MediaPaths.h"

#include <QFile>
#include <QFileInfo>

namespace vesperon::MediaCopier {

QUrl uniqueDestination(const QString& folder, const QUrl& source, const QSet<QString>& reserved)
{
    const QString fileName = source.fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading or a final dot starts no extension, so ".clip" and "clip." are numbered as a
    // whole.
    const bool hasExtension = dot > 0 && dot < fileName.size() - 1;
    const QString base = hasExtension ? fileName.left(dot) : fileName;
    const QString extension = hasExtension ? fileName.mid(dot + 1) : QString();

    // The reserved paths must be in the form MediaPaths::normalized() returns, or a match is
    // missed.
    auto isTaken = [&reserved](const QString& path) {
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink() ||
               reserved.contains(MediaPaths::normalized(path));
    };

    QString candidate = folder + QLatin1Char('/') + fileName;
    // Numbering starts at 2: "clip.mp4", then "clip 2.mp4", "clip 3.mp4".
    for (int n = 2; isTaken(candidate); ++n) {
        QString name = base + QLatin1Char(' ') + QString::number(n);
        if (hasExtension)
            name += QLatin1Char('.') + extension;
        candidate = folder + QLatin1Char('/') + name;
    }
    return QUrl::fromLocalFile(candidate);
}

CopyOutcome performCopies(const QList<CopyJob>& jobs)
{
    CopyOutcome outcome;
    // One failed copy does not stop the rest; each job ends up in exactly one of the two lists.
    for (const CopyJob& job : jobs) {
        QFile source(job.source.toLocalFile());
        // QFile::copy refuses an existing destination and writes through a
        // temporary file, so a failed copy leaves nothing half-written behind.
        if (source.copy(job.destination.toLocalFile()))
            outcome.copied.append(job.destination);
        else
            outcome.failures.append({job.source, source.errorString()});
    }
    return outcome;
}

} // namespace vesperon::MediaCopier
