/*
 * Builds a function that carries a path below the old folder over to the same relative place below
 * the new one, provided nothing is left at the old path and something exists at the new.
 */
#include "MediaRelocation.h"

#include "MediaPaths.h"

#include <QDir>
#include <QFileInfo>

namespace vesperon::MediaRelocations {

MediaRelocation afterMove(const QString& oldRoot, const QString& newRoot)
{
    const QDir oldFolder(QDir::cleanPath(oldRoot));
    const QString newFolder = QDir::cleanPath(newRoot);
    return [oldFolder, newFolder](const QString& path) -> std::optional<QString> {
        if (path.isEmpty() || !MediaPaths::isInside(path, oldFolder.path()))
            return std::nullopt;
        // With roots "/a" and "/m", "/a/x/b.mp4" becomes "x/b.mp4" and then "/m/x/b.mp4".
        const QString relative = oldFolder.relativeFilePath(QDir::cleanPath(path));
        const QString moved = newFolder + QLatin1Char('/') + relative;
        if (QFileInfo::exists(path) || !QFileInfo::exists(moved))
            return std::nullopt;
        return moved;
    };
}

} // namespace vesperon::MediaRelocations
