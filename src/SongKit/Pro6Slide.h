#pragma once

#include <SongKit/MediaCue.h>
#include <SongKit/MediaElement.h>
#include <SongKit/Pro6TextElement.h>
#include <SongKit/RVColor.h>
#include <SongKit/XMLElement.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// A live view of one ProPresenter 6 slide (RVDisplaySlide). Wrappers of the
// same element are the same slide; held by value. One thread at a time, with
// the document it belongs to.
class Pro6Slide {
public:
    explicit Pro6Slide(XMLElement xml) : m_xml(std::move(xml)) {}

    const XMLElement& xml() const { return m_xml; }
    bool operator==(const Pro6Slide& other) const { return m_xml == other.m_xml; }

    QString uuid() const;
    QString label() const;
    void setLabel(const QString& label);
    QString notes() const;
    void setNotes(const QString& notes);
    QString hotKey() const;
    void setHotKey(const QString& hotKey);
    // Only "false" disables a slide.
    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Opaque black when missing or unreadable.
    RVColor backgroundColor() const;
    void setBackgroundColor(const RVColor& color);

    QList<Pro6TextElement> textElements() const;
    // The picture elements among the display elements (videos there are not listed).
    QList<MediaElement> imageElements() const;
    // The video or picture of the background cue.
    std::optional<MediaElement> backgroundMedia() const;
    QList<MediaElement> allMedia() const;
    std::optional<MediaCue> backgroundCue() const;

    // The non-blank texts of the text boxes, untrimmed, one line feed between them.
    QString combinedText() const;
    // No text, no picture element and no background media.
    bool isBlank() const;

    // A new slide over a detached deep copy; it belongs to no group until inserted.
    Pro6Slide snapshot() const;

private:
    XMLElement m_xml;
};

} // namespace vesperon
