// The caption translation's target language as the settings keep it: a
// language that reads is written and reads back as the same language, with
// the same bytes the second time, and names an engine code whatever its code.
#include "FuzzSupport.h"

#include <CaptionKit/TranslationSettings.h>

using namespace vesperon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<TranslationLanguage> language = TranslationLanguage::fromJson(fuzz::bytes(data, size));
    if (!language)
        return 0;
    fuzz::check(!language->englishName().isEmpty(), "a language without an English name");
    (void)language->deepLTargetCode();
    const QByteArray written = language->toJson();
    const std::optional<TranslationLanguage> again = TranslationLanguage::fromJson(written);
    fuzz::check(again.has_value(), "a written language does not read");
    fuzz::check(*again == *language, "a written language reads back different");
    fuzz::check(again->toJson() == written, "a language is not written the same again");
    return 0;
}
