/*
 * Keeps one shared standard theme, built on first use by `sanctuary()`.
 */
#include "SlideTheme.h"

namespace vesperon {

const SlideTheme& SlideTheme::sanctuary()
{
    static const SlideTheme theme{true, true, 0.4, 0.0, std::nullopt, RVColor::black};
    return theme;
}

} // namespace vesperon
