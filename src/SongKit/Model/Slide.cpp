/*
 * Reads and edits a slide through its one list of elements. The typed lists are rebuilt from it on
 * each call and hold the same shared objects, so changing a box from such a list changes the
 * slide, while adding to or removing from the list does not. Removing and restacking find an
 * element by pointer, not by uuid or content. The methods that add an element give it a new uuid
 * first, whereas snapshot() keeps the existing ones.
 */
#include "Slide.h"

#include "Picture.h"
#include "Shape.h"
#include "SongCodec.h"
#include "TextElement.h"
#include <SongKit/Text/TextUtil.h>

#include <Platform/Core/Uuid.h>

namespace vesperon {

namespace {

// Gives the copy its own uuid, so it can be told apart from its source, and shifts it by the same
// distance on both axes so that it does not cover the source exactly.
void placeCopy(TextElement& element, double offset)
{
    element.uuid = newUuidString();
    element.frame.x += offset;
    element.frame.y += offset;
}

qsizetype indexOfText(const QList<SlideElement>& elements, const TextElementPtr& element)
{
    if (!element)
        return -1;
    // Compares pointers, so an equal copy of the box is not found. Elements of other kinds return
    // null from text(), which cannot match because a null argument was turned away above.
    for (qsizetype i = 0; i < elements.size(); ++i)
        if (elements.at(i).text() == element)
            return i;
    return -1;
}

} // namespace

Slide::Slide(QString uuid_, QString label_, QString notes_, QString hotKey_, bool isEnabled_, RVColor backgroundColor_,
             std::optional<MediaCue> background_, QList<SlideElement> elements_)
    : uuid(std::move(uuid_))
    , label(std::move(label_))
    , notes(std::move(notes_))
    , hotKey(std::move(hotKey_))
    , isEnabled(isEnabled_)
    , backgroundColor(backgroundColor_)
    , background(std::move(background_))
    , elements(std::move(elements_))
{
}

// Keeps the stacking order, so the first entry is the rearmost text box.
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
    // Boxes with the texts "A", "" and "B" give "A", a line feed and "B"; lyricText() would keep
    // the empty line between them.
    for (const TextElementPtr& element : textElements()) {
        QString text = element->plainText();
        if (!TextUtil::isBlank(text))
            texts << std::move(text);
    }
    return texts.join(QLatin1Char('\n'));
}

bool Slide::isBlank() const
{
    // Shapes, the background colour, label and notes do not count: a slide holding only a
    // rectangle is blank.
    return combinedText().isEmpty() && pictures().isEmpty() && !background.has_value();
}

SlidePtr Slide::snapshot() const
{
    // The strings, lists and URLs inside are Qt's implicitly shared values:
    // the copy shares their data until either side writes, and a write
    // detaches only the writer's, so the copy may be read on another thread
    // while the slide is edited here.
    QList<SlideElement> copied;
    copied.reserve(elements.size());
    // Appending the element itself would share its object with the copy, and later edits would
    // reach both slides.
    for (const SlideElement& element : elements)
        copied.append(element.copy());
    return std::make_shared<Slide>(uuid, label, notes, hotKey, isEnabled, backgroundColor, background,
                                   std::move(copied));
}

bool Slide::operator==(const Slide& other) const
{
    // Needed for more than speed: a NaN in a field is unequal even to itself, so comparing field
    // by field would make such a slide differ from itself.
    if (this == &other)
        return true;
    return uuid == other.uuid && label == other.label && notes == other.notes && hotKey == other.hotKey &&
           isEnabled == other.isEnabled && backgroundColor == other.backgroundColor && background == other.background &&
           elements == other.elements;
}

// Changes the element objects in place, so any other slide sharing them sees the new uuids too;
// call it on a slide that owns its elements, such as a freshly decoded one.
void Slide::assignNewIdentity()
{
    uuid = newUuidString();
    for (const SlideElement& element : elements)
        element.setUuid(newUuidString());
}

