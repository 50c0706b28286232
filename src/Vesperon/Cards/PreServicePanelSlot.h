#pragma once

#include <QWidget>

namespace vesperon {

class LiveController;

// Stands where the pre-service aids' panel goes under the clock card's clock
// section. Swap point: ClockPanelView constructs this; replace it with
// `new PreServicePanel(live, live.preService(), …)` when that panel lands.
class PreServicePanelSlot : public QWidget {
    Q_OBJECT
public:
    explicit PreServicePanelSlot(LiveController& live, QWidget* parent = nullptr);
};

// Stands for the sermon caption panel in the captions card. Swap point:
// RightCardColumn constructs this; replace it with
// `new SermonCaptionPanelView(live, live.captions(), …)` when that panel lands.
class CaptionsCardBody : public QWidget {
    Q_OBJECT
public:
    explicit CaptionsCardBody(LiveController& live, QWidget* parent = nullptr);
};

} // namespace vesperon
