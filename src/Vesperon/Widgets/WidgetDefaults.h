#pragma once

#include <ServiceKit/Settings/SettingsStore.h>

namespace vesperon {

class UpdateController;

// What the widget-free stores ask of the views: the dark look for a theme, the
// logo's file dialog and the update refusal's alert. The application installs
// them once, before the stores load.
namespace WidgetDefaults {

// The palette of the one Fusion style for the theme; system and light leave
// the platform's look as it is. Needs a QApplication.
void applyTheme(SettingsStore::Theme theme);

void install(SettingsStore& settings);
void install(UpdateController& updates);

} // namespace WidgetDefaults
} // namespace vesperon
