/*
 * Keeps finished fonts by face name and size, so that a repeated request need not build the font
 * again. One mutex guards the shared table and is held only while the table is used, not while a
 * face is looked up or a font is made.
 */
#include "FontCache.h"

#include <SongKit/Text/FontAvailability.h>

#include <QHash>
#include <QMutex>

namespace vesperon::FontCache {

namespace {

constexpr qsizetype maximumCount = 1024;

struct State {
    QMutex mutex;
    QHash<QString, QFont> fonts;
};

State& state()
{
    static State s;
    return s;
}

QFont makeFont(const InstalledFont& face, double size)
{
    QFont font(face.family);
    if (!face.styleName.isEmpty())
        font.setStyleName(face.styleName);
    font.setWeight(QFont::Weight(face.weight));
    font.setItalic(face.italic);
    // A size of 0 or less leaves the font at its default size.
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
    // 17 significant digits keep any two different sizes apart in the key.
    const QString key = name + u'|' + QString::number(size, 'g', 17);
    State& s = state();
    {
        QMutexLocker lock(&s.mutex);
        auto it = s.fonts.constFind(key);
        if (it != s.fonts.cend())
            return *it;
    }
    const std::optional<InstalledFont> face = FontAvailability::installedFont(name);
    if (!face)
        return std::nullopt;
    const QFont made = makeFont(*face, size);
    QMutexLocker lock(&s.mutex);
    // Checked before the insert, so the table can reach 1025 entries; the next insert then empties
    // it first.
    if (s.fonts.size() > maximumCount)
        s.fonts.clear();
    s.fonts.insert(key, made);
    return made;
}

qsizetype count()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.fonts.size();
}

void clear()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.fonts.clear();
}

} // namespace vesperon::FontCache
