#pragma once

#include "MessageState.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace vesperon {

// The notice picture the audience view keeps above the slide: a dark card in
// the middle that covers the lyrics, or a band near the bottom that leaves
// them visible, with the notice's text fitted inside. The host hands it the
// current notice only while the output draws it, so it never looks at the
// destination. Geometry and fitting are pure functions. Main thread.
class MessageOverlay {
public:
    struct Layout {
        QRectF box;
        double cornerRadius = 0;
        QRectF textRect;
        Qt::Alignment alignment = Qt::AlignHCenter;
        QString text;
        double fontSize = 0;
        // The text fits at fontSize; otherwise it is cut off at the text rectangle.
        bool fits = true;
    };

    static constexpr double minimumFontSize = 12;

    const MessageState& state() const { return m_state; }
    // A different notice (text, style, visibility or destination) asks for a redraw. Returns whether it asked.
    bool setState(const MessageState& state);
    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay() { m_needsDisplay = true; }

    void draw(QPainter& painter, const QSizeF& size);
    QImage picture(const QSize& size);

    // Nothing when the notice is not showing or the size is 1 or less either way.
    static std::optional<Layout> layout(const MessageState& state, const QSizeF& size);
    // The box inset by 14 % (card) or 20 % (band) of its height, and sideways by
    // at least 3 % of its width.
    static QRectF textRect(MessageState::Style style, const QRectF& box);
    // The largest size from the rectangle's height down to 12 at which the
    // wrapped text is no wider and no higher than the rectangle; 12 when none.
    // Measures the text at most 13 times whatever its length.
    static double fittedFontSize(const QString& text, const QRectF& rect);
    static bool fits(const QString& text, double fontSize, const QRectF& rect);
    static QFont font(double size);

private:
    MessageState m_state;
    bool m_needsDisplay = true;
};

} // namespace vesperon
