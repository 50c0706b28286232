/*
 * Breaks a stage text into lines at a given width and measures them, keeping one QTextLayout
 * between calls. When the lines run into the unsettled end of a piece before the height limit is
 * passed, lines() drops the layout and starts over with a longer piece. The piece never shrinks,
 * so later calls begin with the length already reached.
 */
#include "StageTextLayout.h"

#include <RenderKit/Slides/TextReach.h>

#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace vesperon {

namespace {

// Shared by all instances. Relaxed order is enough, since the count guards no other data.
std::atomic<quint64> laidOut{0};

} // namespace

StageTextLayout::StageTextLayout(const QString& text, const QFont& font, bool oneLine)
    : m_text(text), m_font(font), m_oneLine(oneLine)
{
}

StageTextLayout::~StageTextLayout() = default;

quint64 StageTextLayout::laidOutCharacters()
{
    return laidOut.load(std::memory_order_relaxed);
}

StageTextLayout::Lines StageTextLayout::lines(double width, double heightLimit)
{
    if (std::isnan(heightLimit))
        heightLimit = std::numeric_limits<double>::infinity();
    const qsizetype size = m_text.size();
    // Without a limit every line is wanted: the whole text at once.
    const qsizetype wanted = std::isfinite(heightLimit) ? std::min(TextReach::firstPiece, size) : size;
    // A layout that already covers the wanted piece is reused, and only its lines are broken again
    // for the new width.
    if (!m_layout || m_piece < wanted) {
        m_piece = std::max(m_piece, wanted);
        m_layout.reset();
    }
    for (;;) {
        const bool whole = m_piece >= size;
        if (!m_layout) {
            // One paragraph, its lines broken where the text breaks them; only
            // the piece laid out is copied.
            QString shaped = whole ? m_text : m_text.left(m_piece);
            shaped.replace(u'\n', QChar::LineSeparator);
            m_layout = std::make_unique<QTextLayout>(shaped, m_font);
            QTextOption option;
            option.setWrapMode(m_oneLine ? QTextOption::NoWrap : QTextOption::WordWrap);
            m_layout->setTextOption(option);
            m_layout->setCacheEnabled(true);
            laidOut.fetch_add(quint64(m_piece), std::memory_order_relaxed);
        }
        Lines result;
        bool tooShort = false;
        m_layout->beginLayout();
        for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            const qsizetype end = line.textStart() + line.textLength();
            // Near the piece's end the break may still move with what follows.
            if (!TextReach::isSettled(end, m_piece, whole)) {
                tooShort = true;
                break;
            }
            result.height += line.height();
            result.widest = std::max(result.widest, line.naturalTextWidth());
            result.length = end;
            if (result.height > heightLimit) {
                result.complete = end >= size;
                break;
            }
        }
        m_layout->endLayout();
        if (!tooShort) {
            if (result.complete)
                result.length = size;
            return result;
        }
        // 10000 characters go from 4096 to 8192 to 10000; there the piece is whole, each line
        // counts as settled, and the loop ends.
        m_piece = std::min(TextReach::nextPiece(m_piece), size);
        m_layout.reset();
    }
}

} // namespace vesperon
