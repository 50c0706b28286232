#pragma once

#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/Model/SongTypes.h>

#include <QStringList>
#include <QUrl>

namespace vesperon {

// Turns a ProPresenter 6 document into a new song: groups, slides and
// elements in document order, identifiers kept where the file has them.
// Lenient below the root: every missing or malformed value takes its default,
// undecodable text becomes a text box without runs, and elements it does not
// handle are dropped. Only reads the document. Stateless; runs on the
// caller's thread, and nobody may change the document meanwhile.
namespace Pro6Importer {

// ["pro6"].
const QStringList& fileExtensions();

// Never fails. The song shares nothing with the document or with other songs.
SongPtr song(const Pro6Document& document);

// Reads the file and converts it; the song's fileURL is the URL. Throws
// Pro6Document::Error only.
SongPtr song(const QUrl& url);

} // namespace Pro6Importer
} // namespace vesperon
