/*
 * Builds compact JSON text in m_out and asserts that keys arrive in ascending order. beginObject
 * and beginArray push a Frame, the matching end call pops it, and inside an object each value must
 * follow its key. beforeValue puts commas between array items and key puts them between members,
 * both going by the frame's count. One extra integer member, set up front, is slipped into the
 * top-level object at its sorted place. take hands over the text and resets the writer.
 */
#include "JsonWriter.h"

#include <Platform/Log/Assert.h>

#include <charconv>
#include <cmath>

namespace vesperon {

QString JsonWriter::NonFiniteNumber::description() const
{
    const QString where = m_path.isEmpty() ? QStringLiteral("(최상위)") : m_path;
    return QStringLiteral("숫자가 아닌 값(NaN 또는 무한대)은 저장할 수 없습니다: ") + where;
}

// In an object the key has already written the comma, so only arrays are handled. The item is
// counted before a nested container pushes its frame; path() depends on this.
void JsonWriter::beforeValue()
{
    if (m_frames.empty())
        return;
    Frame& top = m_frames.back();
    if (top.isArray) {
        if (top.count > 0)
            m_out.push_back(',');
        ++top.count;
    }
}

// Call before any output. The member is only remembered here; key and endObject place it. Its name
// is written unescaped, so it must be plain ASCII without quotes or backslashes.
void JsonWriter::setTopLevelMember(std::string_view name, qint64 integer)
{
    VESPERON_ASSERT(m_frames.empty() && m_out.empty());
    m_extraKey = std::string(name);
    m_extraValue = integer;
    m_extra = Extra::pending;
}

// Does nothing unless the top-level object is the innermost open frame. With the extra key m, the
// keys a and k return early, while z, or the end of the object, gets m written first.
void JsonWriter::placeTopLevelMember(const std::optional<QStringView>& next)
{
    if (m_extra != Extra::pending || m_frames.size() != 1 || m_frames.back().isArray)
        return;
    const QString extraKey = QString::fromLatin1(m_extraKey.data(), qsizetype(m_extraKey.size()));
    // UTF-16 order agrees with byte order against a plain ASCII key.
    if (next && next->compare(extraKey) < 0)
        return;
    VESPERON_ASSERT(!next || *next != extraKey);
    if (m_frames.back().count > 0)
        m_out.push_back(',');
    m_out.push_back('"');
    m_out.append(m_extraKey);
    m_out.append("\":", 2);
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_extraValue);
    m_out.append(buffer, std::size_t(result.ptr - buffer));
    // The frame's count is left alone, so key() tests for written to put a comma after an extra
    // member that came first.
    m_extra = Extra::written;
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_out.push_back('{');
    m_frames.push_back(Frame{false, 0, {}, {}, false});
}

void JsonWriter::endObject()
{
    VESPERON_ASSERT(!m_frames.empty() && !m_frames.back().isArray);
    // Has to come before the pop, since placement looks at the open frame. An extra key greater
    // than all others is written here.
    placeTopLevelMember(std::nullopt);
    m_frames.pop_back();
    m_out.push_back('}');
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_out.push_back('[');
    m_frames.push_back(Frame{true, 0, {}, {}, false});
}

void JsonWriter::endArray()
{
    VESPERON_ASSERT(!m_frames.empty() && m_frames.back().isArray);
    m_frames.pop_back();
    m_out.push_back(']');
}

// The name goes out unescaped, so it must contain nothing that JSON needs escaped; the QStringView
// overload escapes. An object must keep to one overload, because the order check accepts only a
// previous name of the same kind.
void JsonWriter::key(std::string_view name)
{
    if (!VESPERON_ASSERT(!m_frames.empty() && !m_frames.back().isArray))
        return;
    if (m_extra == Extra::pending)
        placeTopLevelMember(QString::fromUtf8(name.data(), qsizetype(name.size())));
    Frame& top = m_frames.back();
    // Sorted keys are what make the bytes unique; a slip here would change files silently.
    VESPERON_ASSERT(top.count == 0 || (!top.hasTextKey && top.key < name));
    if (top.count > 0 || (m_frames.size() == 1 && m_extra == Extra::written))
        m_out.push_back(',');
    ++top.count;
    top.key = name;
    top.hasTextKey = false;
    m_out.push_back('"');
    m_out.append(name);
    m_out.append("\":", 2);
}

