#pragma once

#include "DisplayProvider.h"

#include <QObject>

namespace vesperon {

// The displays as Qt's screens report them: the primary screen first, then
// the others in Qt's order. Watches screens being added and removed, moved
// and resized, and the primary screen changing, and raises onChanged once the
// change has been delivered. A screen whose identifier repeats one already
// listed is left out (and logged), so that identifiers stay unique. Main thread.
class ScreenDisplays final : public QObject, public DisplayProvider {
    Q_OBJECT

public:
    explicit ScreenDisplays(QObject* parent = nullptr);

    QList<DisplayScreen> screens() const override;
    std::optional<quint32> mainDisplay() const override;
    QPoint pointerPosition() const override;

private:
    void watch(QScreen* screen);
    void notify();
};

} // namespace vesperon
