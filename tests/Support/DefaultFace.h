#pragma once

#include <Platform/Desktop/InstalledFonts.h>

#include <QString>

namespace vesperon::test {

// The face new songs and passages are written with must be the bold Korean
// face Linux installs, found under the name the files store.
inline bool isBoldNotoKorean(const QString& fontName)
{
    const std::optional<InstalledFont> face = InstalledFonts::find(fontName);
    return face && face->family == QStringLiteral("Noto Sans CJK KR") && face->weight == 700 && !face->italic;
}

} // namespace vesperon::test
