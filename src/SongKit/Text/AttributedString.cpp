/*
 * Keeps a text and its attribute runs in step through each change. Lookups go from a position to
 * its run by the binary search in runIndex(), and range operations pass their bounds through
 * clip() first, so a range outside the text has no effect. Changes to a range go through
 * modifyAttributes(), which cuts the runs at both ends, edits those between and merges equal
 * neighbours again. The style questions read the attributes at the first character or the first
 * visible one.
 */
#include "AttributedString.h"

#include "TextUtil.h"

#include <Platform/Log/Assert.h>

#include <algorithm>
#include <cmath>

namespace vesperon {

namespace {

bool isParagraphBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2029);
}

} // namespace

std::pair<qsizetype, qsizetype> AttributedString::clip(qsizetype start, qsizetype count) const
{
    // The part of [start, start + count) that lies within the text.
    const qsizetype end = std::clamp<qsizetype>(start + std::max<qsizetype>(count, 0), 0, length());
    // Clamped to the end just found, so start never passes it. In a text of 10, (8, 5) gives [8,
    // 10), (-2, 5) gives [0, 3) and (12, 3) gives the empty [10, 10).
    start = std::clamp<qsizetype>(start, 0, end);
    return {start, end};
}

AttributedString::AttributedString(const QString& text, const TextAttributes& attributes) : m_text(text)
{
    if (!text.isEmpty())
        m_runs.append(AttributeRun{0, text.size(), attributes});
}

AttributedString::AttributedString(QString text, QList<AttributeRun> runs)
    : m_text(std::move(text)), m_runs(std::move(runs))
{
    qsizetype position = 0;
    bool covering = true;
    for (qsizetype i = 0; covering && i < m_runs.size(); ++i) {
        const AttributeRun& run = m_runs.at(i);
        // Each run must begin where the one before ended, which rules out gaps and overlaps; the
        // first that does not ends the walk.
        covering =
            run.start == position && run.length > 0 && (i == 0 || !(m_runs.at(i - 1).attributes == run.attributes));
        position = run.end();
    }
    if (VESPERON_ASSERT(covering && position == m_text.size()))
        return;
    // A copy, not a reference: clear() below destroys the run it comes from.
    const TextAttributes first = m_runs.isEmpty() ? TextAttributes() : m_runs.first().attributes;
    m_runs.clear();
    if (!m_text.isEmpty())
        m_runs.append(AttributeRun{0, m_text.size(), first});
}

qsizetype AttributedString::runIndex(qsizetype position) const
{
    // The last run that starts at or before the position.
    auto it = std::upper_bound(m_runs.cbegin(), m_runs.cend(), position,
                               [](qsizetype pos, const AttributeRun& run) { return pos < run.start; });
    // With runs starting at 0, 5 and 9, position 7 finds the run at 9 and steps back to index 1.
    // Without runs the result is 0, which is no valid index, so callers check the list.
    return std::max<qsizetype>(0, (it - m_runs.cbegin()) - 1);
}

const AttributeRun& AttributedString::runAt(qsizetype index) const
{
    // Static, so that the reference returned for empty text stays valid after the call.
    static const AttributeRun none;
    if (!VESPERON_ASSERT(index >= 0 && index < length()))
        return m_runs.isEmpty() ? none : (index < 0 ? m_runs.first() : m_runs.last());
    return m_runs.at(runIndex(index));
}

AttributedString AttributedString::substring(qsizetype start, qsizetype count) const
{
    const auto [from, end] = clip(start, count);
    start = from;
    AttributedString result;
    if (start == end)
        return result;
    result.m_text = m_text.mid(start, end - start);
    // Runs are trimmed to the range and moved to start at 0: runs [0, 5) and [5, 9) cut to [3, 7)
    // become [0, 2) and [2, 4). Neighbours differed before, so no merge is needed.
    for (qsizetype i = runIndex(start); i < m_runs.size() && m_runs.at(i).start < end; ++i) {
        const AttributeRun& run = m_runs.at(i);
        const qsizetype from = std::max(run.start, start);
        const qsizetype to = std::min(run.end(), end);
        result.m_runs.append(AttributeRun{from - start, to - from, run.attributes});
    }
    return result;
}

void AttributedString::append(const QString& text, const TextAttributes& attributes)
{
    if (text.isEmpty())
        return;
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes)
        m_runs.last().length += text.size();
    else
        m_runs.append(AttributeRun{m_text.size(), text.size(), attributes});
    // The text grows last, because a new run above takes the old size as its start.
    m_text += text;
}

