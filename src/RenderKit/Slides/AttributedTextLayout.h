#pragma once

#include <SongKit/Text/AttributedString.h>

#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace vesperon {

// Attributed text laid out at one width with QTextLayout, as slides draw it:
// one point of the song's coordinate space per layout unit, font leading
// included in every line, paragraph styles' line heights and spacing applied,
// and Korean broken between words (syllables of one word stay together; only a
// word wider than the line breaks inside). Fonts the machine lacks fall back to
// a Korean-capable face. Drawing adds each run's outline (a percentage of the
// font size, negative filling the letters too) and shadow.
//
// Built and used on one thread at a time; any thread.
class AttributedTextLayout {
public:
    AttributedTextLayout(const AttributedString& text, double width);
    ~AttributedTextLayout();
    AttributedTextLayout(const AttributedTextLayout&) = delete;
    AttributedTextLayout& operator=(const AttributedTextLayout&) = delete;

    // The height of the text at a width, without keeping the layout.
    static double heightOf(const AttributedString& text, double width);

    // The face used when a font is missing or lacks a character.
    static QString koreanFallbackFamily();
    // The family whose glyphs draw Korean text set in the named font, as the
    // font configuration resolves it for slides: for a missing font, the face
    // that stands in. What warnings about a missing font name.
    static QString drawnFamily(const QString& fontName);

    const AttributedString& text() const { return m_text; }
    double width() const { return m_width; }
    // From the top of the first line to the bottom of the last.
    double height() const { return m_height; }
    // The inked part of the lines: their natural widths where alignment put them.
    QRectF lineBounds() const;
    // The text of each line as broken, in order.
    QStringList lineTexts() const;
    // The glyphs as laid out, with the faces that draw them.
    QList<QGlyphRun> glyphRuns() const;

    // Draws with the top left of the layout at `topLeft` in the painter's
    // coordinates. Shadows follow the painter's scale, so a slide looks the
    // same at every size.
    void draw(QPainter& painter, const QPointF& topLeft) const;

private:
    struct Paragraph {
        std::unique_ptr<QTextLayout> layout;
        qsizetype start = 0;
    };

    void layOut();
    bool drawsFromGlyphCache(const Paragraph& paragraph, const QPainter& painter) const;
    void forEachGlyphRun(const Paragraph& paragraph,
                         const std::function<void(const TextAttributes&, const QGlyphRun&)>& visit) const;
    void drawWithShadows(QPainter& painter, const QPointF& topLeft) const;
    void drawLines(QPainter& painter, const QPointF& topLeft) const;

    AttributedString m_text;
    double m_width = 0;
    double m_height = 0;
    double m_largestFontSize = 0;
    std::vector<Paragraph> m_paragraphs;
};

} // namespace vesperon
