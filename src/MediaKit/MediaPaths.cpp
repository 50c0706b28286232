/*
 * Brings paths to one comparable form and bases every comparison on it. The URL overloads only
 * extract the local path and pass it on.
 */
#include "MediaPaths.h"

#include <QDir>

namespace vesperon::MediaPaths {

QString normalized(const QString& path)
{
    // An empty path stays empty; made absolute, it would turn into the current folder.
    if (path.isEmpty())
        return {};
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
    const QString inner = normalized(path);
    QString outer = normalized(folder);
    if (inner.isEmpty() || outer.isEmpty())
        return false;
    // The slash keeps "/media2" from counting as inside "/media". The size test below keeps "/"
    // from lying inside itself.
    if (!outer.endsWith(QLatin1Char('/')))
        outer += QLatin1Char('/');
    return inner.size() > outer.size() && inner.startsWith(outer);
}

bool isInside(const QUrl& url, const QUrl& folder)
{
    return isInside(url.toLocalFile(), folder.toLocalFile());
}

QUrl fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace vesperon::MediaPaths
