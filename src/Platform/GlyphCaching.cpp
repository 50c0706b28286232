/*
 * Sets Qt's glyph size limit through the process environment, leaving an existing value alone.
 */
#include "GlyphCaching.h"

#include <QByteArray>
#include <QtGlobal>

namespace vesperon::GlyphCaching {

void applyAtStartUp()
{
    if (!qEnvironmentVariableIsSet("QT_MAX_CACHED_GLYPH_SIZE"))
        qputenv("QT_MAX_CACHED_GLYPH_SIZE", QByteArray::number(kLargestKeptGlyph));
}

} // namespace vesperon::GlyphCaching
