#pragma once

#include <SongKit/Values/MediaCue.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Model/SlideElement.h>
#include <SongKit/Model/SongTypes.h>
#include <SongKit/Text/TextStyle.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vesperon {

// One slide: its elements in stacking order (first at the back), background
// colour and optional background media. Shared object, always held by SlidePtr;
// a slide handed to another thread is a snapshot(). The copy constructor
// shares the element objects; only snapshot() copies them.
class Slide : public std::enable_shared_from_this<Slide> {
public:
    Slide(QString uuid, QString label, QString notes, QString hotKey, bool isEnabled, RVColor backgroundColor,
          std::optional<MediaCue> background, QList<SlideElement> elements);

    QList<TextElementPtr> textElements() const;
    QList<PicturePtr> pictures() const;
    QList<PicturePtr> imageElements() const { return pictures(); }
    // The non-blank texts of the text boxes, untrimmed, one line feed between them.
    QString combinedText() const;
    // No text, no picture and no background media.
    bool isBlank() const;

    // A new slide over new element objects with the same field values and
    // uuids: later edits of either side never reach the other. Made from the
    // fields, so every slide can be copied, one the song file cannot store
    // included. Nobody else holds the copy: the caller may hand it to any
    // thread, as std::shared_ptr<const Slide> once it is shared.
    SlidePtr snapshot() const;
    // Same uuid and the same content: the slide compares equal.
    bool hasSameContent(const Slide& other) const { return *this == other; }

    // Every field and every element in order, compared by value (uuids
    // included); the very same slide is equal at once. A number that is not
    // finite equals nothing but the slide that holds it.
    bool operator==(const Slide& other) const;

    // Fresh identifiers for the slide and each of its elements.
    void assignNewIdentity();

    // Element editing. New elements are appended, so they come to the front.
    TextElementPtr addTextElement(const QString& text, const RVRect3D& frame,
                                  const std::optional<TextStyle>& style = std::nullopt);
    ShapePtr addShapeElement(const RVRect3D& frame, const RVColor& fill);
    PicturePtr addImageElement(const QUrl& url, const RVRect3D& frame);
    TextElementPtr duplicate(const TextElementPtr& element, double offset);
    TextElementPtr paste(const QByteArray& data, double offset);
    bool remove(const TextElementPtr& element);
    bool remove(const PicturePtr& picture);
    void bringToFront(const TextElementPtr& element);
    void sendToBack(const TextElementPtr& element);

    const std::optional<MediaCue>& backgroundCue() const { return background; }
    // An absent cue, or one whose URL path is empty, clears the background.
    void setBackground(const std::optional<MediaCue>& cue);

    // Quick lyric edit of a one-box slide.
    QString lyricText() const;
    bool supportsQuickEdit() const;
    bool setLyricText(const QString& text);

    QString uuid;
    QString label;
    QString notes;
    QString hotKey;
    bool isEnabled = true;
    RVColor backgroundColor;
    std::optional<MediaCue> background;
    QList<SlideElement> elements;
};

} // namespace vesperon
