/*
 * Answers what the text inspector shows and stores for fonts and outlines, each result derived
 * from the arguments and, for fonts, from FontAvailability.
 */
#include "TextStyleRules.h"

#include <SongKit/Text/FontAvailability.h>

#include <cmath>

namespace vesperon::TextStyleRules {

QString currentFontName(const TextElement& element)
{
    return element.primaryFontName().value_or(element.style().fontName);
}

bool isFontMissing(const QString& name, const QSet<QString>& lowercasedFamilies)
{
    if (name.isEmpty() || FontAvailability::isInstalled(name))
        return false;
    QString unspaced = name;
    unspaced.remove(u' ');
    if (FontAvailability::isInstalled(unspaced))
        return false;
    // Only the name is lower-cased here, so the set must already hold lower-case names or a
    // present family counts as missing.
    return !lowercasedFamilies.contains(name.toLower());
}

QList<FontMenuEntry> fontMenu(const QString& current, const QStringList& families)
{
    QList<FontMenuEntry> entries;
    // The match is exact and case-sensitive; an empty name also lands here as a blank, disabled
    // first entry.
    if (!families.contains(current))
        entries << FontMenuEntry{current, false, true, true};
    for (const QString& family : families)
        entries << FontMenuEntry{family, true, family == current, false};
    return entries;
}

std::optional<TextStroke> switchedStroke(const std::optional<TextStroke>& stroke, bool on)
{
    // Off drops width and colour together, so switching on again from that result starts at 4 and
    // black.
    if (!on)
        return std::nullopt;
    // A width that is no number fails the comparison too.
    const double width = stroke && stroke->width > 0 ? stroke->width : 4;
    return TextStroke{width, stroke ? stroke->color : RVColor::black};
}

TextStroke recolouredStroke(const std::optional<TextStroke>& stroke, const RVColor& color)
{
    // A width of 0.5, one that is no number, or no outline at all gives 1, so picking a colour
    // also creates the outline.
    return TextStroke{stroke && stroke->width > 1 ? stroke->width : 1, color};
}

} // namespace vesperon::TextStyleRules
