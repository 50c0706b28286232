// What an operator types into the Bible sheet's reference field, as UTF-8.
// A reference that parses is a passage that can be selected: chapters and
// verses from 1, its end not before its start, and its label, the title the
// sheet shows, reads back as the same passage. Its file name stays one name.
#include "FuzzSupport.h"

#include <SongKit/Bible/BibleReference.h>

using namespace vesperon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A field holds a line, not a book: longer input only repeats the same paths.
    if (size > 4096)
        return 0;
    const QString typed = QString::fromUtf8(fuzz::bytes(data, size));
    const std::optional<BibleReference> reference = BibleReference::parse(typed);
    if (!reference)
        return 0;
    fuzz::check(reference->chapter >= 1 && reference->endChapter >= reference->chapter, "chapters out of order");
    fuzz::check(!reference->verse || *reference->verse >= 1, "a verse below 1");
    fuzz::check(!reference->endVerse || *reference->endVerse >= 1, "an end verse below 1");
    if (reference->endChapter == reference->chapter && reference->verse && reference->endVerse)
        fuzz::check(*reference->endVerse >= *reference->verse, "a range that ends before it starts");
    fuzz::check(BibleReference::parse(reference->label()) == reference, "a label does not read back");
    fuzz::check(!reference->fileBaseName().contains(QLatin1Char('/')), "a file name with a folder in it");
    return 0;
}
