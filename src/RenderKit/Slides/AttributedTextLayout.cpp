#include "AttributedTextLayout.h"
#include "GlyphPictureCache.h"
#include <RenderKit/RenderKitLog.h>
#include "ShadowBlur.h"
#include "TextFormats.h"

#include <SongKit/Text/FontAvailability.h>

#include <QMutex>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// Qt's resolution for fonts laid out without a paint device; QTextLayout sizes
// the fonts of its formats with it.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace vesperon {

namespace {

bool isHangul(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0xAC00 && u <= 0xD7A3)     // syllables
           || (u >= 0x1100 && u <= 0x11FF)  // jamo
           || (u >= 0x3130 && u <= 0x318F)  // compatibility jamo
           || (u >= 0xA960 && u <= 0xA97F)  // jamo extended A
           || (u >= 0xD7B0 && u <= 0xD7FF); // jamo extended B
}

// A break at `position` would cut a Korean word: letters on both sides, one of
// them Hangul. Qt's line breaker allows a break between any two syllables.
bool cutsKoreanWord(const QString& text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return false;
    const QChar before = text.at(position - 1);
    const QChar after = text.at(position);
    if (before.isSpace() || after.isSpace())
        return false;
    return isHangul(before) || isHangul(after);
}

// The last place after white space within (start, end), or -1.
qsizetype lastSpaceBreak(const QString& text, qsizetype start, qsizetype end)
{
    for (qsizetype position = end - 1; position > start; --position) {
        if (text.at(position - 1).isSpace() && !text.at(position).isSpace())
            return position;
    }
    return -1;
}

// The paragraph's text without its terminating line break.
QString paragraphBody(const QString& text, const AttributedParagraph& paragraph)
{
    QString body = text.mid(paragraph.start, paragraph.length);
    if (body.endsWith(QStringLiteral("\r\n")))
        body.chop(2);
    else if (body.endsWith(u'\n') || body.endsWith(u'\r') || body.endsWith(QChar(0x2029)))
        body.chop(1);
    return body;
}

// Every slide of a song names its font again, on every output and render
// thread: one line per font and run says it all.
void noteMissingFont(const QString& requested)
{
    static QMutex mutex;
    static QSet<QString> noted;
    {
        const QMutexLocker locker(&mutex);
        if (noted.contains(requested))
            return;
        noted.insert(requested);
    }
    qCInfo(lcRenderKit) << "font" << requested << "not installed, drawn in"
                        << AttributedTextLayout::koreanFallbackFamily();
}

QFont withKoreanFallback(QFont font, const QString& requested)
{
    QStringList families = font.families();
    if (families.isEmpty())
        families = {font.family()};
    if (!requested.isEmpty() && !FontAvailability::isInstalled(requested)) {
        // A missing font must not leave its text to a face without Hangul:
        // the Korean face takes the name's place.
        noteMissingFont(requested);
        families = {AttributedTextLayout::koreanFallbackFamily()};
    } else if (!families.contains(AttributedTextLayout::koreanFallbackFamily())) {
        families.append(AttributedTextLayout::koreanFallbackFamily());
    }
    font.setFamilies(families);
    return font;
}

QList<QTextLayout::FormatRange> layoutFormats(const AttributedString& paragraph, double dpi)
{
    QList<QTextLayout::FormatRange> ranges = TextFormats::formatRanges(paragraph, dpi);
    const QList<AttributeRun>& runs = paragraph.runs();
    for (qsizetype i = 0; i < ranges.size() && i < runs.size(); ++i) {
        const std::optional<AttributedFont>& font = runs.at(i).attributes.font;
        const QString requested = font ? font->name : QStringLiteral("Helvetica");
        ranges[i].format.setFont(withKoreanFallback(ranges[i].format.font(), requested),
                                 QTextCharFormat::FontPropertiesAll);
    }
    return ranges;
}

} // namespace

QString AttributedTextLayout::koreanFallbackFamily()
{
    return QStringLiteral("Noto Sans CJK KR");
}

