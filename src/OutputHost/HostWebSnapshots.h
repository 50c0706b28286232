#pragma once

#include "OutputHostProtocol.h"
#include "PreviewPacer.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

namespace vesperon {

class WebPageSnapshots;

// The web page's snapshots, which the web page process hands the output
// host, on their way to the control window's web page card: every new
// snapshot (or none, when the page went) goes to the controller scaled to
// the card's need, at most one per interval and only as fast as the
// controller takes them, the latest last; a controller that arrives is given
// the current one. Main thread.
class HostWebSnapshots : public QObject {
public:
    static constexpr std::chrono::milliseconds snapshotInterval{500};

    // offer: sends an event the controller may do without; false when it was not sent.
    HostWebSnapshots(WebPageSnapshots& snapshots, std::function<bool(const OutputHostProtocol::Event&)> offer,
                     std::chrono::milliseconds interval = snapshotInterval, QObject* parent = nullptr);

    // A new controller said hello: it has no snapshot of this host's yet.
    void controllerArrived();

private:
    QPointer<WebPageSnapshots> m_snapshots;
    std::function<bool(const OutputHostProtocol::Event&)> m_offer;
    PreviewPacer m_pacer;
};

} // namespace vesperon
