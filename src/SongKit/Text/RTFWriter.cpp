/*
 * Turns attributed text into RTF bytes. The header's tables come before the text that refers to
 * them by number, so the writer first goes through the runs to gather their fonts and colours,
 * then writes the header, then the paragraphs piece by piece. Within the body it remembers the
 * character formatting last written and puts out words only for what differs. A flag shared by the
 * writing methods tells whether the output ends in a control word that still needs a delimiter
 * before plain text.
 */
#include "RTFWriter.h"

#include <QHash>
#include <QList>

#include <cmath>

namespace vesperon {

namespace {

// The formatting words last written, to write only what changes.
struct Written {
    // No table index is -1, so the first run always names its font.
    int font = -1;
    // RTF starts at 24 half-points, so text of 12 points needs no \fs until another size has been
    // written. The other starting values likewise stand for formatting that is off.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    int foreground = 0;
    int background = 0;
    int kernTwips = 0;
    int strokeWidth = 0;
    int strokeColor = 0;
    std::optional<TextShadow> shadow;
    int underline = 0;
    int strike = 0;
};

// A twip is a twentieth of a point: 12.3 points give 246.
int twips(double points)
{
    return int(std::lround(points * 20));
}

// Scales a colour component to a whole number. NaN is caught first because clamping would let it
// through; the bound keeps the largest product, 20000 × 100000 = 2,000,000,000, within an int.
int component(double value, double scale)
{
    if (std::isnan(value))
        return 0;
    return int(std::lround(std::clamp(value, -20000.0, 20000.0) * scale));
}

// Whether the plain table (0…255 per component, opaque) holds the colour exactly.
bool plainIsExact(const RVColor& c)
{
    // A value is exact when it survives the trip through 0…255: 0.2 gives 51 and 51 / 255 is 0.2
    // again, but 0.5 gives 128, which reads back as about 0.502.
    const auto exact = [](double v) { return v >= 0 && v <= 1 && std::lround(v * 255) / 255.0 == v; };
    return c.alpha == 1 && exact(c.red) && exact(c.green) && exact(c.blue);
}

// The colour a reader takes from the entries below.
RVColor readBack(const RVColor& c)
{
    if (plainIsExact(c))
        return RVColor{c.red + 0.0, c.green + 0.0, c.blue + 0.0, 1}; // -0 is 0 here
    // These roundings must stay in step with expandedEntry(), since colorIndex() uses the result
    // as its key. 0.123456 and 0.123459 both become 12346, so they share one entry. NaN becomes 0
    // here, which also keeps the key equal to itself.
    return RVColor{component(c.red, 100000) / 100000.0, component(c.green, 100000) / 100000.0,
                   component(c.blue, 100000) / 100000.0, c.alpha != 1 ? component(c.alpha, 100000) / 100000.0 : 1.0};
}

// A colour's entry in the plain colour table.
QByteArray plainEntry(const RVColor& c)
{
    // Components outside 0…1 are cut to the nearest end here: 1.2 gives 306 and is written as 255.
    // The expanded entry keeps the value beyond the range.
    return "\\red" + QByteArray::number(std::clamp(component(c.red, 255), 0, 255)) + "\\green" +
           QByteArray::number(std::clamp(component(c.green, 255), 0, 255)) + "\\blue" +
           QByteArray::number(std::clamp(component(c.blue, 255), 0, 255)) + ';';
}

// A colour's entry in the expanded table: empty when the plain table holds it exactly.
QByteArray expandedEntry(const RVColor& c)
{
    // The bare semicolon still takes up a place, so that both tables number their colours alike.
    if (plainIsExact(c))
        return ";";
    QByteArray entry = "\\cssrgb\\c" + QByteArray::number(component(c.red, 100000)) + "\\c" +
                       QByteArray::number(component(c.green, 100000)) + "\\c" +
                       QByteArray::number(component(c.blue, 100000));
    // A fourth component is the alpha, left out for opaque colours; 0.5 is written as \c50000.
    if (c.alpha != 1)
        entry += "\\c" + QByteArray::number(component(c.alpha, 100000));
    return entry + ';';
}

class Writer {
public:
    explicit Writer(const AttributedString& text) : m_text(text) {}

