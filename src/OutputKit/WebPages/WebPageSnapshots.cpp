/*
 * Keeps the process's one shared picture and signals its changes.
 */
#include "WebPageSnapshots.h"

namespace vesperon {

WebPageSnapshots& WebPageSnapshots::shared()
{
    static WebPageSnapshots snapshots;
    return snapshots;
}

void WebPageSnapshots::setImage(const QImage& image)
{
    if (image.isNull() && m_image.isNull())
        return;
    // Compares cache keys, not pixels: a separately built image with equal pixels counts as
    // another picture.
    if (!image.isNull() && image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    emit changed();
}

} // namespace vesperon

#include "moc_WebPageSnapshots.cpp"
