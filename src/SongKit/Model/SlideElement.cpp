/*
 * Gives uniform access to the three kinds of element behind one variant of shared pointers. kind()
 * casts the variant's index to the enum, so the order of the variant's types must match the order
 * of Kind. Copying and comparing look through the pointer at the element itself, while the
 * accessors return the shared object.
 */
#include "SlideElement.h"

#include "Picture.h"
#include "Shape.h"
#include "TextElement.h"

#include <type_traits>

namespace vesperon {

TextElementPtr SlideElement::text() const
{
    const auto* p = std::get_if<TextElementPtr>(&m_value);
    return p ? *p : nullptr;
}

ShapePtr SlideElement::shape() const
{
    const auto* p = std::get_if<ShapePtr>(&m_value);
    return p ? *p : nullptr;
}

PicturePtr SlideElement::image() const
{
    const auto* p = std::get_if<PicturePtr>(&m_value);
    return p ? *p : nullptr;
}

SlideElement SlideElement::copy() const
{
    return std::visit(
        [](const auto& element) {
            using Element = typename std::decay_t<decltype(element)>::element_type;
            // A null pointer stays a null of the same kind; the conditional keeps the pointer's
            // type, which selects the constructor.
            return SlideElement(element ? std::make_shared<Element>(*element) : nullptr);
        },
        m_value);
}

bool SlideElement::operator==(const SlideElement& other) const
{
    // Must come first: std::get below throws when the other variant holds a different type.
    if (m_value.index() != other.m_value.index())
        return false;
    return std::visit(
        [&other](const auto& element) {
            const auto& theirs = std::get<std::decay_t<decltype(element)>>(other.m_value);
            // Covers two nulls, and an object holding a NaN compared with itself, which its field
            // comparison would call unequal.
            if (element == theirs)
                return true;
            return element && theirs && *element == *theirs;
        },
        m_value);
}

// The element must not be null. The reference points into the shared object and is valid only
// while that object lives; the spelled-out return type keeps the lambda from returning a copy.
const QString& SlideElement::uuid() const
{
    return std::visit([](const auto& element) -> const QString& { return element->uuid; }, m_value);
}

// Can be const because the variant keeps its pointer and only the object behind it changes.
void SlideElement::setUuid(const QString& uuid) const
{
    std::visit([&uuid](const auto& element) { element->uuid = uuid; }, m_value);
}

QString SlideElement::kindWord(Kind kind)
{
    switch (kind) {
    case Kind::text:
        return QStringLiteral("text");
    case Kind::shape:
        return QStringLiteral("shape");
    case Kind::image:
        return QStringLiteral("image");
    }
    return {};
}

std::optional<SlideElement::Kind> SlideElement::kindFromWord(const QString& word)
{
    // Goes through kindWord(), so both directions use the same words. The match is exact: "Text"
    // gives none.
    for (Kind k : {Kind::text, Kind::shape, Kind::image})
        if (kindWord(k) == word)
            return k;
    return std::nullopt;
}

} // namespace vesperon
