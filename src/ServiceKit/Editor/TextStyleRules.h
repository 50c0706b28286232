#pragma once

#include <SongKit/Model/TextElement.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesperon {

// The inspector's text-style rules apart from widgets: whether a box's font
// is missing on this computer, the entries of the font menu, and what the
// shadow and outline switches store. Pure apart from the remembered answers
// of FontAvailability; any thread.
namespace TextStyleRules {

// The font name the box is drawn with: its first run's, else its style's.
QString currentFontName(const TextElement& element);

// Present when the name is empty, installed as it is or without its spaces,
// or one of the installed families lower-cased.
bool isFontMissing(const QString& name, const QSet<QString>& lowercasedFamilies);

struct FontMenuEntry {
    QString title;
    bool enabled = true;
    bool checked = false;
    // Followed by a separator.
    bool separatorAfter = false;

    bool operator==(const FontMenuEntry&) const = default;
};

// A name that is no installed family comes first, disabled and checked;
// then every family, the current one checked.
QList<FontMenuEntry> fontMenu(const QString& current, const QStringList& families);

// The outline after the switch: its width kept when positive, else 4; its
// colour kept, else black.
std::optional<TextStroke> switchedStroke(const std::optional<TextStroke>& stroke, bool on);
// The outline after a colour is picked: never thinner than 1.
TextStroke recolouredStroke(const std::optional<TextStroke>& stroke, const RVColor& color);

} // namespace TextStyleRules

} // namespace vesperon
