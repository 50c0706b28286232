/*
 * Turns RTF bytes into an AttributedString in one pass. A parser walks the bytes with a stack of
 * groups, each holding its own character, paragraph and destination state. Text bytes are
 * collected until that state is about to change, then decoded and added to one long string, along
 * with runs of equal attributes and the ends of paragraphs. Font and colour tables fill as they
 * are met and are looked up when text is emitted, so they take effect for the text after them. At
 * the end the runs are cut at paragraph ends and joined into the result.
 */
#include "RTFReader.h"

#include "RTFCodePage.h"
#include "RTFCodec.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace vesperon {

namespace {

// Where the content of a group goes. Only `text` produces output; the table kinds feed the font
// and colour lists, and `skip` drops everything up to the end of the group. Nested groups inherit
// the kind.
enum class Destination { text, skip, fontTable, colorTable, expandedColorTable };

// Character formatting as the RTF words give it, in RTF units and table indexes.
// currentAttributes() converts it to points and colours only when text is emitted, so a word costs
// no more than an assignment.
struct CharState {
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    int underline = 0;
    int strike = 0;
    int foreground = 0;
    int background = 0;
    int expand = 0;       // quarter points
    int expandTwips = 0;  // twentieths of a point; wins over `expand` when given
    // Needed because 0 is a real value: after \expnd4\expndtw0 the kerning is 0, not the 1 point
    // that `expand` alone would give.
    bool hasExpandTwips = false;
    int strokeWidth = 0;  // twentieths of a percent of the font size
    int strokeColor = 0;
    bool shadow = false;
    int shadowX = 0;      // twips
    int shadowY = 0;
    int shadowRadius = 0;
    int shadowColor = 0;

    // Decides whether the cached attributes still fit, so every field that affects the look of
    // text has to take part. A defaulted comparison includes new fields by itself.
    bool operator==(const CharState&) const = default;
};

// Paragraph formatting in twips, twentieths of a point. It is converted by style() when a
// paragraph ends, because the values in force at that moment hold for the whole paragraph.
struct ParaState {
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

