#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vesperon {

// One case of an enum as the program spells it: the word stored in files and
// settings (plain ASCII; empty when the case is never stored) and the Korean
// label the operator reads (UTF-8; empty when the case is never shown).
template <typename E> struct EnumCase {
    E value;
    std::string_view word;
    std::string_view label = {};
};

// The cases of an enum in their order, looked up both ways. A value not in the
// table has no word and no label; a word not in the table is no value, and the
// caller keeps its own fallback. Constant; any thread.
template <typename E, std::size_t N> class EnumTable {
public:
    using Case = EnumCase<E>;

    constexpr explicit EnumTable(const Case (&cases)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            m_cases[i] = cases[i];
    }

    constexpr const std::array<Case, N>& cases() const { return m_cases; }

    QList<E> values() const
    {
        QList<E> values;
        values.reserve(qsizetype(N));
        for (const Case& c : m_cases)
            values.append(c.value);
        return values;
    }

    QString word(E value) const
    {
        const Case* c = find(value);
        return c ? QString::fromLatin1(c->word.data(), qsizetype(c->word.size())) : QString();
    }

    QString label(E value) const
    {
        const Case* c = find(value);
        return c ? QString::fromUtf8(c->label.data(), qsizetype(c->label.size())) : QString();
    }

    std::optional<E> fromWord(QStringView word) const
    {
        if (word.isEmpty())
            return std::nullopt;
        for (const Case& c : m_cases)
            if (QLatin1StringView(c.word.data(), qsizetype(c.word.size())) == word)
                return c.value;
        return std::nullopt;
    }

private:
    constexpr const Case* find(E value) const
    {
        for (const Case& c : m_cases)
            if (c.value == value)
                return &c;
        return nullptr;
    }

    std::array<Case, N> m_cases{};
};

// makeEnumTable<Fit>({{Fit::fill, "fill", "화면 채우기"}, …}): the count comes from the list.
template <typename E, std::size_t N> constexpr EnumTable<E, N> makeEnumTable(const EnumCase<E> (&cases)[N])
{
    return EnumTable<E, N>(cases);
}

} // namespace vesperon
