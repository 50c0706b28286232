/*
 * Turns attributed text into one QTextLayout per paragraph at a fixed width, then paints those
 * layouts. The constructor does all the layout: it walks down the paragraphs, carries the y
 * position from one to the next and stops once a line passes the height limit; afterwards the
 * object is just read. Drawing uses cached glyph pictures where painter and attributes allow it
 * and QTextLayout otherwise, and shadows the cache cannot serve are blurred in offscreen images.
 * The kept text must match the laid out paragraphs position for position, because drawing looks up
 * attributes in it by paragraph start.
 */
#include "AttributedTextLayout.h"
#include "GlyphPictureCache.h"
#include <RenderKit/RenderKitLog.h>
#include "ShadowBlur.h"
#include "TextFormats.h"
#include "TextReach.h"

#include <SongKit/Text/FontAvailability.h>

#include <QMutex>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>

// Qt's resolution for fonts laid out without a paint device; QTextLayout sizes
// the fonts of its formats with it.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace vesperon {

namespace {

bool isHangul(QChar c)
{
    // The ranges all lie below the surrogates, which begin at 0xD800, so one UTF-16 unit is enough
    // to decide.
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
    // One Hangul side is enough, so a digit or Latin letter joined to a syllable stays with it:
    // the break inside "3월" counts as a cut.
    return isHangul(before) || isHangul(after);
}

// The last place after white space within (start, end), or -1.
qsizetype lastSpaceBreak(const QString& text, qsizetype start, qsizetype end)
{
    // Searches backwards from just before `end`. Requiring a non-space at the position puts a
    // whole row of spaces on the earlier line, so the next one starts with a letter.
    for (qsizetype position = end - 1; position > start; --position) {
        if (text.at(position - 1).isSpace() && !text.at(position).isSpace())
            return position;
    }
    return -1;
}

// Process-wide tallies behind work(). Relaxed order is enough because no other data depends on
// them; a reader may see the three at slightly different moments.
std::atomic<quint64> madeLayouts{0};
std::atomic<quint64> laidOutCharacters{0};
std::atomic<quint64> brokenLines{0};

bool isParagraphBreak(QChar c)
{
    // The line separator U+2028 is not among them, so it stays inside its paragraph.
    return c == u'\n' || c == u'\r' || c == QChar(0x2029);
}

// Where the paragraph that starts at `start` ends, its break included (a CR
// LF pair counts once), as AttributedString::paragraphs() divides the text,
// when its text ends before `before`; -1 when it is longer. Only as much of a
// long paragraph is looked at as is laid out.
qsizetype paragraphEnd(const QString& text, qsizetype start, qsizetype before)
{
    const qsizetype size = text.size();
    const qsizetype stop = std::min(before, size);
    for (qsizetype i = start; i < stop; ++i) {
        const QChar c = text.at(i);
        if (!isParagraphBreak(c))
            continue;
        // The line feed is looked for up to the text's end, not up to `stop`, so a pair across the
        // limit stays together: "ab\r\ncd" with `before` 3 gives 4, not 3.
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        return i + 1;
    }
    // No break found: either the text itself ended, which closes its last paragraph, or the search
    // stopped early and the end is still unknown.
    return stop == size ? size : -1;
}

// The length of the paragraph [start, end) without its terminating line break.
qsizetype bodyLength(const QString& text, qsizetype start, qsizetype end)
{
    // For "ab\r\n" this gives 2, and for a paragraph that is just a line break 0. The pair is
    // tested first, since the single-character test would leave the CR in the text.
    qsizetype length = end - start;
    if (length >= 2 && text.at(end - 2) == u'\r' && text.at(end - 1) == u'\n')
        length -= 2;
    else if (length >= 1 && isParagraphBreak(text.at(end - 1)))
        length -= 1;
    return length;
}

// What AttributedTextLayout::scaled does to one run.
void scaleAttributes(TextAttributes& attributes, double factor)
{
    if (attributes.font)
        attributes.font = attributes.font->withSize(attributes.font->pointSize * factor);
    if (attributes.paragraphStyle) {
        // lineHeightMultiple is left alone: it multiplies the natural line height, which already
        // grows with the font, so scaling it too would apply the factor twice.
        ParagraphStyle& style = *attributes.paragraphStyle;
        style.lineSpacing *= factor;
        style.paragraphSpacing *= factor;
        if (style.minimumLineHeight > 0)
            style.minimumLineHeight *= factor;
        if (style.maximumLineHeight > 0)
            style.maximumLineHeight *= factor;
    }
}

// The index of the run that holds `position`.
qsizetype runIndexAt(const QList<AttributeRun>& runs, qsizetype position)
{
    // Finds the first run that starts after the position and steps back one. With runs starting at
    // 0, 5 and 9, position 5 finds index 2 and gives 1. An empty list gives 0, so callers still
    // compare the index with the list's size.
    const auto it = std::upper_bound(runs.cbegin(), runs.cend(), position,
                                     [](qsizetype at, const AttributeRun& run) { return at < run.start; });
    return std::max<qsizetype>(0, (it - runs.cbegin()) - 1);
}

// One QGlyphRun per face and flags of the pieces, in the order each first
// appears, their glyphs in line order: what QTextLayout::glyphRuns gives,
// without its copying of every earlier line's glyphs for each further line.
QList<QGlyphRun> mergedByFace(const QList<QGlyphRun>& pieces)
{
    // Glyphs gathered for one face. `run` keeps the first piece as a template, and the lists grow
    // beside it until they are written back at the end.
    struct Merged {
        QGlyphRun run;
        QList<quint32> indexes;
        QList<QPointF> positions;
        QRectF bounds;
        int count = 0;
    };
    std::vector<Merged> merged;
    for (const QGlyphRun& piece : pieces) {
        // Pieces with faces A, B, A come out as two runs: A with the glyphs of the first and third
        // piece, then B.
        auto same = std::find_if(merged.begin(), merged.end(), [&](const Merged& m) {
            return m.run.rawFont() == piece.rawFont() && m.run.flags() == piece.flags();
        });
        if (same == merged.end()) {
            merged.push_back(Merged{piece, piece.glyphIndexes(), piece.positions(), piece.boundingRect(), 1});
            continue;
        }
        same->indexes += piece.glyphIndexes();
        same->positions += piece.positions();
        same->bounds = same->bounds.united(piece.boundingRect());
        ++same->count;
    }
    QList<QGlyphRun> runs;
    runs.reserve(qsizetype(merged.size()));
    for (Merged& m : merged) {
        // A face seen once goes back as it came. For the others the gathered lists must be written
        // back, or just the first piece's glyphs would be drawn.
        if (m.count > 1) {
            m.run.setGlyphIndexes(m.indexes);
            m.run.setPositions(m.positions);
            m.run.setBoundingRect(m.bounds);
        }
        runs.append(m.run);
    }
    return runs;
}

// Every slide of a song names its font again, on every output and render
// thread: one line per font and run says it all.
void noteMissingFont(const QString& requested)
{
    static QMutex mutex;
    static QSet<QString> noted;
    {
        // Lookup and insertion share one lock, so two threads naming the same font cannot both
        // report it. The lock is released before the message is logged.
        const QMutexLocker locker(&mutex);
        if (noted.contains(requested))
            return;
        noted.insert(requested);
    }
    qCInfo(lcRenderKit) << "font" << requested << "not installed, drawn in"
                        << AttributedTextLayout::koreanFallbackFamily();
}

// Gives a font the list of families to try in order. An installed font keeps its place at the
// front, and the Korean face comes last for the characters it lacks.
QFont withKoreanFallback(QFont font, const QString& requested)
{
    QStringList families = font.families();
    // A font that carries no family list still has its single family name, which must go first in
    // the new list, or the fallback would replace it.
    if (families.isEmpty())
        families = {font.family()};
    // An empty name is not treated as missing: such a font keeps its families and gains the
    // fallback.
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

// Range i is paired with run i, so this relies on formatRanges giving the ranges in run order; the
// loop ends with the shorter list. A run without a font is looked up as Helvetica, the same
// default the paragraph's base font has.
QList<QTextLayout::FormatRange> layoutFormats(const AttributedString& paragraph, double dpi)
{
    QList<QTextLayout::FormatRange> ranges = TextFormats::formatRanges(paragraph, dpi);
    const QList<AttributeRun>& runs = paragraph.runs();
    for (qsizetype i = 0; i < ranges.size() && i < runs.size(); ++i) {
        const std::optional<AttributedFont>& font = runs.at(i).attributes.font;
        const QString requested = font ? font->name : QStringLiteral("Helvetica");
        // Starts from the format's own font, so its size and style carry over and just the
        // families change.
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
    // A single Hangul syllable in a wide line: the first glyph run then names the face that drew
    // it, even when the named font is installed but has no Hangul.
    const AttributedTextLayout layout(AttributedString(QStringLiteral("가"), attributes), 1000);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.isEmpty() ? koreanFallbackFamily() : runs.first().rawFont().familyName();
}

// The limits are cleaned before layOut uses them: a width that is not finite or is below 1 becomes
// 1, so the line widths derived from it stay finite.
AttributedTextLayout::AttributedTextLayout(const AttributedString& text, double width, double heightLimit, double scale)
    : m_width(std::isfinite(width) ? std::max(width, 1.0) : 1.0)
    , m_heightLimit(std::isnan(heightLimit) ? std::numeric_limits<double>::infinity() : heightLimit)
{
    layOut(text, scale);
}

AttributedString AttributedTextLayout::scaled(const AttributedString& text, double factor)
{
    AttributedString result = text;
    result.modifyAttributes(0, result.length(),
                            [factor](TextAttributes& attributes) { scaleAttributes(attributes, factor); });
    return result;
}

AttributedTextLayout::Work AttributedTextLayout::work()
{
    return Work{madeLayouts.load(std::memory_order_relaxed), laidOutCharacters.load(std::memory_order_relaxed),
                brokenLines.load(std::memory_order_relaxed)};
}

// Defined here, where QTextLayout is a complete type; the header just declares it, and destroying
// the paragraphs' unique_ptrs needs the full definition.
AttributedTextLayout::~AttributedTextLayout() = default;

// Lays out the whole text with no limit, so the cost follows the full length of the text.
double AttributedTextLayout::heightOf(const AttributedString& text, double width)
{
    return AttributedTextLayout(text, width).height();
}

void AttributedTextLayout::layOut(const AttributedString& source, double scale)
{
    m_paragraphs.clear();
    m_height = 0;
    m_complete = true;
    const bool scales = scale != 1;
    // Empty text leaves no paragraphs and a height of 0, and draw() returns at once for it.
    if (source.isEmpty()) {
        m_text = source;
        return;
    }
    const double dpi = qt_defaultDpiY() > 0 ? double(qt_defaultDpiY()) : 96.0;
    // Taken over the whole source, even parts the limit later cuts off. The result sets the margin
    // around the shadow layers, where too large a value just costs pixels; text without any font
    // counts as 12 points.
    for (const AttributeRun& run : source.runs()) {
        if (run.attributes.font)
            m_largestFontSize = std::max(m_largestFontSize, run.attributes.font->pointSize * scale);
    }
    if (m_largestFontSize <= 0)
        m_largestFontSize = 12;

    const QString& string = source.string();
    double y = 0;
    // Advances by whole paragraphs, breaks included. A text that ends in a break gets no empty
    // paragraph after it: "ab\n" is finished once `start` is 3.
    for (qsizetype start = 0; start < string.size();) {
        // The first character's paragraph style governs the whole paragraph, whatever style later
        // runs in it carry.
        TextAttributes first = source.attributes(start);
        if (scales)
            scaleAttributes(first, scale);
        const ParagraphStyle style = first.paragraphStyle.value_or(ParagraphStyle{});
        const bool firstParagraph = start == 0;
        if (!firstParagraph)
            y += style.paragraphSpacingBefore;
        ParagraphLines lines = layOutParagraph(source, scale, start, first, style, firstParagraph, y, dpi);
        y = lines.bottom;
        m_paragraphs.push_back(Paragraph{std::move(lines.layout), start});
        // Text past the line that crossed the limit is left out; at the text's
        // very end nothing is.
        const bool last = lines.end >= string.size();
        // With a limit of 100, a paragraph whose last line ends at 104 completes the layout if it
        // is the last one; with more text behind it, the layout is incomplete even though the
        // paragraph itself was not stopped.
        if (lines.stopped || (y > m_heightLimit && !last)) {
            m_complete = false;
            break;
        }
        // Added just when another paragraph follows, so the total height ends at the bottom of a
        // line and not in spacing.
        if (!last)
            y += style.paragraphSpacing;
        start = lines.end;
    }
    m_height = y;
    // Only what was laid out is kept, and scaled: a long text's beginning.
    const AttributedString kept =
        m_complete ? source
                   : source.substring(0, m_paragraphs.back().start + m_paragraphs.back().layout->text().size());
    // Scaling changes attributes but no characters, so Paragraph::start, counted in the source, is
    // valid in m_text as well. An incomplete layout has at least one paragraph here, because the
    // loop stores it before it stops.
    m_text = scales ? scaled(kept, scale) : kept;
}

// Breaks one paragraph into lines and returns its layout and bottom. With a height limit it tries
// a short piece first and starts over with a longer one when the piece's end comes too near; it
// changes no members, so an abandoned attempt leaves nothing behind but its share of the work
// counters.
AttributedTextLayout::ParagraphLines AttributedTextLayout::layOutParagraph(const AttributedString& source, double scale,
                                                                           qsizetype start, const TextAttributes& first,
                                                                           const ParagraphStyle& style,
                                                                           bool firstParagraph, double top,
                                                                           double dpi) const
{
    const AttributedFont baseFont = first.font.value_or(AttributedFont{QStringLiteral("Helvetica"), 12, false, false});
    const QFont font = withKoreanFallback(TextFormats::font(baseFont, dpi), baseFont.name);
    // A positive tail indent is where lines end, measured from the leading edge; zero or a
    // negative one is an inset from the far edge. At width 400, 300 leaves a tail of 100 and -50 a
    // tail of 50.
    const double tail = style.tailIndent > 0 ? std::max(m_width - style.tailIndent, 0.0) : -style.tailIndent;
    const bool limited = std::isfinite(m_heightLimit);

    const QString& string = source.string();
    // Without a limit the piece is the rest of the text, so the paragraph's end is found at the
    // first attempt.
    qsizetype piece = limited ? TextReach::firstPiece : string.size() - start;
    for (;;) {
        // The whole paragraph when it ends within the piece.
        const qsizetype next = paragraphEnd(string, start, start + piece + 1);
        // The search reaches one character past the piece, so a break right behind it counts: with
        // a piece of 4, "abcd\n" is whole, with a body of 4. When it is not whole, more than
        // `piece` characters remain, and the substring stays inside the text.
        const bool whole = next >= 0;
        const qsizetype length = whole ? bodyLength(string, start, next) : piece;
        const AttributedString attributed =
            scale != 1 ? scaled(source.substring(start, length), scale) : source.substring(start, length);
        const QString& text = attributed.string();
        auto layout = std::make_unique<QTextLayout>(text);
        layout->setFont(font);
        layout->setTextOption(TextFormats::textOption(style));
        layout->setFormats(layoutFormats(attributed, dpi));
        // Keeps the shaped text after endLayout(); otherwise QTextLayout drops most of it and has
        // to shape again for drawing and for glyph runs.
        layout->setCacheEnabled(true);
        madeLayouts.fetch_add(1, std::memory_order_relaxed);
        laidOutCharacters.fetch_add(quint64(text.size()), std::memory_order_relaxed);
        // Each attempt starts again from the paragraph's top, since the lines of a shorter piece
        // are thrown away with it.
        double y = top;
        bool firstLine = true;
        bool stopped = false;
        bool tooShort = false;
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            brokenLines.fetch_add(1, std::memory_order_relaxed);
            const double indent = firstLine ? style.firstLineHeadIndent : style.headIndent;
            // Kept at 1 or more, so indents wider than the layout still give lines. At width 400,
            // a head indent of 20 and a tail of 100 leave 280.
            const double lineWidth = std::max(m_width - indent - tail, 1.0);
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            const qsizetype lineStart = line.textStart();
            const qsizetype end = lineStart + line.textLength();
            // Near the piece's end the break and the glyphs may still change
            // with what follows: a longer piece is laid out instead.
            if (!TextReach::isSettled(end, text.size(), whole)) {
                tooShort = true;
                break;
            }
            // When Qt breaks "가나 다라마" before the last syllable, `end` is 5 and the last space
            // break is 3, so the line is cut to three characters and the next starts with the
            // whole word. Without a space in the line the result is -1 and Qt's break stands.
            if (end < text.size() && cutsKoreanWord(text, end)) {
                const qsizetype at = lastSpaceBreak(text, lineStart, end);
                if (at > lineStart)
                    line.setNumColumns(int(at - lineStart), lineWidth);
            }
            // Measured after the line may have been shortened, because the dropped characters
            // could have been the tallest. Negative leading counts as none.
            const double natural = line.ascent() + line.descent() + std::max(line.leading(), 0.0);
            double height = natural;
            // The multiple comes first, then the minimum, then the maximum, which therefore wins:
            // a natural 20 times 1.5 is 30, a minimum of 36 raises it to 36 and a maximum of 32
            // brings it down to 32.
            if (style.lineHeightMultiple > 0)
                height *= style.lineHeightMultiple;
            if (style.minimumLineHeight > 0)
                height = std::max(height, style.minimumLineHeight);
            if (style.maximumLineHeight > 0)
                height = std::min(height, style.maximumLineHeight);
            // Goes above each line except the text's very first, so a later paragraph gets it on
            // top of its paragraph spacing, and no spacing is left under the last line.
            if (!firstLine || !firstParagraph)
                y += style.lineSpacing;
            // A taller line keeps its glyphs at the bottom, the extra room above.
            line.setPosition(QPointF(indent, y + (height - natural)));
            // Moves by the styled height. Where a maximum makes that smaller than the natural one,
            // say 32 against 40, the line was placed 8 higher, so its bottom still meets the new y
            // while its top may overlap the line before.
            y += height;
            firstLine = false;
            if (y > m_heightLimit) {
                // The crossing line is kept. Its length is read again because `end` dates from
                // before a Korean break may have shortened it. If the line closes the body,
                // nothing of this paragraph was cut.
                stopped = !whole || line.textStart() + line.textLength() < length;
                break;
            }
        }
        layout->endLayout();
        if (tooShort) {
            piece = TextReach::nextPiece(piece);
            continue;
        }
        return ParagraphLines{std::move(layout), y, stopped, next};
    }
}

QRectF AttributedTextLayout::lineBounds() const
{
    QRectF bounds;
    for (const Paragraph& paragraph : m_paragraphs) {
        for (int i = 0; i < paragraph.layout->lineCount(); ++i) {
            const QTextLine line = paragraph.layout->lineAt(i);
            const QRectF natural = line.naturalTextRect();
            // Horizontal extent comes from the glyphs, vertical from the line box. A blank line
            // has no width but still has height, so it counts towards the bounds.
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
            // Spaces at a line's end are kept, but paragraph breaks are absent, because they were
            // removed before the text was laid out.
            lines.append(text.mid(line.textStart(), line.textLength()));
        }
    }
    return lines;
}

QList<QGlyphRun> AttributedTextLayout::glyphRuns() const
{
    QList<QGlyphRun> runs;
    // Paragraphs are not merged with each other, so a face used in two of them appears at least
    // twice.
    for (const Paragraph& paragraph : m_paragraphs)
        runs += paragraph.layout->glyphRuns();
    return runs;
}

// Decides for a whole paragraph: a single run with a background, underline or strikethrough sends
// all of it to QTextLayout. A line style of 0 counts as no line.
bool AttributedTextLayout::drawsFromGlyphCache(const Paragraph& paragraph, const QPainter& painter) const
{
    if (!GlyphPictureCache::canDrawWith(painter))
        return false;
    const qsizetype end = paragraph.start + paragraph.layout->text().size();
    const QList<AttributeRun>& runs = m_text.runs();
    for (qsizetype i = runIndexAt(runs, paragraph.start); i < runs.size() && runs.at(i).start < end; ++i) {
        // Backgrounds and lines are left to QTextLayout.
        const TextAttributes& a = runs.at(i).attributes;
        if (a.backgroundColor || (a.underlineStyle && *a.underlineStyle != 0) ||
            (a.strikethroughStyle && *a.strikethroughStyle != 0))
            return false;
    }
    return true;
}

// Calls `visit` once for each attribute run and face in the paragraph, so one call's glyphs share
// their attributes and their font.
void AttributedTextLayout::forEachGlyphRun(
    const Paragraph& paragraph, const std::function<void(const TextAttributes&, const QGlyphRun&)>& visit) const
{
    const QTextLayout& layout = *paragraph.layout;
    const qsizetype end = paragraph.start + layout.text().size();
    const QList<AttributeRun>& runs = m_text.runs();
    // Runs and lines both go forward: each run asks only the lines it spans.
    int firstLine = 0;
    for (qsizetype i = runIndexAt(runs, paragraph.start); i < runs.size() && runs.at(i).start < end; ++i) {
        const AttributeRun& run = runs.at(i);
        // Turns run positions into positions within the paragraph, clipped to it. For a paragraph
        // at 10 with 8 characters, a run from 6 to 14 covers 0 to 4.
        const qsizetype from = std::max(run.start, paragraph.start) - paragraph.start;
        const qsizetype to = std::min(run.end(), end) - paragraph.start;
        // Happens for an empty paragraph, where the run found may begin earlier but has no
        // characters inside.
        if (from >= to)
            continue;
        // Skips lines that end at or before the run. A line shared by two runs is not skipped,
        // since the second run's start still lies inside it.
        while (firstLine < layout.lineCount()) {
            const QTextLine line = layout.lineAt(firstLine);
            if (line.textStart() + line.textLength() > from)
                break;
            ++firstLine;
        }
        QList<QGlyphRun> pieces;
        for (int index = firstLine; index < layout.lineCount(); ++index) {
            const QTextLine line = layout.lineAt(index);
            if (line.textStart() >= to)
                break;
            pieces += line.glyphRuns(int(from), int(to - from));
        }
        for (const QGlyphRun& glyphs : mergedByFace(pieces))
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
    // The stroke width is a percentage of the font size: at size 50, 4 gives an outline of 2 with
    // hollow letters, and -4 the same outline around filled ones. Without a stroke colour the
    // outline takes the text's colour.
    return Ink{strokeWidth > 0 ? QColor(Qt::transparent) : foreground, std::abs(strokeWidth) / 100.0 * size,
               a.strokeColor ? a.strokeColor->qColor() : foreground};
}

} // namespace

void AttributedTextLayout::drawLines(QPainter& painter, const QPointF& topLeft) const
{
    for (const Paragraph& paragraph : m_paragraphs) {
        // Chosen for each paragraph, so one underlined paragraph does not keep the others from the
        // cache.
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
    // A fully transparent shadow counts as none, which spares the text the shadow passes.
    const bool hasShadow = std::any_of(m_text.runs().cbegin(), m_text.runs().cend(), [](const AttributeRun& run) {
        return run.attributes.shadow && run.attributes.shadow->color.alpha > 0;
    });
    if (!hasShadow) {
        drawLines(painter, topLeft);
        return;
    }
    // Either all paragraphs take their shadows from the cache or the whole text goes through
    // offscreen layers, so that no shadow is painted over text already drawn.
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
            // The blur's standard deviation is half the radius, so 6 blurs with 3, and a negative
            // radius counts as 0. Radius and offset are handed over in layout units, whereas
            // drawWithShadows scales them itself.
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
    // Equal shadows are gathered once, so runs that share one are blurred together in a single
    // mask.
    for (const AttributeRun& run : m_text.runs()) {
        if (run.attributes.shadow && run.attributes.shadow->color.alpha > 0 &&
            !shadows.contains(*run.attributes.shadow))
            shadows.append(*run.attributes.shadow);
    }
    const QTransform world = painter.combinedTransform();
    // One factor for lengths under any transform: scaling by 2 both ways has determinant 4 and
    // gives 2, a rotation gives 1, and uneven scaling gives the geometric mean.
    const double scale = std::sqrt(std::abs(world.determinant()));

    double reach = 0;
    for (const TextShadow& shadow : shadows) {
        const double sigma = std::max(shadow.blurRadius, 0.0) * 0.5 * scale;
        // Three standard deviations hold nearly all of a Gaussian. A radius of 8 with a vertical
        // offset of 3 at scale 2 has a sigma of 8 and reaches 24 + 1 + 6 = 31 pixels, kept free on
        // all sides whichever way the shadow falls.
        reach = std::max(reach, std::ceil(3 * sigma) + 1 + std::abs(shadow.offset.width() * scale) +
                                    std::abs(shadow.offset.height() * scale));
    }
    // Room for outlines, overhanging glyphs and italics beyond the line boxes.
    const double overhang = m_largestFontSize * 0.3;
    const QRectF inked = lineBounds().adjusted(-overhang, -overhang, overhang, overhang).translated(topLeft);
    QRect area = world.mapRect(inked).toAlignedRect().adjusted(-int(reach), -int(reach), int(reach), int(reach));
    // Bounds the layers by the device and not by the text, which may be far taller. The margin
    // keeps text just outside the device whose shadow still falls into it.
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
        // The painter's transform applies first and the shift second, so the area's corner lands
        // on the layer's pixel (0, 0). In the other order the shift would be scaled or rotated
        // too.
        layerPainter.setTransform(world * QTransform::fromTranslate(-area.x(), -area.y()));
        source.drawLines(layerPainter, topLeft);
        return layer;
    };
    const QImage text = paint(*this);

    painter.save();
    // The area and the layers are already in device pixels, so the transform must not apply a
    // second time.
    painter.setTransform(QTransform());
    for (const TextShadow& shadow : shadows) {
        QImage mask;
        // A run without a shadow compares unequal, so plain text beside shadowed text forces a
        // separate mask.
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
                    // The colour is set to clear, not removed, because a missing foreground is
                    // drawn black. The outline has to go as well, since it may have a visible
                    // colour of its own.
                    attributes.foregroundColor = RVColor::clear;
                    attributes.strokeWidth.reset();
                    attributes.underlineStyle.reset();
                    attributes.strikethroughStyle.reset();
                    attributes.backgroundColor.reset();
                }
            });
            // No scale is passed because m_text already carries it; passing it again would enlarge
            // the mask's glyphs twice.
            mask = paint(AttributedTextLayout(masked, m_width, m_heightLimit));
        }
        const double sigma = std::max(shadow.blurRadius, 0.0) * 0.5 * scale;
        // The cast is stretched by this factor when drawn: at a reduction of 4, an image 100
        // pixels wide covers 400 on the device.
        const int reduction = ShadowBlur::reductionFor(sigma);
        const QImage cast = ShadowBlur::shadowOf(mask, sigma, shadow.color.qColor(), reduction);
        // The shadow's offset is y-up, as the platform's text shadow keeps it.
        const QPointF offset(shadow.offset.width() * scale, -shadow.offset.height() * scale);
        painter.drawImage(
            QRectF(QPointF(area.topLeft()) + offset, QSizeF(cast.width() * reduction, cast.height() * reduction)),
            cast);
    }
    // The text goes on last, over all shadows, in the same layer that may have served as their
    // mask.
    painter.drawImage(area.topLeft(), text);
    painter.restore();
}

} // namespace vesperon
