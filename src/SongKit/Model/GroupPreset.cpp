/*
 * Holds the table of built-in group kinds, finds a kind from a typed name, and converts a kind to
 * and from JSON. Equality, hashing and lookup all pass names through canonical(), so composed and
 * decomposed spellings behave alike. The default kind is taken from the table by position.
 */
#include "GroupPreset.h"

#include "GroupPalette.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>

#include <QHashFunctions>

namespace vesperon {

namespace {

QString canonical(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Only spaces and tabs: a name that ends in a line break is not a kind's name.
bool isSpaceOrTab(char16_t c)
{
    // A tab is a control character in Unicode, not a space separator, so it needs its own test.
    return c == u'\t' || QChar::category(char32_t(c)) == QChar::Separator_Space;
}

QString trimmedSpacesAndTabs(const QString& text)
{
    // All space separators lie in the Basic Multilingual Plane.
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The begin < end checks stop both loops on text made only of blanks, which yields an empty
    // string.
    while (begin < end && isSpaceOrTab(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

bool GroupPreset::operator==(const GroupPreset& other) const
{
    return color == other.color && canonical(name) == canonical(other.name);
}

// Hashes the composed name, because operator== compares that form.
size_t qHash(const GroupPreset& preset, size_t seed) noexcept
{
    return qHashMulti(seed, canonical(preset.name), preset.color);
}

const QList<GroupPreset>& GroupPreset::standard()
{
    // "Group" has to stay last: defaultPreset() returns the last entry.
    static const QList<GroupPreset> kinds{
        {QStringLiteral("Verse 1"), GroupPalette::blue},   {QStringLiteral("Verse 2"), GroupPalette::green},
        {QStringLiteral("Verse 3"), GroupPalette::teal},   {QStringLiteral("Verse 4"), GroupPalette::yellow},
        {QStringLiteral("Pre-Cho"), GroupPalette::orange}, {QStringLiteral("Chorus 1"), GroupPalette::red},
        {QStringLiteral("Chorus 2"), GroupPalette::plum},  {QStringLiteral("Bridge 1"), GroupPalette::white},
        {QStringLiteral("Tag"), GroupPalette::black},      {QStringLiteral("Ending"), GroupPalette::brown},
        {QStringLiteral("Group"), GroupPalette::grey},
    };
    return kinds;
}

const GroupPreset& GroupPreset::defaultPreset()
{
    return standard().last();
}

std::optional<GroupPreset> GroupPreset::matching(const QString& name)
{
    // Only the ends are trimmed: " chorus 1" followed by a tab finds "Chorus 1", while "chorus  1"
    // with two inner spaces finds nothing.
    const QString wanted = canonical(trimmedSpacesAndTabs(name).toLower());
    for (const GroupPreset& kind : standard()) {
        if (canonical(kind.name.toLower()) == wanted)
            return kind;
    }
    return std::nullopt;
}

void GroupPreset::write(JsonWriter& out) const
{
    out.beginObject();
    out.key("color");
    color.write(out);
    out.key("name");
    out.value(name);
    out.endObject();
}

GroupPreset GroupPreset::read(const JsonReader& in)
{
    // Braces evaluate left to right, so a missing name is reported before a faulty color.
    return GroupPreset{in.string("name"), RVColor::read(in.object("color"))};
}

} // namespace vesperon
