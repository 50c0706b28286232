#include "FontCache.h"

#include <SongKit/Text/FontAvailability.h>

#include <Platform/Core/BoundedCache.h>

namespace vesperon::FontCache {

namespace {

// Emptied whole once it holds more than 1,024 fonts, that is when the 1,026th
// distinct font is stored.
constexpr qsizetype maximumCount = 1024;

BoundedCache<QString, QFont>& fonts()
{
    static BoundedCache<QString, QFont> cache(CacheEviction::wholeCache, CacheLimits{maximumCount + 1});
    return cache;
}

QFont makeFont(const InstalledFont& face, double size)
{
    QFont font(face.family);
    if (!face.styleName.isEmpty())
        font.setStyleName(face.styleName);
    font.setWeight(QFont::Weight(face.weight));
    font.setItalic(face.italic);
    if (size > 0)
        font.setPointSizeF(size);
    return font;
}

} // namespace

std::optional<QFont> font(const QString& name, double size)
{
    // Asked before this cache's lock is taken: the two locks are never held together.
    if (!FontAvailability::isInstalled(name))
        return std::nullopt;
    const QString key = name + u'|' + QString::number(size, 'g', 17);
    if (std::optional<QFont> held = fonts().value(key))
        return held;
    const std::optional<InstalledFont> face = FontAvailability::installedFont(name);
    if (!face)
        return std::nullopt;
    const QFont made = makeFont(*face, size);
    fonts().insert(key, made);
    return made;
}

qsizetype count()
{
    return fonts().count();
}

void clear()
{
    fonts().clear();
}

} // namespace vesperon::FontCache