TextElementPtr Slide::addTextElement(const QString& text, const RVRect3D& frame, const std::optional<TextStyle>& style)
{
    // Taken before the new box is appended, so that first is a box that was already there.
    const QList<TextElementPtr> texts = textElements();
    // Stays null when a style is given, which also turns off the copying of the first box's look
    // below.
    const TextElementPtr first = style || texts.isEmpty() ? nullptr : texts.first();
    // The given style wins, then that of the first box, then the fallback for a slide without text
    // boxes.
    const TextStyle runStyle = style ? *style : first ? first->style() : TextStyle::fallback();

    auto element =
        std::make_shared<TextElement>(newUuidString(), frame, VerticalAlignment::middle, 1.0, false, false,
                                      std::nullopt, std::nullopt, QList<StyledRun>{StyledRun{text, runStyle}});
    if (first) {
        // Without a style the new box looks like the slide's first one.
        element->verticalAlignment = first->verticalAlignment;
        element->shadow = first->shadow;
        element->stroke = first->stroke;
        element->useAllCaps = first->useAllCaps;
    }
    elements.append(SlideElement(element));
    return element;
}

ShapePtr Slide::addShapeElement(const RVRect3D& frame, const RVColor& fill)
{
    auto shape = std::make_shared<Shape>(newUuidString(), frame, fill, 1.0);
    elements.append(SlideElement(shape));
    return shape;
}

PicturePtr Slide::addImageElement(const QUrl& url, const RVRect3D& frame)
{
    auto picture = std::make_shared<Picture>(newUuidString(), frame, url, MediaCue::Fit::fill, 1.0);
    elements.append(SlideElement(picture));
    return picture;
}

// Does not check that the element belongs to this slide: the copy is appended here in either case.
// A null element, or one the codec cannot copy, returns null and leaves the slide unchanged.
TextElementPtr Slide::duplicate(const TextElementPtr& element, double offset)
{
    if (!element)
        return nullptr;
    TextElementPtr copy;
    try {
        copy = SongCodec::copy(*element);
    } catch (const vesperon::Error&) {
        return nullptr;
    }
    placeCopy(*copy, offset);
    elements.append(SlideElement(copy));
    return copy;
}

// Decodes before touching the list, so bytes that are not a text element return null and change
// nothing.
TextElementPtr Slide::paste(const QByteArray& data, double offset)
{
    TextElementPtr pasted;
    try {
        pasted = SongCodec::decodeTextElement(data);
    } catch (const SongCodec::Error&) {
        return nullptr;
    }
    placeCopy(*pasted, offset);
    elements.append(SlideElement(pasted));
    return pasted;
}

bool Slide::remove(const TextElementPtr& element)
{
    const qsizetype index = indexOfText(elements, element);
    if (index < 0)
        return false;
    elements.removeAt(index);
    return true;
}

bool Slide::remove(const PicturePtr& picture)
{
    if (!picture)
        return false;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements.at(i).image() == picture) {
            // The loop has to end here, since the removal shifts the later indexes.
            elements.removeAt(i);
            return true;
        }
    }
    return false;
}

void Slide::bringToFront(const TextElementPtr& element)
{
    const qsizetype index = indexOfText(elements, element);
    // The others keep their relative order: moving index 1 of a, b, c, d gives a, c, d, b. An
    // element not on the slide is ignored.
    if (index >= 0)
        elements.move(index, elements.size() - 1);
}

void Slide::sendToBack(const TextElementPtr& element)
{
    const qsizetype index = indexOfText(elements, element);
    if (index >= 0)
        elements.move(index, 0);
}

void Slide::setBackground(const std::optional<MediaCue>& cue)
{
    if (!cue || cue->url.path().isEmpty())
        background.reset();
    else
        background = cue;
}

// Unlike combinedText(), keeps blank boxes as lines, so a one-box slide returns exactly the text
// that setLyricText() would replace.
QString Slide::lyricText() const
{
    QStringList lines;
    for (const TextElementPtr& element : textElements())
        lines << element->plainText();
    return lines.join(QLatin1Char('\n'));
}

bool Slide::supportsQuickEdit() const
{
    return textElements().size() == 1;
}

// Refuses a slide with no text box or several, the same condition as supportsQuickEdit(), because
// there the text would have no single target. The box is shared, so other holders see the new
// text.
bool Slide::setLyricText(const QString& text)
{
    const QList<TextElementPtr> texts = textElements();
    if (texts.size() != 1)
        return false;
    texts.first()->setPlainText(text);
    return true;
}

} // namespace vesperon
