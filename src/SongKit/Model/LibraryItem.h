#pragma once

#include "LibraryItemInfo.h"

#include <SongKit/Model/SongTypes.h>

#include <memory>

namespace vesperon {

// One song of the library: its entry and, once opened, the song read from the
// file, kept so that opening it again shows the same document. Shared object,
// used on the main thread.
class LibraryItem {
public:
    explicit LibraryItem(LibraryItemInfo info) : info(std::move(info)) {}

    LibraryItemInfo info;
    // Null until the song was first read; the reader may drop it to force a re-read.
    SongPtr loaded;
};

using LibraryItemPtr = std::shared_ptr<LibraryItem>;

} // namespace vesperon
