#include "Pro7TextReader.h"

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/RTFCodec.h>
#include <SongKit/Text/RTFReader.h>
#include <SongKit/Text/TextUtil.h>

#include <QMap>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesperon {

namespace {

// Appends the UTF-8 sequence starting at p as one code point, or fails on
// anything that is not well-formed UTF-8 (overlong forms, surrogates, values
// above U+10FFFF, cut sequences).
bool decodeUTF8(const uchar*& p, const uchar* end, char32_t& scalar)
{
    const uchar lead = *p;
    int extra = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        scalar = lead;
        ++p;
        return true;
    }
    if (lead >= 0xc2 && lead <= 0xdf) {
        extra = 1;
        scalar = lead & 0x1f;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        extra = 2;
        scalar = lead & 0x0f;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        extra = 3;
        scalar = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (end - p <= extra)
        return false;
    for (int i = 1; i <= extra; ++i) {
        const uchar next = p[i];
        if ((next & 0xc0) != 0x80)
            return false;
        scalar = (scalar << 6) | (next & 0x3f);
    }
    if (scalar < minimum || scalar > 0x10ffff || (scalar >= 0xd800 && scalar <= 0xdfff))
        return false;
    p += extra + 1;
    return true;
}

void appendEscape(QByteArray& out, char16_t unit)
{
    out += "\\uc0\\u";
    out += QByteArray::number(int(qint16(unit)));
    out += ' ';
}

// Where the font table lies: from the backslash of "\fonttbl" up to, not
// including, the brace that closes it (or the end of the RTF), as RTFCodec
// finds it in the RTF read as Latin-1, which keeps every byte at its place.
struct FontTableSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    bool closed = false;
};

std::optional<FontTableSpan> fontTableSpan(QByteArrayView rtf)
{
    const qsizetype start = rtf.indexOf(QByteArrayView("\\fonttbl"));
    if (start < 0)
        return std::nullopt;
    int depth = 1;
    for (qsizetype i = start; i < rtf.size(); ++i) {
        if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}') {
            if (--depth == 0)
                return FontTableSpan{start, i, true};
        }
    }
    return FontTableSpan{start, rtf.size(), false};
}

// The last closed font table learnt on this thread and its distinct names:
// the songs of one library repeat one table, so each import after the first
// starts from it.
struct LearntTable {
    QByteArray prefix;
    QStringList names;
};
thread_local LearntTable lastLearnt;

} // namespace

QByteArrayView Pro7TextReader::repaired(QByteArrayView rtf, QByteArray& repaired)
{
    const auto* p = reinterpret_cast<const uchar*>(rtf.data());
    const auto* const end = p + rtf.size();
    const auto* firstHigh = p;
    // Most RTF is pure ASCII: 32 bytes are tested at a time, then eight.
    constexpr quint64 highBits = 0x8080808080808080ULL;
#ifdef __SSE2__
    while (end - firstHigh >= 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstHigh));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstHigh + 16));
        if (_mm_movemask_epi8(_mm_or_si128(first, second)) != 0)
            break;
        firstHigh += 32;
    }
#else
    while (end - firstHigh >= 32) {
        quint64 words[4];
        std::memcpy(words, firstHigh, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & highBits)
            break;
        firstHigh += 32;
    }
#endif
    while (end - firstHigh >= 8) {
        quint64 word = 0;
        std::memcpy(&word, firstHigh, sizeof word);
        if (word & highBits)
            break;
        firstHigh += 8;
    }
    while (firstHigh < end && *firstHigh < 0x80)
        ++firstHigh;
    if (firstHigh == end)
        return rtf;

    repaired.clear();
    repaired.reserve(rtf.size() + rtf.size() / 2);
    repaired.append(rtf.data(), firstHigh - p);
    p = firstHigh;
    while (p < end) {
        if (*p < 0x80) {
            repaired.append(char(*p++));
            continue;
        }
        char32_t scalar = 0;
        if (!decodeUTF8(p, end, scalar))
            return rtf;
        if (scalar > 0xffff) {
            appendEscape(repaired, QChar::highSurrogate(scalar));
            appendEscape(repaired, QChar::lowSurrogate(scalar));
        } else {
            appendEscape(repaired, char16_t(scalar));
        }
    }
    return repaired;
}

