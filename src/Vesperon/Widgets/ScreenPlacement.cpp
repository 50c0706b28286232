#include "ScreenPlacement.h"

#include <algorithm>

namespace vesperon::ScreenPlacement {

namespace {

// The start of a span of `length` moved the least it must to lie within
// [low, low + room); a span longer than the room starts at low.
int within(int start, int length, int low, int room)
{
    if (length >= room)
        return low;
    return std::clamp(start, low, low + room - length);
}

} // namespace

QRect inside(const QRect& frame, const QRect& screen)
{
    if (screen.isEmpty())
        return frame;
    const int width = std::min(frame.width(), screen.width());
    const int height = std::min(frame.height(), screen.height());
    return QRect(within(frame.x(), width, screen.x(), screen.width()),
                 within(frame.y(), height, screen.y(), screen.height()), width, height);
}

QRect below(const QRect& anchor, const QSize& size, const QRect& screen)
{
    QRect frame(QPoint(anchor.x() + anchor.width() / 2 - size.width() / 2, anchor.y() + anchor.height()), size);
    const bool crossesBottom = frame.y() + size.height() > screen.y() + screen.height();
    const bool fitsAbove = anchor.y() - size.height() >= screen.y();
    if (!screen.isEmpty() && crossesBottom && fitsAbove)
        frame.moveTop(anchor.y() - size.height());
    return inside(frame, screen);
}

} // namespace vesperon::ScreenPlacement
