/*
 * Splits, rebuilds and sorts file names. The functions that deal with extensions share
 * extensionDot(), so they agree on where a name ends and its extension begins.
 */
#include "PathName.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace vesperon::PathName {

namespace {

// Only the last dot counts, and neither a leading nor a trailing one: "a.tar.gz" gives 5, while
// ".profile" and "name." give -1.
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
    // Without this a path ending in a slash would have an empty last name. "/a/b.txt/" is handled
    // as "/a/b.txt", and "txt" is replaced after the stem "b"; a name without an extension gains
    // one.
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
    // The first of a series keeps its plain name; number 2 turns "song.mp3" into "song 2.mp3".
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
    // Digits compare by value, so "2" sorts before "10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // One sort key per name, compared as bytes: a folder of ten thousand songs
    // would otherwise cost a hundred thousand collations.
    struct Keyed {
        QCollatorSortKey key;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(names.size()));
    // Braced initialisation runs left to right, so the key is made before the name is moved away.
    for (QString& name : names)
        keyed.push_back(Keyed{collator.sortKey(name), std::move(name)});
    // Stable, so names with equal keys keep the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key.compare(b.key) < 0; });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[std::size_t(i)].name);
}

} // namespace vesperon::PathName
