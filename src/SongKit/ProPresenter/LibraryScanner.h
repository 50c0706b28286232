#pragma once

#include <SongKit/ProPresenter/ImportReport.h>

#include <QUrl>

namespace vesperon {

// Reads every ProPresenter 6 document of one folder and reports what it
// holds before the songs are taken over. Reads only: it converts nothing,
// changes no file and copies nothing. Stateless; runs on the caller's thread.
namespace LibraryScanner {

// The ".pro6" files directly inside the folder (hidden ones skipped), in the
// order of their paths. Never fails: a folder that cannot be listed gives an
// empty report, a file that cannot be read one failure entry.
ImportReport scan(const QUrl& folder);

} // namespace LibraryScanner
} // namespace vesperon
