#include "RTFReader.h"

#include "RTFCodePage.h"
#include "RTFCodec.h"
#include "RTFFormatting.h"
#include "RTFVocabulary.h"

#include <QHash>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace vesperon {

namespace {

enum class Destination { text, skip, fontTable, colorTable, expandedColorTable };

struct Group {
    RTFCharacterState chr;
    RTFParagraphState para;
    Destination destination = Destination::text;
    int unicodeSkip = 1; // \uc
    bool starred = false;
};

struct Font {
    QString name;
    int codePage = 0;
};

struct FontEntry {
    bool active = false;
    int number = -1;
    int charset = 0;
    int codePage = 0;
    QString name;
    QByteArray bytes;
};

struct CharRun {
    qsizetype start;
    qsizetype length;
    TextAttributes attributes;
};

struct Paragraph {
    qsizetype end;
    ParagraphStyle style;
};

// What each byte is to the scanner, by one load instead of a chain of
// comparisons per byte.
enum ByteClass : uint8_t { letterByte = 1, digitByte = 2, plainByte = 4 };

constexpr std::array<uint8_t, 256> byteClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            classes[size_t(c)] |= letterByte;
        if (c >= '0' && c <= '9')
            classes[size_t(c)] |= digitByte;
        // Text as it stands: no group, control or line-end byte, and none of
        // the other control bytes that no code page makes text of.
        if (c != '{' && c != '}' && c != '\\' && (c >= 0x20 || c == '\t'))
            classes[size_t(c)] |= plainByte;
    }
    return classes;
}();

bool isLetter(char c)
{
    return byteClasses[static_cast<unsigned char>(c)] & letterByte;
}

bool isDigit(char c)
{
    return byteClasses[static_cast<unsigned char>(c)] & digitByte;
}

bool isPlainTextByte(char c)
{
    return byteClasses[static_cast<unsigned char>(c)] & plainByte;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The end of the stretch of plain text bytes that begins at `p`: sixteen
// bytes at a time where the processor allows, as lyrics are long stretches.
const char* plainStretchEnd(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i openBrace = _mm_set1_epi8('{');
    const __m128i closeBrace = _mm_set1_epi8('}');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i structure =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, openBrace), _mm_cmpeq_epi8(bytes, closeBrace)),
                         _mm_cmpeq_epi8(bytes, backslash));
        // Bytes up to 0x1F (unsigned), the tab apart.
        const __m128i control =
            _mm_andnot_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes));
        const int stops = _mm_movemask_epi8(_mm_or_si128(structure, control));
        if (stops != 0)
            return p + __builtin_ctz(unsigned(stops));
    }
#endif
    while (p < end && isPlainTextByte(*p))
        ++p;
    return p;
}

enum class ColorSpace { none, gray, other };

// What a read knows where its text begins (at its first \pard): the tables and
// document words before it. The text boxes of one song begin alike, byte for
// byte, so a read that begins with the last header's bytes resumes from the
// state that header left instead of reading it again. What follows a header
// never changes what was read before it, and the byte after the header's last
// word (the backslash) is part of the bytes compared, so the word before it
// read its parameter the same way.
struct Header {
    QByteArray bytes; // from the first byte up to and including the backslash of the \pard
    std::vector<Group> stack;
    int ansiCodePage = 1252;
    int defaultFont = -1;
    std::map<int, Font> fonts;
    std::vector<std::optional<RVColor>> colors;
    std::vector<std::optional<RVColor>> expandedColors;
    int colorParts = 0;
    int red = 0, green = 0, blue = 0;
    ColorSpace colorSpace = ColorSpace::none;
    std::vector<int> components;
    RTFParagraphState lastPara;
    // Attributes made with this header's tables, for the character states
    // they were made for: the reads of one song's text boxes mostly use the
    // same few.
    struct KnownAttributes {
        RTFCharacterState state;
        TextAttributes attributes;
    };
    std::vector<KnownAttributes> known;
    size_t nextKnown = 0; // the entry a new one replaces once all are taken

    bool matches(QByteArrayView data) const { return !bytes.isEmpty() && data.startsWith(bytes); }
    void forget() { *this = Header(); }

