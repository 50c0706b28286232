/*
 * Finds free names for incoming media and then copies the files one by one. Choosing a name
 * creates and reserves nothing, so a caller planning several copies must add each chosen path to
 * the reserved set before asking for the next.
 */
#include "MediaCopier.h"

#include "MediaPaths.h"

#include <Platform/Storage/PathName.h>
#include <Platform/Log/SystemErrorText.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace vesperon::MediaCopier {

QUrl uniqueDestination(const QString& folder, const QUrl& source, const QSet<QString>& reserved)
{
    const QString fileName = source.fileName();
    auto isTaken = [&reserved](const QString& path) {
        // exists() follows links and is false for a dangling one, so the link itself is tested
        // too.
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink() ||
               reserved.contains(MediaPaths::normalized(path));
    };

    QString candidate = folder + QLatin1Char('/') + fileName;
    // Counting starts at 2: with a.mp4 and "a 2.mp4" taken, the result is "a 3.mp4".
    for (int n = 2; isTaken(candidate); ++n) {
        candidate = folder + QLatin1Char('/') + PathName::numbered(fileName, n);
    }
    return QUrl::fromLocalFile(candidate);
}

CopyOutcome performCopies(const QList<CopyJob>& jobs)
{
    CopyOutcome outcome;
    for (const CopyJob& job : jobs) {
        QFile source(job.source.toLocalFile());
        // QFile::copy refuses an existing destination and writes through a
        // temporary file, so a failed copy leaves nothing half-written behind.
        errno = 0;
        if (source.copy(job.destination.toLocalFile()))
            outcome.copied.append(job.destination);
        else
            outcome.failures.append({job.source, SystemErrorText::korean(source.error(), errno)});
    }
    return outcome;
}

} // namespace vesperon::MediaCopier
