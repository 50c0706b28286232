// What the translation services send back, read by the three reply readers,
// and the cleaning every translation goes through.
#include "FuzzSupport.h"

#include <CaptionKit/CloudTranslator.h>
#include <CaptionKit/DeepLTranslator.h>
#include <CaptionKit/TranslationCleaning.h>

using namespace vesperon;

namespace {

// Scans the whole text, because the trimmed() comparisons made beside it only reveal breaks at the
// two ends.
bool hasLineBreak(const QString& text)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) ||
            c == QChar(0x2028) || c == QChar(0x2029))
            return true;
    return false;
}

// A result that holds something other than text passes unchecked, so a reader is free to refuse a
// reply.
void checkResult(const TranslationResult& result)
{
    if (const QString* text = std::get_if<QString>(&result)) {
        fuzz::check(!text->isEmpty(), "an empty translation passed as one");
        fuzz::check(!hasLineBreak(*text), "a translation with a line break");
        fuzz::check(text->trimmed() == *text, "a translation with blanks around it");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    // The status stays at 200 for the three readers, so only the body varies between inputs.
    checkResult(DeepLTranslator::resultOf(200, input));
    checkResult(CloudTranslator::resultOf(CloudProvider::openAI, 200, input));
    checkResult(CloudTranslator::resultOf(CloudProvider::anthropic, 200, input));

    // Unlike a reader's result, cleaned text may be empty, since the input itself can be empty.
    const QString cleaned = cleanTranslation(QString::fromUtf8(input));
    fuzz::check(!hasLineBreak(cleaned), "cleaning left a line break");
    fuzz::check(cleaned.trimmed() == cleaned, "cleaning left blanks around the text");
    // Measured against the decoded text, not the raw bytes: "주" is three bytes but one code unit,
    // so a byte count would hide growth.
    fuzz::check(cleaned.size() <= QString::fromUtf8(input).size(), "cleaning made the text longer");
    return 0;
}