QString AttributedTextLayout::drawnFamily(const QString& fontName)
{
    // Asked of a real layout, not guessed from the name: font matching may
    // stand a different face in for a name, and only the glyphs tell.
    TextAttributes attributes;
    attributes.font = AttributedFont{fontName, 72, false, false};
    const AttributedTextLayout layout(AttributedString(QStringLiteral("가"), attributes), 1000);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.isEmpty() ? koreanFallbackFamily() : runs.first().rawFont().familyName();
}

AttributedTextLayout::AttributedTextLayout(const AttributedString& text, double width)
    : m_text(text), m_width(std::isfinite(width) ? std::max(width, 1.0) : 1.0)
{
    layOut();
}

AttributedTextLayout::~AttributedTextLayout() = default;

double AttributedTextLayout::heightOf(const AttributedString& text, double width)
{
    return AttributedTextLayout(text, width).height();
}

void AttributedTextLayout::layOut()
{
    m_paragraphs.clear();
    m_height = 0;
    if (m_text.isEmpty())
        return;
    const double dpi = qt_defaultDpiY() > 0 ? double(qt_defaultDpiY()) : 96.0;
    for (const AttributeRun& run : m_text.runs()) {
        if (run.attributes.font)
            m_largestFontSize = std::max(m_largestFontSize, run.attributes.font->pointSize);
    }
    if (m_largestFontSize <= 0)
        m_largestFontSize = 12;

    const QList<AttributedParagraph> paragraphs = m_text.paragraphs();
    double y = 0;
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const AttributedParagraph& paragraph = paragraphs.at(index);
        const ParagraphStyle& style = paragraph.style;
        const QString body = paragraphBody(m_text.string(), paragraph);
        const AttributedString attributed = m_text.substring(paragraph.start, body.size());
        const TextAttributes& first = m_text.attributes(paragraph.start);

        auto layout = std::make_unique<QTextLayout>(body);
        const AttributedFont baseFont =
            first.font.value_or(AttributedFont{QStringLiteral("Helvetica"), 12, false, false});
        layout->setFont(withKoreanFallback(TextFormats::font(baseFont, dpi), baseFont.name));
        layout->setTextOption(TextFormats::textOption(style));
        layout->setFormats(layoutFormats(attributed, dpi));
        layout->setCacheEnabled(true);

        if (index > 0)
            y += style.paragraphSpacingBefore;
        const double tail = style.tailIndent > 0 ? std::max(m_width - style.tailIndent, 0.0) : -style.tailIndent;
        bool firstLine = true;
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            const double indent = firstLine ? style.firstLineHeadIndent : style.headIndent;
            const double lineWidth = std::max(m_width - indent - tail, 1.0);
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            const qsizetype start = line.textStart();
            const qsizetype end = start + line.textLength();
            if (end < body.size() && cutsKoreanWord(body, end)) {
                const qsizetype at = lastSpaceBreak(body, start, end);
                if (at > start)
                    line.setNumColumns(int(at - start), lineWidth);
            }
            const double natural = line.ascent() + line.descent() + std::max(line.leading(), 0.0);
            double height = natural;
            if (style.lineHeightMultiple > 0)
                height *= style.lineHeightMultiple;
            if (style.minimumLineHeight > 0)
                height = std::max(height, style.minimumLineHeight);
            if (style.maximumLineHeight > 0)
                height = std::min(height, style.maximumLineHeight);
            if (!firstLine || index > 0)
                y += style.lineSpacing;
            // A taller line keeps its glyphs at the bottom, the extra room above.
            line.setPosition(QPointF(indent, y + (height - natural)));
            y += height;
            firstLine = false;
        }
        layout->endLayout();
        if (index + 1 < paragraphs.size())
            y += style.paragraphSpacing;
        m_paragraphs.push_back(Paragraph{std::move(layout), paragraph.start});
    }
    m_height = y;
}

QRectF AttributedTextLayout::lineBounds() const
{
    QRectF bounds;
    for (const Paragraph& paragraph : m_paragraphs) {
        for (int i = 0; i < paragraph.layout->lineCount(); ++i) {
            const QTextLine line = paragraph.layout->lineAt(i);
            const QRectF natural = line.naturalTextRect();
            const QRectF rect(natural.x(), line.y(), std::max(natural.width(), 0.0), line.height());
            bounds = bounds.isNull() ? rect : bounds.united(rect);
        }
    }
    return bounds;
}

