#include "SlideElement.h"

#include "Picture.h"
#include "Shape.h"
#include "TextElement.h"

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

const QString& SlideElement::uuid() const
{
    return std::visit([](const auto& element) -> const QString& { return element->uuid; }, m_value);
}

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
    for (Kind k : {Kind::text, Kind::shape, Kind::image})
        if (kindWord(k) == word)
            return k;
    return std::nullopt;
}

} // namespace vesperon
