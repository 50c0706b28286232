// ProPresenter 6 documents as XML: what loads is written out and must load
// again with the same bytes and the same texts.
#include "FuzzSupport.h"

#include <SongKit/ProPresenter/Pro6Document.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startQt();
    return 0;
}

// Bytes the constructor refuses with Pro6Document::Error end the run here; that is an accepted
// outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    std::unique_ptr<Pro6Document> document;
    if (!fuzz::attempt<Pro6Document::Error>([&] { document = std::make_unique<Pro6Document>(input, std::nullopt); }))
        return 0;

    // Taken before the document is written, to compare with the reread one below. The three calls
    // after it discard their results and are made only to run on whatever loaded.
    const QString text = document->allText();
    (void)document->arrangements();
    (void)document->meaningfulArrangements();
    (void)document->authoredSize();

    const QByteArray written = document->xmlData();
    const auto again = fuzz::readsBack(
        written, [](const QByteArray& bytes) { return std::make_unique<Pro6Document>(bytes, std::nullopt); },
        [](const std::unique_ptr<Pro6Document>& read) { return read->xmlData(); },
        "a written document is not written the same again");
    // Equal bytes show only that writing is stable. Text dropped by the first writing would be
    // absent from both, so text and title are compared with the document as first loaded.
    fuzz::check(again->allText() == text, "a written document reads back other text");
    fuzz::check(again->title() == document->title(), "a written document reads back another title");
    return 0;
}
