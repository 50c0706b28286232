#pragma once

#include "JsonValue.h"

#include <Platform/Core/Error.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

namespace vesperon {

// Strict reading of one JSON object of a stored record. Required keys must be
// present, not null and of their JSON type; optional keys may be missing or
// null; unknown keys are ignored. Every failure names, in Korean, what was
// wrong and the key path where ("groups[0].slides[2].uuid").
//
// A reader refers to its value and to the reader it came from (the path is
// only spelled out on failure), so both must outlive it: use readers as locals
// of nested calls, as the decoders do. Keys are string literals. Any thread.
class JsonReader {
public:
    class Failure : public Error {
    public:
        explicit Failure(QString text) : m_text(std::move(text)) {}
        QString description() const override { return m_text; }

    private:
        QString m_text;
    };

    // Parses bytes whose top level must be an object. Throws Failure.
    static JsonValue parseObject(const QByteArray& bytes);

    // The value must be an object; path names it ("" for the top level). Throws Failure.
    JsonReader(const JsonValue& value, QString path);

    QString path() const;
    QString pathOf(std::string_view key) const;

    QString string(std::string_view key) const;
    std::optional<QString> optionalString(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    double number(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;
    // A whole number within 64 bits (1 and 1.0 alike).
    qint64 integer(std::string_view key) const;
    const JsonValue::Array& array(std::string_view key) const;
    JsonReader object(std::string_view key) const;
    std::optional<JsonReader> optionalObject(std::string_view key) const;

    // Items of the array under key.
    JsonReader objectAt(std::string_view key, std::size_t index) const;
    QString stringAt(std::string_view key, std::size_t index) const;
    double numberAt(std::string_view key, std::size_t index) const;

    // The same checks for a value that has no reader.
    static QString string(const JsonValue& value, const QString& path);
    static double number(const JsonValue& value, const QString& path);
    static qint64 integer(const JsonValue& value, const QString& path);

    [[noreturn]] static void fail(const QString& path, const QString& problem);

private:
    JsonReader(const JsonValue& value, const JsonReader* parent, std::string_view key, qsizetype index);

    // The value of a required key: present (it may still be null).
    const JsonValue& required(std::string_view key) const;
    // The value of an optional key, or null when missing or null.
    const JsonValue* optional(std::string_view key) const;
    const JsonValue& item(std::string_view key, std::size_t index) const;
    QString itemPath(std::string_view key, std::size_t index) const;

    const JsonValue* m_value;
    // Where the value sits: under m_key of the parent (item m_index of that array
    // when m_index >= 0); the root names itself with m_rootPath.
    const JsonReader* m_parent = nullptr;
    std::string_view m_key;
    qsizetype m_index = -1;
    QString m_rootPath;
};

} // namespace vesperon
