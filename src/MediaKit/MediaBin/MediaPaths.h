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
// A path that is already so is handed back after one pass over its text.
QString normalized(const QString& path);
QString normalized(const QUrl& url);

// True when both name the same location after normalising.
bool same(const QString& a, const QString& b);
bool same(const QUrl& a, const QUrl& b);

// True when `path` lies strictly below `folder` after normalising; a folder
// does not lie inside itself.
bool isInside(const QString& path, const QString& folder);
bool isInside(const QUrl& url, const QUrl& folder);

// A folder normalised once, for asking about many paths: the answers are
// isInside's, without normalising the folder again for each path.
// A plain value; any thread.
class Folder {
public:
    Folder() = default;
    explicit Folder(const QString& folder);
    explicit Folder(const QUrl& folder);

    // isInside(path, folder).
    bool holds(const QString& path) const;
    // The same for a path that is normalized() already.
    bool holdsNormalized(const QString& normalizedPath) const;

private:
    // Normalised, ending in one separator; empty for an empty folder, which holds nothing.
    QString m_prefix;
};

// A file URL for a local path.
QUrl fileUrl(const QString& path);

} // namespace MediaPaths
} // namespace vesperon