    QByteArray write();

private:
    int fontIndex(const QString& name);
    int colorIndex(const std::optional<RVColor>& color);
    void collectTables();
    void writeHeader();
    void writeParagraphStyle(const ParagraphStyle& style);
    void writeCharacterWords(const TextAttributes& attributes);
    void writeText(QStringView text);
    void word(const char* name, std::optional<int> parameter = std::nullopt);
    void writeName(const QString& name);

    // Held by reference: the text must outlive the writer.
    const AttributedString& m_text;
    // Hashed, so that text of very many fonts or colours is written in linear time.
    QList<QString> m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<RVColor> m_colors;          // index 0 of the table is "auto"; these follow
    QHash<RVColor, int> m_colorIndex; // by the colour as the tables give it back
    QByteArray m_out;
    Written m_written;
    // True while the output ends in a control word with no delimiter after it. A letter written
    // straight after \b would become part of the word, and a space of the text would be swallowed
    // as its delimiter.
    bool m_wordPending = false;
};

// The reference points into `attributes` when they name a font, so it must not be kept longer than
// they are.
const AttributedFont& fontOf(const TextAttributes& attributes)
{
    // Text that names no font is written in the reader's default.
    static const AttributedFont standard{QStringLiteral("Helvetica"), 12, false, false};
    return attributes.font ? *attributes.font : standard;
}

// Numbers fonts from 0 in the order they are first met. A name first met after writeHeader() would
// get a number that the written table lacks, which is why collectTables() asks for the runs' fonts
// beforehand; the same holds for colours.
int Writer::fontIndex(const QString& name)
{
    auto it = m_fontIndex.constFind(name);
    if (it != m_fontIndex.cend())
        return *it;
    m_fonts.append(name);
    m_fontIndex.insert(name, int(m_fonts.size() - 1));
    return int(m_fonts.size() - 1);
}

int Writer::colorIndex(const std::optional<RVColor>& color)
{
    // No colour is entry 0, the empty one that opens both colour tables.
    if (!color)
        return 0;
    // Colours are told apart as the tables write them: two that differ only
    // below the written precision would be two entries that read back as one.
    const RVColor entry = readBack(*color);
    auto it = m_colorIndex.constFind(entry);
    if (it != m_colorIndex.cend())
        return *it;
    m_colors.append(*color);
    // Taken after the append, so the first colour gets 1 and entry 0 stays free.
    m_colorIndex.insert(entry, int(m_colors.size()));
    return int(m_colors.size());
}

void Writer::collectTables()
{
    for (const AttributeRun& run : m_text.runs()) {
        const TextAttributes& a = run.attributes;
        fontIndex(fontOf(a).name);
        colorIndex(a.foregroundColor);
        colorIndex(a.backgroundColor);
        // The conditions here must cover those under which writeCharacterWords() asks for a
        // colour. It looks up a stroke colour only for a width that is set and does not round to
        // 0, so each one it needs is already in the table.
        if (a.strokeWidth)
            colorIndex(a.strokeColor);
        if (a.shadow)
            colorIndex(a.shadow->color);
    }
    if (m_fonts.isEmpty())
        m_fonts.append(fontOf({}).name);
}

// Without a parameter the word stands alone, which for a switch such as \b means on; a parameter
// of 0 turns it off.
void Writer::word(const char* name, std::optional<int> parameter)
{
    m_out += '\\';
    m_out += name;
    if (parameter)
        m_out += QByteArray::number(*parameter);
    m_wordPending = true;
}

void Writer::writeName(const QString& name)
{
    // Names stay readable to the font-table scanners: Latin-1 as it is, the
    // rest as Unicode escapes; the characters that end or open an entry are
    // escaped.
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u';' || u == u'\\' || u == u'{' || u == u'}' || u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF) {
            m_out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        } else {
            // From 0xA0 to 0xFF Latin-1 and code page 1252 agree, so the byte reads back as the
            // same character.
            m_out += char(u);
        }
    }
}

void Writer::writeHeader()
{
    m_out += "{\\rtf1\\ansi\\ansicpg1252\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        // The space ends \fcharset0 and is not part of the name.
        m_out += "\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        writeName(m_fonts.at(i));
        m_out += ';';
    }
    // The semicolon straight after the table's word closes the empty entry 0, so the colours that
    // follow count from 1. The expanded table opens in the same way to keep its numbers in line.
    m_out += "}\n{\\colortbl;";
    for (const RVColor& c : std::as_const(m_colors))
        m_out += plainEntry(c);
    // The \* lets a reader that does not know this table pass over the whole group.
    m_out += "}\n{\\*\\expandedcolortbl;";
    for (const RVColor& c : std::as_const(m_colors))
        m_out += expandedEntry(c);
    m_out += "}\n";
}

