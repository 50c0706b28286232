#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace vesperon {

// Fonts made from installed faces, by name and size, so that drawing every run
// of every slide does not ask the font configuration again. Bounded: when it
// holds more than 1,024 fonts it is emptied whole before the next one is
// stored. Any thread; its lock is never held together with FontAvailability's.
namespace FontCache {

// The installed font of that name at that point size; none when the machine
// lacks the font (then nothing is stored).
std::optional<QFont> font(const QString& name, double size);

// How many fonts the cache holds now.
qsizetype count();

// Empties the cache.
void clear();

} // namespace FontCache

} // namespace vesperon
