#pragma once

#include <SongKit/ProPresenter/Pro6Slide.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/ProPresenter/XMLElement.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

struct GroupPreset;

// A live view of one ProPresenter 6 slide group (RVSlideGrouping). Wrappers of
// the same element are the same group; held by value. One thread at a time,
// with the document it belongs to.
class Pro6Group {
public:
    explicit Pro6Group(XMLElement xml) : m_xml(std::move(xml)) {}

    const XMLElement& xml() const { return m_xml; }
    bool operator==(const Pro6Group& other) const { return m_xml == other.m_xml; }

    QString uuid() const;
    QString name() const;
    void setName(const QString& name);
    // Clear (0, 0, 0, 0) when missing or unreadable.
    RVColor color() const;
    void setColor(const RVColor& color);
    QList<Pro6Slide> slides() const;

    // Puts a detached slide (one just taken out with deleteSlide, or a
    // snapshot) at a position among the group's slides; past the end or none
    // appends. Nothing happens when the group has no slides array. A slide of
    // another document is inserted as a copy.
    void insert(const Pro6Slide& slide, std::optional<qsizetype> at = std::nullopt) const;
    // Inserts a copy of a slide element with fresh identities (a pasted slide);
    // none when the copy is not an element.
    std::optional<Pro6Slide> insertSlide(const XMLElement& slide, std::optional<qsizetype> at = std::nullopt) const;
    // Takes the kind's name and colour.
    void apply(const GroupPreset& preset);

private:
    XMLElement m_xml;
};

} // namespace vesperon
