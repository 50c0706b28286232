#pragma once

#include <SongKit/Values/MediaCue.h>
#include <SongKit/ProPresenter/MediaElement.h>
#include <SongKit/ProPresenter/Pro6TextElement.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Text/TextStyle.h>
#include <SongKit/ProPresenter/XMLElement.h>

#include <QList>
#include <QString>
#include <QUrl>

#include <array>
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

    // The plain texts of all text boxes, empty ones included, one line feed between them.
    QString lyricText() const;
    // Exactly one text box.
    bool supportsQuickEdit() const;
    // Replaces the text of the one text box, keeping its look; false, and
    // nothing changed, without exactly one box.
    bool setLyricText(const QString& text);

    // Editing. Every operation changes the XML in place and never fails
    // loudly. Display elements are kept in drawing order, the first at the
    // back; an operation that adds one creates the element array when the
    // slide has none.

    // None, or a cue whose URL has an empty path, only removes the background.
    // The media file is probed for its size, format, duration and frame rate
    // through the installed media prober (MediaProbing); blocks while it reads.
    void setBackground(const std::optional<MediaCue>& cue);
    // Fresh identifiers for the slide and its display elements; the
    // background cue keeps its own.
    void assignNewIdentity();
    // A copy of the first text box with the text; the style, when given, is
    // applied to the whole text. None when the slide has no text box.
    std::optional<Pro6TextElement> addTextElement(const QString& text, const RVRect3D& frame,
                                                  const std::optional<TextStyle>& style = std::nullopt);
    // A copy moved by offset in x and y, in front of all others.
    std::optional<Pro6TextElement> duplicate(const Pro6TextElement& element, double offset);
    std::optional<Pro6TextElement> paste(const XMLElement& element, double offset);
    // False when the element is not among the display elements.
    bool remove(const Pro6TextElement& element) { return remove(element.xml()); }
    bool remove(const MediaElement& element) { return remove(element.xml()); }
    void bringToFront(const Pro6TextElement& element);
    void sendToBack(const Pro6TextElement& element);
    MediaElement addImageElement(const QUrl& url, const RVRect3D& frame);
    XMLElement addShapeElement(const RVRect3D& frame, const RVColor& fill);

    // The slide's attributes and keyed children looked up once, in one pass
    // over each list, for a reader that takes most of them (as import does).
    // Each property gives what the getter of the same name gives. A view: valid
    // while the element is unchanged.
    class Properties {
    public:
        explicit Properties(const Pro6Slide& slide);

        QString uuid() const;
        QString label() const;
        QString notes() const;
        QString hotKey() const;
        bool isEnabled() const;
        RVColor backgroundColor() const;
        // Every child element of the display element array, in order.
        QList<XMLElement> displayElements() const;
        std::optional<MediaElement> backgroundMedia() const;

    private:
        std::array<const char*, 6> m_attributes;
        std::array<XMLElement, 2> m_children;
    };
    Properties properties() const { return Properties(*this); }

private:
    bool remove(const XMLElement& element);
    XMLElement elementArray(bool create);

    XMLElement m_xml;
};

} // namespace vesperon
