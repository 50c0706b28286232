#include "PreServicePanelSlot.h"

namespace vesperon {

// Both stand empty: their panels bring their own texts.
PreServicePanelSlot::PreServicePanelSlot(LiveController&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("preServicePanel"));
}

CaptionsCardBody::CaptionsCardBody(LiveController&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sermonCaptionPanel"));
    setMinimumHeight(24);
}

} // namespace vesperon

#include "moc_PreServicePanelSlot.cpp"
