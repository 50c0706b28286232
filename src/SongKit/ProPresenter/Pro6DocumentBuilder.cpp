/*
 * Writes a new presentation as XML text and parses it back into a Pro6Document, so callers get the
 * same kind of object as from a file. Lyrics and pictures share one frame: openDocument(), then
 * openGroup() and openSlide() around the elements, then the matching close functions and load().
 * The helpers pass along one XmlWriter, whose stack of open names ties each close() to the latest
 * open(), so the calls must nest exactly. Requested sizes go through usableSize() first, because
 * the root states them as whole numbers.
 */
#include "Pro6DocumentBuilder.h"

#include "Pro6ElementDefaults.h"
#include "Pro6Values.h"

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/RTFCodec.h>

#include <Platform/Core/Uuid.h>

#include <QDateTime>

#include <cmath>
#include <utility>
#include <vector>

namespace vesperon::Pro6DocumentBuilder {

namespace {

const RVColor clearColor{0, 0, 0, 0};
const RVColor opaqueBlack{0, 0, 0, 1};

// Characters XML 1.0 cannot hold at all; they are left out rather than make
// the document unreadable.
bool isXmlCharacter(char32_t c)
{
    // Of the control characters below 0x20 only tab, line feed and carriage return may stand in a
    // document.
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
}

// Writes XML text element by element, attributes in the order given. The
// escaping keeps attribute values exact: line breaks and tabs become character
// references so that parsing does not normalise them to spaces.
class XmlWriter {
public:
    using Attributes = std::vector<std::pair<const char*, QString>>;

    XmlWriter() { m_out.reserve(16 * 1024); }

    // Keeps the pointer to the name, not a copy, so the name must stay valid until the matching
    // close().
    void open(const char* name, const Attributes& attributes)
    {
        startTag(name, attributes);
        m_out += '>';
        m_open.push_back(name);
    }
    // Ends the element opened last. There must be one, since back() and pop_back() on an empty
    // vector are undefined.
    void close()
    {
        m_out += "</";
        m_out += m_open.back();
        m_out += '>';
        m_open.pop_back();
    }
    // Writes a complete element and leaves the stack alone, so no close() belongs to it.
    void empty(const char* name, const Attributes& attributes)
    {
        startTag(name, attributes);
        m_out += "/>";
    }
    // Complete in itself like empty(), with the text escaped by the milder rules for element
    // content.
    void textElement(const char* name, const Attributes& attributes, const QString& text)
    {
        startTag(name, attributes);
        m_out += '>';
        escape(text, false);
        m_out += "</";
        m_out += name;
        m_out += '>';
    }

    // Hands over the text and leaves the buffer empty. It does not close anything, so every open()
    // must have had its close() before.
    QByteArray take() { return std::exchange(m_out, {}); }

private:
    // Leaves the tag unfinished: the caller adds the ending that makes it an opening or an empty
    // element. Only the values are escaped; element and attribute names must already be valid XML.
    void startTag(const char* name, const Attributes& attributes)
    {
        m_out += '<';
        m_out += name;
        for (const auto& [key, value] : attributes) {
            m_out += ' ';
            m_out += key;
            m_out += "=\"";
            escape(value, true);
            m_out += '"';
        }
    }

    // Works on code points rather than UTF-16 units, so that isXmlCharacter() judges a character
    // beyond U+FFFF as a whole and not by its two surrogates.
    void escape(const QString& text, bool inAttribute)
    {
        QString clean;
        clean.reserve(text.size());
        for (char32_t c : text.toUcs4()) {
            if (!isXmlCharacter(c))
                continue;
            switch (c) {
            case U'&':
                clean += QLatin1String("&amp;");
                break;
            case U'<':
                clean += QLatin1String("&lt;");
                break;
            case U'>':
                clean += QLatin1String("&gt;");
                break;
            case U'"':
                // A double quote would end an attribute value, but has no special meaning in
                // element text.
                clean += inAttribute ? QLatin1String("&quot;") : QLatin1String("\"");
                break;
            case U'\n':
                clean += inAttribute ? QLatin1String("&#10;") : QLatin1String("\n");
                break;
            case U'\r':
                // A reference in element text as well, because an XML parser turns a raw carriage
                // return into a line feed everywhere.
                clean += QLatin1String("&#13;");
                break;
            case U'\t':
                clean += inAttribute ? QLatin1String("&#9;") : QLatin1String("\t");
                break;
            default:
                // Makes a surrogate pair again where the code point needs one.
                clean += QString::fromUcs4(&c, 1);
            }
        }
        // UTF-8 is the encoding that load() declares at the head of the document.
        m_out += clean.toUtf8();
    }