    // Converts to points by dividing by 20. With \li720\fi-360 the head indent is 36 and the first
    // line starts at 18, since \fi counts from the left indent; \ri360 gives a tail indent of -18.
    ParagraphStyle style() const
    {
        ParagraphStyle s;
        s.alignment = alignment;
        // The sign and \slmult choose the meaning of \sl: \sl480\slmult1 is a multiple of 2.0,
        // \sl240 alone a minimum of 12 points, and \sl-240 exactly 12 points, as both minimum and
        // maximum. A value of 0 sets nothing.
        if (multiple && lineSpacingRule != 0) {
            s.lineHeightMultiple = std::abs(lineSpacingRule) / 240.0;
        } else if (lineSpacingRule > 0) {
            s.minimumLineHeight = lineSpacingRule / 20.0;
        } else if (lineSpacingRule < 0) {
            s.minimumLineHeight = s.maximumLineHeight = -lineSpacingRule / 20.0;
        }
        // Explicit limits come after \sl so that they replace what it derived.
        if (minimum)
            s.minimumLineHeight = *minimum / 20.0;
        if (maximum)
            s.maximumLineHeight = *maximum / 20.0;
        s.lineSpacing = leading / 20.0;
        s.paragraphSpacing = spaceAfter / 20.0;
        s.paragraphSpacingBefore = spaceBefore / 20.0;
        s.headIndent = leftIndent / 20.0;
        s.firstLineHeadIndent = (leftIndent + firstIndent) / 20.0;
        s.tailIndent = rightIndent != 0 ? -rightIndent / 20.0 : 0;
        s.baseWritingDirection = direction;
        return s;
    }
};

// The state that a brace saves and restores. '{' pushes a copy of the enclosing group and '}'
// drops it, so a change made inside a group ends with it.
struct Group {
    CharState chr;
    ParaState para;
    Destination destination = Destination::text;
    int unicodeSkip = 1; // \uc
    // Set by \* and cleared by the next control word, which then makes the group a skipped one if
    // this reader does not know it as a destination or a document-wide word.
    bool starred = false;
};

struct Font {
    QString name;
    int codePage = 0;
};

// The font table entry being read. Its name arrives in pieces: `bytes` still need decoding by the
// entry's code page, while `name` holds what is already Unicode. `active` is false between
// entries, so stray bytes there are dropped.
struct FontEntry {
    bool active = false;
    int number = -1;
    int charset = 0;
    int codePage = 0;
    QString name;
    QByteArray bytes;
};

// A stretch of the text with equal attributes. Runs follow each other without gaps and together
// cover the whole text; build() relies on that.
struct CharRun {
    qsizetype start;
    qsizetype length;
    TextAttributes attributes;
};

// `end` is the offset just past the paragraph's last character, its newline included. The start is
// the end of the paragraph before.
struct Paragraph {
    qsizetype end;
    ParagraphStyle style;
};

// Adds this reader's words to the codec's own set, once, on first use. A group that opens with one
// of these is dropped even without \*, which keeps such things as document properties, headers and
// field instructions out of the text.
const QSet<QString>& readerSkippedDestinations()
{
    static const QSet<QString> words = [] {
        QSet<QString> set = RTFCodec::skippedDestinations();
        for (const char* word : {"object",   "objdata",  "nonshppict", "shppict",  "fldinst",   "xmlnstbl",
                                 "rsidtbl",  "listoverridetable",      "pgdsctbl", "private",   "bkmkstart",
                                 "bkmkend",  "annotation", "atnid",    "atnauthor", "xe",       "tc",
                                 "txe",      "pn",       "shp",        "do",       "ftnsep",    "ftnsepc",
                                 "ftncn",    "aftnsep",  "aftnsepc",   "aftncn",   "headerl",   "headerr",
                                 "headerf",  "footerl",  "footerr",    "footerf",  "mmathPr",   "docvar",
                                 "userprops", "template", "title",     "subject",  "author",    "operator",
                                 "keywords", "comment",  "doccomm",    "company",  "creatim",   "revtim",
                                 "printim",  "buptim",   "blipuid",    "wgrffmtfilter", "fchars", "lchars"})
            set.insert(QLatin1String(word));
        return set;
    }();
    return words;
}

// ASCII only and independent of the locale: a byte from 0x80 up must end a control word, not
// extend it.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit in either case, or -1, which callers use as the end of the
// digits.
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

class Parser {
public:
    // Keeps only a view, so the bytes have to outlive the parser. A parser reads one document; its
    // state is not reset.
    explicit Parser(QByteArrayView data) : m_data(data) {}

    std::optional<AttributedString> parse();

private:
    // Requires a non-empty stack. parse() ensures this by insisting on an opening brace and
    // stopping once the last group is closed.
    Group& group() { return m_stack.back(); }
    bool pushGroup();
    void popGroup();
    bool controlWord();
    void controlSymbol(char symbol);
    void word(const QByteArray& name, bool hasParameter, int parameter);
    bool textWord(const QByteArray& name, bool hasParameter, int parameter);
    void textByte(char byte);
    void unicode(int value);
    void skipBinary(int count);

    void flush();
    void emitText(const QString& text);
    void endParagraph();
    const TextAttributes& currentAttributes();
    std::optional<RVColor> color(int index) const;
    const Font* font(int number) const;
    int codePage() const;

    void finishFontEntry();
    void pushColor();
    AttributedString build();

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    std::vector<Group> m_stack;
    int m_skip = 0; // \uc fallback characters still to pass over

    int m_ansiCodePage = 1252;
    int m_defaultFont = -1;
    std::map<int, Font> m_fonts;
    FontEntry m_entry;
    // Positions matter in both colour lists: \cf2 means the third entry of each. An entry without
    // a value must therefore still take its place.
    std::vector<std::optional<RVColor>> m_colors;
    std::vector<std::optional<RVColor>> m_expandedColors;
    // Tells an entry without components, which has no colour of its own, from an explicit black
    // such as \red0\green0\blue0.
    int m_colorParts = 0; // components given for the colour table entry in progress
    int m_red = 0, m_green = 0, m_blue = 0;
    QByteArray m_colorSpace;
    std::vector<int> m_components;

