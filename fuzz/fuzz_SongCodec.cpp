// The program's own song file. A file that decodes is written again; that
// must decode without error and write the very same bytes.
#include "FuzzSupport.h"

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
    // The same bytes as a whole song, and as the stored form of one slide or
    // text box (pasted slides arrive in that form).
    fuzz::attempt<SongCodec::Error>([&] { (void)SongCodec::decodeSlide(input); });
    fuzz::attempt<SongCodec::Error>([&] { (void)SongCodec::decodeTextElement(input); });

    SongPtr song;
    if (!fuzz::attempt<SongCodec::Error>([&] { song = SongCodec::decode(input); }))
        return 0;
    fuzz::check(song != nullptr, "decode gave no song and no error");
    // A decoded song holds only finite numbers, so it can always be written.
    (void)fuzz::readsBack(SongCodec::encode(*song), fuzz::readSong, fuzz::writeSong,
                          "a written song reads back different");
    return 0;
}
