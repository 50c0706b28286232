/*
 * Bounds the layout work for long texts with pure arithmetic: a depth limit, a test for lines that
 * can be kept, and the growth of the pieces.
 */
#include "TextReach.h"

#include <cmath>
#include <limits>

namespace vesperon::TextReach {

namespace {

constexpr double kScreens = 10;

} // namespace

double reach(double shown)
{
    const double limit = kScreens * shown;
    return std::isfinite(limit) ? limit : std::numeric_limits<double>::infinity();
}

bool isSettled(qsizetype lineEnd, qsizetype pieceLength, bool wholeParagraph)
{
    return wholeParagraph || lineEnd + settledMargin <= pieceLength;
}

qsizetype nextPiece(qsizetype piece)
{
    // Above half the largest value, doubling would overflow, so the maximum itself is the answer.
    return piece > std::numeric_limits<qsizetype>::max() / 2 ? std::numeric_limits<qsizetype>::max() : piece * 2;
}

} // namespace vesperon::TextReach