    RTFCodePage m_codePages;
    // Text bytes not yet decoded. They are kept together because a character of a multi-byte code
    // page can be spread over several \' escapes.
    QByteArray m_pending;
    QString m_text;
    std::vector<CharRun> m_runs;
    std::vector<Paragraph> m_paragraphs;
    qsizetype m_paragraphStart = 0;
    // The style for a last paragraph that no \par closes. By the time build() needs it, the groups
    // that held it are gone.
    ParaState m_lastPara;
    // Key and validity of the cached `m_attributes`. The key covers only the character state, so a
    // change to the font or colour tables has to clear the flag as well.
    CharState m_attributesFor;
    bool m_attributesValid = false;
    TextAttributes m_attributes;
};

// Gives nothing when the input is too large, does not start as RTF or nests too deeply. Input that
// is merely cut short still gives the text read so far.
std::optional<AttributedString> Parser::parse()
{
    if (m_data.size() > RTFCodec::maximumRTFSize)
        return std::nullopt;
    // Some writers put white space or a byte-order mark before the group.
    while (m_pos < m_data.size() && (m_data[m_pos] == ' ' || m_data[m_pos] == '\t' || m_data[m_pos] == '\r'
                                     || m_data[m_pos] == '\n'))
        ++m_pos;
    if (m_data.sliced(m_pos).startsWith("\xEF\xBB\xBF"))
        m_pos += 3;
    if (!m_data.sliced(m_pos).startsWith("{\\rtf"))
        return std::nullopt;

    m_stack.reserve(32);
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

// Fails at the depth limit, which makes the whole read fail. Pending bytes are flushed first,
// while the outer group is still the current one.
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
    // Must come before the pop: the pending bytes belong to the closing group's font, code page
    // and formatting.
    flush();
    m_skip = 0;
    const Destination destination = group().destination;
    // Closes an entry whose name had no ';'. After a ';' the entry is already inactive and this
    // does nothing.
    if (destination == Destination::fontTable)
        finishFontEntry();
    m_stack.pop_back();
}

// Reads a backslash and what belongs to it. A non-letter makes it a control symbol of one
// character; otherwise it is a name, an optional signed number and an optional single space. A
// lone backslash at the end of the input is ignored.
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
    while (m_pos < m_data.size() && isLetter(m_data[m_pos]))
        ++m_pos;
    // RTF words are at most 32 letters; a longer run of letters names nothing.
    const QByteArray name = m_pos - begin <= 32 ? m_data.sliced(begin, m_pos - begin).toByteArray() : QByteArray("?");
    bool hasParameter = false;
    bool negative = false;
    int64_t value = 0;
    // The hyphen is a sign only when a digit follows. In "\b-x" it stays in the input and becomes
    // text.
    if (m_pos + 1 < m_data.size() && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    while (m_pos < m_data.size() && isDigit(m_data[m_pos])) {
        hasParameter = true;
        // Capped at each digit, so a long number can neither overflow the 64-bit value nor, once
        // negated, the int parameter.
        value = std::min<int64_t>(value * 10 + (m_data[m_pos] - '0'), INT32_MAX);
        ++m_pos;
    }
    // Exactly one space ends a control word and is not text; a second one is kept.
    if (m_pos < m_data.size() && m_data[m_pos] == ' ')
        ++m_pos;
    const int parameter = int(negative ? -value : value);

    // Handled ahead of all other words because the raw bytes may contain braces or backslashes,
    // which would upset the group structure if they were parsed.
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
    word(name, hasParameter, parameter);
    return true;
}

void Parser::skipBinary(int count)
{
    flush();
    const qsizetype remaining = m_data.size() - m_pos;
    // The clamp turns a negative count into 0 and stops a too large one at the end of the input.
    m_pos += std::clamp<qsizetype>(count, 0, remaining);
}

void Parser::controlSymbol(char symbol)
{
    switch (symbol) {
    // \'e9 gives 14 * 16 + 9 = 233. A single digit is accepted, and with none there is no byte.
    // The result goes through textByte() so that it can be part of a multi-byte character and
    // counts towards a fallback.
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
    // Other symbols count as one fallback character each; the escapes above are counted in
    // textByte(), and \* is not counted.
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (group().destination != Destination::text)
        return;
    // These characters are added as Unicode, past the code page. The flush before each keeps the
    // bytes read earlier in front of it.
    switch (symbol) {
    case '~':
        flush();
        emitText(QString(QChar(0x00A0)));
        break;
    case '_':
        flush();
        emitText(QString(QChar(0x2011)));
        break;
    case '-':
        flush();
        emitText(QString(QChar(0x00AD)));
        break;
    case '\n':
    case '\r':
        endParagraph();
        break;
    default:
        break; // \:, \| and unknown symbols carry no text
    }
}

// Applies a control word in a fixed order: document-wide words, then destinations, then whatever
// the current destination makes of it. The first two come before the test of \*, so a group such
// as {\*\expandedcolortbl ...} is read, while an unknown starred word turns its group into a
// skipped one.
void Parser::word(const QByteArray& name, bool hasParameter, int parameter)
{
    Group& g = group();
    const bool starred = g.starred;
    g.starred = false;
    if (g.destination == Destination::skip)
        return;

    // Document-wide words, wherever they stand.
    if (name == "ansicpg") {
        if (hasParameter)
            m_ansiCodePage = parameter;
        return;
    }
    if (name == "mac") {
        m_ansiCodePage = 10000;
        return;
    }
    if (name == "pc") {
        m_ansiCodePage = 437;
        return;
    }
    if (name == "pca") {
        m_ansiCodePage = 850;
        return;
    }
    if (name == "deff") {
        m_defaultFont = parameter;
        return;
    }
    if (name == "uc") {
        // Belongs to the group, so the old count returns at its closing brace. The limit keeps a
        // wild value from swallowing much text.
        g.unicodeSkip = std::clamp(parameter, 0, 16);
        return;
    }
    if (name == "u") {
        unicode(parameter);
        return;
    }

    // Destinations.
    if (name == "fonttbl") {
        flush();
        g.destination = Destination::fontTable;
        return;
    }
    if (name == "colortbl") {
        flush();
        g.destination = Destination::colorTable;
        m_colors.clear();
        m_colorParts = 0;
        return;
    }
    if (name == "expandedcolortbl") {
        flush();
        g.destination = Destination::expandedColorTable;
        m_expandedColors.clear();
        m_colorSpace.clear();
        m_components.clear();
        return;
    }
    // Fields are transparent: the displayed result is read as ordinary text, while the instruction
    // group is dropped through the skipped words.
    if (name == "field" || name == "fldrslt")
        return;
    const QString latin = QString::fromLatin1(name);
    if (readerSkippedDestinations().contains(latin) || starred) {
        flush();
        g.destination = Destination::skip;
        return;
    }

    switch (g.destination) {
    case Destination::fontTable:
        if (name == "f") {
            // A new \f also ends the entry before it, so a table works with or without a group
            // around each font.
            finishFontEntry();
            m_entry = FontEntry{true, parameter, 0, 0, {}, {}};
        } else if (name == "fcharset") {
            m_entry.charset = parameter;
        } else if (name == "cpg") {
            m_entry.codePage = parameter;
        }
        return;
    case Destination::colorTable:
        if (name == "red" || name == "green" || name == "blue") {
            const int value = std::clamp(parameter, 0, 255);
            (name == "red" ? m_red : name == "green" ? m_green : m_blue) = value;
            ++m_colorParts;
        }
        return;
    case Destination::expandedColorTable:
        if (name == "c")
            m_components.push_back(parameter);
        else if (name.startsWith("cs"))
            m_colorSpace = name;
        return;
    case Destination::text:
        // The word may change the font, and with it the code page, so earlier bytes are decoded
        // under the old state. textWord() depends on this for the order of the characters it
        // emits.
        flush();
        textWord(name, hasParameter, parameter);
        return;
    case Destination::skip:
        return;
    }
}

// Handles a word in running text by changing the top group or emitting characters. Returns false
// for a word that has no effect here.
bool Parser::textWord(const QByteArray& name, bool hasParameter, int parameter)
{
    Group& g = group();
    CharState& c = g.chr;
    ParaState& p = g.para;
    // A toggle without a number switches on: \b and \b1 mean bold, \b0 ends it.
    const bool on = !hasParameter || parameter != 0;
    static const QHash<QByteArray, char16_t> specials = {
        {"tab", u'\t'},        {"cell", u'\t'},       {"line", 0x2028},     {"emdash", 0x2014},
        {"endash", 0x2013},    {"emspace", 0x2003},   {"enspace", 0x2002},  {"qmspace", 0x2005},
        {"bullet", 0x2022},    {"lquote", 0x2018},    {"rquote", 0x2019},   {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"zwj", 0x200D},       {"zwnj", 0x200C},     {"ltrmark", 0x200E},
        {"rtlmark", 0x200F},   {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},
    };

    // Characters and breaks.
    if (name == "par" || name == "sect" || name == "page" || name == "row" || name == "nestrow") {
        endParagraph();
    } else if (auto it = specials.constFind(name); it != specials.cend()) {
        emitText(QString(QChar(*it)));
    }
    // Character formatting.
    else if (name == "plain") {
        c = CharState{};
    } else if (name == "f") {
        c.font = parameter;
    } else if (name == "fs") {
        c.halfPoints = hasParameter ? parameter : 24;
    } else if (name == "b") {
        c.bold = on;
    } else if (name == "i") {
        c.italic = on;
    } else if (name == "ul") {
        c.underline = on ? TextAttributes::single : 0;
    } else if (name == "uldb") {
        c.underline = on ? TextAttributes::doubleLine : 0;
    } else if (name == "ulth") {
        c.underline = on ? TextAttributes::thick : 0;
    } else if (name == "ulnone") {
        c.underline = 0;
    } else if (name == "strike") {
        c.strike = on ? TextAttributes::single : 0;
    } else if (name == "striked") {
        c.strike = on ? TextAttributes::doubleLine : 0;
    } else if (name == "cf") {
        c.foreground = parameter;
    } else if (name == "cb" || name == "highlight") {
        c.background = parameter;
    } else if (name == "expnd") {
        c.expand = parameter;
    } else if (name == "expndtw") {
        c.expandTwips = parameter;
        c.hasExpandTwips = true;
    } else if (name == "strokewidth") {
        c.strokeWidth = parameter;
    } else if (name == "strokec") {
        c.strokeColor = parameter;
    } else if (name == "shad") {
        c.shadow = on;
    } else if (name == "shadx") {
        c.shadowX = parameter;
    } else if (name == "shady") {
        c.shadowY = parameter;
    } else if (name == "shadr") {
        c.shadowRadius = parameter;
    } else if (name == "shadc") {
        c.shadowColor = parameter;
    }
    // Paragraph formatting.
    else {
        if (name == "pard") {
            p = ParaState{};
        } else if (name == "ql") {
            p.alignment = TextAlignment::left;
        } else if (name == "qc") {
            p.alignment = TextAlignment::center;
        } else if (name == "qr") {
            p.alignment = TextAlignment::right;
        } else if (name == "qj" || name == "qd") {
            p.alignment = TextAlignment::justified;
        } else if (name == "qnatural") {
            p.alignment = TextAlignment::natural;
        } else if (name == "sl") {
            p.lineSpacingRule = parameter;
        } else if (name == "slmult") {
            p.multiple = parameter != 0;
        } else if (name == "slleading") {
            p.leading = parameter;
        } else if (name == "slminimum") {
            p.minimum = parameter;
        } else if (name == "slmaximum") {
            p.maximum = parameter;
        } else if (name == "sa") {
            p.spaceAfter = parameter;
        } else if (name == "sb") {
            p.spaceBefore = parameter;
        } else if (name == "li") {
            p.leftIndent = parameter;
        } else if (name == "fi") {
            p.firstIndent = parameter;
        } else if (name == "ri") {
            p.rightIndent = parameter;
        } else if (name == "ltrpar") {
            p.direction = ParagraphStyle::Direction::leftToRight;
        } else if (name == "rtlpar") {
            p.direction = ParagraphStyle::Direction::rightToLeft;
        } else if (name == "pardirnatural") {
            p.direction = ParagraphStyle::Direction::natural;
        } else {
            return false; // a word this reader does not use
        }
        // Lets a paragraph word that follows the last text still count for an unclosed last
        // paragraph: "abc\qc}" comes out centred.
        m_lastPara = p;
    }
    return true;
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
        // In the tables ';' ends an entry; other bytes in a colour table carry nothing.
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

void Parser::unicode(int value)
{
    if (value < 0)
        value += 65536;
    QString text;
    if (value >= 0 && value <= 0xFFFF)
        text = QString(QChar(char16_t(value)));
    else if (value > 0xFFFF && value <= 0x10FFFF)
    {
        const char32_t codePoint = char32_t(value);
        text = QString::fromUcs4(&codePoint, 1);
    }
    m_skip = group().unicodeSkip;
    switch (group().destination) {
    case Destination::text:
        flush();
        emitText(text);
        return;
    case Destination::fontTable:
        if (m_entry.active) {
            // Decodes the bytes so far before adding the character, to keep the name's parts in
            // order.
            m_entry.name += m_codePages.decode(m_entry.bytes, m_entry.codePage ? m_entry.codePage : m_ansiCodePage);
            m_entry.bytes.clear();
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

// The page for the pending bytes: that of the current or default font, or the document's page when
// the font is unknown or has page 0.
int Parser::codePage() const
{
    const CharState& c = m_stack.back().chr;
    const Font* f = font(c.font >= 0 ? c.font : m_defaultFont);
    return f && f->codePage ? f->codePage : m_ansiCodePage;
}

// An expanded entry wins over the plain one at the same index; an empty expanded entry falls back
// to the plain table. Gives none for an index outside both tables or an entry without a colour.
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

// The top group's formatting in points and colours, without the paragraph style, which build()
// adds. The reference is to the cache and its content changes with the next call that finds other
// formatting.
const TextAttributes& Parser::currentAttributes()
{
    const CharState& c = m_stack.back().chr;
    if (m_attributesValid && c == m_attributesFor)
        return m_attributes;
    TextAttributes a;
    const Font* f = font(c.font >= 0 ? c.font : m_defaultFont);
    // An unknown font number falls back to the default font, then to the lowest-numbered font in
    // the table, and at last to a fixed name.
    if (!f)
        f = font(m_defaultFont);
    if (!f && !m_fonts.empty())
        f = &m_fonts.begin()->second;
    a.font = AttributedFont{f ? f->name : QStringLiteral("Helvetica"), c.halfPoints > 0 ? c.halfPoints / 2.0 : 12.0,
                            c.bold, c.italic};
    // Index 0 counts only when there is a colour table, and even then sets no colour if that entry
    // is empty.
    if (c.foreground > 0 || (c.foreground == 0 && !m_colors.empty()))
        a.foregroundColor = color(c.foreground);
    if (c.background > 0)
        a.backgroundColor = color(c.background);
    // Both give points from different units: \expnd4 and \expndtw20 are each 1 point.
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
        // Index 0 means no colour was chosen, so the shadow keeps its default one.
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
    return m_attributes;
}

// Decodes the collected bytes with the current group's code page and emits them. It has to run
// before anything changes the group, its formatting or the order of the text; with nothing pending
// it does nothing.
void Parser::flush()
{
    if (m_pending.isEmpty() || m_stack.empty())
        return;
    const QString text = m_codePages.decode(m_pending, codePage());
    m_pending.clear();
    emitText(text);
}

// Appends text under the current formatting, extending the last run when the attributes are equal.
// The new run's start is taken before the text grows, which keeps runs free of gaps.
void Parser::emitText(const QString& text)
{
    if (text.isEmpty())
        return;
    const TextAttributes& attributes = currentAttributes();
    if (!m_runs.empty() && m_runs.back().attributes == attributes)
        m_runs.back().length += text.size();
    else
        m_runs.push_back(CharRun{m_text.size(), text.size(), attributes});
    m_text += text;
    m_lastPara = group().para;
}

// The newline is part of the paragraph it ends: "ab\par" makes a paragraph with end 3. Its style
// is the one in force now, whatever held when its text was read.
void Parser::endParagraph()
{
    flush();
    emitText(QStringLiteral("\n"));
    m_paragraphs.push_back(Paragraph{m_text.size(), group().para.style()});
    m_paragraphStart = m_text.size();
}

// Stores the entry under its number, replacing an earlier font of that number; one with a negative
// number or an empty name is dropped. Page 0 is stored as it is, so that codePage() uses the
// document's page for that font.
void Parser::finishFontEntry()
{
    if (!m_entry.active)
        return;
    const int codePage = m_entry.codePage ? m_entry.codePage : RTFCodePage::forCharset(m_entry.charset);
    QString name = m_entry.name + m_codePages.decode(m_entry.bytes, codePage ? codePage : m_ansiCodePage);
    name = name.trimmed();
    if (m_entry.number >= 0 && !name.isEmpty())
        m_fonts[m_entry.number] = Font{name, codePage};
    // Makes the entry inactive, so a closing brace after ';' does not store it twice.
    m_entry = FontEntry{};
    m_attributesValid = false;
}

// Ends a colour entry at its ';' and adds one slot to the list, even when there is no colour. In
// "\colortbl;\red255\green0\blue0;" slot 0 is empty and \cf1 is red.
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
        // Components count in 100000ths: \csgray\c50000 gives 0.5 for red, green and blue, with
        // alpha 1 as none was given.
        const auto part = [&](size_t i) { return m_components[i] / 100000.0; };
        if (m_colorSpace == "csgray" && !m_components.empty()) {
            value = RVColor{part(0), part(0), part(0), m_components.size() > 1 ? part(1) : 1.0};
        } else if (!m_colorSpace.isEmpty() && m_components.size() >= 3) {
            value = RVColor{part(0), part(1), part(2), m_components.size() > 3 ? part(3) : 1.0};
        }
        m_expandedColors.push_back(value);
        m_colorSpace.clear();
        m_components.clear();
    }
    m_attributesValid = false;
}

// Joins the runs and paragraphs into the result. Both lists are in text order, so one forward pass
// over each is enough.
AttributedString Parser::build()
{
    flush();
    // Text after the last \par forms a paragraph without a newline. With it the last paragraph
    // ends where the text ends, so the loop below finds a paragraph for every position.
    if (m_paragraphStart < m_text.size())
        m_paragraphs.push_back(Paragraph{m_text.size(), m_lastPara.style()});

    // A \u escape may leave half of a surrogate pair; it stands for nothing.
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QChar c = m_text.at(i);
        if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            m_text[i] = QChar::ReplacementCharacter;
    }

    AttributedString result;
    size_t paragraph = 0;
    for (const CharRun& run : m_runs) {
        qsizetype position = run.start;
        const qsizetype end = run.start + run.length;
        // Cuts a run at paragraph ends, since each piece carries one paragraph style. A run over 0
        // to 7 with paragraphs ending at 3 and 7 gives the pieces 0 to 3 and 3 to 7.
        while (position < end) {
            while (paragraph + 1 < m_paragraphs.size() && m_paragraphs[paragraph].end <= position)
                ++paragraph;
            const qsizetype pieceEnd = std::min(end, m_paragraphs[paragraph].end);
            TextAttributes attributes = run.attributes;
            attributes.paragraphStyle = m_paragraphs[paragraph].style;
            result.append(m_text.mid(position, pieceEnd - position), attributes);
            position = pieceEnd;
        }
    }
    return result;
}

} // namespace

std::optional<AttributedString> RTFReader::read(QByteArrayView rtf)
{
    return Parser(rtf).parse();
}

} // namespace vesperon
