// Pasted lyrics cut into groups and slides. The first byte chooses the
// splitter's settings; the rest is the text. Checks what split() promises.
#include "FuzzSupport.h"

#include <SongKit/Text/LyricSplitter.h>

using namespace vesperon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int maxLines = int(data[0] & 0x0F); // 0 too: it is stored as 1
    const bool splitsLongSlides = (data[0] & 0x10) != 0;
    const QString lyrics = QString::fromUtf8(fuzz::bytes(data + 1, size - 1));

    const LyricSplitter splitter(maxLines, splitsLongSlides);
    fuzz::check(splitter.maxLinesPerSlide >= 1, "a splitter stores fewer than one line per slide");
    const QList<LyricSplitter::Group> groups = splitter.split(lyrics);
    qsizetype lineCount = 0;
    for (const LyricSplitter::Group& group : groups) {
        fuzz::check(!group.slides.isEmpty(), "a group without slides");
        for (const QStringList& slide : group.slides) {
            fuzz::check(!slide.isEmpty(), "an empty slide");
            if (splitsLongSlides)
                fuzz::check(slide.size() <= splitter.maxLinesPerSlide, "a slide longer than the limit");
            for (const QString& line : slide) {
                fuzz::check(!line.isEmpty(), "an empty line on a slide");
                fuzz::check(!line.startsWith(QLatin1Char(' ')) && !line.endsWith(QLatin1Char(' ')) &&
                                !line.startsWith(QLatin1Char('\t')) && !line.endsWith(QLatin1Char('\t')),
                            "a line not trimmed");
                // Header lines open groups; they never end up as lyrics.
                fuzz::check(LyricSplitter::headerName(line).isEmpty(), "a header line on a slide");
                ++lineCount;
            }
        }
    }
    fuzz::check(lineCount <= lyrics.count(QLatin1Char('\n')) + lyrics.count(QLatin1Char('\r')) + 1,
                "more lines on slides than in the text");
    return 0;
}
