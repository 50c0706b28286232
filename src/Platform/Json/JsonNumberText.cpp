#include "JsonNumberText.h"

#include <algorithm>
#include <charconv>

namespace vesperon::JsonNumberText {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The power of ten of a well-formed number's first significant digit
// ("123e2" gives 4, "0.05" gives -2), saturating far beyond a double's range.
// Only asked when the number is out of a double's range, so it has a
// significant digit; its sign tells too large from too small.
long long decimalOrder(const char* begin, const char* end)
{
    constexpr long long limit = 1'000'000'000;
    const char* p = begin;
    if (*p == '-')
        ++p;
    long long integerDigits = 0;
    long long order = 0;
    bool found = false;
    for (; p != end && isDigit(*p); ++p, ++integerDigits) {
        if (!found && *p != '0') {
            found = true;
            order = -integerDigits; // fixed up by the digit count below
        }
    }
    if (found)
        order += std::min(integerDigits, limit) - 1;
    if (p != end && *p == '.') {
        long long position = 0;
        for (++p; p != end && isDigit(*p); ++p) {
            ++position;
            if (!found && *p != '0') {
                found = true;
                order = -std::min(position, limit);
            }
        }
    }
    long long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        for (; p != end && isDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), limit);
        if (negative)
            exponent = -exponent;
    }
    return order + exponent;
}

} // namespace

Read read(const char* start, const char* end)
{
    const auto malformed = [](const char* at) { return Read{{}, at, Read::Fault::malformed}; };
    const char* p = start;
    bool isInteger = true;
    if (*p == '-')
        ++p;
    if (p == end || !isDigit(*p))
        return malformed(p);
    if (*p == '0') {
        ++p;
    } else {
        while (p != end && isDigit(*p))
            ++p;
    }
    if (p != end && *p == '.') {
        isInteger = false;
        ++p;
        if (p == end || !isDigit(*p))
            return malformed(p);
        while (p != end && isDigit(*p))
            ++p;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        isInteger = false;
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return malformed(p);
        while (p != end && isDigit(*p))
            ++p;
    }

    Read read{{}, p, Read::Fault::none};
    if (isInteger) {
        qint64 integer = 0;
        const auto [intEnd, intEc] = std::from_chars(start, p, integer);
        if (intEc == std::errc() && intEnd == p) {
            read.number.integer = integer;
            // Rounds as reading the digits as a double would; "-0" keeps its sign.
            read.number.value = integer == 0 && *start == '-' ? -0.0 : double(integer);
            return read;
        }
    }
    const auto [valueEnd, ec] = std::from_chars(start, p, read.number.value);
    if (ec == std::errc::result_out_of_range) {
        if (decimalOrder(start, p) > 0)
            return Read{{}, start, Read::Fault::tooLarge};
        // Too small to tell from zero: zero with its sign.
        read.number.value = *start == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || valueEnd != p) {
        return malformed(start);
    }
    return read;
}

} // namespace vesperon::JsonNumberText
