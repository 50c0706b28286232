// The group-kinds file: an array of {"name", "color"} records. Each record
// that reads is written again and must read back equal, and the whole file
// keeps the store's promises.
#include "FuzzSupport.h"
#include "StoreFileFuzz.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>
#include <ServiceKit/Templates/GroupPresetStore.h>
#include <SongKit/Model/GroupPreset.h>

using namespace vesperon;

namespace {

QByteArray writePreset(const GroupPreset& preset)
{
    JsonWriter out;
    preset.write(out);
    return out.take();
}

GroupPreset readPreset(const QByteArray& bytes)
{
    const JsonValue root = JsonReader::parseObject(bytes);
    return GroupPreset::read(JsonReader(root, QString()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::isolateSettings();
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::checkStoreFile(
        fuzz::bytes(data, size), QStringLiteral("group-presets.json"),
        [](const QString& path) { return std::make_unique<GroupPresetStore>(GroupPreset::standard(), path); },
        [](const GroupPresetStore& store) { return store.presets(); });
    JsonValue document;
    if (!fuzz::attempt<JsonValue::SyntaxError>([&] { document = JsonValue::parse(fuzz::bytes(data, size)); }))
        return 0;
    JsonValue::Array records;
    if (document.type() == JsonValue::Type::array)
        records = document.array();
    else
        records.push_back(document);
    for (const JsonValue& record : records) {
        GroupPreset preset;
        if (!fuzz::attempt<JsonReader::Failure>([&] { preset = GroupPreset::read(JsonReader(record, QString())); }))
            continue;
        // Nothing read from JSON is NaN or infinite, so every preset read can be written.
        const GroupPreset again = fuzz::readsBack(writePreset(preset), readPreset, writePreset,
                                                  "a written group kind is not written the same again");
        fuzz::check(again == preset, "a written group kind reads back different");
        fuzz::check(qHash(again) == qHash(preset), "equal group kinds hash differently");
        (void)GroupPreset::matching(preset.name);
    }
    return 0;
}
