/*
 * Decodes the Protocol Buffers bytes of a cue and its nested messages into slides, text elements,
 * colours, rectangles and shadows. readCue gathers views of a cue's parts, and makeSlide turns
 * them into a slide, calling readTextElement for the elements, which in turn uses rectOf, shadowOf
 * and the RTF reader the caller passes in. The views point into the caller's bytes, so those must
 * outlive them. A message that does not parse gives up what was read from it, while the message
 * around it carries on with a default or without that part.
 */
#include "Pro7Messages.h"

#include <SongKit/ProPresenter/Pro7TextReader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextElement.h>

#include <Platform/Core/Uuid.h>

#include <QList>
#include <QVarLengthArray>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <numbers>

namespace vesperon::Pro7Messages {

namespace {

using Field = ProtoView::Field;
// The wire type is compared before a payload or varint is used, so a known field number with an
// unexpected wire type is skipped like an unknown field.
constexpr int wireVarint = ProtoView::wireVarint;
constexpr int wireFixed64 = ProtoView::wireFixed64;
constexpr int wireLengthDelimited = ProtoView::wireLengthDelimited;
constexpr int wireFixed32 = ProtoView::wireFixed32;

// The scale behaviour that makes a text box's height follow its text.
constexpr quint64 scaleBehaviorAdjustContainerHeight = 1;

// A NaN or an infinity counts as a field that is not there: no value of a
// song may be one, since a song holding one could never be saved again.
std::optional<double> doubleOf(QByteArrayView payload)
{
    // Reads eight bytes without looking at the size, so a caller must first know the field is
    // fixed64 or slice exactly eight. The wire order is little-endian whatever the host.
    const double value = std::bit_cast<double>(qFromLittleEndian<quint64>(payload.data()));
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// The four-byte counterpart under the same rule: the caller has checked for wireFixed32, and a
// value that is not finite counts as absent.
std::optional<float> floatOf(QByteArrayView payload)
{
    const float value = std::bit_cast<float>(qFromLittleEndian<quint32>(payload.data()));
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

bool isASCII(QByteArrayView bytes)
{
    // Eight bytes at a time: an identifier is some 36. The last eight are
    // read whole, overlapping the word before where the size is no multiple.
    constexpr quint64 highBits = 0x8080808080808080ULL;
    const char* p = bytes.data();
    const qsizetype size = bytes.size();
    // With fewer than eight bytes the tail word below would start before the buffer, so short
    // input, empty included, is tested byte by byte.
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i) {
            if (uchar(p[i]) >= 0x80)
                return false;
        }
        return true;
    }
    // For 13 bytes the tail word covers bytes 5 to 12 and the loop adds 0 to 7. Reading 5 to 7
    // twice is harmless because the words are merely ORed together.
    quint64 seen = qFromUnaligned<quint64>(p + size - 8);
    for (qsizetype i = 0; i + 8 <= size; i += 8)
        seen |= qFromUnaligned<quint64>(p + i);
    // The mask tests the top bit of each byte, so the host's byte order does not matter.
    return (seen & highBits) == 0;
}

// The two doubles of a Point or Size message (fields 1 and 2); absent when it does not parse.
std::optional<std::pair<std::optional<double>, std::optional<double>>> doublePair(QByteArrayView bytes)
{
    // Nearly always the two fields in order and nothing else.
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    // 18 bytes are a key at 0, a double at 1 to 8, a key at 9 and a double at 10 to 17. The size
    // is tested first, so p[9] is within the buffer.
    if (bytes.size() == 18 && p[0] == ((Point::x << 3) | wireFixed64) && p[9] == ((Point::y << 3) | wireFixed64))
        return std::pair(doubleOf(bytes.sliced(1, 8)), doubleOf(bytes.sliced(10, 8)));
    std::optional<double> first;
    std::optional<double> second;
    // Takes messages with a coordinate missing, the order swapped or further fields. A missing
    // coordinate leaves just its own half empty, which differs from the whole pair being absent.
    if (!ProtoView::read(bytes, [&](const Field& field) {
            if (field.wireType != wireFixed64)
                return;
            if (field.number == Point::x)
                first = doubleOf(field.payload);
            else if (field.number == Point::y)
                second = doubleOf(field.payload);
        }))
        return std::nullopt;
    return std::pair(first, second);
}

// The presentation slide's parts, read in the pass that checks it.
std::optional<PresentationSlideParts> readPresentationSlide(QByteArrayView bytes)
{
    PresentationSlideParts parts;
    if (!ProtoView::read(bytes, [&parts](const Field& field) {
            if (field.wireType != wireLengthDelimited)
                return;
            if (field.number == PresentationSlide::baseSlide)
                parts.baseSlide = field.payload;
            else if (field.number == PresentationSlide::notes)
                parts.notes = field.payload;
        }))
        return std::nullopt;
    return parts;
}

// The bytes of the slide action's presentation slide.
std::optional<QByteArrayView> presentationSlideBytes(QByteArrayView action)
{
    // Goes down two levels, action to slide action to presentation. An action of another kind
    // lacks the first field and ends here with nothing.
    const std::optional<QByteArrayView> slideAction = lastPayload(action, Action::slide);
    if (!slideAction)
        return std::nullopt;
    return lastPayload(*slideAction, SlideAction::presentation);
}

// The slide action's presentation slide, read as parts.
std::optional<PresentationSlideParts> actionPresentationSlideParts(QByteArrayView action)
{
    const std::optional<QByteArrayView> presentation = presentationSlideBytes(action);
    if (!presentation)
        return std::nullopt;
    return readPresentationSlide(*presentation);
}

// Notes without an RTF field give an empty string, so the slide is still built.
QString notesText(QByteArrayView notes, Pro7TextReader& reader)
{
    const std::optional<QByteArrayView> rtf = lastPayload(notes, SlideNotes::rtfData);
    return rtf ? reader.notes(*rtf) : QString();
}

} // namespace

// Returns the last length-delimited occurrence of the field, as Protocol Buffers asks for a
// repeated singular field. A field that is present but empty gives an empty view, while an absent
// field or a malformed message gives none; callers that treat empty as absent test for it
// themselves.
std::optional<QByteArrayView> lastPayload(QByteArrayView bytes, qint64 number)
{
    // A message of that one field alone, as an Identifier or a slide action
    // is, with a key of one byte and a length of one or two: its payload is
    // the rest of the bytes.
    const auto* header = reinterpret_cast<const uchar*>(bytes.data());
    // Below 16 the key fits one byte: field 15 gives 15 × 8 + 2 = 122, but 16 would give 130,
    // which needs a second byte.
    if (number < 16 && bytes.size() >= 2 && header[0] == uchar((number << 3) | wireLengthDelimited)) {
        // The length must equal exactly what remains; that proves no later field follows that
        // could override this one.
        if (header[1] < 0x80 && header[1] == bytes.size() - 2)
            return bytes.sliced(2);
        // A two-byte length holds its low seven bits first: C8 01 is 72 + 128 = 200, so the
        // message must be 203 bytes long.
        if (header[1] >= 0x80 && bytes.size() >= 3 && header[2] < 0x80 &&
            ((header[1] & 0x7f) | (qsizetype(header[2]) << 7)) == bytes.size() - 3)
            return bytes.sliced(3);
    }
    std::optional<QByteArrayView> found;
    if (!ProtoView::read(bytes, [&found, number](const Field& field) {
            if (field.number == number && field.wireType == wireLengthDelimited)
                found = field.payload;
        }))
        return std::nullopt;
    return found;
}

// Latin-1 and UTF-8 agree on ASCII, so the cheaper conversion gives the same string; other bytes
// go through the UTF-8 decoder.
QString textOf(QByteArrayView utf8)
{
    return isASCII(utf8) ? QString::fromLatin1(utf8) : QString::fromUtf8(utf8);
}

std::optional<QString> nonEmptyString(std::optional<QByteArrayView> payload)
{
    if (!payload || payload->isEmpty())
        return std::nullopt;
    return textOf(*payload);
}

// The result is a view into the identifier's bytes, not a copy. Empty text counts as no
// identifier, so two blank ones are not taken for the same thing.
std::optional<QByteArrayView> identifierText(QByteArrayView identifier)
{
    const std::optional<QByteArrayView> text = lastPayload(identifier, Identifier::string);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// Applies the rule of identifierText but returns an owned string, which may outlive the message.
std::optional<QString> usableIdentifier(std::optional<QByteArrayView> identifier)
{
    if (!identifier)
        return std::nullopt;
    if (const std::optional<QByteArrayView> text = identifierText(*identifier))
        return textOf(*text);
    return std::nullopt;
}

// Without usable text, two calls on the same bytes return different identifiers, so a caller that
// needs the value again must keep the first result.
QString identifierOrFresh(std::optional<QByteArrayView> identifier)
{
    if (std::optional<QString> id = usableIdentifier(identifier))
        return std::move(*id);
    return newUuidString();
}

// Gives the same bytes as encoding textOf(text) as UTF-8, so a key made from raw bytes matches one
// made from the decoded string even where malformed input was replaced. The view points into
// either text or made, and both must stay alive and unchanged while it is used.
QByteArrayView identifierKey(QByteArrayView text, QByteArray& made)
{
    if (isASCII(text))
        return text;
    made = QString::fromUtf8(text).toUtf8();
    return made;
}

// Meant to be called for the fields of a colour message in turn; other fields are ignored. The
// range test keeps the index valid, with red at 0. A channel that is not finite is stored as 0,
// while one never seen keeps its initial value.
void ColorChannels::take(const Field& field)
{
    if (field.wireType == wireFixed32 && field.number >= Color::red && field.number <= Color::alpha)
        values[field.number - Color::red] = floatOf(field.payload).value_or(0);
}

std::optional<RVColor> colorOf(QByteArrayView bytes)
{
    ColorChannels channels;
    if (!ProtoView::read(bytes, [&channels](const Field& field) { channels.take(field); }))
        return std::nullopt;
    return channels.color();
}

// None is returned just when the outer message is malformed. A missing or malformed origin or size
// leaves that half of the frame at its RVRect3D defaults.
std::optional<RVRect3D> rectOf(QByteArrayView bytes)
{
    std::optional<QByteArrayView> origin;
    std::optional<QByteArrayView> size;
    if (!ProtoView::read(bytes, [&](const Field& field) {
            if (field.wireType != wireLengthDelimited)
                return;
            if (field.number == Rect::origin)
                origin = field.payload;
            else if (field.number == Rect::size)
                size = field.payload;
        }))
        return std::nullopt;
    RVRect3D frame;
    if (const auto point = origin ? doublePair(*origin) : std::nullopt) {
        // Protocol Buffers may leave a zero off the wire, so a coordinate missing from a readable
        // point is taken as 0.
        frame.x = point->first.value_or(0);
        frame.y = point->second.value_or(0);
    }
    if (const auto extent = size ? doublePair(*size) : std::nullopt) {
        frame.width = extent->first.value_or(0);
        frame.height = extent->second.value_or(0);
    }
    return frame;
}

// None when the shadow is off or its message does not parse.
std::optional<RVShadow> shadowOf(QByteArrayView bytes)
{
    std::optional<quint64> enable;
    std::optional<QByteArrayView> colour;
    std::optional<double> angle, offset, radius, opacity;
    if (!ProtoView::read(bytes, [&](const Field& field) {
            if (field.wireType == wireVarint) {
                if (field.number == Shadow::enable)
                    enable = field.varint;
            } else if (field.wireType == wireLengthDelimited) {
                if (field.number == Shadow::color)
                    colour = field.payload;
            } else if (field.wireType == wireFixed64) {
                switch (field.number) {
                case Shadow::angle:
                    angle = doubleOf(field.payload);
                    break;
                case Shadow::offset:
                    offset = doubleOf(field.payload);
                    break;
                case Shadow::radius:
                    radius = doubleOf(field.payload);
                    break;
                case Shadow::opacity:
                    opacity = doubleOf(field.payload);
                    break;
                }
            }
        }))
        return std::nullopt;
    // An absent flag counts as off. The colour is still an undecoded view here, so a disabled
    // shadow does not pay for reading it.
    if (enable.value_or(0) == 0)
        return std::nullopt;
    // Black also stands in for a colour message that does not parse; the shadow itself is kept.
    RVColor shadowColor = RVColor::black;
    if (const auto read = colour ? colorOf(*colour) : std::nullopt)
        shadowColor = *read;
    // The opacity scales the colour's own alpha: 0.5 with an alpha of 0.5 gives 0.25. Without an
    // opacity the alpha stays as it is.
    shadowColor.alpha *= opacity.value_or(1);
    const double distance = offset.value_or(0);
    // The angle is in degrees and the offset is a distance along it: 10 at 0° gives (10, 0), and
    // 10 at 90° gives about (0, 10).
    const double radians = angle.value_or(0) * std::numbers::pi / 180;
    return RVShadow{radius.value_or(0), shadowColor,
                    QSizeF(distance * std::cos(radians), distance * std::sin(radians))};
}

std::optional<ProtoView> actionPresentationSlide(QByteArrayView action)
{
    const std::optional<QByteArrayView> presentation = presentationSlideBytes(action);
    if (!presentation)
        return std::nullopt;
    return ProtoView::parse(*presentation);
}

// Picks the same fields as readPresentationSlide, but from a view already parsed, so it has no
// failure to report.
PresentationSlideParts partsOf(const ProtoView& presentationSlide)
{
    PresentationSlideParts parts;
    for (const Field& field : presentationSlide) {
        if (field.wireType != wireLengthDelimited)
            continue;
        if (field.number == PresentationSlide::baseSlide)
            parts.baseSlide = field.payload;
        else if (field.number == PresentationSlide::notes)
            parts.notes = field.payload;
    }
    return parts;
}

std::optional<QSizeF> authoredSize(const PresentationSlideParts& presentationSlide)
{
    const std::optional<QByteArrayView>& base = presentationSlide.baseSlide;
    const std::optional<QByteArrayView> size = base ? lastPayload(*base, BaseSlide::size) : std::nullopt;
    const auto extent = size ? doublePair(*size) : std::nullopt;
    if (!extent)
        return std::nullopt;
    const auto [width, height] = *extent;
    // Both sides must be present and above zero: 1920 × 0 gives none, just like a missing size.
    if (width && height && *width > 0 && *height > 0)
        return QSizeF(*width, *height);
    return std::nullopt;
}

std::optional<CueParts> readCue(QByteArrayView bytes)
{
    CueParts cue;
    if (!ProtoView::read(bytes, [&cue](const Field& field) {
            if (field.wireType == wireVarint) {
                if (field.number == Cue::isEnabled)
                    cue.isEnabled = field.varint;
                return;
            }
            if (field.wireType != wireLengthDelimited)
                return;
            switch (field.number) {
            case Cue::uuid:
                cue.uuid = field.payload;
                break;
            case Cue::name:
                cue.name = field.payload;
                break;
            case Cue::actions:
                // Unlike the other fields, the first one wins here: once an action has yielded a
                // readable presentation slide, later actions are not decoded. One whose slide is
                // absent or malformed leaves the search open.
                if (!cue.presentation)
                    cue.presentation = actionPresentationSlideParts(field.payload);
                break;
            }
        }))
        return std::nullopt;
    return cue;
}

// Unwraps three nested messages: slide element, graphic element, text. A malformed one of these
// drops the element, whereas unreadable bounds or an unreadable shadow just fall back to defaults.
TextElementPtr readTextElement(QByteArrayView slideElement, Pro7TextReader& reader)
{
    const std::optional<QByteArrayView> element = lastPayload(slideElement, SlideElement::element);
    if (!element)
        return nullptr;
    std::optional<quint64> hidden;
    std::optional<QByteArrayView> uuid, bounds, opacity, text;
    if (!ProtoView::read(*element, [&](const Field& field) {
            if (field.wireType == wireVarint) {
                if (field.number == GraphicElement::hidden)
                    hidden = field.varint;
            } else if (field.wireType == wireLengthDelimited) {
                switch (field.number) {
                case GraphicElement::uuid:
                    uuid = field.payload;
                    break;
                case GraphicElement::bounds:
                    bounds = field.payload;
                    break;
                case GraphicElement::text:
                    text = field.payload;
                    break;
                }
            } else if (field.wireType == wireFixed64 && field.number == GraphicElement::opacity) {
                opacity = field.payload;
            }
        }))
        return nullptr;
    // Tested before the text message is opened, so hidden elements never reach the RTF reader.
    if (hidden.value_or(0) != 0 || !text)
        return nullptr;

    std::optional<QByteArrayView> rtf, textShadow;
    std::optional<quint64> verticalAlignment, scaleBehavior;
    if (!ProtoView::read(*text, [&](const Field& field) {
            if (field.wireType == wireVarint) {
                if (field.number == Text::verticalAlignment)
                    verticalAlignment = field.varint;
                else if (field.number == Text::scaleBehavior)
                    scaleBehavior = field.varint;
            } else if (field.wireType == wireLengthDelimited) {
                if (field.number == Text::rtfData)
                    rtf = field.payload;
                else if (field.number == Text::shadow)
                    textShadow = field.payload;
            }
        }))
        return nullptr;
    if (!rtf || rtf->isEmpty())
        return nullptr;
    std::optional<Pro7TextReader::Text> read = reader.text(*rtf);
    if (!read)
        return nullptr;

    const RVRect3D frame = bounds ? rectOf(*bounds).value_or(RVRect3D()) : RVRect3D();
    // An absent alignment, or a number other than 1 or 2, stays at top; comparing an empty
    // optional with a number is simply false.
    VerticalAlignment alignment = VerticalAlignment::top;
    if (verticalAlignment == 1u)
        alignment = VerticalAlignment::middle;
    else if (verticalAlignment == 2u)
        alignment = VerticalAlignment::bottom;
    // Wrapping an optional in std::optional deduces the same type, not a nested one, so a value
    // that is not finite ends up empty here. Empty, zero and negative opacities all become 1.0
    // below; 0.4 stays 0.4.
    const std::optional<double> alpha = opacity ? std::optional(doubleOf(*opacity)) : std::nullopt;
    return std::make_shared<TextElement>(identifierOrFresh(uuid), frame, alignment, alpha && *alpha > 0 ? *alpha : 1.0,
                                         false, scaleBehavior == scaleBehaviorAdjustContainerHeight,
                                         textShadow ? shadowOf(*textShadow) : std::nullopt, read->stroke,
                                         std::move(read->runs));
}

// A slide comes back even for a cue without a presentation: black, with no notes or elements, but
// with its label and enabled state.
SlidePtr makeSlide(const CueParts& cue, QString uuid, Pro7TextReader& reader)
{
    RVColor background = RVColor::black;
    QList<vesperon::SlideElement> elements;
    QString notes;
    if (cue.presentation) {
        const PresentationSlideParts& parts = *cue.presentation;
        if (parts.notes)
            notes = notesText(*parts.notes, reader);
        // Elements are held as views until the whole base slide has parsed, so one that breaks off
        // halfway adds none of them and the background stays black. The notes, read separately,
        // survive that.
        QVarLengthArray<QByteArrayView, 8> elementMessages;
        std::optional<quint64> drawsBackgroundColor;
        std::optional<QByteArrayView> backgroundColor;
        if (parts.baseSlide && ProtoView::read(*parts.baseSlide, [&](const Field& field) {
                if (field.wireType == wireVarint) {
                    if (field.number == BaseSlide::drawsBackgroundColor)
                        drawsBackgroundColor = field.varint;
                } else if (field.wireType == wireLengthDelimited) {
                    if (field.number == BaseSlide::elements)
                        elementMessages.append(field.payload);
                    else if (field.number == BaseSlide::backgroundColor)
                        backgroundColor = field.payload;
                }
            })) {
            // A stored colour counts only when the flag is set; otherwise the slide stays black.
            if (drawsBackgroundColor.value_or(0) != 0 && backgroundColor) {
                if (const std::optional<RVColor> colour = colorOf(*backgroundColor))
                    background = *colour;
            }
            // An upper bound, since hidden and textless elements are dropped below. The rest keep
            // their order in the file.
            elements.reserve(elementMessages.size());
            for (const QByteArrayView element : elementMessages) {
                if (TextElementPtr text = readTextElement(element, reader))
                    elements.append(vesperon::SlideElement(std::move(text)));
            }
        }
    }
    // A cue that does not state isEnabled counts as enabled; an explicit 0 disables it.
    return std::make_shared<Slide>(std::move(uuid), cue.name ? textOf(*cue.name) : QString(), std::move(notes),
                                   QString(), cue.isEnabled.value_or(1) != 0, background, std::nullopt,
                                   std::move(elements));
}

// A new slide object with new element objects and the same values.
SlidePtr copyOf(const Slide& slide)
{
    // The elements are duplicated because sharing their pointers would make a change to one
    // slide's element show in the other. The slide's uuid is carried over, so it does not tell the
    // copy from its source.
    QList<vesperon::SlideElement> elements;
    elements.reserve(slide.elements.size());
    for (const vesperon::SlideElement& element : slide.elements) {
        if (const TextElementPtr text = element.text())
            elements.append(vesperon::SlideElement(std::make_shared<TextElement>(*text)));
    }
    return std::make_shared<Slide>(slide.uuid, slide.label, slide.notes, slide.hotKey, slide.isEnabled,
                                   slide.backgroundColor, slide.background, std::move(elements));
}

} // namespace vesperon::Pro7Messages
