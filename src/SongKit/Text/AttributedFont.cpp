/*
 * Derives a resized copy of a font and finds the interface font.
 */
#include "AttributedFont.h"

#include <SongKit/Text/FontCache.h>
#include <QGuiApplication>

namespace vesperon {

AttributedFont AttributedFont::withSize(double size) const
{
    AttributedFont font = *this;
    font.pointSize = size;
    return font;
}

AttributedFont AttributedFont::systemFont(double pointSize)
{
    QString family = QStringLiteral("Sans Serif");
    // QGuiApplication::font() needs a GUI application; in a console program the generic family
    // stays.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        family = QGuiApplication::font().family();
    return AttributedFont{family, pointSize, false, false};
}

} // namespace vesperon
