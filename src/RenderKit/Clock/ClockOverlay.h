#pragma once

#include "ClockState.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace vesperon {

// The clock and countdown picture that the audience view keeps above the
// slide. It holds the state to show and remembers the text of its last
// drawing, so the host's once-a-second check redraws only when the text
// changed: a clock without seconds once a minute, a frozen countdown never.
// The geometry is a pure function (placements) that tests table. Main thread.
class ClockOverlay {
public:
    // One text and where it goes, in the picture's coordinates (y down).
    struct Placement {
        QString text;
        double fontSize = 0;
        QRectF rect;

        bool operator==(const Placement&) const = default;
    };

    static constexpr double minimumFontSize = 12;

    const ClockState& state() const { return m_state; }
    // A different state asks for a redraw; an equal one changes nothing. Returns whether it asked.
    bool setState(const ClockState& state);
    bool needsDisplay() const { return m_needsDisplay; }
    // The host asks for a redraw (its size changed).
    void setNeedsDisplay() { m_needsDisplay = true; }

    // The displayed text at the last drawing; nothing before the first.
    const std::optional<QString>& drawnText() const { return m_drawnText; }
    QString displayedText(const QDateTime& now) const { return m_state.displayedText(now); }
    // The host's tick: something asked for a redraw, nothing was drawn yet, or the text moved on.
    bool needsRedraw(const QDateTime& now) const;

    // Draws the texts for now into a picture of that size. A size of 1 or less
    // either way draws nothing and keeps drawnText.
    void draw(QPainter& painter, const QSizeF& size, const QDateTime& now);
    // A transparent picture of that size with the texts drawn.
    QImage picture(const QSize& size, const QDateTime& now);

    // What draw puts where: the clock first, then the countdown (which covers
    // the clock when both share a corner).
    static QList<Placement> placements(const ClockState& state, const QSizeF& size, const QDateTime& now);
    // One text at a corner with a font height of fraction × the picture's height in whole pixels,
    // at least 12, shrunk to fit between the margins but never below 12.
    static Placement place(const QString& text, ClockState::Corner corner, double heightFraction, const QSizeF& size);
    static QFont font(double size);

private:
    ClockState m_state;
    std::optional<QString> m_drawnText;
    bool m_needsDisplay = true;
};

} // namespace vesperon
