#pragma once

#include <QImage>
#include <QObject>

#include <functional>

namespace vesperon {

// Where an output view gets the picture of a captured window: the program's
// window capture implements it, tests give a fake. A subscription is held per
// owner and ends with that owner; on subscribing the latest frame (possibly a
// null image) is delivered at once, later frames as they come and a null image
// when the capture stops. Main thread.
class WindowCaptureFeed {
public:
    using Delivery = std::function<void(const QImage& frame)>;

    virtual ~WindowCaptureFeed() = default;

    // The last captured frame; a null image while nothing is captured.
    virtual QImage latestFrame() const = 0;
    // Replaces any earlier subscription of the same owner.
    virtual void subscribe(QObject* owner, Delivery delivery) = 0;
    virtual void unsubscribe(QObject* owner) = 0;
};

} // namespace vesperon
