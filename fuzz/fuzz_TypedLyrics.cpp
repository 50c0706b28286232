// Lyrics typed or pasted into the new-song sheet, as UTF-16 code units (so
// that a clipboard's stray half of a surrogate pair can reach the sheet), the
// first byte choosing the line limit and the splitting switch. Whatever the
// text, the sheet builds a song that saves and reads back the same, whose
// slides hold well-formed text with no "?" the lyrics did not have.
#include "FuzzSupport.h"

#include <ServiceKit/NewSong/NewSongSheet.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextElement.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A song of some hundred lines is far past any real one; longer only slows the run.
    if (size == 0 || size > 8192)
        return 0;
    const QString lyrics(reinterpret_cast<const QChar*>(data + 1), qsizetype((size - 1) / 2));
    NewSongSheet sheet(NewSongSheet::Clipboard{[] { return std::optional<QString>(); }, [] { return quint64(0); }},
                       false);
    sheet.setMaxLines(1 + (data[0] & 7));
    sheet.setSplitsLongSlides((data[0] & 8) != 0);
    sheet.takeLyrics(lyrics);
    const SongPtr song = sheet.buildSong(std::nullopt, {});
    fuzz::check(song != nullptr, "the sheet built no song");
    for (const SlidePtr& slide : song->slides()) {
        for (const TextElementPtr& element : slide->textElements()) {
            const QString text = element->plainText();
            fuzz::check(QStringView(text).isValidUtf16(), "half of a surrogate pair on a slide");
            if (!lyrics.contains(QLatin1Char('?')))
                fuzz::check(!text.contains(QLatin1Char('?')), "a \"?\" on a slide that the lyrics did not have");
        }
    }
    QByteArray written;
    if (!fuzz::attempt<SongCodec::EncodingError>([&] { written = SongCodec::encode(*song); }))
        return 0;
    (void)fuzz::readsBack(written, fuzz::readSong, fuzz::writeSong, "a typed song reads back different");
    return 0;
}
