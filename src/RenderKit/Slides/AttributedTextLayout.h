#pragma once

#include <SongKit/Text/AttributedString.h>

#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <limits>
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
// The cost grows with the text laid out, never faster: a height limit stops
// the layout at the first line that ends below it, so a text far taller than
// anything can show (a whole book pasted into one box) costs what the limit
// lets through. Paragraphs are taken one at a time, and one longer than a few
// thousand characters is handed to Qt in growing pieces until its lines reach
// the limit; a text laid out at a scale is scaled only as far as it is laid
// out. Lines above the limit are exactly those of the whole text.
//
// Built and used on one thread at a time; any thread.
class AttributedTextLayout {
public:
    // Without a limit every line is laid out; with one, only as far down as
    // the first line whose bottom lies below `heightLimit` (layout units from
    // the top; not a number counts as no limit). `scale`: laid out as
    // scaled(text, scale) would be.
    AttributedTextLayout(const AttributedString& text, double width,
                         double heightLimit = std::numeric_limits<double>::infinity(), double scale = 1);
    ~AttributedTextLayout();
    AttributedTextLayout(const AttributedTextLayout&) = delete;
    AttributedTextLayout& operator=(const AttributedTextLayout&) = delete;

    // The height of the text at a width, without keeping the layout.
    static double heightOf(const AttributedString& text, double width);
    // The text with fonts, line spacing, paragraph spacing and line heights
    // multiplied by `factor`; tracking, indents, shadow and outline as they were.
    static AttributedString scaled(const AttributedString& text, double factor);

    // The face used when a font is missing or lacks a character.
    static QString koreanFallbackFamily();
    // The family whose glyphs draw Korean text set in the named font, as the
    // font configuration resolves it for slides: for a missing font, the face
    // that stands in. What warnings about a missing font name.
    static QString drawnFamily(const QString& fontName);

    // The text as laid out, at its scale: all of it when the layout is
    // complete, else its beginning, as far as it was laid out.
    const AttributedString& text() const { return m_text; }
    double width() const { return m_width; }
    // From the top of the first line to the bottom of the last laid out:
    // beyond the height limit when the limit cut the text.
    double height() const { return m_height; }
    // Whether every line of the text is laid out: false when the height limit
    // left some of it out.
    bool isComplete() const { return m_complete; }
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

    // What the layouts made in this process so far handed to Qt's line
    // breaker: layouts, characters and lines (pieces of a long paragraph laid
    // out again count each time). Any thread.
    struct Work {
        quint64 layouts = 0;
        quint64 characters = 0;
        quint64 lines = 0;
    };
    static Work work();

private:
    struct Paragraph {
        std::unique_ptr<QTextLayout> layout;
        qsizetype start = 0;
    };
    struct ParagraphLines {
        std::unique_ptr<QTextLayout> layout;
        // The bottom of its last line laid out.
        double bottom = 0;
        // Lines stopped at the height limit before the paragraph's end.
        bool stopped = false;
        // Where the paragraph ends, its break included; -1 when it stopped
        // before its end was looked for.
        qsizetype end = -1;
    };

    void layOut(const AttributedString& source, double scale);
    // The paragraph at `start` of `source`, its attributes scaled, its first
    // line's top at `top`; `first`: the scaled attributes of its first character.
    ParagraphLines layOutParagraph(const AttributedString& source, double scale, qsizetype start,
                                   const TextAttributes& first, const ParagraphStyle& style, bool firstParagraph,
                                   double top, double dpi) const;
    bool drawsFromGlyphCache(const Paragraph& paragraph, const QPainter& painter) const;
    void forEachGlyphRun(const Paragraph& paragraph,
                         const std::function<void(const TextAttributes&, const QGlyphRun&)>& visit) const;
    void drawWithShadows(QPainter& painter, const QPointF& topLeft) const;
    void drawLines(QPainter& painter, const QPointF& topLeft) const;

    AttributedString m_text;
    double m_width = 0;
    double m_heightLimit = 0;
    double m_height = 0;
    bool m_complete = true;
    double m_largestFontSize = 0;
    std::vector<Paragraph> m_paragraphs;
};

} // namespace vesperon