std::optional<Pro7TextReader::Text> Pro7TextReader::text(QByteArrayView rtf)
{
    rtf = repaired(rtf, m_repaired);
    std::optional<AttributedString> read = RTFReader::read(rtf);
    if (!read)
        return std::nullopt;
    Text result;
    result.stroke = read->pro6Stroke();
    if (read->isEmpty())
        return result;
    result.runs = RTFCodec::styledRuns(*read, restoring(rtf, *read));
    return result;
}

QString Pro7TextReader::notes(QByteArrayView rtf)
{
    if (const std::optional<AttributedString> read = RTFReader::read(repaired(rtf, m_repaired)))
        return TextUtil::trimmed(read->string());
    return {};
}

std::optional<std::pair<QString, QString>> Pro7TextReader::restoring(QByteArrayView rtf, const AttributedString& text)
{
    if (!learnTable(rtf))
        return std::nullopt;
    // The RTF reader names runs by the table's own names. A run that carries
    // one of them is in a font the RTF declares, so there is nothing to put
    // back: where the font scan settles on another entry than the reader's
    // first visible character (a space written as an escape, a font number
    // the table lacks), renaming would give the runs a font they never had.
    QString substituted = text.primaryFontName();
    if (m_tableNames == TableNames::one ? substituted == m_tableName : m_tableNameList.contains(substituted))
        return std::nullopt;
    const std::optional<QString> declared = declaredPrimaryFont(rtf);
    if (!declared || isInstalled(*declared))
        return std::nullopt;
    if (substituted == *declared)
        return std::nullopt;
    return std::pair(std::move(substituted), *declared);
}

bool Pro7TextReader::learnTable(QByteArrayView rtf)
{
    // The RTF of one song's text boxes begins alike up to the end of the font
    // table: where it begins with the last table's prefix, the table is the
    // same, found at the same place, and so are its names.
    if (!m_tablePrefix.isEmpty() && rtf.startsWith(m_tablePrefix))
        return true;
    if (!lastLearnt.prefix.isEmpty() && rtf.startsWith(lastLearnt.prefix)) {
        takeNames(lastLearnt.names);
        m_tablePrefix = lastLearnt.prefix;
        return true;
    }
    m_tablePrefix.clear();
    const std::optional<FontTableSpan> span = fontTableSpan(rtf);
    if (!span) {
        takeNames({});
        return false;
    }
    const QMap<int, QString> table =
        RTFCodec::fontTable(QString::fromLatin1(rtf.sliced(span->start, span->end - span->start)));
    QStringList names;
    for (const QString& name : table) {
        if (!names.contains(name))
            names.append(name);
    }
    takeNames(names);
    // A table that the RTF does not close could close differently in the
    // next text box, which then reads its own.
    if (span->closed) {
        m_tablePrefix = rtf.first(span->end + 1).toByteArray();
        lastLearnt = LearntTable{m_tablePrefix, names};
    }
    return true;
}

void Pro7TextReader::takeNames(const QStringList& names)
{
    m_tableNameList = names;
    m_tableName = names.isEmpty() ? QString() : names.first();
    if (names.isEmpty())
        m_tableNames = TableNames::none;
    else
        m_tableNames = names.size() == 1 ? TableNames::one : TableNames::several;
}

std::optional<QString> Pro7TextReader::declaredPrimaryFont(QByteArrayView rtf)
{
    // The declared font is always one of the table's names: where the table
    // has one name only, that is the answer, whatever the text after the
    // table says.
    switch (m_tableNames) {
    case TableNames::none:
        return std::nullopt;
    case TableNames::one:
        return m_tableName;
    case TableNames::several:
        break;
    }
    return RTFCodec::primaryFontNameRtf(QString::fromLatin1(rtf));
}

bool Pro7TextReader::isInstalled(const QString& font)
{
    if (!m_installed || m_installed->first != font)
        m_installed = std::pair(font, FontAvailability::isInstalled(font));
    return m_installed->second;
}

} // namespace vesperon
