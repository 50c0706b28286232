#pragma once

#include <QString>

#include <optional>

namespace vesperon {

// Moves a file or a whole folder without ever losing it. Within one file
// system the move is a rename. Across file systems the entry is copied beside
// its destination under a hidden staging name, the copy is compared with the
// source byte for byte, only then renamed into place and only then is the
// source removed: a move that fails half-way leaves the source whole and no
// partial copy behind. Never replaces an existing destination.
// Any thread; blocks until done.
namespace FileMover {

enum class Strategy {
    renameOrCopy,
    // Skips the rename, as if source and destination were on different disks.
    copyOnly,
};

// Nothing when the entry was moved; otherwise the reason, in the system's words
// where it gives one.
std::optional<QString> moveItem(const QString& from, const QString& to, Strategy strategy = Strategy::renameOrCopy);

} // namespace FileMover
} // namespace vesperon
