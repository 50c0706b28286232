/*
 * Feeds web page snapshots through one pacer, both on change and when a controller arrives, so the
 * two paths share its interval limit.
 */
#include "HostWebSnapshots.h"

#include <OutputKit/WebPages/WebPageSnapshots.h>

namespace vesperon {

using namespace OutputHostProtocol;

// The preview is made only when the pacer calls back, and not at all when the offer function is
// empty, which counts as not sent.
HostWebSnapshots::HostWebSnapshots(WebPageSnapshots& snapshots, std::function<bool(const Event&)> offer,
                                   std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , m_snapshots(&snapshots)
    , m_offer(std::move(offer))
    , m_pacer(interval,
              [this](const QImage& snapshot) { return m_offer && m_offer(WebPageSnapshotEvent{previewOf(snapshot)}); })
{
    connect(&snapshots, &WebPageSnapshots::changed, this, [this] {
        // Null once the snapshots object is destroyed.
        if (m_snapshots)
            m_pacer.offer(m_snapshots->image());
    });
}

void HostWebSnapshots::controllerArrived()
{
    // None is worth telling too: the program may still show the last host's.
    if (m_snapshots)
        m_pacer.offer(m_snapshots->image());
}

} // namespace vesperon
