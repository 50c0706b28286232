/*
 * Looks up members of a parsed JSON object by key, checks their type and returns them as plain
 * values, throwing a Failure at the first mismatch. parseObject produces the tree, a root reader
 * is built over it, and object, optionalObject and objectAt derive child readers that point back
 * to their parent. Paths are handed to the checks as callables, so the parent chain is walked only
 * when something fails.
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
    return {};
}

QString numberText(double value)
{
    QByteArray text;
    JsonWriter::appendNumber(text, value);
    return QString::fromLatin1(text);
}

QString keyText(std::string_view key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

// Checks the type; the path is spelled out only when the check fails.
template <typename PathOf> void expect(const JsonValue& value, JsonValue::Type type, PathOf pathOf)
{
    if (value.type() == type)
        return;
    // A null gets its own message. required lets a null through, so this is where a required key
    // that is present but null is refused.
    if (value.isNull())
        JsonReader::fail(pathOf(), QStringLiteral("값이 null입니다 (기대: ") + typeName(type) + QLatin1Char(')'));
    JsonReader::fail(pathOf(), QStringLiteral("형식이 맞지 않습니다 (기대: ") + typeName(type) +
                                   QStringLiteral(", 실제: ") + typeName(value.type()) + QLatin1Char(')'));
}

// An integer literal that fits is returned from its exact 64-bit form, since a double cannot hold
// every whole number above 2^53. Anything else goes through the double: 1.0 gives 1, 2.5 is
// refused by the trunc test, and so is NaN, which never equals itself.
template <typename PathOf> qint64 wholeNumber(const JsonValue& value, PathOf pathOf)
{
    expect(value, JsonValue::Type::number, pathOf);
    const JsonValue::Number& number = value.number();
    if (number.integer)
        return *number.integer;
    const double d = number.value;
    if (std::trunc(d) != d)
        JsonReader::fail(pathOf(), QStringLiteral("정수가 아닙니다 (") + numberText(d) + QLatin1Char(')'));
    // 2^63 itself is out of range; every double below it converts exactly.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        JsonReader::fail(pathOf(), QStringLiteral("정수 범위를 벗어납니다 (") + numberText(d) + QLatin1Char(')'));
    return static_cast<qint64>(d);
}

} // namespace

// Throws on both branches; callers such as required rely on that and use their pointer straight
// after the call.
void JsonReader::fail(const QString& path, const QString& problem)
{
    if (path.isEmpty())
        throw Failure(QStringLiteral("최상위 값: ") + problem);
    throw Failure(QLatin1Char('"') + path + QStringLiteral("\": ") + problem);
}

// Both failures leave as Failure, so callers have one type to catch: a syntax error is rewrapped
// with its byte offset, and a valid document such as [1] is refused for its top-level type.
JsonValue JsonReader::parseObject(const QByteArray& bytes)
{
    JsonValue value;
    try {
        value = JsonValue::parse(bytes);
    } catch (const JsonValue::SyntaxError& error) {
        throw Failure(QStringLiteral("올바른 JSON이 아닙니다 — ") + error.problem + QStringLiteral(" (바이트 위치 ") +
                      QString::number(error.offset) + QLatin1Char(')'));
    }
    if (value.type() != JsonValue::Type::object)
        fail(QString(), QStringLiteral("JSON 객체가 아닙니다 (") + typeName(value.type()) + QLatin1Char(')'));
    return value;
}

JsonReader::JsonReader(const JsonValue& value, QString path) : m_value(&value), m_rootPath(std::move(path))
{
    // Runs after the members are set, because a failing check calls path(), which reads m_rootPath
    // here. The parameter hides the method of the same name, hence this->.
    expect(value, JsonValue::Type::object, [this] { return this->path(); });
}

// Stores the parent's address, so a child keeps pointing at the original object even if the parent
// is copied. An index of -1 marks a value directly under the key.
JsonReader::JsonReader(const JsonValue& value, const JsonReader* parent, std::string_view key, qsizetype index)
    : m_value(&value), m_parent(parent), m_key(key), m_index(index)
{
    expect(value, JsonValue::Type::object, [this] { return path(); });
}

// Recurses to the root through pathOf, one level per parent. For item 2 of slides inside item 0 of
// groups, the root gives an empty text, the next reader "groups[0]" and the last
// "groups[0].slides[2]".
QString JsonReader::path() const
{
    if (!m_parent)
        return m_rootPath;
    QString result = m_parent->pathOf(m_key);
    if (m_index >= 0)
        result += QLatin1Char('[') + QString::number(m_index) + QLatin1Char(']');
    return result;
}

QString JsonReader::pathOf(std::string_view key) const
{
    const QString base = path();
    return base.isEmpty() ? keyText(key) : base + QLatin1Char('.') + keyText(key);
}

QString JsonReader::itemPath(std::string_view key, std::size_t index) const
{
    return pathOf(key) + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

const JsonValue& JsonReader::required(std::string_view key) const
{
    const JsonValue* value = m_value->find(key);
    if (!value)
        fail(pathOf(key), QStringLiteral("필수 키가 없습니다"));
    return *value;
}

// Folds a missing key and an explicit null into one nullptr, so the optional getters return
// nullopt for both; a value of the wrong type still fails in the check that follows.
const JsonValue* JsonReader::optional(std::string_view key) const
{
    const JsonValue* value = m_value->find(key);
    return value && !value->isNull() ? value : nullptr;
}

// at() throws std::out_of_range for a bad index, which is not a Failure, so the index must stay
// below the array's size.
const JsonValue& JsonReader::item(std::string_view key, std::size_t index) const
{
    // Callers index within array(key), so the array is there.
    return m_value->find(key)->array().at(index);
}

QString JsonReader::string(const JsonValue& value, const QString& path)
{
    expect(value, JsonValue::Type::string, [&] { return path; });
    return value.string();
}

double JsonReader::number(const JsonValue& value, const QString& path)
{
    expect(value, JsonValue::Type::number, [&] { return path; });
    return value.number().value;
}

qint64 JsonReader::integer(const JsonValue& value, const QString& path)
{
    return wholeNumber(value, [&] { return path; });
}

QString JsonReader::string(std::string_view key) const
{
    const JsonValue& value = required(key);
    expect(value, JsonValue::Type::string, [&] { return pathOf(key); });
    return value.string();
}

std::optional<QString> JsonReader::optionalString(std::string_view key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    expect(*value, JsonValue::Type::string, [&] { return pathOf(key); });
    return value->string();
}

bool JsonReader::boolean(std::string_view key) const
{
    const JsonValue& value = required(key);
    expect(value, JsonValue::Type::boolean, [&] { return pathOf(key); });
    return value.boolean();
}

std::optional<bool> JsonReader::optionalBoolean(std::string_view key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    expect(*value, JsonValue::Type::boolean, [&] { return pathOf(key); });
    return value->boolean();
}

double JsonReader::number(std::string_view key) const
{
    const JsonValue& value = required(key);
    expect(value, JsonValue::Type::number, [&] { return pathOf(key); });
    return value.number().value;
}

std::optional<double> JsonReader::optionalNumber(std::string_view key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    expect(*value, JsonValue::Type::number, [&] { return pathOf(key); });
    return value->number().value;
}

qint64 JsonReader::integer(std::string_view key) const
{
    return wholeNumber(required(key), [&] { return pathOf(key); });
}

// The reference leads into the parsed tree and lasts only as long as that JsonValue. Its size
// gives the valid indexes for objectAt, stringAt and numberAt.
const JsonValue::Array& JsonReader::array(std::string_view key) const
{
    const JsonValue& value = required(key);
    expect(value, JsonValue::Type::array, [&] { return pathOf(key); });
    return value.array();
}

JsonReader JsonReader::object(std::string_view key) const
{
    return JsonReader(required(key), this, key, -1);
}

std::optional<JsonReader> JsonReader::optionalObject(std::string_view key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return JsonReader(*value, this, key, -1);
}

JsonReader JsonReader::objectAt(std::string_view key, std::size_t index) const
{
    return JsonReader(item(key, index), this, key, qsizetype(index));
}

QString JsonReader::stringAt(std::string_view key, std::size_t index) const
{
    const JsonValue& value = item(key, index);
    expect(value, JsonValue::Type::string, [&] { return itemPath(key, index); });
    return value.string();
}

double JsonReader::numberAt(std::string_view key, std::size_t index) const
{
    const JsonValue& value = item(key, index);
    expect(value, JsonValue::Type::number, [&] { return itemPath(key, index); });
    return value.number().value;
}

} // namespace vesperon
