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
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        family = QGuiApplication::font().family();
    return AttributedFont{family, pointSize, false, false};
}

QFont AttributedFont::qFont(double logicalDpi) const
{
    QFont font;
    if (std::optional<QFont> installed = FontCache::font(name, pointSize)) {
        font = *installed;
    } else {
        font.setFamilies({name});
    }
    if (logicalDpi > 0 && pointSize > 0)
        font.setPointSizeF(pointSize * 72.0 / logicalDpi);
    if (bold)
        font.setBold(true);
    if (italic)
        font.setItalic(true);
    return font;
}

} // namespace vesperon
