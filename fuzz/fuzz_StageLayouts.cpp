// The stage layouts file: an array of layouts, each refused whole when a key
// is missing, of the wrong type or a malformed id. Every layout that reads is
// written again and must read back equal, and the frame operations must hold
// on whatever numbers the file gave.
#include "FuzzSupport.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>
#include <RenderKit/Stage/StageLayout.h>

using namespace vesperon;

namespace {

QByteArray writeLayout(const StageLayout& layout)
{
    JsonWriter out;
    layout.write(out);
    return out.take();
}

StageLayout readLayout(const QByteArray& bytes)
{
    const JsonValue root = JsonReader::parseObject(bytes);
    return StageLayout::read(JsonReader(root, QString()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValue document;
    if (!fuzz::attempt<JsonValue::SyntaxError>([&] { document = JsonValue::parse(fuzz::bytes(data, size)); }))
        return 0;
    JsonValue::Array records;
    if (document.type() == JsonValue::Type::array)
        records = document.array();
    else
        records.push_back(document);
    for (const JsonValue& record : records) {
        StageLayout layout;
        if (!fuzz::attempt<JsonReader::Failure>([&] { layout = StageLayout::read(JsonReader(record, QString())); }))
            continue;
        const StageLayout again = fuzz::readsBack(writeLayout(layout), readLayout, writeLayout,
                                                  "a written stage layout is not written the same again");
        fuzz::check(again == layout, "a written stage layout reads back different");
        for (const StageLayout::Widget& widget : layout.widgets) {
            const StageLayout::GridFrame clamped = widget.frame.clamped();
            fuzz::check(clamped.column >= 0 && clamped.row >= 0 && clamped.width >= 1 && clamped.height >= 1 &&
                            clamped.column + clamped.width <= StageLayout::columns &&
                            clamped.row + clamped.height <= StageLayout::rows,
                        "a clamped frame lies outside the grid");
            fuzz::check(clamped.clamped() == clamped, "clamping a clamped frame changes it");
        }
        (void)layout.overlapping();
        (void)layout.freeSpace();
        StageLayout tidied = layout;
        tidied.tidy();
        fuzz::check(tidied.widgets.size() == layout.widgets.size(), "tidy lost or made a widget");
    }
    return 0;
}
