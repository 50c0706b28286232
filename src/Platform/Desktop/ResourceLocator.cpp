/*
 * Searches a fixed list of absolute folders in order for a file shipped with the program; the
 * first folder holding it wins.
 */
#include "ResourceLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vesperon {

ResourceLocator::ResourceLocator(const QStringList& folders)
{
    // Cleaning resolves ".." in the text alone: "/opt/bin/../share" becomes "/opt/share".
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
            m_folders.append(QDir::cleanPath(folder));
    }
}

ResourceLocator ResourceLocator::standard()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vesperon"));
    folders.append(QStringLiteral(VESPERON_BUILD_SHARE_DIR));
    return ResourceLocator(folders);
}

std::optional<QString> ResourceLocator::find(const QString& subfolder, const QString& name) const
{
    for (const QString& folder : m_folders) {
        // A folder of that name doesn't count, and the search moves on.
        const QFileInfo file(QDir(folder).filePath(subfolder + QLatin1Char('/') + name));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return std::nullopt;
}

} // namespace vesperon