// Order is by UTF-16 code units, which differs from UTF-8 byte order for characters above U+FFFF:
// their surrogates sort below U+E000.
void JsonWriter::key(QStringView name)
{
    if (!VESPERON_ASSERT(!m_frames.empty() && !m_frames.back().isArray))
        return;
    if (m_extra == Extra::pending)
        placeTopLevelMember(name);
    Frame& top = m_frames.back();
    VESPERON_ASSERT(top.count == 0 || (top.hasTextKey && top.textKey < name));
    if (top.count > 0 || (m_frames.size() == 1 && m_extra == Extra::written))
        m_out.push_back(',');
    ++top.count;
    top.textKey = name.toString();
    top.hasTextKey = true;
    appendString(m_out, name, m_slash);
    m_out.push_back(':');
}

void JsonWriter::value(const QString& text)
{
    beforeValue();
    appendString(m_out, text, m_slash);
}

void JsonWriter::value(bool flag)
{
    beforeValue();
    m_out.append(flag ? "true" : "false");
}

void JsonWriter::value(qint64 integer)
{
    beforeValue();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, integer);
    m_out.append(buffer, std::size_t(result.ptr - buffer));
}

void JsonWriter::value(double number)
{
    // Thrown before beforeValue, which leaves the output untouched and the index right: after two
    // items in the array a, the path reads a[2].
    if (!std::isfinite(number))
        throw NonFiniteNumber(path());
    beforeValue();
    appendNumber(m_out, number);
}

QString JsonWriter::path() const
{
    QString result;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        const Frame& frame = m_frames[i];
        if (frame.isArray) {
            // An enclosing array has already counted the item we are inside; the
            // innermost one has not yet counted the value about to be written.
            const qsizetype index = i + 1 == m_frames.size() ? frame.count : frame.count - 1;
            result += QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
        } else if (frame.count > 0) {
            if (!result.isEmpty())
                result += QLatin1Char('.');
            if (frame.hasTextKey)
                result += frame.textKey;
            else
                result += QLatin1StringView(frame.key.data(), qsizetype(frame.key.size()));
        }
    }
    return result;
}

// Also drops the frames and the extra member, so the writer can start a new document.
QByteArray JsonWriter::take()
{
    QByteArray bytes(m_out.data(), qsizetype(m_out.size()));
    m_out.clear();
    m_frames.clear();
    m_extra = Extra::none;
    return bytes;
}

void JsonWriter::appendString(std::string& out, QStringView text, Slash slash)
{
    static constexpr char hex[] = "0123456789abcdef";
    // When slashes stay as they are, this holds a quote, which the test below already excludes, so
    // one comparison serves both modes.
    const char16_t escapedSlash = slash == Slash::escaped ? u'/' : u'"';
    out.push_back('"');
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\' && c != escapedSlash) {
                out.push_back(char(c));
                continue;
            }
            switch (c) {
            case '/':
                out.append("\\/", 2);
                break;
            case '"':
                out.append("\\\"", 2);
                break;
            case '\\':
                out.append("\\\\", 2);
                break;
            case '\b':
                out.append("\\b", 2);
                break;
            case '\f':
                out.append("\\f", 2);
                break;
            case '\n':
                out.append("\\n", 2);
                break;
            case '\r':
                out.append("\\r", 2);
                break;
            case '\t':
                out.append("\\t", 2);
                break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.append(escape, 6);
            }
            }
            continue;
        }
        char32_t code = c;
        // Consumes the second half only when it really is one, so after a lone high half the next
        // unit is handled on its own. D83D DE00 gives U+1F600, written as F0 9F 98 80.
        if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p))
            code = QChar::surrogateToUcs4(c, *p++);
        else if (QChar::isSurrogate(c))
            code = 0xFFFD; // a lone half of a pair has no UTF-8 form
        if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    out.push_back('"');
}

void JsonWriter::appendString(QByteArray& out, QStringView text)
{
    std::string buffer;
    appendString(buffer, text);
    out.append(buffer.data(), qsizetype(buffer.size()));
}

bool JsonWriter::appendNumber(QByteArray& out, double number)
{
    std::string buffer;
    if (!appendNumber(buffer, number))
        return false;
    out.append(buffer.data(), qsizetype(buffer.size()));
    return true;
}

bool JsonWriter::appendNumber(std::string& out, double number)
{
    // JSON has no NaN or infinity; false means that nothing was appended.
    if (!std::isfinite(number))
        return false;
    // The plain overload is the shortest form that reads back exactly, fixed
    // notation on a tie: 1920, 0.1, 57.333333333333336, 1e+21, -0.
    char buffer[32];
    // A double in shortest form takes at most 24 characters, as in -2.2250738585072014e-308, so
    // the buffer suffices and the error code is not checked.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, std::size_t(result.ptr - buffer));
    return true;
}

} // namespace vesperon
