/*
 * Reads and writes one slide's XML element on each call and keeps no values of its own. Simple
 * properties are attributes, text boxes and pictures come from the displayElements array, and the
 * background comes from a media cue among the element's children. combinedText, allMedia and
 * isBlank are built on those lookups, so each call walks the XML again.
 */
#include "Pro6Slide.h"

#include "Pro6Values.h"
#include "TextUtil.h"

namespace vesperon {

QString Pro6Slide::uuid() const
{
    return m_xml.attribute("UUID").value_or(QString());
}

QString Pro6Slide::label() const
{
    return m_xml.attribute("label").value_or(QString());
}

void Pro6Slide::setLabel(const QString& label)
{
    m_xml.setAttribute("label", label);
}

QString Pro6Slide::notes() const
{
    return m_xml.attribute("notes").value_or(QString());
}

void Pro6Slide::setNotes(const QString& notes)
{
    m_xml.setAttribute("notes", notes);
}

QString Pro6Slide::hotKey() const
{
    return m_xml.attribute("hotKey").value_or(QString());
}

void Pro6Slide::setHotKey(const QString& hotKey)
{
    m_xml.setAttribute("hotKey", hotKey);
}

bool Pro6Slide::isEnabled() const
{
    // A missing attribute gives an empty optional, which differs from false, so the slide counts
    // as enabled.
    return m_xml.boolAttribute("enabled") != std::optional<bool>(false);
}

void Pro6Slide::setEnabled(bool enabled)
{
    m_xml.setAttribute("enabled", enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

RVColor Pro6Slide::backgroundColor() const
{
    const char* raw = m_xml.rawAttribute("backgroundColor");
    // The null test must come first: building a string_view from a null pointer is undefined.
    const std::optional<RVColor> color = raw ? Pro6Values::color(std::string_view(raw)) : std::nullopt;
    return color.value_or(RVColor::black);
}

void Pro6Slide::setBackgroundColor(const RVColor& color)
{
    m_xml.setAttribute("backgroundColor", Pro6Values::colorString(color));
}

QList<Pro6TextElement> Pro6Slide::textElements() const
{
    QList<Pro6TextElement> elements;
    // The handles are moved out of the temporary list, which the loop keeps alive until it ends.
    // They still refer to the slide's own elements, so editing a returned text box edits the
    // slide.
    for (XMLElement& element : m_xml.arrayChildren("displayElements", "RVTextElement"))
        elements.append(Pro6TextElement(std::move(element)));
    return elements;
}

QList<MediaElement> Pro6Slide::imageElements() const
{
    QList<MediaElement> elements;
    for (XMLElement& element : m_xml.arrayChildren("displayElements", "RVImageElement"))
        elements.append(MediaElement(std::move(element), MediaKind::image));
    return elements;
}

std::optional<MediaElement> Pro6Slide::backgroundMedia() const
{
    XMLElement cue;
    for (const XMLElement& child : m_xml.childElements()) {
        // Other cues may sit beside the background one, so the variable name decides and the first
        // match wins. string_view compares the characters, where == on the raw pointers would
        // compare addresses.
        if (child.hasName("RVMediaCue") && child.rawAttribute("rvXMLIvarName") &&
            std::string_view(child.rawAttribute("rvXMLIvarName")) == "backgroundMediaCue") {
            cue = child;
            break;
        }
    }
    if (!cue)
        return std::nullopt;
    // The first video or picture in child order is taken; a cue with neither counts as no
    // background.
    for (const XMLElement& child : cue.childElements()) {
        if (child.hasName("RVVideoElement"))
            return MediaElement(child, MediaKind::video);
        if (child.hasName("RVImageElement"))
            return MediaElement(child, MediaKind::image);
    }
    return std::nullopt;
}

QList<MediaElement> Pro6Slide::allMedia() const
{
    QList<MediaElement> media = imageElements();
    if (std::optional<MediaElement> background = backgroundMedia())
        media.append(*background);
    return media;
}

std::optional<MediaCue> Pro6Slide::backgroundCue() const
{
    // Goes by way of the media element, so a cue without a video or picture gives none here too.
    const std::optional<MediaElement> media = backgroundMedia();
    return media ? media->mediaCue() : std::nullopt;
}

QString Pro6Slide::combinedText() const
{
    QStringList texts;
    for (const Pro6TextElement& element : textElements()) {
        QString text = element.text();
        // Blank boxes are dropped before the join and leave no empty lines: "A", a blank box and
        // "B" give two lines.
        if (!TextUtil::isBlank(text))
            texts << std::move(text);
    }
    return texts.join(QLatin1Char('\n'));
}

bool Pro6Slide::isBlank() const
{
    return combinedText().isEmpty() && imageElements().isEmpty() && !backgroundMedia();
}

Pro6Slide Pro6Slide::snapshot() const
{
    return Pro6Slide(m_xml.deepCopy());
}

} // namespace vesperon
