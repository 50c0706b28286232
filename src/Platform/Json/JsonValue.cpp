/*
 * Parses UTF-8 JSON text into a JsonValue tree by recursive descent and looks up object members in
 * it. JsonValue::parse runs a Parser over the bytes: document drives the whole text, parseValue
 * picks a branch from the first character, and parseObject and parseArray call it again for what
 * they contain. They share one cursor, m_p, which a successful parse leaves just past its
 * construct. The first problem throws a SyntaxError carrying the cursor's offset, so the cursor
 * has to stand at the offending place before fail is called.
 */
#include "JsonValue.h"

#include "JsonNumberText.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesperon {

namespace {

// Deeper documents are refused rather than risking the stack on hostile input.
constexpr int maximumDepth = 256;

// Holds raw pointers into the byte array, which must stay alive and unchanged while parsing.
// Strings and keys are copied out, so the finished tree no longer depends on it.
class Parser {
public:
    explicit Parser(const QByteArray& bytes) : m_begin(bytes.constData()), m_p(m_begin), m_end(m_begin + bytes.size())
    {
    }

    JsonValue document()
    {
        // The length is tested first so that short input is not read past its end. m_begin stays
        // put, so reported offsets count the three skipped bytes.
        if (m_end - m_p >= 3 && std::string_view(m_p, 3) == "\xEF\xBB\xBF")
            m_p += 3;
        skipSpace();
        if (m_p == m_end)
            fail(QStringLiteral("내용이 비어 있습니다"));
        JsonValue value = parseValue(0);
        skipSpace();
        if (m_p != m_end)
            fail(QStringLiteral("값 뒤에 다른 내용이 있습니다"));
        return value;
    }

private:
    [[noreturn]] void fail(const QString& problem) const
    {
        throw JsonValue::SyntaxError{problem, qsizetype(m_p - m_begin)};
    }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // Moves only on a full match; substr shortens at the end of the input, so a cut-off "tru"
    // simply differs. What follows the word is not looked at: in "truex" the x is refused by the
    // caller as stray content.
    bool consume(std::string_view word)
    {
        if (std::string_view(m_p, std::size_t(m_end - m_p)).substr(0, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    // depth counts the containers around the value. Leading space is not skipped here, so callers
    // do it first. A trailing comma in an array, as in [1,], arrives here with ']' and falls
    // through to the last fail.
    JsonValue parseValue(int depth)
    {
        if (m_p == m_end)
            fail(QStringLiteral("값이 있어야 할 곳에서 내용이 끝났습니다"));
        switch (*m_p) {
        case '{':
            return parseObject(depth + 1);
        case '[':
            return parseArray(depth + 1);
        case '"':
            return JsonValue(parseString());
        case 't':
            if (consume("true"))
                return JsonValue(true);
            break;
        case 'f':
            if (consume("false"))
                return JsonValue(false);
            break;
        case 'n':
            if (consume("null"))
                return JsonValue();
            break;
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
                return JsonValue(parseNumber());
        }
        fail(QStringLiteral("잘못된 값입니다"));
    }

    JsonValue parseObject(int depth)
    {
        // Tested before the brace is consumed, so the offset names the one that is too deep. The
        // outermost container has depth 1, so 256 levels pass and the 257th is refused; parseArray
        // does the same.
        if (depth > maximumDepth)
            fail(QStringLiteral("너무 깊게 중첩되어 있습니다"));
        ++m_p; // {
        JsonValue::Object members;
        members.reserve(8); // most stored records have a handful of keys
        skipSpace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return JsonValue(std::move(members));
        }
        for (;;) {
            skipSpace();
            if (m_p == m_end || *m_p != '"')
                fail(QStringLiteral("객체의 키(문자열)가 있어야 합니다"));
            std::string key;
            parseStringInto(key);
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                fail(QStringLiteral("키 뒤에 ':'이 있어야 합니다"));
            ++m_p;
            skipSpace();
            JsonValue value = parseValue(depth);
            members.push_back(JsonValue::Member{std::move(key), std::move(value)});
            skipSpace();
            if (m_p == m_end)
                fail(QStringLiteral("객체가 닫히지 않았습니다"));
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == '}') {
                ++m_p;
                return JsonValue(std::move(members));
            }
            fail(QStringLiteral("객체의 멤버 사이에 ','가 있어야 합니다"));
        }
    }

    JsonValue parseArray(int depth)
    {
        if (depth > maximumDepth)
            fail(QStringLiteral("너무 깊게 중첩되어 있습니다"));
        ++m_p; // [
        JsonValue::Array items;
        skipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return JsonValue(std::move(items));
        }
        for (;;) {
            skipSpace();
            items.push_back(parseValue(depth));
            skipSpace();
            if (m_p == m_end)
                fail(QStringLiteral("배열이 닫히지 않았습니다"));
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == ']') {
                ++m_p;
                return JsonValue(std::move(items));
            }
            fail(QStringLiteral("배열의 값 사이에 ','가 있어야 합니다"));
        }
    }

