// The group-kinds file: an array of {"name", "color"} records. Each record
// that reads is written again and must read back equal.
#include "FuzzSupport.h"

#include <SongKit/Model/GroupPreset.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace vesperon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    QJsonArray records = document.array();
    if (document.isObject())
        records.append(document.object());
    for (const QJsonValue record : records) {
        const std::optional<GroupPreset> preset = GroupPreset::fromJson(record.toObject());
        if (!preset)
            continue;
        const QByteArray written = QJsonDocument(preset->toJson()).toJson(QJsonDocument::Compact);
        const std::optional<GroupPreset> again = GroupPreset::fromJson(QJsonDocument::fromJson(written).object());
        fuzz::check(again.has_value(), "a written group kind does not read");
        fuzz::check(*again == *preset, "a written group kind reads back different");
        fuzz::check(qHash(*again) == qHash(*preset), "equal group kinds hash differently");
        (void)GroupPreset::matching(preset->name);
    }
    return 0;
}
