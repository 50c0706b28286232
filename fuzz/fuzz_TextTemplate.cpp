// Text templates as stored: what reads is written and must read back equal,
// and applying it to styled text must hold. The same bytes as a whole
// templates file keep the store's promises.
#include "FuzzSupport.h"
#include "StoreFileFuzz.h"

#include <SongKit/Text/AttributedString.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <SongKit/Model/TextTemplate.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::isolateSettings();
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::checkStoreFile(
        input, QStringLiteral("templates.json"),
        [](const QString& path) { return std::make_unique<TemplateStore>(path); },
        [](const TemplateStore& store) { return store.templates(); });
    TextTemplate textTemplate;
    if (!fuzz::attempt<JsonReader::Failure>([&] { textTemplate = TextTemplate::fromJson(input); }))
        return 0;

    QByteArray written;
    // A box given in pixels or fractions is converted; a conversion that
    // overflows is refused with the writer's own error.
    if (fuzz::attempt<JsonWriter::NonFiniteNumber>([&] { written = textTemplate.toJson(); })) {
        const TextTemplate again = fuzz::readsBack(
            written, [](const QByteArray& bytes) { return TextTemplate::fromJson(bytes); },
            [](const TextTemplate& read) { return read.toJson(); }, "a written template is not written the same again");
        fuzz::check(again == textTemplate, "a written template reads back different");
    }

    const AttributedString text(QStringLiteral("주 하나님 지으신 모든 세계\nHow great thou art"));
    const AttributedString styled = textTemplate.apply(text, 1.5);
    fuzz::check(styled.string().size() == text.string().size(), "a template changed the text's length");
    const QRectF defaultRect(96, 86, 1728, 908);
    (void)textTemplate.boxFontScale(defaultRect, QSizeF(1920, 1080));
    (void)textTemplate.frame(defaultRect, QSizeF(1280, 720));
    return 0;
}
