#pragma once

#include <SongKit/Text/AttributedString.h>

#include <QByteArray>

namespace vesperon {

// Writes attributed text as RTF in the form ProPresenter's own documents use:
// a font table of \fN entries with each name as given (whether or not this
// machine has the font), a colour table with its precise expanded form (alpha
// included), one \pard per change of paragraph style, and per run only the
// formatting words that change. Text outside ASCII goes as \'hh (Latin-1) or
// \u escapes with a "?" fallback, so the bytes are plain ASCII. Sizes are
// written in half points, spacing in twentieths of a point, colours to five
// decimals. Pure function; any thread.
class RTFWriter {
public:
    static QByteArray write(const AttributedString& text);
};

} // namespace vesperon
