#pragma once

#include <Platform/Desktop/InstalledFonts.h>

#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// Whether a named font exists on this machine. Songs name fonts chosen on
// other computers; a font that is missing here must keep its name, so callers
// ask before they trust a name. Answers are remembered for the life of the
// process: a name is looked up once, and a font installed later stays missing
// until restart. Any thread; blocks only for the first lookup of a name.
namespace FontAvailability {

// The lookup behind the answers: the installed face of a name, or none.
using Lookup = std::function<std::optional<InstalledFont>(const QString& name)>;

// True when a face whose family, full or PostScript name is exactly `name`
// (case-sensitive) is installed.
bool isInstalled(const QString& name);

// The installed face of a name, asked of the lookup each time (FontCache keeps
// the fonts made from it). None when `isInstalled` says no.
std::optional<InstalledFont> installedFont(const QString& name);

// Puts another font service in place of the machine's installed fonts (an
// empty function restores them) and forgets every remembered answer.
void setLookup(Lookup lookup);

} // namespace FontAvailability

} // namespace vesperon
