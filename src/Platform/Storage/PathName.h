#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace vesperon {

// File-name arithmetic shared by every format and store, so that all of them
// agree on what an extension is: the text after the last dot of the name. A
// name that only begins with a dot (".vesperon") or ends in one has none.
namespace PathName {

QString extension(const QString& fileName);
// The name without its extension (the whole name when it has none).
QString stem(const QString& fileName);
// The lower-cased extension of the URL's last path component.
QString lowerExtension(const QUrl& url);
// The URL with its extension replaced by the given one (added when it has none).
QUrl replacingExtension(const QUrl& url, const QString& extension);
// "Hymn.vesperon" for 1, "Hymn 2.vesperon" for 2, and so on: free names for copies.
QString numbered(const QString& fileName, int number);
// File names in the order a Korean file manager lists them: numbers by their
// value ("2" before "10"), letter case ignored; equal names keep their order.
void sortLikeFileManager(QStringList& names);

} // namespace PathName
} // namespace vesperon