    QByteArray m_out;
    // The names of the elements still open, the innermost last.
    std::vector<const char*> m_open;
};

// A size the document can state in whole numbers; anything else is the standard slide.
QSizeF usableSize(const QSizeF& size)
{
    // Just below 2 to the power of 63, about 9.22e18, so that the cast to qint64 in wholeNumber()
    // stays in range; beyond it the result would be undefined.
    constexpr double limit = 9.2e18;
    const auto usable = [](double v) { return std::isfinite(v) && std::abs(v) < limit; };
    // One unusable side replaces both: an infinite width with a height of 720 gives 1920 by 1080,
    // not a mix of the two.
    if (!usable(size.width()) || !usable(size.height()))
        return QSizeF(1920, 1080);
    return size;
}

QString wholeNumber(double value)
{
    // Cuts the fraction off instead of rounding: 1279.9 is written as 1279.
    return QString::number(qint64(std::trunc(value)));
}

// Writes the root with its attributes and a complete timeline, and leaves two elements open, the
// root and its groups array, for closeDocument() to end. The uuid and the time are taken afresh,
// so two builds from the same input differ. The default category stands in only for a missing one;
// an empty string is written as given.
void openDocument(XmlWriter& xml, const QString& title, const std::optional<QString>& category, const QSizeF& size)
{
    xml.open("RVPresentationDocument", {
                                           {"CCLIArtistCredits", QString()},
                                           {"CCLIAuthor", QString()},
                                           {"CCLICopyrightYear", QString()},
                                           {"CCLIDisplay", QStringLiteral("false")},
                                           {"CCLIPublisher", QString()},
                                           {"CCLISongNumber", QString()},
                                           {"CCLISongTitle", title},
                                           {"backgroundColor", Pro6Values::colorString(clearColor)},
                                           {"buildNumber", QStringLiteral("100991749")},
                                           {"category", category.value_or(QStringLiteral("찬양"))},
                                           {"chordChartPath", QString()},
                                           {"docType", QStringLiteral("0")},
                                           {"drawingBackgroundColor", QStringLiteral("false")},
                                           {"height", wholeNumber(size.height())},
                                           {"lastDateUsed", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                           {"notes", QString()},
                                           {"os", QStringLiteral("2")},
                                           {"resourcesDirectory", QString()},
                                           {"selectedArrangementID", QString()},
                                           {"usedCount", QStringLiteral("0")},
                                           {"uuid", newUuidString()},
                                           {"versionNumber", QStringLiteral("600")},
                                           {"width", wholeNumber(size.width())},
                                       });
    xml.open("RVTimeline", {
                               {"duration", QStringLiteral("0.000000")},
                               {"loop", QStringLiteral("false")},
                               {"playBackRate", QStringLiteral("1.000000")},
                               {"rvXMLIvarName", QStringLiteral("timeline")},
                               {"selectedMediaTrackIndex", QStringLiteral("0")},
                               {"timeOffset", QStringLiteral("0.000000")},
                           });
    xml.empty("array", {{"rvXMLIvarName", QStringLiteral("timeCues")}});
    xml.empty("array", {{"rvXMLIvarName", QStringLiteral("mediaTracks")}});
    xml.close();
    xml.open("array", {{"rvXMLIvarName", QStringLiteral("groups")}});
}

// Ends what openDocument() left open, so every group must be closed by now. The arrangements array
// goes between the two closes, which makes it a sibling of the groups array.
void closeDocument(XmlWriter& xml)
{
    xml.close(); // groups
    xml.empty("array", {{"rvXMLIvarName", QStringLiteral("arrangements")}});
    xml.close(); // RVPresentationDocument
}

// Leaves the group and its slides array open, so that slides can follow directly; closeGroup()
// ends both. A group that gets no slides is still written, with an empty array.
void openGroup(XmlWriter& xml, const QString& name)
{
    xml.open("RVSlideGrouping", {
                                    {"color", Pro6Values::colorString(clearColor)},
                                    {"name", name},
                                    {"uuid", newUuidString()},
                                });
    xml.open("array", {{"rvXMLIvarName", QStringLiteral("slides")}});
}

void closeGroup(XmlWriter& xml)
{
    xml.close(); // slides
    xml.close(); // RVSlideGrouping
}

// Leaves the slide and its displayElements array open for the text or picture element;
// closeSlide() ends both. The cues array is complete and stays empty.
void openSlide(XmlWriter& xml, const QString& notes)
{
    xml.open("RVDisplaySlide", {
                                   {"UUID", newUuidString()},
                                   {"backgroundColor", Pro6Values::colorString(opaqueBlack)},
                                   {"chordChartPath", QString()},
                                   {"drawingBackgroundColor", QStringLiteral("false")},
                                   {"enabled", QStringLiteral("true")},
                                   {"highlightColor", Pro6Values::colorString(clearColor)},
                                   {"hotKey", QString()},
                                   {"label", QString()},
                                   {"notes", notes},
                                   {"socialItemCount", QStringLiteral("1")},
                               });
    xml.empty("array", {{"rvXMLIvarName", QStringLiteral("cues")}});
    xml.open("array", {{"rvXMLIvarName", QStringLiteral("displayElements")}});
}

void closeSlide(XmlWriter& xml)
{
    xml.close(); // displayElements
    xml.close(); // RVDisplaySlide
}

// Writes a tree of elements depth first. A child's text is written only when it has no children of
// its own; otherwise the call repeats itself one level down, between the child's open() and
// close().
void writeChildren(XmlWriter& xml, const QList<Pro6ElementDefaults::Child>& children)
{
    for (const Pro6ElementDefaults::Child& child : children) {
        if (child.children.isEmpty()) {
            xml.textElement(child.name, child.attributes, child.text);
        } else {
            xml.open(child.name, child.attributes);
            writeChildren(xml, child.children);
            xml.close();
        }
    }
}

// The attributes every slide's text shares; only the lines differ.
TextAttributes textAttributes(const Style& style)
{
    TextAttributes attributes;
    // The chosen name stays even when this machine lacks the font; only a
    // missing name takes the bold system font.
    if (style.fontName.isEmpty()) {
        // systemFont() takes only the size here, so the bold trait is set on the result.
        AttributedFont font = AttributedFont::systemFont(style.fontSize);
        font.bold = true;
        attributes.font = font;
    } else {
        attributes.font = AttributedFont{style.fontName, style.fontSize, false, false};
    }
    attributes.foregroundColor = style.color;
    ParagraphStyle paragraph;
    paragraph.alignment = TextTemplateAlignments::nsAlignment(style.alignment);
    paragraph.lineHeightMultiple = 1.1;
    attributes.paragraphStyle = paragraph;
    return attributes;
}

// Writes one text element: the standard children first, then the slide's lines as a single RTF
// text. The lines "A" and "B" become one string with a line feed between them, all under the same
// attributes.
void writeTextElement(XmlWriter& xml, const QStringList& lines, const TextAttributes& attributes,
                      const RVRect3D& position, const Style& style, const Layout& layout)
{
    xml.open("RVTextElement", Pro6ElementDefaults::textElement(style.drawsShadow, layout.verticalAlignment));
    writeChildren(xml, Pro6ElementDefaults::standardChildren(Pro6ElementDefaults::Writer::documentBuilder, position,
                                                             Pro6ElementDefaults::textShadow()));
    xml.textElement("NSString", {{"rvXMLIvarName", QStringLiteral("RTFData")}},
                    RTFCodec::encode(AttributedString(lines.join(QLatin1Char('\n')), attributes)));
    xml.close();
}

// The picture's frame starts at 0, 0 and has the full slide size. The address is written
// percent-encoded, a space as %20, which MediaElement::url() can parse again in strict mode.
void writeImageElement(XmlWriter& xml, const QUrl& url, const QSizeF& size)
{
    xml.open("RVImageElement", Pro6ElementDefaults::mediaElement(QStringLiteral("Image"), QStringLiteral("3"),
                                                                 QString::fromUtf8(url.toEncoded())));
    writeChildren(xml, Pro6ElementDefaults::standardChildren(Pro6ElementDefaults::Writer::documentBuilder,
                                                             RVRect3D{0, 0, 0, size.width(), size.height()},
                                                             Pro6ElementDefaults::plainShadow()));
    xml.close();
}

// Empties the writer and parses its text, so a failure surfaces here as Pro6Document::Error. The
// result has no file URL; its first write() must be given one.
Pro6DocumentPtr load(XmlWriter& xml)
{
    return std::make_shared<Pro6Document>(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + xml.take(),
                                          std::nullopt);
}

} // namespace

// Computes the text frame and the attributes once and uses them for every slide, so the slides
// differ only in their lines. Each group of the splitter becomes one group and each of its line
// lists one slide.
Pro6DocumentPtr makeDocument(const QString& title, const std::optional<QString>& category,
                             const QList<LyricSplitter::Group>& groups, const QSizeF& requestedSize, const Style& style,
                             const Layout& layout)
{
    const QSizeF size = usableSize(requestedSize);
    const double x = size.width() * layout.horizontalInset;
    const double y = size.height() * layout.verticalInset;
    // The inset is taken off on both sides: at 1920 by 1080 with both insets 0.05, x is 96 and y
    // is 54, which leaves 1728 by 972.
    const RVRect3D position{x, y, 0, size.width() - 2 * x, size.height() - 2 * y};
    const TextAttributes attributes = textAttributes(style);

    XmlWriter xml;
    openDocument(xml, title, category, size);
    for (const LyricSplitter::Group& group : groups) {
        openGroup(xml, group.name);
        for (const QStringList& lines : group.slides) {
            openSlide(xml, QString());
            writeTextElement(xml, lines, attributes, position, style, layout);
            closeSlide(xml);
        }
        closeGroup(xml);
    }
    closeDocument(xml);
    return load(xml);
}

// Splits the lyrics into groups and leaves the rest to the overload above, including the check of
// the size.
Pro6DocumentPtr makeDocument(const QString& title, const std::optional<QString>& category, const QString& lyrics,
                             const LyricSplitter& splitter, const QSizeF& size, const Style& style,
                             const Layout& layout)
{
    return makeDocument(title, category, splitter.split(lyrics), size, style, layout);
}

// Puts all pictures into one unnamed group, one slide each, in the order of the list. Notes are
// matched by position.
Pro6DocumentPtr makeImageDocument(const QString& title, const std::optional<QString>& category,
                                  const QList<QUrl>& imageURLs, const QStringList& notes, const QSizeF& requestedSize)
{
    const QSizeF size = usableSize(requestedSize);
    XmlWriter xml;
    openDocument(xml, title, category, size);
    openGroup(xml, QString());
    for (qsizetype i = 0; i < imageURLs.size(); ++i) {
        // value() answers an empty string past the end, so with three pictures and one note the
        // last two slides have none; surplus notes are not used.
        openSlide(xml, notes.value(i));
        writeImageElement(xml, imageURLs.at(i), size);
        closeSlide(xml);
    }
    closeGroup(xml);
    closeDocument(xml);
    return load(xml);
}

} // namespace vesperon::Pro6DocumentBuilder
