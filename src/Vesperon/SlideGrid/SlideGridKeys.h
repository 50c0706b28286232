#pragma once

#include <Platform/Settings/SettingKey.h>
#include <ServiceKit/SlideGrid/SlideGridRules.h>

// The slide grid's user defaults.
namespace vesperon::SlideGridKeys {

// The width of a slide's cell in points; the grid takes it into its allowed range.
inline const SettingKey<double> cellWidth("slideCellWidth", SlideGridRules::defaultCellWidth);

} // namespace vesperon::SlideGridKeys
