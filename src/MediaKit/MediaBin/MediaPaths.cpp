#include "MediaPaths.h"

#include <QDir>

namespace vesperon::MediaPaths {

namespace {

// True when cleanPath would hand the absolute path back unchanged: no empty,
// "." or ".." segment and no trailing separator. The paths the scanner and
// the store hand out are all like this, and QDir::isAbsolutePath builds a
// QFileInfo for every call, so the common case skips both.
bool isCleanAbsolute(const QString& path)
{
    const qsizetype size = path.size();
    if (size == 0 || path.front() != u'/')
        return false;
    if (size == 1)
        return true;
    if (path.back() == u'/')
        return false;
    qsizetype segmentStart = 1;
    for (qsizetype i = 1; i <= size; ++i) {
        if (i < size && path.at(i) != u'/')
            continue;
        const qsizetype length = i - segmentStart;
        if (length == 0)
            return false;
        if (path.at(segmentStart) == u'.' && (length == 1 || (length == 2 && path.at(segmentStart + 1) == u'.')))
            return false;
        segmentStart = i + 1;
    }
    return true;
}

QString folderPrefix(const QString& folder)
{
    QString prefix = normalized(folder);
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return prefix;
}

} // namespace

QString normalized(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (isCleanAbsolute(path))
        return path.normalized(QString::NormalizationForm_C);
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path))
        .normalized(QString::NormalizationForm_C);
}

QString normalized(const QUrl& url)
{
    return normalized(url.toLocalFile());
}

bool same(const QString& a, const QString& b)
{
    return normalized(a) == normalized(b);
}

bool same(const QUrl& a, const QUrl& b)
{
    return same(a.toLocalFile(), b.toLocalFile());
}

bool isInside(const QString& path, const QString& folder)
{
    return Folder(folder).holds(path);
}

bool isInside(const QUrl& url, const QUrl& folder)
{
    return isInside(url.toLocalFile(), folder.toLocalFile());
}

Folder::Folder(const QString& folder) : m_prefix(folderPrefix(folder)) {}

Folder::Folder(const QUrl& folder) : Folder(folder.toLocalFile()) {}

bool Folder::holds(const QString& path) const
{
    return !m_prefix.isEmpty() && holdsNormalized(normalized(path));
}

bool Folder::holdsNormalized(const QString& normalizedPath) const
{
    return !m_prefix.isEmpty() && normalizedPath.size() > m_prefix.size() && normalizedPath.startsWith(m_prefix);
}

QUrl fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace vesperon::MediaPaths
