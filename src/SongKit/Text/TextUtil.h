#pragma once

#include <QString>

namespace vesperon::TextUtil {

// White space as the song model counts it: Unicode space separators (Zs), tab,
// U+000A…U+000D, next line U+0085, and the line and paragraph separators.
bool isWhiteSpace(char32_t c);
// The text without white space at either end.
QString trimmed(const QString& text);
// Nothing left after trimming.
bool isBlank(const QString& text);

} // namespace vesperon::TextUtil