    // Larger headers are read each time: a document's header is kept only
    // when keeping it is cheap, whatever the document.
    static constexpr qsizetype maximumBytes = 8 * 1024;
    static constexpr size_t maximumDepth = 8;
    static constexpr size_t maximumFonts = 64;
    static constexpr size_t maximumColors = 256;
    static constexpr size_t maximumKnown = 4;
};

// The working storage of a read, kept by each thread between reads: a slide's
// text is read without growing these again. What a hostile document made
// large is given back after its read.
struct Scratch {
    std::vector<Group> stack;
    std::vector<CharRun> runs;
    std::vector<Paragraph> paragraphs;
    std::vector<std::optional<RVColor>> colors;
    std::vector<std::optional<RVColor>> expandedColors;
    std::vector<int> components;
    std::map<int, Font> fonts; // kept between reads: a header's fonts are copied onto its nodes
    Header header;
    QByteArray pending;
    QByteArray fontBytes;
    QString text; // copied out at the end at its exact size
    bool inUse = false;
    // The fonts, colours and colour components are still those of the kept
    // header, as the last read left them: the next read of that header need
    // not copy them again.
    bool tablesAreHeaders = false;

    template <typename T> static void empty(std::vector<T>& list)
    {
        if (list.capacity() > keptItems)
            std::vector<T>().swap(list);
        else
            list.clear();
    }

    void release(bool keepHeaderTables)
    {
        empty(stack);
        empty(runs);
        empty(paragraphs);
        if (!keepHeaderTables) {
            empty(colors);
            empty(expandedColors);
            empty(components);
        }
        tablesAreHeaders = keepHeaderTables;
        if (fonts.size() > keptItems)
            fonts.clear();
        for (QByteArray* bytes : {&pending, &fontBytes}) {
            if (bytes->capacity() > keptBytes)
                *bytes = QByteArray();
            else
                bytes->resize(0);
        }
        if (text.capacity() > keptBytes / 2)
            text = QString();
        else
            text.resize(0);
        inUse = false;
    }

    static constexpr size_t keptItems = 256;
    static constexpr qsizetype keptBytes = 64 * 1024;
};

thread_local Scratch t_scratch;

