// ProPresenter 7 documents turned into songs: lenient below the top level,
// and the song it makes saves and reads back the same.
#include "FuzzSupport.h"

#include <SongKit/ProPresenter/Pro7Importer.h>
#include <SongKit/ProPresenter/ProtoMessage.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>

#include <QUrl>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The RTF repair gets the raw input, so it also runs on bytes that are no message at all.
    const QByteArray input = fuzz::bytes(data, size);
    (void)Pro7Importer::repairRTF(input);

    const std::optional<ProtoMessage> presentation = ProtoMessage::parse(input);
    if (!presentation)
        return 0;
    SongPtr song;
    // The song's content comes from the parsed message; nothing here puts a file at this path.
    if (!fuzz::attempt<Pro7Importer::Error>(
            [&] { song = Pro7Importer::parse(*presentation, QUrl::fromLocalFile(QStringLiteral("/fuzz/Song.pro"))); }))
        return 0;
    // The parser may also return no song without throwing. That is accepted, but has to end the
    // run before the song is dereferenced below.
    if (!song)
        return 0;
    QByteArray written;
    // A song the encoder refuses leaves no bytes to read back.
    if (!fuzz::attempt<SongCodec::EncodingError>([&] { written = SongCodec::encode(*song); }))
        return 0;
    (void)fuzz::readsBack(written, fuzz::readSong, fuzz::writeSong, "an imported song reads back different");
    return 0;
}
