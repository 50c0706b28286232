// The song library's index file, read straight into records. Checked against
// a reading of the same bytes through the JSON value tree and the strict
// record reader: both accept the same files and find the same records; a
// file read in pieces reads as it does whole; what was read writes and reads
// back the same.
#include "FuzzSupport.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonValue.h>
#include <ServiceKit/Library/LibraryIndex.h>

#include <limits>

using namespace vesperon;

namespace {

LibraryItemInfo treeRecord(const JsonReader& record)
{
    LibraryItemInfo info;
    info.id = record.string("id");
    info.url = QUrl(record.string("url"), QUrl::StrictMode);
    if (!info.url.isValid() || info.url.isEmpty())
        JsonReader::fail(record.pathOf("url"), QStringLiteral("not a URL"));
    info.title = record.string("title");
    info.documentTitle = record.optionalString("documentTitle");
    info.category = record.optionalString("category");
    const qint64 slides = record.integer("slideCount");
    const qint64 images = record.integer("imageSlideCount");
    if (slides < 0 || slides > std::numeric_limits<int>::max() || images < 0 ||
        images > std::numeric_limits<int>::max())
        JsonReader::fail(record.path(), QStringLiteral("count out of range"));
    info.slideCount = int(slides);
    info.imageSlideCount = int(images);
    info.searchText = record.string("searchText");
    info.hasPresentImages = record.boolean("hasPresentImages");
    info.normalizedSearch = record.string("normalizedSearch");
    info.searchInitials = record.string("searchInitials");
    info.modified = record.number("modified");
    info.size = record.integer("size");
    return info;
}

std::optional<QList<LibraryItemInfo>> throughTree(const QByteArray& bytes)
{
    QList<LibraryItemInfo> infos;
    const bool read = fuzz::attempt<JsonValue::SyntaxError, JsonReader::Failure>([&] {
        const JsonValue document = JsonValue::parse(bytes);
        if (document.type() != JsonValue::Type::array)
            JsonReader::fail(QString(), QStringLiteral("not an array"));
        for (const JsonValue& value : document.array())
            infos.append(treeRecord(JsonReader(value, QString())));
    });
    return read ? std::optional(infos) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        fuzz::quietQt();
        return true;
    }();
    (void)started;
    const QByteArray input = fuzz::bytes(data, size);
    const std::optional<QList<LibraryItemInfo>> whole = LibraryIndex::decode(input, 1);
    fuzz::check(whole.has_value() == throughTree(input).has_value(), "the tree reader disagrees on the file");
    fuzz::check(LibraryIndex::decode(input, 3) == whole, "the file read in pieces differs from the whole");
    if (!whole)
        return 0;
    fuzz::check(*whole == *throughTree(input), "the tree reader finds other records");
    fuzz::check(LibraryIndex::decode(LibraryIndex::encode(*whole), 1) == whole, "written records read back different");
    return 0;
}
