// The JSON layer under every stored file: the parser, and the strict record
// reader on top of it. What parses is written again with the project's own
// number and string writers and must parse to the same value.
#include "FuzzSupport.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>

#include <QStringDecoder>

#include <cmath>
#include <cstring>

using namespace vesperon;

namespace {

// Keys as the parser decodes its strings: a leading U+FEFF is a character.
QString utf8(const std::string& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

void write(const JsonValue& value, QByteArray& out)
{
    switch (value.type()) {
    case JsonValue::Type::null:
        out += "null";
        break;
    case JsonValue::Type::boolean:
        out += value.boolean() ? "true" : "false";
        break;
    case JsonValue::Type::number: {
        const JsonValue::Number& number = value.number();
        if (number.integer && *number.integer == 0 && std::signbit(number.value))
            out += "-0";
        else if (number.integer)
            out += QByteArray::number(*number.integer);
        else
            fuzz::check(JsonWriter::appendNumber(out, number.value), "a parsed number is not finite");
        break;
    }
    case JsonValue::Type::string:
        JsonWriter::appendString(out, value.string());
        break;
    case JsonValue::Type::array: {
        out += '[';
        bool first = true;
        for (const JsonValue& item : value.array()) {
            if (!std::exchange(first, false))
                out += ',';
            write(item, out);
        }
        out += ']';
        break;
    }
    case JsonValue::Type::object: {
        out += '{';
        bool first = true;
        for (const JsonValue::Member& member : value.object()) {
            if (!std::exchange(first, false))
                out += ',';
            JsonWriter::appendString(out, utf8(member.key));
            out += ':';
            write(member.value, out);
        }
        out += '}';
        break;
    }
    }
}

bool same(const JsonValue& a, const JsonValue& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case JsonValue::Type::null:
        return true;
    case JsonValue::Type::boolean:
        return a.boolean() == b.boolean();
    case JsonValue::Type::number:
        // Bit for bit: -0 stays -0. An integer literal stays one.
        return std::memcmp(&a.number().value, &b.number().value, sizeof(double)) == 0 &&
               (!a.number().integer || a.number().integer == b.number().integer);
    case JsonValue::Type::string:
        return a.string() == b.string();
    case JsonValue::Type::array:
        return std::equal(a.array().begin(), a.array().end(), b.array().begin(), b.array().end(), same);
    case JsonValue::Type::object:
        return std::equal(a.object().begin(), a.object().end(), b.object().begin(), b.object().end(),
                          [](const JsonValue::Member& x, const JsonValue::Member& y) {
                              return x.key == y.key && same(x.value, y.value);
                          });
    }
    return false;
}

// Every read of the record reader on every member: a wrong type is a Failure.
void readAll(const JsonReader& reader, const JsonValue& object, int depth)
{
    for (const JsonValue::Member& member : object.object()) {
        const std::string_view key = member.key;
        // A repeated key is read as its last member: only that one is walked,
        // and once, so the reads below see the value they are checked against.
        if (object.find(key) != &member.value)
            continue;
        fuzz::attempt<JsonReader::Failure>([&] { (void)reader.string(key); });
        fuzz::attempt<JsonReader::Failure>([&] { (void)reader.optionalNumber(key); });
        fuzz::attempt<JsonReader::Failure>([&] { (void)reader.integer(key); });
        fuzz::attempt<JsonReader::Failure>([&] { (void)reader.optionalBoolean(key); });
        fuzz::attempt<JsonReader::Failure>([&] {
            const JsonValue::Array& items = reader.array(key);
            for (std::size_t i = 0; i < items.size() && i < 8; ++i) {
                fuzz::attempt<JsonReader::Failure>([&] { (void)reader.stringAt(key, i); });
                fuzz::attempt<JsonReader::Failure>([&] { (void)reader.numberAt(key, i); });
                fuzz::attempt<JsonReader::Failure>([&] {
                    const JsonReader item = reader.objectAt(key, i);
                    if (depth < 4)
                        readAll(item, items[i], depth + 1);
                });
            }
        });
        if (depth < 4 && member.value.type() == JsonValue::Type::object) {
            const JsonReader nested = reader.object(key);
            readAll(nested, member.value, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    JsonValue value;
    if (!fuzz::attempt<JsonValue::SyntaxError>([&] { value = JsonValue::parse(input); }))
        return 0;

    QByteArray written;
    write(value, written);
    JsonValue again;
    fuzz::attempt<JsonValue::SyntaxError>([&] { again = JsonValue::parse(written); });
    fuzz::check(same(value, again), "written JSON reads back different");

    if (value.type() == JsonValue::Type::object) {
        const JsonValue object = JsonReader::parseObject(input);
        readAll(JsonReader(object, QString()), object, 0);
    }
    return 0;
}
