#pragma once

#include <QString>

namespace vesperon {

// What every translator does to a raw translation before it is shown: trims
// it, takes off a leading "Translation:", "번역:" or "English:" (each tried
// once, in that order, regardless of case), one pair of straight double
// quotes around the whole, and joins its lines with single spaces. An empty
// result means the answer held no translation. Pure; any thread.
QString cleanTranslation(const QString& raw);

} // namespace vesperon
