/*
 * Reads typed values out of a parsed JSON tree and reports any mismatch as a Failure that names
 * the place, such as "a.b[2]". parseObject supplies the root value, and a JsonReader is laid over
 * one object in it. The keyed accessors find a member through required or optional, check it with
 * expect and return its value, while the static overloads do the same check for a value already in
 * hand. A reader keeps only a pointer to its value, so the parsed tree must outlive every reader
 * made from it.
 */
#include "JsonReader.h"

#include "JsonWriter.h"

#include <cmath>

namespace vesperon {

namespace {

QString typeName(JsonValue::Type type)
{
    switch (type) {
    case JsonValue::Type::null:
        return QStringLiteral("null");
    case JsonValue::Type::boolean:
        return QStringLiteral("불리언");
    case JsonValue::Type::number:
        return QStringLiteral("숫자");
    case JsonValue::Type::string:
        return QStringLiteral("문자열");
    case JsonValue::Type::array:
        return QStringLiteral("배열");
    case JsonValue::Type::object:
        return QStringLiteral("객체");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// Uses the writer's own formatting, so a number in a message looks as it would in written JSON.
QString numberText(double value)
{
    QByteArray text;
    JsonWriter::appendNumber(text, value);
    return QString::fromLatin1(text);
}

} // namespace

// Never returns. Callers rely on this: required, for one, dereferences its pointer right after the
// check that calls fail.
void JsonReader::fail(const QString& path, const QString& problem)
{
    if (path.isEmpty())
        throw Failure(QStringLiteral("최상위 값: ") + problem);
    throw Failure(QLatin1Char('"') + path + QStringLiteral("\": ") + problem);
}

JsonValue JsonReader::parseObject(const QByteArray& bytes)
{
    JsonValue value;
    try {
        // A syntax error is turned into a Failure as well, so callers have one exception type to
        // catch for both malformed text and a wrong shape.
        value = JsonValue::parse(bytes);
    } catch (const JsonValue::SyntaxError& error) {
        throw Failure(QStringLiteral("올바른 JSON이 아닙니다 — ") + error.problem + QStringLiteral(" (바이트 위치 ") +
                      QString::number(error.offset) + QLatin1Char(')'));
    }
    if (value.type() != JsonValue::Type::object)
        fail(QString(), QStringLiteral("JSON 객체가 아닙니다 (") + typeName(value.type()) + QLatin1Char(')'));
    return value;
}

JsonReader::JsonReader(const JsonValue& value, QString path) : m_value(&value), m_path(std::move(path))
{
    // Uses m_path because the parameter has been moved from. Throwing here means that no reader
    // exists over anything but an object, which the key lookups depend on.
    expect(value, JsonValue::Type::object, m_path);
}

// Key "b" under path "a" gives "a.b"; at the root the key stands alone, without a leading dot.
QString JsonReader::pathOf(std::string_view key) const
{
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    return m_path.isEmpty() ? name : m_path + QLatin1Char('.') + name;
}

QString JsonReader::itemPath(const QString& arrayPath, std::size_t index)
{
    return arrayPath + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

void JsonReader::expect(const JsonValue& value, JsonValue::Type type, const QString& path)
{
    if (value.type() == type)
        return;
    // Null gets its own message, so that an empty value can be told from one of the wrong type.
    if (value.isNull())
        fail(path, QStringLiteral("값이 null입니다 (기대: ") + typeName(type) + QLatin1Char(')'));
    fail(path, QStringLiteral("형식이 맞지 않습니다 (기대: ") + typeName(type) + QStringLiteral(", 실제: ") +
                   typeName(value.type()) + QLatin1Char(')'));
}

// Only a missing key fails here. A key that is present but null is returned, and the type check
// that follows reports it as null.
const JsonValue& JsonReader::required(std::string_view key) const
{
    const JsonValue* value = m_value->find(key);
    if (!value)
        fail(pathOf(key), QStringLiteral("필수 키가 없습니다"));
    return *value;
}

// Null counts as absent. A value of the wrong type does not: it is returned, and the caller's type
// check then fails.
const JsonValue* JsonReader::optional(std::string_view key) const
{
    const JsonValue* value = m_value->find(key);
    return value && !value->isNull() ? value : nullptr;
}

QString JsonReader::string(const JsonValue& value, const QString& path)
{
    expect(value, JsonValue::Type::string, path);
    return value.string();
}

double JsonReader::number(const JsonValue& value, const QString& path)
{
    expect(value, JsonValue::Type::number, path);
    return value.number().value;
}

qint64 JsonReader::integer(const JsonValue& value, const QString& path)
{
    expect(value, JsonValue::Type::number, path);
    const JsonValue::Number& number = value.number();
    // The exact integer is preferred because a double cannot hold every large one:
    // 9007199254740993 would be rounded to a neighbour.
    if (number.integer)
        return *number.integer;
    const double d = number.value;
    // A value of 3.0 passes and 2.5 is refused. NaN is refused here too, since it never equals
    // itself, while an infinity passes and is caught by the range check.
    if (std::trunc(d) != d)
        fail(path, QStringLiteral("정수가 아닙니다 (") + numberText(d) + QLatin1Char(')'));
    // 2^63 itself is out of range; every double below it converts exactly.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        fail(path, QStringLiteral("정수 범위를 벗어납니다 (") + numberText(d) + QLatin1Char(')'));
    // The range check must come first, because converting a double that does not fit is undefined
    // behaviour.
    return static_cast<qint64>(d);
}

QString JsonReader::string(std::string_view key) const
{
    return string(required(key), pathOf(key));
}

std::optional<QString> JsonReader::optionalString(std::string_view key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return string(*value, pathOf(key));
}

bool JsonReader::boolean(std::string_view key) const
{
    const JsonValue& value = required(key);
    expect(value, JsonValue::Type::boolean, pathOf(key));
    return value.boolean();
}

std::optional<bool> JsonReader::optionalBoolean(std::string_view key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    expect(*value, JsonValue::Type::boolean, pathOf(key));
    return value->boolean();
}

double JsonReader::number(std::string_view key) const
{
    return number(required(key), pathOf(key));
}

std::optional<double> JsonReader::optionalNumber(std::string_view key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return number(*value, pathOf(key));
}

qint64 JsonReader::integer(std::string_view key) const
{
    return integer(required(key), pathOf(key));
}

// Returns a reference into the parsed tree, valid only as long as that tree. The items are not
// checked here; a caller can pass each to a static overload with a path from itemPath.
const JsonValue::Array& JsonReader::array(std::string_view key) const
{
    const JsonValue& value = required(key);
    expect(value, JsonValue::Type::array, pathOf(key));
    return value.array();
}

// The nested reader points into the same tree and carries its own full path, so it does not need
// this reader to stay alive.
JsonReader JsonReader::object(std::string_view key) const
{
    return JsonReader(required(key), pathOf(key));
}

// An absent or null member gives none, but any other value that is not an object throws from the
// constructor.
std::optional<JsonReader> JsonReader::optionalObject(std::string_view key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return JsonReader(*value, pathOf(key));
}

} // namespace vesperon
