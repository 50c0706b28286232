#pragma once

#include <Platform/Library/DeckConverter.h>

#include <QString>
#include <QUrl>

#include <stop_token>

namespace vesperon {

// Bringing files from elsewhere into the songs folder: song documents copied
// under a free name, decks converted into picture songs. Nothing here ever
// replaces or deletes a file that is already in the songs folder: every
// choice of a name and the write under it happen as one step against every
// other import of this program. Blocking file work: any thread, meant for a worker.
namespace SongFileImport {

// The name the operator knows a file or folder by: its last path component
// without what follows its last dot.
QString baseName(const QUrl& url);
// A base fit to name a folder or file: an empty base, "." and ".." would name
// a hidden file or another folder, and are replaced by "이름 없는 덱".
QString safeBase(const QString& base);

// "Amazing Grace.pro6", else "Amazing Grace 2.pro6", "Amazing Grace 3.pro6", …
// in `folder`: the first name at which nothing exists.
QString uniqueCopyPath(const QString& folder, const QString& fileName);

struct CopyOutcome {
    enum class Kind { copied, nameTaken, failed };
    Kind kind = Kind::failed;
    QString path;   // where the copy went (copied)
    QString reason; // the system's reason, in Korean (failed)
};

enum class NameClash {
    numbered, // a taken name gets " 2", " 3", … before its extension
    skip,     // a taken name is not copied (CopyOutcome::Kind::nameTaken)
};
CopyOutcome copyIntoFolder(const QUrl& source, const QString& folder, NameClash clash);

// Makes a folder of its own for one conversion's pages inside `root`:
// "<base>", else "<base> 2", "<base> 3", …, so a second deck of the same name
// never draws over the pages an earlier song shows. Throws FileSystemError.
QString makeWorkFolder(const QString& root, const QString& base);

struct Conversion {
    QString text; // "<base>: N장 가져왔습니다", or "<base> 가져오기 실패 — <reason>"
    bool failed = false;
    bool cancelled = false; // stopped by the caller; nothing to tell the operator
    QString songPath;       // the new song file (succeeded)
};
// Converts the deck into a fresh work folder under `slideImagesRoot`, builds
// the picture song and writes it as "<base>.vesperon" (or "<base> 2.vesperon",
// …) into `songsFolder`; a conversion that fails removes its work folder with
// whatever pages it drew. Never throws.
Conversion convertDeck(const QUrl& source, const QString& songsFolder, const QString& slideImagesRoot,
                       const DeckConverter& converter, std::stop_token stop = {});

} // namespace SongFileImport
} // namespace vesperon
