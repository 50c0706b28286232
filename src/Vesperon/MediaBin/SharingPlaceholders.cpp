/*
 * Two empty widgets, each with an object name to be found by; the capture one also caps its width
 * at 380 pixels.
 */
#include "SharingPlaceholders.h"

namespace vesperon {

CaptureCell::CaptureCell(LiveController&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("captureCell"));
    setMaximumWidth(380);
}

WebPageCell::WebPageCell(LiveController&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("webPageCell"));
}

} // namespace vesperon

#include "moc_SharingPlaceholders.cpp"
