#include "PathName.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace vesperon::PathName {

namespace {

qsizetype extensionDot(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < fileName.size() - 1 ? dot : -1;
}

} // namespace

QString extension(const QString& fileName)
{
    const qsizetype dot = extensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString stem(const QString& fileName)
{
    const qsizetype dot = extensionDot(fileName);
    return dot < 0 ? fileName : fileName.left(dot);
}

QString lowerExtension(const QUrl& url)
{
    return extension(url.fileName()).toLower();
}

QUrl replacingExtension(const QUrl& url, const QString& newExtension)
{
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    QUrl result = url;
    result.setPath(path.left(slash + 1) + stem(name) + QLatin1Char('.') + newExtension);
    return result;
}

QString numbered(const QString& fileName, int number)
{
    if (number <= 1)
        return fileName;
    const qsizetype dot = extensionDot(fileName);
    const QString suffix = QLatin1Char(' ') + QString::number(number);
    return dot < 0 ? fileName + suffix : fileName.left(dot) + suffix + fileName.mid(dot);
}

void sortLikeFileManager(QStringList& names)
{
    // The C locale's collator has no numeric mode.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Korean, QLocale::SouthKorea);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

} // namespace vesperon::PathName
