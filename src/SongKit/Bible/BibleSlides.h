#pragma once

#include "Bible.h"

#include <SongKit/Model/SongTypes.h>
#include <SongKit/Text/LyricSplitter.h>

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace vesperon {

// Songs of verse slides made from a passage: white bold centred text, one slide
// per verse, a long verse spread over several slides at spaces, and optionally
// a smaller reference line ("요한복음 3:16") under the verse. The songs are built
// as new lyric songs are (SongBuilder), so they carry what any new song does;
// they have no file until saved. Pure; any thread.
namespace BibleSlides {

// The reference line's point size relative to the verse text.
inline constexpr double referenceScale = 0.5;
// Of the slide height.
inline constexpr double referenceLineHeight = 0.12;

QString category();

// "요한복음 3:16", "요한복음 3:15-16".
QString referenceText(const Bible::Verse& verse);

// The pieces of a verse, one per slide: the text itself when it has at most
// maxCharacters user-perceived characters; otherwise about count ÷ limit
// pieces of nearly equal length, split at spaces (a word is never cut).
QStringList splitText(const QString& text, int maxCharacters);

// splitText(text, maxCharacters).size(), without making the pieces.
qsizetype pieceCount(const QString& text, int maxCharacters);
// The slides groups() makes of the verses, without making them.
qsizetype slideCount(const QList<Bible::Verse>& verses, int maxCharacters);

// At most one group, named after the first verse's chapter ("요한복음 3장"),
// whose slides are the pieces of each verse, each followed by its reference
// text when showsReference is set.
QList<LyricSplitter::Group> groups(const QList<Bible::Verse>& verses, int maxCharacters, bool showsReference);

// A new song of the passage, category "성경". With reference lines the verse
// box is shortened by the line's height and keeps its own frame, so that a
// text template never lays the verse over the line.
SongPtr makeSong(const QString& title, const QList<Bible::Verse>& verses, int maxCharacters, bool showsReference,
                 const QSizeF& size);

} // namespace BibleSlides
} // namespace vesperon
