/*
 * Supplies the default text style, built on the first call and then shared.
 */
#include "TextStyle.h"

namespace vesperon {

const TextStyle& TextStyle::fallback()
{
    static const TextStyle style{QStringLiteral("Helvetica"), 48, RVColor{1, 1, 1, 1}, TextAlignment::center,
                                 1, 0, 0};
    return style;
}

} // namespace vesperon