// Starts from \pard, which clears all paragraph formatting, so only what differs from the defaults
// has to follow. Character formatting is not touched by \pard, so m_written stays true across
// paragraphs.
void Writer::writeParagraphStyle(const ParagraphStyle& s)
{
    word("pard");
    switch (s.baseWritingDirection) {
    case ParagraphStyle::Direction::natural:
        word("pardirnatural");
        break;
    case ParagraphStyle::Direction::leftToRight:
        word("ltrpar");
        break;
    case ParagraphStyle::Direction::rightToLeft:
        word("rtlpar");
        break;
    }
    switch (s.alignment) {
    case TextAlignment::left:
        word("ql");
        break;
    case TextAlignment::center:
        word("qc");
        break;
    case TextAlignment::right:
        word("qr");
        break;
    case TextAlignment::justified:
        word("qj");
        break;
    default:
        break; // natural is what \pard gives
    }
    if (s.lineHeightMultiple > 0) {
        // With \slmult1 the value counts in 240ths of a single line: a multiple of 1.5 is written
        // as \sl360.
        word("sl", int(std::lround(s.lineHeightMultiple * 240)));
        word("slmult", 1);
    }
    if (s.minimumLineHeight > 0)
        word("slminimum", twips(s.minimumLineHeight));
    if (s.maximumLineHeight > 0)
        word("slmaximum", twips(s.maximumLineHeight));
    if (s.lineSpacing != 0)
        word("slleading", twips(s.lineSpacing));
    if (s.paragraphSpacing != 0)
        word("sa", twips(s.paragraphSpacing));
    if (s.paragraphSpacingBefore != 0)
        word("sb", twips(s.paragraphSpacingBefore));
    if (s.headIndent != 0)
        word("li", twips(s.headIndent));
    // RTF measures the first line from the left indent, not from the margin: a head indent of 36
    // with a first line at 18 gives -18 points, written as \fi-360.
    if (s.firstLineHeadIndent != s.headIndent)
        word("fi", twips(s.firstLineHeadIndent - s.headIndent));
    // A negative tail indent is a distance in from the right margin, which is what \ri holds with
    // its sign turned: -10 gives \ri200.
    if (s.tailIndent < 0)
        word("ri", twips(-s.tailIndent));
    // The line end closes the last word and is itself no text in RTF, so no space is needed before
    // what follows.
    m_out += '\n';
    m_wordPending = false;
}

// Compares each property, in the units it is written in where it is a number, with the last one
// written. Differences lost in rounding therefore put out nothing, and a run like the one before
// adds no words at all.
void Writer::writeCharacterWords(const TextAttributes& a)
{
    Written& w = m_written;
    const AttributedFont& font = fontOf(a);
    const int index = fontIndex(font.name);
    const int halfPoints = int(std::lround(font.pointSize * 2));
    // The font word comes first, before anything that could end a scan for it.
    if (index != w.font)
        word("f", w.font = index);
    if (halfPoints != w.halfPoints)
        word("fs", w.halfPoints = halfPoints);
    if (font.bold != w.bold)
        word("b", (w.bold = font.bold) ? std::nullopt : std::optional<int>(0));
    if (font.italic != w.italic)
        word("i", (w.italic = font.italic) ? std::nullopt : std::optional<int>(0));
    if (const int fg = colorIndex(a.foregroundColor); fg != w.foreground)
        word("cf", w.foreground = fg);
    if (const int bg = colorIndex(a.backgroundColor); bg != w.background)
        word("cb", w.background = bg);
    // No kern counts as 0, so leaving kerned text writes the zeros that end it. The same amount
    // goes out twice, in quarter points and in twips: 1 point gives \expnd4\expndtw20.
    if (const int kern = a.kern ? twips(*a.kern) : 0; kern != w.kernTwips) {
        word("expnd", int(std::lround(kern / 5.0)));
        word("expndtw", w.kernTwips = kern);
    }
    const int stroke = a.strokeWidth ? int(std::lround(*a.strokeWidth * 20)) : 0;
    if (stroke != w.strokeWidth) {
        word("outl", 0);
        word("strokewidth", w.strokeWidth = stroke);
    }
    // Without a stroke the colour falls back to entry 0, so a colour from earlier stroked text
    // does not linger.
    if (const int sc = stroke != 0 ? colorIndex(a.strokeColor) : 0; sc != w.strokeColor)
        word("strokec", w.strokeColor = sc);
    // The shadow is compared as a whole and written with all its parameters, so nothing of an
    // earlier one is left standing.
    if (a.shadow != w.shadow) {
        if (a.shadow) {
            word("shad");
            word("shadx", twips(a.shadow->offset.width()));
            word("shady", twips(a.shadow->offset.height()));
            word("shadr", twips(a.shadow->blurRadius));
            word("shadc", colorIndex(a.shadow->color));
        } else {
            word("shad", 0);
        }
        w.shadow = a.shadow;
    }
    if (const int ul = a.underlineStyle.value_or(0); ul != w.underline) {
        w.underline = ul;
        word(ul == 0                            ? "ulnone"
             : ul == TextAttributes::doubleLine ? "uldb"
             : ul == TextAttributes::thick      ? "ulth"
                                                : "ul");
    }
    if (const int st = a.strikethroughStyle.value_or(0); st != w.strike) {
        w.strike = st;
        if (st == 0)
            word("strike", 0);
        else if (st == TextAttributes::doubleLine)
            word("striked", 1);
        else
            word("strike");
    }
}

