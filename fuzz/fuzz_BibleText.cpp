// The Bible resource as the program reads it at start-up: an object with the
// translation's name, its credit line and its books, each chapter a list of
// [number, text] entries. A file that reads gives passages for any reference:
// entries of the chapters asked for only, in file order, each run of merged
// verses ending at or after its first; and the sheet's slides of a passage are
// counted as they are made, a verse's pieces keeping every word of it.
#include "FuzzSupport.h"

#include <Platform/Json/JsonReader.h>
#include <SongKit/Bible/Bible.h>
#include <SongKit/Bible/BibleSlides.h>

using namespace vesperon;

namespace {

// Maximum characters per slide, as the sheet asks.
constexpr int sheetCharacters = 90;

QString wordsOf(const QStringList& pieces)
{
    return pieces.join(QLatin1Char(' ')).simplified();
}

void checkPassage(const Bible& bible, const BibleReference& reference)
{
    const QList<Bible::Verse> verses = bible.verses(reference);
    qint64 chapter = reference.chapter;
    for (const Bible::Verse& verse : verses) {
        fuzz::check(verse.book == reference.book, "a verse of another book");
        fuzz::check(verse.chapter >= chapter && verse.chapter <= reference.endChapter, "a verse outside its chapters");
        fuzz::check(verse.lastNumber >= verse.number, "a merged run that ends before it starts");
        chapter = verse.chapter;
    }
    if (verses.isEmpty())
        return;
    const QList<LyricSplitter::Group> groups = BibleSlides::groups(verses, sheetCharacters, false);
    fuzz::check(groups.size() == 1, "a passage is not one group");
    fuzz::check(groups.first().slides.size() == BibleSlides::slideCount(verses, sheetCharacters),
                "the slides counted are not the slides made");
    for (const Bible::Verse& verse : verses) {
        const QStringList pieces = BibleSlides::splitText(verse.text, sheetCharacters);
        fuzz::check(pieces.size() == BibleSlides::pieceCount(verse.text, sheetCharacters),
                    "a verse's pieces counted are not its pieces");
        fuzz::check(wordsOf(pieces) == verse.text.simplified(), "a verse lost words across its slides");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bible bible;
    if (!fuzz::attempt<JsonReader::Failure>([&] { bible = Bible::decode(fuzz::bytes(data, size)); }))
        return 0;
    for (const BibleBook& book : BibleBook::all()) {
        const int chapters = bible.chapterCount(book);
        if (chapters == 0)
            continue;
        checkPassage(bible, BibleReference::make(book, 1, std::nullopt, chapters));
        const Bible::Chapter first = bible.chapters().value(book.id).first();
        if (first.isEmpty())
            continue;
        // The first chapter's first entry to its last, and to the end of the book.
        checkPassage(bible, BibleReference::make(book, 1, first.first().number, 1, first.last().number));
        checkPassage(bible, BibleReference::make(book, 1, first.last().number, chapters, std::nullopt));
    }
    return 0;
}
