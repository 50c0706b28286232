#pragma once

#include <QString>

namespace vesperon {

// Keeps one copy of each song file as it was before the program first
// rewrote it (a template apply, a bulk resize, the first edit), in a backup
// folder that the caller names (the storage locations own where it is). The
// oldest copy stays: a file already backed up is not copied again. Two files
// of the same name from different folders each keep their own copy: the
// second gets a numbered name ("Hymn 2.vesperon"), and the folder's index file
// (".vesperon-backups.json") remembers which copy belongs to which file.
// Synchronous file work on the caller's thread; one caller per folder at a time.
namespace SongBackup {

struct Outcome {
    // The copy that stands for the file, new or older.
    QString backupPath;
    // Whether this call made the copy.
    bool copied = false;
};

// The name of the index file inside a backup folder.
QString indexFileName();

// Which states of a file the folder keeps.
enum class Keep {
    // The oldest copy only: a file already backed up is not copied again.
    oldest,
    // Also every later state that no copy holds yet, as a time-stamped copy
    // ("Hymn 2026-12-15 035300.vesperon"): for a rewrite of a file that was
    // changed since its first copy, whose current state would be lost otherwise.
    everyState,
};

// Copies the file into the folder (created with its parents when missing)
// unless it holds a copy of that file already (or, for everyState, of its
// current content). Throws FileSystemError when the
// file cannot be read, the copy or the index cannot be written, or the folder's
// index exists but cannot be read (then no copy can be told to be this file's:
// nothing is copied or claimed and the index stays as it is for repair); then
// the caller must not rewrite the file.
Outcome backUp(const QString& filePath, const QString& backupFolder, Keep keep = Keep::oldest);

} // namespace SongBackup
} // namespace vesperon
