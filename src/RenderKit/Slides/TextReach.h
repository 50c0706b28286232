#pragma once

#include <QtGlobal>

namespace vesperon {

// How much of a long text is laid out where only part of it can be seen: the
// one rule the slides and the stage display keep, so that a box holding
// megabytes of pasted text costs what its output can show, not what it holds.
// A text is laid out no further down than reach(shown) below its top; longer
// paragraphs are handed to Qt in growing pieces, and a line is taken from a
// piece only where what follows cannot change it. Pure; any thread.
namespace TextReach {

// Ten times `shown` (the height an output shows of the text, its box and the
// screen together): far more than a text drawn from its top can show there. A
// text that ends before it is placed as its alignment says; one cut there is
// drawn from its top. Infinite when `shown` is not a finite number.
double reach(double shown);

// Paragraphs longer than this are laid out in pieces, the first this long.
constexpr qsizetype firstPiece = 4096;
// A line of a piece is kept only when it ends this many characters before the
// piece does: there what follows can no longer move its break or its glyphs.
constexpr qsizetype settledMargin = 256;

// Whether a line ending at `lineEnd` of a piece `pieceLength` characters long
// is the line the whole paragraph has there: the piece holds all of the
// paragraph, or the line ends settledMargin before the piece does.
bool isSettled(qsizetype lineEnd, qsizetype pieceLength, bool wholeParagraph);

// The piece laid out after one that was too short: twice as long.
qsizetype nextPiece(qsizetype piece);

} // namespace TextReach

} // namespace vesperon