void Writer::writeText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u'\n' || u == u'\r') {
            // A carriage return with a line feed after it is one break, not two.
            if (u == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            // A backslash before a line end is RTF's other spelling of \par.
            m_out += "\\\n";
            m_wordPending = false;
            continue;
        }
        if (u == u'\t') {
            // word() leaves the flag set, so text after the tab is parted from it by a space; the
            // same goes for \line below.
            word("tab");
        } else if (u == 0x2028) {
            word("line");
        } else if (u == u'\\' || u == u'{' || u == u'}') {
            if (m_wordPending)
                m_out += ' ';
            m_out += '\\';
            m_out += char(u);
            m_wordPending = false;
            continue;
        } else if (u >= 0x20 && u < 0x7F) {
            // The reader takes this one space as the delimiter, so a space that belongs to the
            // text is written as a second one and survives.
            if (m_wordPending)
                m_out += ' ';
            m_out += char(u);
            m_wordPending = false;
            continue;
        } else if (u >= 0xA0 && u <= 0xFF) {
            // Always two hex digits, read in the header's code page 1252: U+00E9 becomes \'e9. The
            // backslash ends a pending word by itself.
            m_out += "\\'";
            m_out += QByteArray::number(int(u), 16).rightJustified(2, '0');
            m_wordPending = false;
            continue;
        } else {
            // Signed 16-bit values, one escape per UTF-16 unit: a character
            // beyond the Basic Multilingual Plane goes as its surrogate pair.
            m_out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
            m_wordPending = false;
            continue;
        }
    }
}

QByteArray Writer::write()
{
    collectTables();
    writeHeader();
    const QList<AttributedParagraph> paragraphs = m_text.paragraphs();
    // Empty until the first style is written, so the first paragraph always writes its own, even a
    // default one.
    std::optional<ParagraphStyle> written;
    if (paragraphs.isEmpty()) {
        writeParagraphStyle(ParagraphStyle{});
        writeCharacterWords({});
    }
    for (const AttributedParagraph& paragraph : paragraphs) {
        if (!written || *written != paragraph.style) {
            writeParagraphStyle(paragraph.style);
            written = paragraph.style;
        }
        const qsizetype end = paragraph.start + paragraph.length;
        qsizetype position = paragraph.start;
        while (position < end) {
            const AttributeRun& run = m_text.runAt(position);
            // Runs and paragraphs may end at different places, so each piece stops at the nearer
            // end. A run of 10 characters over paragraphs of 4 and 6 gives the pieces 0–4 and
            // 4–10, the second without new character words.
            const qsizetype pieceEnd = std::min(run.end(), end);
            writeCharacterWords(run.attributes);
            writeText(QStringView(m_text.string()).mid(position, pieceEnd - position));
            position = pieceEnd;
        }
    }
    // Closes the group that writeHeader() opened with \rtf1.
    m_out += '}';
    return m_out;
}

} // namespace

QByteArray RTFWriter::write(const AttributedString& text)
{
    // Each call has a writer of its own, so no table or formatting carries over from one text to
    // the next.
    return Writer(text).write();
}

} // namespace vesperon