class Parser {
public:
    explicit Parser(QByteArrayView data)
        : m_data(data)
        , m_scratch(t_scratch.inUse ? m_ownScratch.emplace() : t_scratch)
        , m_stack(m_scratch.stack)
        , m_fonts(m_scratch.fonts)
        , m_colors(m_scratch.colors)
        , m_expandedColors(m_scratch.expandedColors)
        , m_components(m_scratch.components)
        , m_pending(m_scratch.pending)
        , m_text(m_scratch.text)
        , m_runs(m_scratch.runs)
        , m_paragraphs(m_scratch.paragraphs)
    {
        m_scratch.inUse = true;
        m_entry.bytes.swap(m_scratch.fontBytes);
    }
    ~Parser()
    {
        m_entry.bytes.swap(m_scratch.fontBytes);
        m_scratch.release(m_ownHeader && !m_tablesChanged);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    std::optional<AttributedString> parse();

private:
    Group& group() { return m_stack.back(); }
    bool pushGroup();
    void popGroup();
    bool controlWord();
    void controlSymbol(char symbol);
    void word(QByteArrayView name, uint32_t hash, const char* readableEnd, bool hasParameter, int parameter);
    void textWord(const RTFWordMeaning& meaning, bool hasParameter, int parameter);
    void textByte(char byte);
    void plainBytes(QByteArrayView bytes);
    void unicode(int value);
    void skipBinary(int count);

    void flush();
    void emitText(QStringView text);
    void textAppended(qsizetype start);
    void endParagraph();
    const TextAttributes& currentAttributes();
    std::optional<RVColor> color(int index) const;
    const Font* font(int number) const;
    int codePage() const;

    void emptiedTable();
    void rememberAttributes();
    void saveHeader(qsizetype end);
    void resumeHeader();
    void finishFontEntry();
    void resetFontEntry();
    void pushColor();
    AttributedString build();

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    const RTFVocabulary::Slot* m_words = RTFVocabulary::table();
    std::optional<Scratch> m_ownScratch; // when a read runs inside another on this thread
    Scratch& m_scratch;
    std::vector<Group>& m_stack;
    int m_skip = 0; // \uc fallback characters still to pass over

    int m_ansiCodePage = 1252;
    int m_defaultFont = -1;
    std::map<int, Font>& m_fonts;
    FontEntry m_entry;
    std::vector<std::optional<RVColor>>& m_colors;
    std::vector<std::optional<RVColor>>& m_expandedColors;
    int m_colorParts = 0; // components given for the colour table entry in progress
    int m_red = 0, m_green = 0, m_blue = 0;
    ColorSpace m_colorSpace = ColorSpace::none;
    std::vector<int>& m_components;

    RTFCodePage m_codePages;
    QByteArray& m_pending;
    QString& m_text;
    std::vector<CharRun>& m_runs;
    std::vector<Paragraph>& m_paragraphs;
    qsizetype m_paragraphStart = 0;
    RTFParagraphState m_lastPara;
    RTFCharacterState m_attributesFor;
    bool m_attributesValid = false;
    bool m_lastRunIsCurrent = false; // the last run has exactly the cached attributes
    bool m_escapedSurrogate = false; // a \u escape gave half of a surrogate pair
    bool m_headerSeen = false;       // the first \pard has been met (or resumed from)
    bool m_ownHeader = false;        // the kept header is this read's: saved here or resumed from
    bool m_tablesChanged = false;    // fonts, colours or the default font changed after the header
    TextAttributes m_attributes;
};

std::optional<AttributedString> Parser::parse()
{
    if (m_data.size() > RTFCodec::maximumRTFSize)
        return std::nullopt;
    // Some writers put white space or a byte-order mark before the group.
    while (m_pos < m_data.size() &&
           (m_data[m_pos] == ' ' || m_data[m_pos] == '\t' || m_data[m_pos] == '\r' || m_data[m_pos] == '\n'))
        ++m_pos;
    if (m_data.sliced(m_pos).startsWith("\xEF\xBB\xBF"))
        m_pos += 3;
    if (!m_data.sliced(m_pos).startsWith("{\\rtf"))
        return std::nullopt;
    if (m_scratch.header.matches(m_data)) {
        resumeHeader();
    } else {
        m_fonts.clear();
        m_colors.clear();
        m_expandedColors.clear();
        m_components.clear();
    }
    m_scratch.tablesAreHeaders = false;

    while (m_pos < m_data.size()) {
        const char c = m_data[m_pos];
        if (c == '{') {
            ++m_pos;
            if (!pushGroup())
                return std::nullopt;
        } else if (c == '}') {
            ++m_pos;
            popGroup();
            if (m_stack.empty())
                break; // the document's group is closed; what follows is not RTF
        } else if (c == '\\') {
            if (!controlWord())
                return std::nullopt;
        } else if (c == '\r' || c == '\n') {
            ++m_pos;
        } else if (m_skip == 0) {
            // A stretch of plain bytes is taken at once, whatever the destination.
            // Scanned through locals: the bytes could alias the position.
            const qsizetype begin = m_pos;
            const char* const end = m_data.data() + m_data.size();
            const char* p = plainStretchEnd(m_data.data() + begin, end);
            m_pos = p - m_data.data();
            if (m_pos > begin) {
                plainBytes(m_data.sliced(begin, m_pos - begin));
            } else {
                ++m_pos;
                textByte(c);
            }
        } else {
            ++m_pos;
            textByte(c);
        }
    }
    // Truncated RTF ends here too: its open groups close with it.
    while (!m_stack.empty())
        popGroup();
    return build();
}

bool Parser::pushGroup()
{
    if (m_stack.size() >= size_t(RTFCodec::maximumGroupDepth))
        return false;
    flush();
    m_skip = 0;
    Group next = m_stack.empty() ? Group{} : m_stack.back();
    next.starred = false;
    m_stack.push_back(next);
    return true;
}

void Parser::popGroup()
{
    flush();
    m_skip = 0;
    const Destination destination = group().destination;
    if (destination == Destination::fontTable)
        finishFontEntry();
    m_stack.pop_back();
}

bool Parser::controlWord()
{
    ++m_pos; // the backslash
    if (m_pos >= m_data.size())
        return true;
    const char first = m_data[m_pos];
    if (!isLetter(first)) {
        ++m_pos;
        controlSymbol(first);
        return true;
    }
    const qsizetype begin = m_pos;
    uint32_t hash = 0;
    {
        // Scanned through locals: the bytes could alias the position.
        const char* p = m_data.data() + begin;
        const char* const end = m_data.data() + m_data.size();
        while (p < end && isLetter(*p)) {
            hash = RTFVocabulary::hashStep(hash, *p);
            ++p;
        }
        m_pos = p - m_data.data();
    }
    // RTF words are at most 32 letters; a longer run of letters names nothing.
    // A view of the input: control words are read without copying them.
    QByteArrayView name = m_data.sliced(begin, m_pos - begin);
    const char* readableEnd = m_data.data() + m_data.size();
    if (name.size() > 32) {
        name = QByteArrayView("?");
        hash = RTFVocabulary::hashOf(name);
        readableEnd = name.data() + name.size();
    }
    bool hasParameter = false;
    bool negative = false;
    int64_t value = 0;
    if (m_pos + 1 < m_data.size() && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    {
        const char* p = m_data.data() + m_pos;
        const char* const end = m_data.data() + m_data.size();
        while (p < end && isDigit(*p)) {
            hasParameter = true;
            value = std::min<int64_t>(value * 10 + (*p - '0'), INT32_MAX);
            ++p;
        }
        m_pos = p - m_data.data();
    }
    if (m_pos < m_data.size() && m_data[m_pos] == ' ')
        ++m_pos;
    const int parameter = int(negative ? -value : value);

    if (!m_headerSeen && name == "pard") {
        m_headerSeen = true;
        saveHeader(begin);
    }

    if (name == "bin") {
        // Raw bytes follow, whatever the destination; they are never text.
        if (m_skip > 0)
            --m_skip;
        skipBinary(hasParameter ? parameter : 0);
        return true;
    }
    if (m_skip > 0 && group().destination != Destination::skip && name != "u") {
        // A control word within a \uc fallback counts as one of its characters.
        --m_skip;
        return true;
    }
    word(name, hash, readableEnd, hasParameter, parameter);
    return true;
}

void Parser::skipBinary(int count)
{
    flush();
    const qsizetype remaining = m_data.size() - m_pos;
    m_pos += std::clamp<qsizetype>(count, 0, remaining);
}

void Parser::controlSymbol(char symbol)
{
    switch (symbol) {
    case '\'': {
        int byte = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_data.size() && hexValue(m_data[m_pos]) >= 0) {
            byte = byte * 16 + hexValue(m_data[m_pos]);
            ++m_pos;
            ++digits;
        }
        if (digits > 0)
            textByte(char(byte));
        return;
    }
    case '\\':
    case '{':
    case '}':
        textByte(symbol);
        return;
    case '*':
        group().starred = true;
        return;
    default:
        break;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (group().destination != Destination::text)
        return;
    switch (symbol) {
    case '~':
        flush();
        emitText(u"\u00A0");
        break;
    case '_':
        flush();
        emitText(u"\u2011");
        break;
    case '-':
        flush();
        emitText(u"\u00AD");
        break;
    case '\n':
    case '\r':
        endParagraph();
        break;
    default:
        break; // \:, \| and unknown symbols carry no text
    }
}

// `readableEnd`: how far the bytes that hold the name may be read.
void Parser::word(QByteArrayView name, uint32_t hash, const char* readableEnd, bool hasParameter, int parameter)
{
    Group& g = group();
    const bool starred = g.starred;
    g.starred = false;
    if (g.destination == Destination::skip)
        return;
    const RTFWordMeaning meaning = RTFVocabulary::find(m_words, name, hash, readableEnd);
    const RTFWord w = meaning.word;

    switch (w) {
    // Document-wide words, wherever they stand.
    case RTFWord::ansicpg:
        if (hasParameter)
            m_ansiCodePage = parameter;
        return;
    case RTFWord::mac:
        m_ansiCodePage = 10000;
        return;
    case RTFWord::pc:
        m_ansiCodePage = 437;
        return;
    case RTFWord::pca:
        m_ansiCodePage = 850;
        return;
    case RTFWord::deff:
        m_defaultFont = parameter;
        m_attributesValid = false;
        m_tablesChanged = true;
        return;
    case RTFWord::uc:
        g.unicodeSkip = std::clamp(parameter, 0, 16);
        return;
    case RTFWord::u:
        unicode(parameter);
        return;
    // Destinations.
    case RTFWord::fonttbl:
        flush();
        g.destination = Destination::fontTable;
        return;
    case RTFWord::colortbl:
        flush();
        g.destination = Destination::colorTable;
        m_colors.clear();
        emptiedTable();
        m_colorParts = 0;
        return;
    case RTFWord::expandedcolortbl:
        flush();
        g.destination = Destination::expandedColorTable;
        m_expandedColors.clear();
        emptiedTable();
        m_colorSpace = ColorSpace::none;
        m_components.clear();
        return;
    case RTFWord::field:
    case RTFWord::fldrslt:
        return;
    default:
        break;
    }
    if (starred || (w == RTFWord::unknown && meaning.skippedDestination)) {
        flush();
        g.destination = Destination::skip;
        return;
    }

    switch (g.destination) {
    case Destination::fontTable:
        if (w == RTFWord::f) {
            finishFontEntry();
            resetFontEntry();
            m_entry.active = true;
            m_entry.number = parameter;
        } else if (w == RTFWord::fcharset) {
            m_entry.charset = parameter;
        } else if (w == RTFWord::cpg) {
            m_entry.codePage = parameter;
        }
        return;
    case Destination::colorTable:
        if (w == RTFWord::red || w == RTFWord::green || w == RTFWord::blue) {
            const int value = std::clamp(parameter, 0, 255);
            (w == RTFWord::red ? m_red : w == RTFWord::green ? m_green : m_blue) = value;
            ++m_colorParts;
        }
        return;
    case Destination::expandedColorTable:
        if (w == RTFWord::c) {
            m_components.push_back(parameter);
            m_tablesChanged = true;
        } else if (name.startsWith("cs"))
            m_colorSpace = name == "csgray" ? ColorSpace::gray : ColorSpace::other;
        return;
    case Destination::text:
        if (w != RTFWord::unknown) {
            flush();
            textWord(meaning, hasParameter, parameter);
        }
        return;
    case Destination::skip:
        return;
    }
}

void Parser::textWord(const RTFWordMeaning& meaning, bool hasParameter, int parameter)
{
    Group& g = group();
    const RTFWord w = meaning.word;
    if (w == RTFWord::par) {
        endParagraph();
    } else if (w == RTFWord::special) {
        emitText(QStringView(&meaning.character, 1));
    } else if (!g.chr.apply(w, hasParameter, parameter) && g.para.apply(w, parameter)) {
        m_lastPara = g.para;
    }
}

void Parser::textByte(char byte)
{
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (group().destination) {
    case Destination::text:
        // Other control bytes are no text of any code page.
        if (static_cast<unsigned char>(byte) >= 0x20 || byte == '\t')
            m_pending.append(byte);
        return;
    case Destination::fontTable:
        if (byte == ';')
            finishFontEntry();
        else if (m_entry.active)
            m_entry.bytes.append(byte);
        return;
    case Destination::colorTable:
        if (byte == ';')
            pushColor();
        return;
    case Destination::expandedColorTable:
        if (byte == ';')
            pushColor();
        return;
    case Destination::skip:
        return;
    }
}

// What textByte does for each of these bytes, done for all of them at once:
// text joins the pending bytes, a table takes its entries' ends.
void Parser::plainBytes(QByteArrayView bytes)
{
    switch (group().destination) {
    case Destination::text:
        m_pending.append(bytes);
        return;
    case Destination::fontTable:
        for (qsizetype from = 0;;) {
            const qsizetype end = bytes.indexOf(';', from);
            if (m_entry.active)
                m_entry.bytes.append(bytes.sliced(from, (end < 0 ? bytes.size() : end) - from));
            if (end < 0)
                return;
            finishFontEntry();
            from = end + 1;
        }
    case Destination::colorTable:
    case Destination::expandedColorTable:
        for (qsizetype end = bytes.indexOf(';'); end >= 0; end = bytes.indexOf(';', end + 1))
            pushColor();
        return;
    case Destination::skip:
        return;
    }
}

void Parser::unicode(int value)
{
    if (value < 0)
        value += 65536;
    // One character, or a surrogate pair, without allocating a string for it:
    // text in Korean is all \u escapes.
    char16_t units[2] = {};
    qsizetype unitCount = 0;
    if (value >= 0 && value <= 0xFFFF) {
        units[0] = char16_t(value);
        unitCount = 1;
    } else if (value > 0xFFFF && value <= 0x10FFFF) {
        units[0] = QChar::highSurrogate(char32_t(value));
        units[1] = QChar::lowSurrogate(char32_t(value));
        unitCount = 2;
    }
    if (unitCount == 1 && QChar::isSurrogate(units[0]))
        m_escapedSurrogate = true;
    const QStringView text(units, unitCount);
    m_skip = group().unicodeSkip;
    switch (group().destination) {
    case Destination::text:
        flush();
        emitText(text);
        return;
    case Destination::fontTable:
        if (m_entry.active) {
            m_codePages.decodeAppending(m_entry.bytes, m_entry.codePage ? m_entry.codePage : m_ansiCodePage,
                                        m_entry.name);
            m_entry.bytes.resize(0);
            m_entry.name += text;
        }
        return;
    default:
        return;
    }
}

const Font* Parser::font(int number) const
{
    auto it = m_fonts.find(number);
    return it == m_fonts.end() ? nullptr : &it->second;
}

int Parser::codePage() const
{
    const RTFCharacterState& c = m_stack.back().chr;
    const Font* f = font(c.font >= 0 ? c.font : m_defaultFont);
    return f && f->codePage ? f->codePage : m_ansiCodePage;
}

std::optional<RVColor> Parser::color(int index) const
{
    if (index < 0)
        return std::nullopt;
    const size_t i = size_t(index);
    if (i < m_expandedColors.size() && m_expandedColors[i])
        return m_expandedColors[i];
    if (i < m_colors.size())
        return m_colors[i];
    return std::nullopt;
}

const TextAttributes& Parser::currentAttributes()
{
    const RTFCharacterState& c = m_stack.back().chr;
    if (m_attributesValid && c == m_attributesFor)
        return m_attributes;
    // With the header's tables unchanged, attributes an earlier read made for
    // this state are those that would be made now.
    const bool headerTables = m_ownHeader && !m_tablesChanged;
    if (headerTables) {
        for (const Header::KnownAttributes& known : m_scratch.header.known) {
            if (known.state == c) {
                m_attributes = known.attributes;
                m_attributesFor = c;
                m_attributesValid = true;
                m_lastRunIsCurrent = false;
                return m_attributes;
            }
        }
    }
    TextAttributes a;
    const Font* f = font(c.font >= 0 ? c.font : m_defaultFont);
    if (!f)
        f = font(m_defaultFont);
    if (!f && !m_fonts.empty())
        f = &m_fonts.begin()->second;
    a.font = AttributedFont{f ? f->name : QStringLiteral("Helvetica"), c.halfPoints > 0 ? c.halfPoints / 2.0 : 12.0,
                            c.bold, c.italic};
    if (c.foreground > 0 || (c.foreground == 0 && !m_colors.empty()))
        a.foregroundColor = color(c.foreground);
    if (c.background > 0)
        a.backgroundColor = color(c.background);
    const double kern = c.hasExpandTwips ? c.expandTwips / 20.0 : c.expand / 4.0;
    if (kern != 0)
        a.kern = kern;
    if (c.strokeWidth != 0) {
        a.strokeWidth = c.strokeWidth / 20.0;
        if (c.strokeColor > 0)
            a.strokeColor = color(c.strokeColor);
    }
    if (c.shadow) {
        TextShadow shadow;
        shadow.blurRadius = c.shadowRadius / 20.0;
        if (std::optional<RVColor> shadowColor = color(c.shadowColor); shadowColor && c.shadowColor > 0)
            shadow.color = *shadowColor;
        shadow.offset = QSizeF(c.shadowX / 20.0, c.shadowY / 20.0);
        a.shadow = shadow;
    }
    if (c.underline != 0)
        a.underlineStyle = c.underline;
    if (c.strike != 0)
        a.strikethroughStyle = c.strike;
    m_attributes = std::move(a);
    m_attributesFor = c;
    m_attributesValid = true;
    m_lastRunIsCurrent = false;
    if (headerTables)
        rememberAttributes();
    return m_attributes;
}

void Parser::flush()
{
    if (m_pending.isEmpty() || m_stack.empty())
        return;
    // Decoded straight onto the end of the text, then counted into the runs.
    const qsizetype start = m_text.size();
    m_codePages.decodeAppending(m_pending, codePage(), m_text);
    // Emptied, not cleared: the allocation serves the next stretch of text.
    m_pending.resize(0);
    textAppended(start);
}

void Parser::emitText(QStringView text)
{
    const qsizetype start = m_text.size();
    m_text += text;
    textAppended(start);
}

// The text from `start` on is new: it joins the last run when that has the
// current attributes, else opens a run of its own.
void Parser::textAppended(qsizetype start)
{
    const qsizetype added = m_text.size() - start;
    if (added == 0)
        return;
    const TextAttributes& attributes = currentAttributes();
    if (!m_runs.empty() && (m_lastRunIsCurrent || m_runs.back().attributes == attributes))
        m_runs.back().length += added;
    else
        m_runs.push_back(CharRun{start, added, attributes});
    m_lastRunIsCurrent = true;
    m_lastPara = group().para;
}

void Parser::endParagraph()
{
    flush();
    emitText(u"\n");
    m_paragraphs.push_back(Paragraph{m_text.size(), group().para.style()});
    m_paragraphStart = m_text.size();
}

// Keeps the state as it stands before the word whose letters begin at `end`
// (the first \pard), when nothing of the text has been read yet.
void Parser::saveHeader(qsizetype end)
{
    Header& header = m_scratch.header;
    const bool clean = m_skip == 0 && m_pending.isEmpty() && m_text.isEmpty() && m_runs.empty() &&
                       m_paragraphs.empty() && !m_entry.active && m_entry.bytes.isEmpty() && m_entry.name.isEmpty() &&
                       !m_escapedSurrogate;
    const bool small = end <= Header::maximumBytes && m_stack.size() <= Header::maximumDepth &&
                       m_fonts.size() <= Header::maximumFonts && m_colors.size() <= Header::maximumColors &&
                       m_expandedColors.size() <= Header::maximumColors && m_components.size() <= Header::maximumColors;
    if (!clean || !small) {
        header.forget();
        return;
    }
    header.bytes.resize(end);
    std::memcpy(header.bytes.data(), m_data.data(), size_t(end));
    header.stack = m_stack;
    header.ansiCodePage = m_ansiCodePage;
    header.defaultFont = m_defaultFont;
    header.fonts = m_fonts;
    header.colors = m_colors;
    header.expandedColors = m_expandedColors;
    header.colorParts = m_colorParts;
    header.red = m_red;
    header.green = m_green;
    header.blue = m_blue;
    header.colorSpace = m_colorSpace;
    header.components = m_components;
    header.lastPara = m_lastPara;
    header.known.clear();
    header.nextKnown = 0;
    m_ownHeader = true;
    m_tablesChanged = false;
}

// Continues from the backslash of the first \pard, as the header left it.
void Parser::resumeHeader()
{
    const Header& header = m_scratch.header;
    m_pos = header.bytes.size() - 1;
    m_headerSeen = true;
    m_stack = header.stack;
    m_ansiCodePage = header.ansiCodePage;
    m_defaultFont = header.defaultFont;
    if (!m_scratch.tablesAreHeaders) {
        m_fonts = header.fonts;
        m_colors = header.colors;
        m_expandedColors = header.expandedColors;
        m_components = header.components;
    }
    m_colorParts = header.colorParts;
    m_red = header.red;
    m_green = header.green;
    m_blue = header.blue;
    m_colorSpace = header.colorSpace;
    m_lastPara = header.lastPara;
    // No attributes are made before the text begins.
    m_attributesValid = false;
    m_lastRunIsCurrent = false;
    m_ownHeader = true;
    m_tablesChanged = false;
}

// A colour table emptied by its word: the cached attributes stay (they are
// made again at the next change of character formatting, as ever), but the
// header's tables no longer hold.
void Parser::emptiedTable()
{
    m_tablesChanged = true;
}

// Keeps the attributes just made with the header's own tables for the next
// read of the same header.
void Parser::rememberAttributes()
{
    Header& header = m_scratch.header;
    if (header.known.size() < Header::maximumKnown) {
        header.known.push_back(Header::KnownAttributes{m_attributesFor, m_attributes});
        return;
    }
    header.known[header.nextKnown] = Header::KnownAttributes{m_attributesFor, m_attributes};
    header.nextKnown = (header.nextKnown + 1) % Header::maximumKnown;
}

void Parser::finishFontEntry()
{
    if (!m_entry.active)
        return;
    const int codePage = m_entry.codePage ? m_entry.codePage : RTFCodePage::forCharset(m_entry.charset);
    QString name = std::move(m_entry.name);
    m_codePages.decodeAppending(m_entry.bytes, codePage ? codePage : m_ansiCodePage, name);
    name = std::move(name).trimmed();
    if (m_entry.number >= 0 && !name.isEmpty())
        m_fonts[m_entry.number] = Font{std::move(name), codePage};
    resetFontEntry();
    m_attributesValid = false;
    m_lastRunIsCurrent = false;
    m_tablesChanged = true;
}

// Emptied field by field: the byte buffer serves the next entry.
void Parser::resetFontEntry()
{
    m_entry.active = false;
    m_entry.number = -1;
    m_entry.charset = 0;
    m_entry.codePage = 0;
    m_entry.name = QString();
    m_entry.bytes.resize(0);
}

void Parser::pushColor()
{
    if (group().destination == Destination::colorTable) {
        if (m_colorParts > 0)
            m_colors.push_back(RVColor{m_red / 255.0, m_green / 255.0, m_blue / 255.0, 1});
        else
            m_colors.push_back(std::nullopt); // "auto": the reader's default colour
        m_red = m_green = m_blue = 0;
        m_colorParts = 0;
    } else {
        std::optional<RVColor> value;
        const auto part = [&](size_t i) { return m_components[i] / 100000.0; };
        if (m_colorSpace == ColorSpace::gray && !m_components.empty()) {
            value = RVColor{part(0), part(0), part(0), m_components.size() > 1 ? part(1) : 1.0};
        } else if (m_colorSpace != ColorSpace::none && m_components.size() >= 3) {
            value = RVColor{part(0), part(1), part(2), m_components.size() > 3 ? part(3) : 1.0};
        }
        m_expandedColors.push_back(value);
        m_colorSpace = ColorSpace::none;
        m_components.clear();
    }
    m_attributesValid = false;
    m_lastRunIsCurrent = false;
    m_tablesChanged = true;
}

AttributedString Parser::build()
{
    flush();
    if (m_paragraphStart < m_text.size())
        m_paragraphs.push_back(Paragraph{m_text.size(), m_lastPara.style()});

    // A \u escape may leave half of a surrogate pair; it stands for nothing.
    // Only escapes make halves: code pages give whole pairs or none.
    if (m_escapedSurrogate) {
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                m_text[i] = QChar::ReplacementCharacter;
        }
    }

    // The runs cut at paragraph ends, each piece with its paragraph's style,
    // equal neighbours merged, straight into the result's list: the pieces
    // cover the text end to end and differ from their neighbours.
    QList<AttributeRun> runs;
    runs.reserve(qsizetype(m_runs.size()));
    size_t paragraph = 0;
    for (CharRun& run : m_runs) {
        qsizetype position = run.start;
        const qsizetype end = run.start + run.length;
        bool sameRun = false; // the last piece is of this run: only the paragraph styles can differ
        while (position < end) {
            while (paragraph + 1 < m_paragraphs.size() && m_paragraphs[paragraph].end <= position)
                ++paragraph;
            const qsizetype pieceEnd = std::min(end, m_paragraphs[paragraph].end);
            const ParagraphStyle& style = m_paragraphs[paragraph].style;
            if (sameRun && runs.back().attributes.paragraphStyle == style) {
                runs.back().length += pieceEnd - position;
            } else {
                // The run's last piece takes its attributes: the runs are emptied after.
                TextAttributes attributes = pieceEnd == end ? std::move(run.attributes) : run.attributes;
                attributes.paragraphStyle = style;
                if (!sameRun && !runs.empty() && runs.back().attributes == attributes)
                    runs.back().length += pieceEnd - position;
                else
                    runs.append(AttributeRun{position, pieceEnd - position, std::move(attributes)});
            }
            sameRun = true;
            position = pieceEnd;
        }
    }
    if (runs.isEmpty())
        return {};
    // The text is copied once at its exact size (a plain copy would share the
    // buffer that the next read reuses).
    return AttributedString(QString(m_text.constData(), m_text.size()), std::move(runs));
}

} // namespace

std::optional<AttributedString> RTFReader::read(QByteArrayView rtf)
{
    return Parser(rtf).parse();
}

} // namespace vesperon