    QString parseString()
    {
        // Most stored strings have no escape: they are decoded straight from
        // the input, without a copy of their bytes first.
        const char* start = m_p + 1;
        const char* plainEnd = scanPlain(start);
        // The short way needs a run that ends at the closing quote. After an escape, a control
        // character or the end of the input, parseStringInto starts over from the opening quote,
        // where m_p still stands, and reports any failure.
        if (plainEnd != m_end && *plainEnd == '"' &&
            !(plainEnd - start >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0)) {
            m_p = plainEnd + 1;
            return QString::fromUtf8(start, plainEnd - start);
        }
        std::string utf8;
        parseStringInto(utf8);
        // QString::fromUtf8 drops a leading U+FEFF as a byte-order mark; in a
        // string value it is a character of the text and must be kept.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    }

    // c must be a code point outside the surrogate range, which the 'u' branch of parseStringInto
    // ensures. U+20AC takes the three-byte form: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82 AC.
    static void appendUtf8(std::string& out, char32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    char32_t hex4()
    {
        if (m_end - m_p < 4)
            fail(QStringLiteral("\\u 뒤에 16진수 네 자리가 있어야 합니다"));
        char32_t c = 0;
        // m_p moves with each digit, so a failure points at the bad character itself. Each step
        // shifts in four bits: 00e9 ends as 0xE9.
        for (int i = 0; i < 4; ++i, ++m_p) {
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

    // Length of one well-formed UTF-8 sequence at p (lead byte >= 0x80), 0 when malformed.
    static int utf8SequenceLength(const unsigned char* p, const unsigned char* end)
    {
        const unsigned char b0 = p[0];
        int length;
        char32_t lowest;
        char32_t c;
        // C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF; these
        // and a stray continuation byte end in the return 0 below.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2, lowest = 0x80, c = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3, lowest = 0x800, c = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4, lowest = 0x10000, c = b0 & 0x07;
        } else {
            return 0;
        }
        if (end - p < length)
            return 0;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // The bit pattern alone is not enough: E0 80 80 decodes to 0, below the 0x800 minimum for
        // three bytes, and ED A0 80 decodes to the surrogate U+D800.
        if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return 0;
        return length;
    }

    // The end of the run of plain characters from `p`: the first quote,
    // backslash or control character, or the end of the input. Fails on bytes
    // that are not well-formed UTF-8.
    const char* scanPlain(const char* p)
    {
        while (p != m_end) {
            // Plain char may be signed; without the cast, bytes from 0x80 up would be negative
            // there and pass for control characters.
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || c < 0x20)
                break;
            if (c < 0x80) {
                ++p;
                continue;
            }
            const int length = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                                  reinterpret_cast<const unsigned char*>(m_end));
            if (length == 0) {
                // The cursor moves only on failure, to the start of the bad sequence. Otherwise it
                // stays, which parseString relies on when it falls back.
                m_p = p;
                fail(QStringLiteral("문자열이 올바른 UTF-8이 아닙니다"));
            }
            p += length;
        }
        return p;
    }

    void parseStringInto(std::string& out)
    {
        ++m_p; // opening quote
        for (;;) {
            const char* plain = m_p;
            m_p = scanPlain(m_p);
            out.append(plain, std::size_t(m_p - plain));
            if (m_p == m_end)
                fail(QStringLiteral("문자열이 닫히지 않았습니다"));
            const char c = *m_p;
            if (c == '"') {
                ++m_p;
                return;
            }
            // scanPlain stops at a quote, a backslash, a control character or the end, so with the
            // other three ruled out a control character is left.
            if (c != '\\')
                fail(QStringLiteral("문자열 안에 이스케이프하지 않은 제어 문자가 있습니다"));
            ++m_p;
            if (m_p == m_end)
                fail(QStringLiteral("문자열이 닫히지 않았습니다"));
            switch (*m_p++) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t code = hex4();
                if (code >= 0xDC00 && code <= 0xDFFF)
                    fail(QStringLiteral("짝이 없는 서로게이트(\\u 이스케이프)가 있습니다"));
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (!consume("\\u"))
                        fail(QStringLiteral("짝이 없는 서로게이트(\\u 이스케이프)가 있습니다"));
                    const char32_t low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail(QStringLiteral("짝이 없는 서로게이트(\\u 이스케이프)가 있습니다"));
                    // Joins the two halves, ten bits from each: D83D and DE00 give 0x10000 + (0x3D
                    // << 10) + 0x200 = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, code);
                break;
            }
            default:
                // The switch has already stepped past the letter; going back makes the offset name
                // it.
                --m_p;
                fail(QStringLiteral("잘못된 이스케이프입니다"));
            }
        }
    }

    JsonValue::Number parseNumber()
    {
        const JsonNumberText::Read read = JsonNumberText::read(m_p, m_end);
        // Set before the faults are looked at, so that fail reports where the number reader
        // stopped.
        m_p = read.end;
        if (read.fault == JsonNumberText::Read::Fault::tooLarge)
            fail(QStringLiteral("숫자가 너무 큽니다"));
        if (read.fault == JsonNumberText::Read::Fault::malformed)
            fail(QStringLiteral("잘못된 숫자입니다"));
        return read.number;
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
};

} // namespace

JsonValue JsonValue::parse(const QByteArray& bytes)
{
    return Parser(bytes).document();
}

// Drops the reason for a failure: broken text and a valid [1] both give nullopt. Only SyntaxError
// is caught, so other exceptions such as std::bad_alloc pass through.
std::optional<JsonValue> JsonValue::parseObject(const QByteArray& bytes)
{
    try {
        JsonValue value = parse(bytes);
        if (value.type() == Type::object)
            return value;
    } catch (const SyntaxError&) {
    }
    return std::nullopt;
}

// Walks the members backwards in linear time, so {"a":1,"a":2} yields 2 for a. The pointer leads
// into this value and is valid only while it lives unchanged; a value that is not an object gives
// nullptr.
const JsonValue* JsonValue::find(std::string_view key) const
{
    const Object* members = std::get_if<Object>(&m_value);
    if (!members)
        return nullptr;
    // JSON leaves repeated keys open; the last one wins, as in most readers.
    for (auto it = members->rbegin(); it != members->rend(); ++it)
        if (it->key == key)
            return &it->value;
    return nullptr;
}

} // namespace vesperon