void AttributedString::append(const AttributedString& other)
{
    for (const AttributeRun& run : other.m_runs)
        append(other.m_text.mid(run.start, run.length), run.attributes);
}

void AttributedString::splitAt(qsizetype position)
{
    if (position <= 0 || position >= length())
        return;
    const qsizetype index = runIndex(position);
    AttributeRun& run = m_runs[index];
    if (run.start == position)
        return;
    // The tail is made before the run is shortened, since run.end() depends on its length: [5, 12)
    // cut at 8 gives [5, 8) and [8, 12). The insert comes last because it can invalidate the
    // reference `run`.
    AttributeRun tail{position, run.end() - position, run.attributes};
    run.length = position - run.start;
    m_runs.insert(index + 1, tail);
}

// Restores the rule that neighbouring runs differ. operator== compares the run lists, so equal
// neighbours left apart would make texts that look the same compare unequal.
void AttributedString::mergeNeighbours()
{
    QList<AttributeRun> merged;
    merged.reserve(m_runs.size());
    for (const AttributeRun& run : std::as_const(m_runs)) {
        if (!merged.isEmpty() && merged.last().attributes == run.attributes)
            merged.last().length += run.length;
        else
            merged.append(run);
    }
    m_runs = std::move(merged);
}

void AttributedString::modifyAttributes(qsizetype start, qsizetype count,
                                        const std::function<void(TextAttributes&)>& change)
{
    const auto [from, end] = clip(start, count);
    start = from;
    if (start == end)
        return;
    // After both cuts each run lies wholly inside or wholly outside the range, so changing whole
    // runs touches nothing beyond it.
    splitAt(start);
    splitAt(end);
    for (qsizetype i = runIndex(start); i < m_runs.size() && m_runs.at(i).start < end; ++i)
        change(m_runs[i].attributes);
    mergeNeighbours();
}

void AttributedString::setAttributes(const TextAttributes& attributes, qsizetype start, qsizetype count)
{
    modifyAttributes(start, count, [&](TextAttributes& a) { a = attributes; });
}

QList<AttributedParagraph> AttributedString::paragraphs() const
{
    QList<AttributedParagraph> result;
    qsizetype start = 0;
    const qsizetype size = length();
    auto add = [&](qsizetype end) {
        result.append(
            AttributedParagraph{start, end - start, attributes(start).paragraphStyle.value_or(ParagraphStyle{})});
        start = end;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = m_text.at(i);
        if (!isParagraphBreak(c))
            continue;
        // Steps onto the line feed so that the pair ends one paragraph: "ab\r\ncd" gives (0, 4)
        // and (4, 2).
        if (c == u'\r' && i + 1 < size && m_text.at(i + 1) == u'\n')
            ++i;
        add(i + 1);
    }
    // Text that ends in a break gets no empty paragraph after it.
    if (start < size)
        add(size);
    return result;
}

TextStyle AttributedString::pro6Style() const
{
    if (isEmpty())
        return TextStyle::fallback();
    return m_runs.first().attributes.textStyle();
}

std::optional<TextStroke> AttributedString::pro6Stroke() const
{
    if (isEmpty())
        return std::nullopt;
    // Text of white space alone has no visible character; index 0 is valid since the text is not
    // empty.
    const TextAttributes& at = attributes(firstVisibleCharacterIndex().value_or(0));
    if (!at.strokeWidth || *at.strokeWidth == 0 || std::isnan(*at.strokeWidth))
        return std::nullopt;
    // The sign of the width is dropped: -3 gives an outline of 3.
    return TextStroke{std::abs(*at.strokeWidth), at.strokeColor.value_or(RVColor::black)};
}

std::optional<qsizetype> AttributedString::firstVisibleCharacterIndex() const
{
    for (qsizetype i = 0; i < length(); ++i)
        if (!TextUtil::isWhiteSpace(m_text.at(i).unicode()))
            return i;
    return std::nullopt;
}

QString AttributedString::primaryFontName() const
{
    if (std::optional<qsizetype> index = firstVisibleCharacterIndex())
        if (const std::optional<AttributedFont>& font = attributes(*index).font)
            return font->name;
    // Also reached when the first visible character has no font attribute, not only when nothing
    // is visible.
    return pro6Style().fontName;
}

QSet<QString> AttributedString::referencedFontNames() const
{
    QSet<QString> names;
    for (const AttributeRun& run : m_runs)
        if (run.attributes.font)
            names.insert(run.attributes.font->name);
    return names;
}

} // namespace vesperon
