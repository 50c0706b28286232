#pragma once

#include <SongKit/Text/ParagraphStyle.h>
#include <SongKit/Text/RTFVocabulary.h>

#include <optional>

namespace vesperon {

// The formatting state the RTF reader keeps per group, in RTF's own units.
// Plain values; one reader's thread.

// The character formatting of an RTF group, as its words set it.
struct RTFCharacterState {
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    int underline = 0;
    int strike = 0;
    int foreground = 0;
    int background = 0;
    int expand = 0;      // quarter points
    int expandTwips = 0; // twentieths of a point; wins over `expand` when given
    bool hasExpandTwips = false;
    int strokeWidth = 0; // twentieths of a percent of the font size
    int strokeColor = 0;
    bool shadow = false;
    int shadowX = 0; // twips
    int shadowY = 0;
    int shadowRadius = 0;
    int shadowColor = 0;

    bool operator==(const RTFCharacterState&) const = default;

    // Applies a character-formatting word; false for any other word.
    bool apply(RTFWord word, bool hasParameter, int parameter);
};

// The paragraph formatting of an RTF group, as its words set it.
struct RTFParagraphState {
    int alignment = TextAlignment::natural;
    int lineSpacingRule = 0; // \sl, twips
    bool multiple = false;   // \slmult1: \sl counts 240ths of a line
    int leading = 0;         // \slleading, twips
    std::optional<int> minimum;
    std::optional<int> maximum;
    int spaceAfter = 0;
    int spaceBefore = 0;
    int leftIndent = 0;
    int firstIndent = 0;
    int rightIndent = 0;
    ParagraphStyle::Direction direction = ParagraphStyle::Direction::natural;

    // Applies a paragraph-formatting word; false for any other word.
    bool apply(RTFWord word, int parameter);
    // The paragraph style these words describe (distances from twips to points).
    ParagraphStyle style() const;
};

} // namespace vesperon
