#pragma once

#include <SongKit/Model/SongTypes.h>

#include <QString>

#include <optional>
#include <variant>

namespace vesperon {

// One element of a slide: a text box, a rectangle or an image. A tagged value
// that holds a reference to the shared element object; copying it shares the
// object, copy() makes a new one.
class SlideElement {
public:
    enum class Kind { text, shape, image };

    SlideElement(TextElementPtr text) : m_value(std::move(text)) {}
    SlideElement(ShapePtr shape) : m_value(std::move(shape)) {}
    SlideElement(PicturePtr image) : m_value(std::move(image)) {}

    Kind kind() const { return static_cast<Kind>(m_value.index()); }

    // The payload of the case, or null when the element is of another kind.
    TextElementPtr text() const;
    ShapePtr shape() const;
    PicturePtr image() const;

    // The identifier of the element, whatever its kind. Setting it changes the
    // shared element object, seen by every holder.
    const QString& uuid() const;
    void setUuid(const QString& uuid) const;

    // A new element object of the same kind with the same field values, uuid
    // included; pictures keep their URL, not the image data.
    SlideElement copy() const;

    // Same kind and equal field values: the very same object, or a copy of it
    // that has not been changed since.
    bool operator==(const SlideElement& other) const;

    static QString kindWord(Kind kind);
    static std::optional<Kind> kindFromWord(const QString& word);

private:
    std::variant<TextElementPtr, ShapePtr, PicturePtr> m_value;
};

} // namespace vesperon