QStringList AttributedTextLayout::lineTexts() const
{
    QStringList lines;
    for (const Paragraph& paragraph : m_paragraphs) {
        const QString& text = paragraph.layout->text();
        for (int i = 0; i < paragraph.layout->lineCount(); ++i) {
            const QTextLine line = paragraph.layout->lineAt(i);
            lines.append(text.mid(line.textStart(), line.textLength()));
        }
    }
    return lines;
}

QList<QGlyphRun> AttributedTextLayout::glyphRuns() const
{
    QList<QGlyphRun> runs;
    for (const Paragraph& paragraph : m_paragraphs)
        runs += paragraph.layout->glyphRuns();
    return runs;
}

bool AttributedTextLayout::drawsFromGlyphCache(const Paragraph& paragraph, const QPainter& painter) const
{
    if (!GlyphPictureCache::canDrawWith(painter))
        return false;
    const qsizetype end = paragraph.start + paragraph.layout->text().size();
    for (const AttributeRun& run : m_text.runs()) {
        if (run.end() <= paragraph.start || run.start >= end)
            continue;
        // Backgrounds and lines are left to QTextLayout.
        const TextAttributes& a = run.attributes;
        if (a.backgroundColor || (a.underlineStyle && *a.underlineStyle != 0) ||
            (a.strikethroughStyle && *a.strikethroughStyle != 0))
            return false;
    }
    return true;
}

void AttributedTextLayout::forEachGlyphRun(
    const Paragraph& paragraph, const std::function<void(const TextAttributes&, const QGlyphRun&)>& visit) const
{
    const qsizetype end = paragraph.start + paragraph.layout->text().size();
    for (const AttributeRun& run : m_text.runs()) {
        const qsizetype from = std::max(run.start, paragraph.start);
        const qsizetype to = std::min(run.end(), end);
        if (from >= to)
            continue;
        for (const QGlyphRun& glyphs : paragraph.layout->glyphRuns(int(from - paragraph.start), int(to - from)))
            visit(run.attributes, glyphs);
    }
}

namespace {

// Fill, outline width (layout units) and outline colour of a run, as
// TextFormats::charFormat draws them.
struct Ink {
    QColor fill;
    double outlineWidth = 0;
    QColor outline;
};

Ink inkOf(const TextAttributes& a)
{
    const QColor foreground = a.foregroundColor ? a.foregroundColor->qColor() : QColor(Qt::black);
    const double strokeWidth = a.strokeWidth.value_or(0);
    const double size = a.font ? a.font->pointSize : 12;
    return Ink{strokeWidth > 0 ? QColor(Qt::transparent) : foreground, std::abs(strokeWidth) / 100.0 * size,
               a.strokeColor ? a.strokeColor->qColor() : foreground};
}

} // namespace

void AttributedTextLayout::drawLines(QPainter& painter, const QPointF& topLeft) const
{
    for (const Paragraph& paragraph : m_paragraphs) {
        if (!drawsFromGlyphCache(paragraph, painter)) {
            paragraph.layout->draw(&painter, topLeft);
            continue;
        }
        // Glyph pictures from the cache: Qt fills glyphs above 64 pixels as
        // paths and strokes outlines on every draw.
        forEachGlyphRun(paragraph, [&](const TextAttributes& attributes, const QGlyphRun& glyphs) {
            const Ink ink = inkOf(attributes);
            GlyphPictureCache::draw(painter, glyphs, topLeft, ink.fill, ink.outlineWidth, ink.outline);
        });
    }
}

void AttributedTextLayout::draw(QPainter& painter, const QPointF& topLeft) const
{
    if (m_paragraphs.empty())
        return;
    const bool hasShadow = std::any_of(m_text.runs().cbegin(), m_text.runs().cend(), [](const AttributeRun& run) {
        return run.attributes.shadow && run.attributes.shadow->color.alpha > 0;
    });
    if (!hasShadow) {
        drawLines(painter, topLeft);
        return;
    }
    const bool fromCache = std::all_of(m_paragraphs.cbegin(), m_paragraphs.cend(), [&](const Paragraph& paragraph) {
        return drawsFromGlyphCache(paragraph, painter);
    });
    if (!fromCache) {
        drawWithShadows(painter, topLeft);
        return;
    }
    // Every shadow first, then the text over them.
    for (const Paragraph& paragraph : m_paragraphs) {
        forEachGlyphRun(paragraph, [&](const TextAttributes& attributes, const QGlyphRun& glyphs) {
            const std::optional<TextShadow>& shadow = attributes.shadow;
            if (!shadow || shadow->color.alpha <= 0)
                return;
            const Ink ink = inkOf(attributes);
            // The attribute's offset is y-up.
            GlyphPictureCache::drawShadow(painter, glyphs, topLeft, ink.fill, ink.outlineWidth, ink.outline,
                                          std::max(shadow->blurRadius, 0.0) * 0.5, shadow->color.qColor(),
                                          QPointF(shadow->offset.width(), -shadow->offset.height()));
        });
    }
    drawLines(painter, topLeft);
}

