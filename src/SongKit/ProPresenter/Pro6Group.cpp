/*
 * Reads and edits a slide group directly through its XML element, with no cached copy of name,
 * colour or slides. Each getter looks the value up again, so a change made through one wrapper
 * shows in the others on the same element. Pasting goes through insertSlide, which copies the
 * element and then hands it to insert.
 */
#include "Pro6Group.h"

#include <SongKit/Model/GroupPreset.h>
#include "Pro6Values.h"

namespace vesperon {

QString Pro6Group::uuid() const
{
    return m_xml.attribute("uuid").value_or(QString());
}

QString Pro6Group::name() const
{
    return m_xml.attribute("name").value_or(QString());
}

void Pro6Group::setName(const QString& name)
{
    m_xml.setAttribute("name", name);
}

RVColor Pro6Group::color() const
{
    // The null check must come first, since a string_view cannot be built from a null pointer.
    const char* raw = m_xml.rawAttribute("color");
    const std::optional<RVColor> color = raw ? Pro6Values::color(std::string_view(raw)) : std::nullopt;
    return color.value_or(RVColor::clear);
}

void Pro6Group::setColor(const RVColor& color)
{
    m_xml.setAttribute("color", Pro6Values::colorString(color));
}

QList<Pro6Slide> Pro6Group::slides() const
{
    QList<Pro6Slide> slides;
    for (XMLElement& element : m_xml.arrayChildren("slides", "RVDisplaySlide"))
        slides.append(Pro6Slide(std::move(element)));
    return slides;
}

void Pro6Group::insert(const Pro6Slide& slide, std::optional<qsizetype> at) const
{
    XMLElement array = m_xml.arrayElement("slides");
    if (!array)
        return;
    const QList<Pro6Slide> current = slides();
    // A negative position counts as the first.
    if (at && *at < current.size()) {
        const qsizetype position = std::max<qsizetype>(*at, 0);
        // A position counts slides, but insertChild takes a child index, so the slide now there is
        // looked up: with three slides, 1 inserts before the second and 3 appends.
        array.insertChild(slide.xml(), array.childIndex(current[position].xml()));
    } else {
        array.appendChild(slide.xml());
    }
}

void Pro6Group::apply(const GroupPreset& preset)
{
    setName(preset.name);
    setColor(preset.color);
}

std::optional<Pro6Slide> Pro6Group::insertSlide(const XMLElement& slide, std::optional<qsizetype> at) const
{
    if (!slide)
        return std::nullopt;
    Pro6Slide copy(slide.deepCopy());
    if (!copy.xml())
        return std::nullopt;
    // New identities are given before insertion, so the copy never shares the source's within the
    // document.
    copy.assignNewIdentity();
    insert(copy, at);
    return copy;
}

} // namespace vesperon
