/*
 * Holds a slide's content and answers questions about it. The elements stay in one mixed list;
 * textElements() and pictures() filter it by kind and keep its order. combinedText() builds on the
 * first, and isBlank() on both.
 */
#include "Slide.h"

#include "Picture.h"
#include "TextElement.h"
#include "TextUtil.h"

namespace vesperon {

Slide::Slide(QString uuid_, QString label_, QString notes_, QString hotKey_, bool isEnabled_, RVColor backgroundColor_,
             std::optional<MediaCue> background_, QList<SlideElement> elements_)
    : uuid(std::move(uuid_)),
      label(std::move(label_)),
      notes(std::move(notes_)),
      hotKey(std::move(hotKey_)),
      isEnabled(isEnabled_),
      backgroundColor(backgroundColor_),
      background(std::move(background_)),
      elements(std::move(elements_))
{
}

QList<TextElementPtr> Slide::textElements() const
{
    QList<TextElementPtr> result;
    for (const SlideElement& element : elements)
        if (TextElementPtr text = element.text())
            result << std::move(text);
    return result;
}

QList<PicturePtr> Slide::pictures() const
{
    QList<PicturePtr> result;
    for (const SlideElement& element : elements)
        if (PicturePtr image = element.image())
            result << std::move(image);
    return result;
}

QString Slide::combinedText() const
{
    QStringList texts;
    for (const TextElementPtr& element : textElements()) {
        QString text = element->plainText();
        // Blank texts are left out so that they add no empty lines: "a", " " and "b" join as
        // "a\nb".
        if (!TextUtil::isBlank(text))
            texts << std::move(text);
    }
    return texts.join(QLatin1Char('\n'));
}

bool Slide::isBlank() const
{
    // Text boxes holding only blanks add nothing to combinedText(), so they leave the slide blank,
    // as does a background colour by itself.
    return combinedText().isEmpty() && pictures().isEmpty() && !background.has_value();
}

} // namespace vesperon
