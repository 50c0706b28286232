#pragma once

#include "CaptionLayout.h"
#include <RenderKit/Outputs/OutputState.h>

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace vesperon {

// The live caption band the audience view keeps near the bottom of the
// picture while captions are on for the audience: the caption set as the
// broadcast output sets it (bottom, medium) on a dark rounded plate. It holds
// only its text; the host asks for a redraw when the text changed. Main thread.
class CaptionOverlay {
public:
    struct Band {
        CaptionLayout layout;
        // The letters' rectangle, y down.
        QRectF textRect;
        // The dark plate around it.
        QRectF plate;
        double cornerRadius = 0;
    };

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    void draw(QPainter& painter, const QSizeF& size) const;
    QImage picture(const QSize& size) const;

    // The text the band shows for an output: the live caption (which the host
    // passes only while captions are on for the audience), but nothing while
    // the picture is black or a lower-third notice takes the bottom of it.
    static QString shownText(const OutputState& state, const QString& liveCaption);

    // Nothing when the text has no non-blank line or the size is 1 or less either way.
    static std::optional<Band> band(const QString& text, const QSizeF& size);

private:
    QString m_text;
};

} // namespace vesperon
