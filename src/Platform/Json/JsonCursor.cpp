/*
 * Walks a UTF-8 JSON text front to back with one position, m_p, and builds no tree: callers ask
 * for the value they expect, and anything else throws with a byte offset. A stack with one flag
 * per open array or object gives both the nesting depth and whether a comma is due. The caller
 * must therefore ask nextItem() or nextKey() before each item and read that item's value before
 * asking again. A large array can also be split at its top-level commas and read with one cursor
 * per piece.
 */
#include "JsonCursor.h"

#include "JsonNumberText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vesperon {

namespace {

// The same limit as JsonValue::parse: deeper input is refused, not recursed into.
constexpr int maximumDepth = 256;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

JsonCursor::JsonCursor(QByteArrayView bytes) : m_begin(bytes.data()), m_p(m_begin), m_end(m_begin + bytes.size())
{
    // Offsets count from m_begin, so a skipped mark still counts in the positions that errors
    // report.
    if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
        m_p += 3;
    skipSpace();
    if (m_p == m_end)
        fail(QStringLiteral("내용이 비어 있습니다"));
}

// The reported offset is wherever m_p stands, so code that has read ahead must move m_p to the bad
// byte before failing.
void JsonCursor::fail(const QString& problem) const
{
    throw JsonValue::SyntaxError{problem, offset()};
}

void JsonCursor::skipSpace()
{
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
        ++m_p;
}

// Judges by the first byte and leaves it unread: "tru" counts as a boolean here, and boolean()
// finds the misspelling.
JsonValue::Type JsonCursor::peek()
{
    skipSpace();
    if (m_p == m_end)
        fail(QStringLiteral("값이 있어야 할 곳에서 내용이 끝났습니다"));
    switch (*m_p) {
    case '{':
        return JsonValue::Type::object;
    case '[':
        return JsonValue::Type::array;
    case '"':
        return JsonValue::Type::string;
    case 't':
    case 'f':
        return JsonValue::Type::boolean;
    case 'n':
        return JsonValue::Type::null;
    default:
        if (*m_p == '-' || isDigit(*m_p))
            return JsonValue::Type::number;
    }
    fail(QStringLiteral("잘못된 값입니다"));
}

void JsonCursor::expect(char c, const QString& problem)
{
    skipSpace();
    if (m_p == m_end || *m_p != c)
        fail(problem);
    ++m_p;
}

void JsonCursor::open()
{
    // The container about to open counts too: the 256th is accepted, the 257th refused. This also
    // bounds the recursion in skip().
    if (int(m_hasItem.size()) + 1 > maximumDepth)
        fail(QStringLiteral("너무 깊게 중첩되어 있습니다"));
    ++m_p;
    // The flag does not say whether an array or an object was opened, so beginArray() must be
    // paired with nextItem() and beginObject() with nextKey().
    m_hasItem.push_back(false);
}

void JsonCursor::close()
{
    ++m_p;
    m_hasItem.pop_back();
}

void JsonCursor::beginArray()
{
    if (peek() != JsonValue::Type::array)
        fail(QStringLiteral("배열이 있어야 합니다"));
    open();
}

bool JsonCursor::nextItem()
{
    skipSpace();
    if (m_hasItem.empty())
        fail(QStringLiteral("배열 밖입니다"));
    // For "[1,2]" the first call only sets the flag, the second takes the ',' and the third takes
    // the ']' and pops the level. A wrong byte after '[' or ',' is left to the call that reads the
    // value, so "[1,]" fails there.
    if (!m_hasItem.back()) {
        if (m_p != m_end && *m_p == ']') {
            close();
            return false;
        }
        m_hasItem.back() = true;
        return true;
    }
    if (m_p == m_end)
        fail(QStringLiteral("배열이 닫히지 않았습니다"));
    if (*m_p == ',') {
        ++m_p;
        return true;
    }
    if (*m_p == ']') {
        close();
        return false;
    }
    fail(QStringLiteral("배열의 값 사이에 ','가 있어야 합니다"));
}

void JsonCursor::beginObject()
{
    if (peek() != JsonValue::Type::object)
        fail(QStringLiteral("객체가 있어야 합니다"));
    open();
}

bool JsonCursor::nextKey(std::string_view& key)
{
    skipSpace();
    if (m_hasItem.empty())
        fail(QStringLiteral("객체 밖입니다"));
    if (!m_hasItem.back()) {
        if (m_p != m_end && *m_p == '}') {
            close();
            return false;
        }
        m_hasItem.back() = true;
    } else {
        if (m_p == m_end)
            fail(QStringLiteral("객체가 닫히지 않았습니다"));
        if (*m_p == '}') {
            close();
            return false;
        }
        if (*m_p != ',')
            fail(QStringLiteral("객체의 멤버 사이에 ','가 있어야 합니다"));
        ++m_p;
        // With the comma taken a key is required, so the '}' in {"a":1,} fails the quote test
        // below.
        skipSpace();
    }
    if (m_p == m_end || *m_p != '"')
        fail(QStringLiteral("객체의 키(문자열)가 있어야 합니다"));
    const char* quote = m_p;
    const char* start = quote + 1;
    const char* end = stringEnd(start);
    // A key of printable ASCII without escapes needs no decoding and is handed out as a view into
    // the input. An unclosed key is not plain either, so string() meets it and reports the error.
    const bool plain = end && std::all_of(start, end, [](char c) {
                           const auto u = static_cast<unsigned char>(c);
                           return u >= 0x20 && u < 0x80 && u != '\\';
                       });
    if (plain) {
        m_p = end + 1;
        key = std::string_view(start, std::size_t(end - start));
    } else {
        // Rare: a key with escapes or beyond ASCII goes the long way, so that
        // "\u0069d" is the key "id" and the UTF-8 is checked.
        m_key = string().toStdString();
        key = m_key;
    }
    expect(':', QStringLiteral("키 뒤에 ':'이 있어야 합니다"));
    return true;
}

const char* JsonCursor::stringEnd(const char* start) const
{
    return stringEnd(start, m_end);
}

// A quote closes the string when an even number of backslashes stands right before it. In a\"
// there is one, so the quote is escaped and the search goes on; in a\\" there are two, which
// escape each other, so the quote is the end. Returns null when no closing quote is found.
const char* JsonCursor::stringEnd(const char* start, const char* end)
{
    const char* p = start;
    for (;;) {
        const void* found = std::memchr(p, '"', std::size_t(end - p));
        if (!found)
            return nullptr;
        const char* quote = static_cast<const char*>(found);
        const char* run = quote;
        while (run != start && run[-1] == '\\')
            --run;
        if ((quote - run) % 2 == 0)
            return quote;
        p = quote + 1;
    }
}

// Shifts in four bits per digit: "AC00" grows through 0xA, 0xAC and 0xAC0 to 0xAC00. On a bad
// digit m_p still points at it, which gives the error its offset.
char32_t JsonCursor::hex4()
{
    char32_t c = 0;
    for (int i = 0; i < 4; ++i, ++m_p) {
        if (m_p == m_end)
            fail(QStringLiteral("\\u 뒤에 16진수 네 자리가 있어야 합니다"));
        const char h = *m_p;
        c <<= 4;
        if (h >= '0' && h <= '9')
            c |= char32_t(h - '0');
        else if (h >= 'a' && h <= 'f')
            c |= char32_t(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F')
            c |= char32_t(h - 'A' + 10);
        else
            fail(QStringLiteral("\\u 뒤에 16진수 네 자리가 있어야 합니다"));
    }
    return c;
}

QString JsonCursor::string()
{
    if (peek() != JsonValue::Type::string)
        fail(QStringLiteral("문자열이 있어야 합니다"));
    const char* start = m_p + 1;
    const char* end = stringEnd(start);
    if (!end) {
        // Unclosed; report what a reader going byte by byte meets first.
        end = m_end;
    }
    // UTF-8 never takes fewer bytes than UTF-16 takes units, nor does an
    // escape, so the byte count bounds the text's length.
    QString text(qsizetype(end - start), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const first = out;
    const auto* p = reinterpret_cast<const unsigned char*>(start);
    const auto* const stop = reinterpret_cast<const unsigned char*>(end);
    const auto failAt = [this](const unsigned char* at, const QString& problem) {
        m_p = reinterpret_cast<const char*>(at);
        fail(problem);
    };
    while (p != stop) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c >= 0x20 && c != '\\') {
                // Eight plain ASCII bytes at a time where they come in runs.
                if (stop - p >= 8) {
                    // Tests eight bytes at once through their top bits. Subtracting 0x20 sets the
                    // bit for control characters: a newline, 0x0A, becomes 0xEA, while 'A', 0x41,
                    // becomes 0x21. The XOR turns a backslash into zero, and zero minus one gives
                    // 0xFF. A borrow can only come out of a byte that already failed, so no bad
                    // block passes. After a failed test one byte is handled below.
                    std::uint64_t block;
                    std::memcpy(&block, p, 8);
                    constexpr std::uint64_t ones = 0x0101010101010101u;
                    constexpr std::uint64_t highs = 0x8080808080808080u;
                    const std::uint64_t control = (block - ones * 0x20) & ~block;
                    const std::uint64_t slashes = block ^ (ones * '\\');
                    const std::uint64_t backslash = (slashes - ones) & ~slashes;
                    if (((block | control | backslash) & highs) == 0) {
                        for (int i = 0; i < 8; ++i)
                            out[i] = p[i];
                        out += 8;
                        p += 8;
                        continue;
                    }
                }
                *out++ = c;
                ++p;
                continue;
            }
            if (c < 0x20)
                failAt(p, QStringLiteral("문자열 안에 이스케이프하지 않은 제어 문자가 있습니다"));
            // A backslash: the quote at `stop` is never the escaped one, so the
            // escape's letter is before it, unless the string is not closed.
            if (stop - p < 2)
                failAt(stop, QStringLiteral("문자열이 닫히지 않았습니다"));
            ++p;
            switch (*p++) {
            case '"':
                *out++ = u'"';
                break;
            case '\\':
                *out++ = u'\\';
                break;
            case '/':
                *out++ = u'/';
                break;
            case 'b':
                *out++ = u'\b';
                break;
            case 'f':
                *out++ = u'\f';
                break;
            case 'n':
                *out++ = u'\n';
                break;
            case 'r':
                *out++ = u'\r';
                break;
            case 't':
                *out++ = u'\t';
                break;
            case 'u': {
                // hex4() and fail() work on m_p, so the position is handed over here and taken
                // back into p afterwards.
                m_p = reinterpret_cast<const char*>(p);
                const char32_t code = hex4();
                if (code >= 0xDC00 && code <= 0xDFFF)
                    fail(QStringLiteral("짝이 없는 서로게이트(\\u 이스케이프)가 있습니다"));
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        fail(QStringLiteral("짝이 없는 서로게이트(\\u 이스케이프)가 있습니다"));
                    m_p += 2;
                    const char32_t low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail(QStringLiteral("짝이 없는 서로게이트(\\u 이스케이프)가 있습니다"));
                    *out++ = char16_t(code);
                    *out++ = char16_t(low);
                } else {
                    *out++ = char16_t(code);
                }
                p = reinterpret_cast<const unsigned char*>(m_p);
                if (p > stop) // the escape ran into the closing quote
                    failAt(stop, QStringLiteral("\\u 뒤에 16진수 네 자리가 있어야 합니다"));
                break;
            }
            default:
                failAt(p - 1, QStringLiteral("잘못된 이스케이프입니다"));
            }
            continue;
        }
        // A multi-byte sequence: well-formed, shortest form, no surrogates,
        // nothing past U+10FFFF. A continuation byte is never '"', so a
        // sequence cut short stops at the closing quote at the latest.
        const auto malformed = [&] { failAt(p, QStringLiteral("문자열이 올바른 UTF-8이 아닙니다")); };
        if (c >= 0xE0 && c <= 0xEF) {
            // The common case of Korean text, checked with one branch.
            if (stop - p < 3)
                malformed();
            // For "가", the bytes EA B0 80, this gives 0xA000 + 0xC00 + 0 = 0xAC00. A result under
            // 0x800 would have fitted in fewer bytes, and D800 to DFFF are surrogate halves, so
            // both are refused.
            const char32_t code = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | char32_t(p[2] & 0x3F);
            const bool wellFormed = (((p[1] & 0xC0) ^ 0x80) | ((p[2] & 0xC0) ^ 0x80)) == 0;
            if (!(wellFormed & (code >= 0x800) & ((code & 0xF800) != 0xD800)))
                malformed();
            *out++ = char16_t(code);
            p += 3;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (stop - p < 2 || !isContinuation(p[1]))
                malformed();
            *out++ = char16_t((char32_t(c & 0x1F) << 6) | char32_t(p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (stop - p < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
                malformed();
            const char32_t code = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                                  (char32_t(p[2] & 0x3F) << 6) | char32_t(p[3] & 0x3F);
            // The outermost leads can still go wrong: F0 80 80 80 gives 0, an overlong form, and
            // F4 90 80 80 gives 0x110000, just past the last code point.
            if (code < 0x10000 || code > 0x10FFFF)
                malformed();
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
            p += 4;
        } else {
            // Stray continuation bytes land here, as do C0 and C1, which could only spell ASCII in
            // two bytes, and F5 to FF.
            malformed();
        }
    }
    if (end == m_end) {
        m_p = m_end;
        fail(QStringLiteral("문자열이 닫히지 않았습니다"));
    }
    m_p = end + 1;
    const qsizetype length = qsizetype(out - first);
    text.resize(length);
    // Korean text takes three bytes a syllable and one unit: give back the rest.
    if (length < text.capacity())
        text.squeeze();
    return text;
}

bool JsonCursor::boolean()
{
    skipSpace();
    const std::size_t left = std::size_t(m_end - m_p);
    if (left >= 4 && std::memcmp(m_p, "true", 4) == 0) {
        m_p += 4;
        return true;
    }
    if (left >= 5 && std::memcmp(m_p, "false", 5) == 0) {
        m_p += 5;
        return false;
    }
    // Peeking only picks the message: a value starting with 't' or 'f' is a misspelt literal,
    // anything else is of the wrong type.
    if (peek() == JsonValue::Type::boolean)
        fail(QStringLiteral("잘못된 값입니다"));
    fail(QStringLiteral("불리언이 있어야 합니다"));
}

void JsonCursor::null()
{
    skipSpace();
    if (m_end - m_p >= 4 && std::memcmp(m_p, "null", 4) == 0) {
        m_p += 4;
        return;
    }
    if (peek() == JsonValue::Type::null)
        fail(QStringLiteral("잘못된 값입니다"));
    fail(QStringLiteral("null이 있어야 합니다"));
}

JsonValue::Number JsonCursor::number()
{
    if (peek() != JsonValue::Type::number)
        fail(QStringLiteral("숫자가 있어야 합니다"));
    const JsonNumberText::Read read = JsonNumberText::read(m_p, m_end);
    // Moved before the faults are checked, so that the error's offset is the spot where reading
    // stopped, or the number's first byte when it is too large.
    m_p = read.end;
    if (read.fault == JsonNumberText::Read::Fault::tooLarge)
        fail(QStringLiteral("숫자가 너무 큽니다"));
    if (read.fault == JsonNumberText::Read::Fault::malformed)
        fail(QStringLiteral("잘못된 숫자입니다"));
    return read.number;
}

// Runs the ordinary readers and drops their results, so skipped values are checked as strictly as
// used ones, at the cost of decoding them.
void JsonCursor::skip()
{
    switch (peek()) {
    case JsonValue::Type::string:
        string();
        return;
    case JsonValue::Type::number:
        number();
        return;
    case JsonValue::Type::boolean:
        boolean();
        return;
    case JsonValue::Type::null:
        null();
        return;
    case JsonValue::Type::array:
        beginArray();
        while (nextItem())
            skip();
        return;
    case JsonValue::Type::object: {
        beginObject();
        std::string_view key;
        while (nextKey(key))
            skip();
        return;
    }
    }
}

bool JsonCursor::atEnd()
{
    skipSpace();
    return m_p == m_end;
}

void JsonCursor::continueArray()
{
    // Stands for the '[' that an earlier piece consumed, so the array's own ']' can close this
    // level. The flag starts false because the comma before the first item is already behind this
    // cursor.
    m_hasItem.push_back(false);
}

std::vector<qsizetype> JsonCursor::splitTopLevelArray(QByteArrayView bytes, int parts)
{
    std::vector<qsizetype> commas;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    // With 1000 bytes and 4 parts the step is 250, and the cuts are the first suitable commas at
    // or after 250, 500 and 750. With parts at 1 or below the loop does not run, and max() keeps
    // the division away from zero.
    const qsizetype step = bytes.size() / std::max(parts, 1);
    int depth = 0;
    for (const char* p = begin; p < end && int(commas.size()) + 1 < parts; ++p) {
        switch (*p) {
        case '"':
            // Strings are jumped over whole: most of a stored file is inside them.
            p = stringEnd(p + 1, end);
            if (!p)
                return commas;
            break;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            --depth;
            break;
        case ',':
            // Depth 1 is directly inside the outermost brackets; commas within nested items lie
            // deeper and would cut an item in two.
            if (depth == 1 && p - begin >= step * qsizetype(commas.size() + 1))
                commas.push_back(qsizetype(p - begin));
            break;
        default:
            break;
        }
    }
    return commas;
}

// Reading a value does not look past it, so the second number in "1 2" is refused only here.
void JsonCursor::finish()
{
    skipSpace();
    if (m_p != m_end)
        fail(QStringLiteral("값 뒤에 다른 내용이 있습니다"));
}

} // namespace vesperon
