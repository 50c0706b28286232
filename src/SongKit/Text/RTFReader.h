#pragma once

#include <SongKit/Text/AttributedString.h>

#include <QByteArrayView>

#include <optional>

namespace vesperon {

// Reads RTF into attributed text: characters in any code page (\ansicpg, font
// character sets, \'hh bytes, double-byte text), Unicode escapes (\u with
// \uc fallbacks, surrogate pairs), fonts by the names their table gives, sizes,
// bold and italic, colours (the colour table and its precise expanded form),
// underline and strikethrough, kern, outline, shadow and paragraph alignment,
// spacing and indents. Groups that carry no text (pictures, binary data,
// document information) are passed over. Paragraph formatting applies as it
// stands at the paragraph's end, as RTF means it. One thread at a time.
class RTFReader {
public:
    // None when the bytes are not RTF, too large or nested too deep; truncated
    // or unbalanced RTF gives what was read up to its end.
    static std::optional<AttributedString> read(QByteArrayView rtf);
};

} // namespace vesperon
