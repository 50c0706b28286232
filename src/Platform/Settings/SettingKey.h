#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace vesperon {

// What a number outside a key's range reads as.
enum class OutOfRange { clamp, useDefault };

template <typename T> struct SettingRange {
    T min;
    T max;
    OutOfRange outside = OutOfRange::clamp;
};

// The stored words of an enum key: the word a case is written as, and the case
// a word reads as (none for a word of no case).
template <typename E> struct SettingWords {
    QString (*toWord)(E) = nullptr;
    std::optional<E> (*fromWord)(QStringView) = nullptr;
};

namespace SettingValues {

// How the settings file hands values back: a value written in this run comes
// back with its type, one read from the file as text. These read both, and
// answer none for a value of another kind.

// Whole numbers, also as text ("12", " 12 "); "8.5", "abc" or a list are none.
std::optional<qlonglong> integer(const QVariant& stored);
// Any finite number, also as locale-free text.
std::optional<double> number(const QVariant& stored);
// true and false, also as the words the file writes them with.
std::optional<bool> boolean(const QVariant& stored);
// Text, and a number or a truth value as the text it shows as; a list is none.
std::optional<QString> text(const QVariant& stored);
// Bytes; text (a file edited by hand) as its UTF-8.
std::optional<QByteArray> bytes(const QVariant& stored);
// A list; a single text as the list of it (the file writes a list of one so).
std::optional<QStringList> list(const QVariant& stored);
// A UUID in any spelling QUuid reads; none for the null UUID.
std::optional<QUuid> uuid(const QVariant& stored);
// How a UUID is stored: upper case, without braces.
QString uuidText(const QUuid& id);

} // namespace SettingValues

namespace SettingKeys {

// Every key name declared so far in this process, in the order of
// declaration, repeats included: a name declared twice is two features
// sharing one stored value. Any thread.
QStringList declared();
void declare(const char* name);

} // namespace SettingKeys

// One user-defaults key of a feature: its stored name, what it reads as when
// nothing valid is stored, and the range or check a stored value must pass.
// Each feature declares its keys once, in one header, and reads and writes
// them through Settings::get() and Settings::set(); the stored name and the
// stored form of each value stay as the program has always written them.
// Declared at namespace scope (the declaration records the name for the
// uniqueness check); immutable afterwards, any thread.
template <typename T> class SettingKey {
public:
    using Value = T;
    // A check that a stored, converted value is one this key can take.
    using Check = bool (*)(const T&);

    SettingKey(const char* name, T fallback, Check check = nullptr)
        : m_name(name), m_default(std::move(fallback)), m_check(check)
    {
        SettingKeys::declare(name);
    }

    SettingKey(const char* name, T fallback, SettingRange<T> range) requires std::is_arithmetic_v<T>
        : m_name(name), m_default(std::move(fallback)), m_range(range)
    {
        SettingKeys::declare(name);
    }

    SettingKey(const char* name, T fallback, SettingWords<T> words) requires std::is_enum_v<T>
        : m_name(name), m_default(fallback), m_words(words)
    {
        SettingKeys::declare(name);
    }

    QString name() const { return QString::fromLatin1(m_name); }
    const T& defaultValue() const { return m_default; }

    // What a stored value reads as; none when it is missing, of another kind,
    // or fails the key's check (a number outside a clamping range is clamped).
    std::optional<T> read(const QVariant& stored) const
    {
        if (!stored.isValid())
            return std::nullopt;
        std::optional<T> value = convert(stored);
        if (value && m_check && !m_check(*value))
            return std::nullopt;
        return value;
    }

    // The value as the settings file keeps it.
    QVariant toStored(const T& value) const
    {
        if constexpr (std::is_enum_v<T>)
            return m_words.toWord ? QVariant(m_words.toWord(value)) : QVariant();
        else if constexpr (std::is_same_v<T, QUuid>)
            return SettingValues::uuidText(value);
        else
            return QVariant::fromValue(value);
    }

private:
    std::optional<T> convert(const QVariant& stored) const
    {
        if constexpr (std::is_same_v<T, bool>) {
            return SettingValues::boolean(stored);
        } else if constexpr (std::is_enum_v<T>) {
            const std::optional<QString> word = SettingValues::text(stored);
            if (!word || !m_words.fromWord)
                return std::nullopt;
            return m_words.fromWord(*word);
        } else if constexpr (std::is_integral_v<T>) {
            const std::optional<qlonglong> value = SettingValues::integer(stored);
            if (!value)
                return std::nullopt;
            const qlonglong low = m_range ? qlonglong(m_range->min) : qlonglong(std::numeric_limits<T>::min());
            const qlonglong high = m_range ? qlonglong(m_range->max) : qlonglong(std::numeric_limits<T>::max());
            if (*value >= low && *value <= high)
                return T(*value);
            if (m_range && m_range->outside == OutOfRange::useDefault)
                return std::nullopt;
            return T(std::clamp(*value, low, high));
        } else if constexpr (std::is_floating_point_v<T>) {
            const std::optional<double> value = SettingValues::number(stored);
            if (!value)
                return std::nullopt;
            if (!m_range || (*value >= m_range->min && *value <= m_range->max))
                return T(*value);
            if (m_range->outside == OutOfRange::useDefault)
                return std::nullopt;
            return T(std::clamp<double>(*value, m_range->min, m_range->max));
        } else if constexpr (std::is_same_v<T, QString>) {
            return SettingValues::text(stored);
        } else if constexpr (std::is_same_v<T, QByteArray>) {
            return SettingValues::bytes(stored);
        } else if constexpr (std::is_same_v<T, QStringList>) {
            return SettingValues::list(stored);
        } else if constexpr (std::is_same_v<T, QUuid>) {
            return SettingValues::uuid(stored);
        } else {
            static_assert(!sizeof(T), "no stored form for this type");
        }
    }

    const char* m_name;
    T m_default;
    Check m_check = nullptr;
    std::optional<SettingRange<T>> m_range;
    SettingWords<T> m_words;
};

} // namespace vesperon
