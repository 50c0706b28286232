// A file picked as lyrics: the first byte says whether its name ends in
// ".rtf"; the rest are its bytes. Whatever the bytes, the answer is text
// without NUL or other control characters and without half of a surrogate
// pair, or none; and text read once reads back the same from its own UTF-8.
#include "FuzzSupport.h"

#include <ServiceKit/NewSong/LyricsFile.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool isRTF = (data[0] & 1) != 0;
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    const std::optional<QString> text = LyricsFile::decode(bytes, isRTF);
    if (!text)
        return 0;
    fuzz::check(QStringView(*text).isValidUtf16(), "half of a surrogate pair in decoded lyrics");
    for (const QChar c : *text) {
        const char16_t code = c.unicode();
        fuzz::check(
            code != 0 && code != 0x7F &&
                (code >= 0x20 || code == u'\t' || code == u'\n' || code == u'\r' || code == 0x0B || code == 0x0C),
            "a control character in decoded lyrics");
    }
    // A leading U+FEFF would be taken for a byte-order mark the second time.
    if (!text->startsWith(QChar(0xFEFF)))
        fuzz::check(LyricsFile::decode(text->toUtf8(), false) == text, "decoded lyrics do not read back the same");
    return 0;
}
