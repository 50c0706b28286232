// ProPresenter 6 documents turned into songs: the import never fails below
// the document, and the song it makes saves and reads back the same.
#include "FuzzSupport.h"

#include <Platform/Json/JsonWriter.h>
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/ProPresenter/Pro6Importer.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    std::unique_ptr<Pro6Document> document;
    if (!fuzz::attempt<Pro6Document::Error>([&] { document = std::make_unique<Pro6Document>(input, std::nullopt); }))
        return 0;

    const SongPtr song = Pro6Importer::song(*document);
    fuzz::check(song != nullptr, "the import gave no song");
    QByteArray written;
    // A value the file cannot hold is refused with the song file's own error.
    if (!fuzz::attempt<SongCodec::EncodingError>([&] { written = SongCodec::encode(*song); }))
        return 0;
    (void)fuzz::readsBack(written, fuzz::readSong, fuzz::writeSong, "an imported song reads back different");
    return 0;
}
