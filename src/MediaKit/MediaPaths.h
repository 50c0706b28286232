#pragma once

#include <QString>
#include <QUrl>

namespace vesperon {

// The one way MediaKit compares file locations. Paths are made absolute, "." and
// ".." are resolved and the text is brought to Unicode NFC before any
// comparison, so a path that merely spells "root/../elsewhere" or writes Hangul
// decomposed cannot pass for, or hide from, a folder it is not in.
// Pure functions; any thread.
namespace MediaPaths {

// Absolute, clean (no ".", "..", doubled or trailing separators) and NFC.
QString normalized(const QString& path);
QString normalized(const QUrl& url);

// True when both name the same location after normalising.
bool same(const QString& a, const QString& b);
bool same(const QUrl& a, const QUrl& b);

// True when `path` lies strictly below `folder` after normalising; a folder
// does not lie inside itself.
bool isInside(const QString& path, const QString& folder);
bool isInside(const QUrl& url, const QUrl& folder);

// A file URL for a local path.
QUrl fileUrl(const QString& path);

} // namespace MediaPaths
} // namespace vesperon
