#pragma once

#include "JsonValue.h"

namespace vesperon::JsonNumberText {

// One JSON number read from its text, by the grammar and rules both JSON
// readers share: a whole number that fits keeps its exact integer, a number
// too small to tell from zero reads as zero with its sign, one too large for a
// double is refused.
struct Read {
    enum class Fault { none, malformed, tooLarge };
    JsonValue::Number number;
    // Just past the number; where the reader stops when the text is refused.
    const char* end = nullptr;
    Fault fault = Fault::none;
};

// `p` points at the number's first character, '-' or a digit.
Read read(const char* p, const char* end);

} // namespace vesperon::JsonNumberText
