/*
 * Looks on disk at each call, using the bare path of a URL without the file scheme and treating an
 * empty path as absent.
 */
#include "Picture.h"

#include <QFileInfo>

namespace vesperon {

bool Picture::exists() const
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace vesperon
