#pragma once

#include <QString>

namespace vesperon {

// The file names under which new songs enter a songs folder, made from their
// titles. A name is always one entry of that folder: "/" never makes a
// subfolder and ".." never climbs out of it, a title beginning with a dot does
// not become a hidden file the library never lists, control characters are
// left out, and a name too long for the file system is shortened between
// characters, keeping the " n" of a copy and the extension. The song's own
// title is never changed by any of this. Pure functions, except freePath,
// which looks at the folder; any thread.
namespace SongFileName {

// The longest file name, in UTF-8 bytes, that Linux file systems take.
constexpr int maximumNameBytes = 255;

// The title as a file name without extension: "/" and ":" become "-", every
// leading "." becomes "-", control characters are dropped. "Untitled" when
// nothing remains.
QString baseName(const QString& title);

// `base` (already a baseName) with " n" for numbers above 1 and the extension,
// the base shortened at a character boundary so the whole name fits in
// maximumNameBytes.
QString fileName(const QString& base, int number, const QString& extension);

// The path in `folder` of the first name of baseName(title), its " 2", " 3" …
// where nothing exists yet (a dangling link counts as taken).
QString freePath(const QString& folder, const QString& title, const QString& extension);

} // namespace SongFileName
} // namespace vesperon
