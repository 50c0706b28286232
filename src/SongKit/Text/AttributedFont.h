#pragma once

#include <QString>

namespace vesperon {

// The font attribute of attributed text: the font's name exactly as the text
// names it (family, full or PostScript name), its size and the bold and italic
// traits that RTF carries beside the name. The name is kept even when this
// machine lacks the font, so text that passes through keeps naming it; only
// drawing picks a stand-in. Plain value, any thread.
struct AttributedFont {
    QString name;
    double pointSize = 12;
    bool bold = false;
    bool italic = false;

    bool operator==(const AttributedFont&) const = default;

    // The same font at another size.
    AttributedFont withSize(double size) const;

    // The platform's user-interface font at that size.
    static AttributedFont systemFont(double pointSize);
};

} // namespace vesperon
