/*
 * Builds a test document by plain string concatenation, from the inside out: an RTF body becomes
 * base64 in a text box, text boxes go into a slide's element array, slides into a group, groups
 * into the root element. Most builders end in element() or array(), which fix the tag syntax.
 * Nothing is escaped or checked, so names, attributes and children must arrive as ready XML. No
 * state is kept between calls.
 */
#include "Pro6Xml.h"

namespace vesperon::test::pro6 {

namespace {

// Empty attributes also drop the separating space: slide({}, "x") gives
// <RVDisplaySlide>x</RVDisplaySlide>.
QByteArray element(const QByteArray& name, const QByteArray& attributes, const QByteArray& children)
{
    const QByteArray open = attributes.isEmpty() ? name : name + ' ' + attributes;
    return '<' + open + '>' + children + "</" + name + '>';
}

QByteArray array(const QByteArray& key, const QByteArray& inside)
{
    return "<array rvXMLIvarName=\"" + key + "\">" + inside + "</array>";
}

} // namespace

QByteArray fontTable(const QByteArray& font)
{
    return "\\f0\\fnil\\fcharset0 " + font + ';';
}

QByteArray rtf(const QByteArray& body, const QByteArray& fonts, const QByteArray& colours)
{
    // The semicolon right after \colortbl is the empty entry 0, so the given colours count from 1:
    // with kWhiteThenRed, \cf1 is white and \cf2 red. The body follows \qc directly, so it must
    // begin with a space or a backslash, or its first letters would join that control word.
    return "{\\rtf1\\ansi\\ansicpg1252\\uc1{\\fonttbl" + fonts + "}{\\colortbl;" + colours + "}\\pard\\qc" + body + '}';
}

QByteArray rtfData(const QByteArray& base64)
{
    return "<NSString rvXMLIvarName=\"RTFData\">" + base64 + "</NSString>";
}

QByteArray textElement(const QByteArray& attributes, const QByteArray& children)
{
    return element("RVTextElement", attributes, children);
}

QByteArray textBox(const QByteArray& rtfBody, const QByteArray& attributes)
{
    // Base64 has no < or &, so any RTF body can stand here unescaped. The default font and colour
    // tables apply; for others, combine textElement(), rtfData() and rtf().
    return textElement(attributes, rtfData(rtf(rtfBody).toBase64()));
}

QByteArray displayElements(const QByteArray& elements)
{
    return array("displayElements", elements);
}

QByteArray mediaElement(const QByteArray& kind, const QString& source)
{
    return '<' + kind + " source=\"" + source.toUtf8() + "\"/>";
}

QByteArray backgroundCue(const QByteArray& kind, const QString& source)
{
    return "<RVMediaCue rvXMLIvarName=\"backgroundMediaCue\">" + mediaElement(kind, source) + "</RVMediaCue>";
}

QByteArray slide(const QByteArray& attributes, const QByteArray& children)
{
    return element("RVDisplaySlide", attributes, children);
}

QByteArray group(const QByteArray& attributes, const QByteArray& slides)
{
    // The slides are wrapped in their array here, whereas slide() takes its children as they are,
    // so a caller wraps those with displayElements().
    return element("RVSlideGrouping", attributes, array("slides", slides));
}

QByteArray groups(const QByteArray& inside)
{
    return array("groups", inside);
}

QByteArray arrangements(const QByteArray& inside)
{
    return array("arrangements", inside);
}

QByteArray presentation(const QByteArray& rootAttributes, const QByteArray& body)
{
    return element("RVPresentationDocument", rootAttributes, body);
}

QByteArray withDeclaration(const QByteArray& document)
{
    // XML allows the declaration only at the very start, so this goes around the finished
    // document.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + document;
}

QByteArray oneSlide(const QByteArray& slideChildren, const QByteArray& groupAttributes,
                    const QByteArray& slideAttributes)
{
    return presentation({}, groups(group(groupAttributes, slide(slideAttributes, slideChildren))));
}

} // namespace vesperon::test::pro6
