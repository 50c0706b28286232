#include "OverlayText.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vesperon::OverlayText {

namespace {

struct LaidLine {
    double width = 0;
    double height = 0;
    QList<QGlyphRun> runs; // positions relative to the line's own left and top
};

QList<LaidLine> layLines(const QString& text, const QFont& font, double wrapWidth)
{
    QList<LaidLine> lines;
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QStringList paragraphs = plain.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Without wrapping the paragraph stays one line, however wide.
            line.setLineWidth(wrapWidth > 0 ? wrapWidth : 1e7);
            line.setPosition(QPointF(0, 0));
            LaidLine laid;
            laid.width = line.naturalTextWidth();
            laid.height = line.height();
            laid.runs = line.glyphRuns();
            // Every line sits at y 0, so its glyph positions are relative to its own top.
            lines.append(laid);
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

QFont font(double pixelSize, QFont::Weight weight, Face face)
{
    // Noto Sans CJK carries the Korean letters; its monospaced cut stands in for
    // tabular figures, which Qt 6.4 cannot ask of a font.
    QFont result(face == Face::tabularDigits ? QStringLiteral("Noto Sans Mono CJK KR")
                                             : QStringLiteral("Noto Sans CJK KR"));
    result.setStyleHint(face == Face::tabularDigits ? QFont::Monospace : QFont::SansSerif);
    // Qt sets fonts in whole pixels; rounding down keeps a fitted text inside its room.
    const double bounded = std::isfinite(pixelSize) ? std::clamp(pixelSize, 1.0, 1e5) : 1.0;
    result.setPixelSize(int(std::floor(bounded)));
    result.setWeight(weight);
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

QSizeF measure(const QString& text, const QFont& font, double wrapWidth, double lineSpacing)
{
    const QList<LaidLine> lines = layLines(text, font, wrapWidth);
    double width = 0;
    double height = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        width = std::max(width, lines[i].width);
        height += lines[i].height + (i > 0 ? lineSpacing : 0);
    }
    return {width, height};
}

QPainterPath outlines(const QString& text, const QFont& font, const QRectF& rect, Qt::Alignment alignment,
                      double lineSpacing)
{
    QPainterPath path;
    double top = rect.top();
    const QList<LaidLine> lines = layLines(text, font, rect.width());
    for (const LaidLine& line : lines) {
        double left = rect.left();
        if (alignment & Qt::AlignHCenter)
            left += (rect.width() - line.width) / 2;
        else if (alignment & Qt::AlignRight)
            left += rect.width() - line.width;
        for (const QGlyphRun& run : line.runs) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                QPainterPath glyph = raw.pathForGlyph(glyphs[g]);
                glyph.translate(left + positions[g].x(), top + positions[g].y());
                path.addPath(glyph);
            }
        }
        top += line.height + lineSpacing;
    }
    return path;
}

} // namespace vesperon::OverlayText
