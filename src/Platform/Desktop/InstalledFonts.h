#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// One face of a font that this machine has, as the system's font configuration
// describes it.
struct InstalledFont {
    QString family;
    QString styleName;
    QString fullName;
    QString postScriptName;
    int weight = 400; // OpenType weight, 100 (thin) to 900 (black)
    bool italic = false;

    bool operator==(const InstalledFont&) const = default;
};

// The fonts installed on this machine, asked by exact name. Font matching
// always answers with some font, so it cannot tell whether a name exists;
// this looks the name up in the list of installed faces instead.
// Any thread; blocks while the font configuration is read.
namespace InstalledFonts {

// The face whose family, full name or PostScript name is exactly `name`
// (case-sensitive). For a family name, its upright face closest to regular
// weight. None when no installed face has that name.
std::optional<InstalledFont> find(const QString& name);

// Every installed face, in the font configuration's order; a face with
// several family names is listed under its first.
QList<InstalledFont> all();

} // namespace InstalledFonts

} // namespace vesperon
