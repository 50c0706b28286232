#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesperon {

// One parsed JSON value, kept exactly as the text gave it: the sign of -0,
// whether a number was written as an integer, object members in their order.
// The parser is strict JSON (RFC 8259) over UTF-8; a leading byte-order mark
// is skipped. Plain value; read-only after parsing; any thread.
class JsonValue {
public:
    enum class Type { null, boolean, number, string, array, object };

    struct Number {
        double value = 0;
        // Set when the text was a plain integer literal that fits in 64 bits.
        std::optional<qint64> integer;
    };
    struct Member;
    using Array = std::vector<JsonValue>;
    using Object = std::vector<Member>;

    // The problem that stopped parsing: what was wrong (Korean) and the byte offset.
    struct SyntaxError {
        QString problem;
        qsizetype offset = 0;
    };

    // Defined below Member: building the variant needs every alternative
    // complete, and clang checks that where the constructor is written.
    JsonValue();
    explicit JsonValue(bool flag);
    explicit JsonValue(Number number);
    explicit JsonValue(QString text);
    explicit JsonValue(Array array);
    explicit JsonValue(Object object);

    // Throws SyntaxError.
    static JsonValue parse(const QByteArray& bytes);
    // The object the bytes hold; nothing when they are no JSON or no object.
    static std::optional<JsonValue> parseObject(const QByteArray& bytes);

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::null; }

    // Each accessor requires the matching type().
    bool boolean() const { return std::get<bool>(m_value); }
    const Number& number() const { return std::get<Number>(m_value); }
    const QString& string() const { return std::get<QString>(m_value); }
    const Array& array() const { return std::get<Array>(m_value); }
    const Object& object() const { return std::get<Object>(m_value); }

    // The member of an object with this key (the last one when repeated), or null.
    const JsonValue* find(std::string_view key) const;

private:
    std::variant<std::monostate, bool, Number, QString, Array, Object> m_value;
};

struct JsonValue::Member {
    std::string key; // UTF-8
    JsonValue value;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(bool flag) : m_value(flag) {}
inline JsonValue::JsonValue(Number number) : m_value(number) {}
inline JsonValue::JsonValue(QString text) : m_value(std::move(text)) {}
inline JsonValue::JsonValue(Array array) : m_value(std::move(array)) {}
inline JsonValue::JsonValue(Object object) : m_value(std::move(object)) {}

} // namespace vesperon