void AttributedTextLayout::drawWithShadows(QPainter& painter, const QPointF& topLeft) const
{
    // The distinct shadows, each with whether every run carries it.
    QList<TextShadow> shadows;
    for (const AttributeRun& run : m_text.runs()) {
        if (run.attributes.shadow && run.attributes.shadow->color.alpha > 0 &&
            !shadows.contains(*run.attributes.shadow))
            shadows.append(*run.attributes.shadow);
    }
    const QTransform world = painter.combinedTransform();
    const double scale = std::sqrt(std::abs(world.determinant()));

    double reach = 0;
    for (const TextShadow& shadow : shadows) {
        const double sigma = std::max(shadow.blurRadius, 0.0) * 0.5 * scale;
        reach = std::max(reach, std::ceil(3 * sigma) + 1 + std::abs(shadow.offset.width() * scale) +
                                    std::abs(shadow.offset.height() * scale));
    }
    // Room for outlines, overhanging glyphs and italics beyond the line boxes.
    const double overhang = m_largestFontSize * 0.3;
    const QRectF inked = lineBounds().adjusted(-overhang, -overhang, overhang, overhang).translated(topLeft);
    QRect area = world.mapRect(inked).toAlignedRect().adjusted(-int(reach), -int(reach), int(reach), int(reach));
    if (const QPaintDevice* device = painter.device()) {
        const int margin = int(reach) + 1;
        area &= QRect(-margin, -margin, device->width() + 2 * margin, device->height() + 2 * margin);
    }
    if (area.isEmpty())
        return;

    const auto paint = [&](const AttributedTextLayout& source) {
        QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setTransform(world * QTransform::fromTranslate(-area.x(), -area.y()));
        source.drawLines(layerPainter, topLeft);
        return layer;
    };
    const QImage text = paint(*this);

    painter.save();
    painter.setTransform(QTransform());
    for (const TextShadow& shadow : shadows) {
        QImage mask;
        const bool everyRun = std::all_of(m_text.runs().cbegin(), m_text.runs().cend(),
                                          [&](const AttributeRun& run) { return run.attributes.shadow == shadow; });
        if (everyRun) {
            mask = text;
        } else {
            // Only the runs with this shadow cast it: the others are laid out
            // alike but drawn invisibly.
            AttributedString masked = m_text;
            masked.modifyAttributes(0, masked.length(), [&](TextAttributes& attributes) {
                if (attributes.shadow != shadow) {
                    attributes.foregroundColor = RVColor::clear;
                    attributes.strokeWidth.reset();
                    attributes.underlineStyle.reset();
                    attributes.strikethroughStyle.reset();
                    attributes.backgroundColor.reset();
                }
            });
            mask = paint(AttributedTextLayout(masked, m_width));
        }
        const double sigma = std::max(shadow.blurRadius, 0.0) * 0.5 * scale;
        const int reduction = ShadowBlur::reductionFor(sigma);
        const QImage cast = ShadowBlur::shadowOf(mask, sigma, shadow.color.qColor(), reduction);
        // The shadow's offset is y-up, as the platform's text shadow keeps it.
        const QPointF offset(shadow.offset.width() * scale, -shadow.offset.height() * scale);
        painter.drawImage(
            QRectF(QPointF(area.topLeft()) + offset, QSizeF(cast.width() * reduction, cast.height() * reduction)),
            cast);
    }
    painter.drawImage(area.topLeft(), text);
    painter.restore();
}

} // namespace vesperon
