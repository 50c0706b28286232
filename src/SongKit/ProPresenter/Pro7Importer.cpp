#include "Pro7Importer.h"

#include <SongKit/ProPresenter/Pro7TextReader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

#include <Platform/FileIO.h>
#include <Platform/Uuid.h>

#include <QHash>
#include <QVarLengthArray>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace vesperon::Pro7Importer {

namespace {

// Field numbers of the presentation document; everything not named is ignored.
namespace Presentation {
constexpr qint64 applicationInfo = 1, uuid = 2, name = 3, category = 6, notes = 7, arrangements = 11, cueGroups = 12,
                 cues = 13, ccli = 14;
}
namespace Identifier {
constexpr qint64 string = 1;
}
namespace CueGroup {
constexpr qint64 group = 1, cueIdentifiers = 2;
}
namespace Group {
constexpr qint64 uuid = 1, name = 2, color = 3;
}
namespace Cue {
constexpr qint64 uuid = 1, name = 2, actions = 10, isEnabled = 12;
}
namespace Action {
constexpr qint64 slide = 23;
}
namespace SlideAction {
constexpr qint64 presentation = 2;
}
namespace PresentationSlide {
constexpr qint64 baseSlide = 1, notes = 2;
}
namespace SlideNotes {
constexpr qint64 rtfData = 1;
}
namespace BaseSlide {
constexpr qint64 elements = 1, drawsBackgroundColor = 4, backgroundColor = 5, size = 6;
}
namespace SlideElement {
constexpr qint64 element = 1;
}
namespace GraphicElement {
constexpr qint64 uuid = 1, bounds = 3, opacity = 5, text = 13, hidden = 15;
}
namespace Rect {
constexpr qint64 origin = 1, size = 2;
}
namespace Point {
constexpr qint64 x = 1, y = 2;
}
namespace Size {
constexpr qint64 width = 1, height = 2;
}
namespace Text {
constexpr qint64 shadow = 4, rtfData = 5, verticalAlignment = 6, scaleBehavior = 7;
}
namespace Shadow {
constexpr qint64 angle = 2, offset = 3, radius = 4, color = 5, opacity = 6, enable = 7;
}
namespace Color {
constexpr qint64 red = 1, green = 2, blue = 3, alpha = 4;
}
namespace Arrangement {
constexpr qint64 uuid = 1, name = 2, groupIdentifiers = 3;
}
namespace CCLI {
constexpr qint64 author = 1, artistCredits = 2, songTitle = 3, publisher = 4, copyrightYear = 5, songNumber = 6,
                 display = 7;
}

// The scale behaviour that makes a text box's height follow its text.
constexpr quint64 scaleBehaviorAdjustContainerHeight = 1;

const QSizeF defaultSlideSize(1920, 1080);

// Every message is read in one pass that checks its bytes and picks out the
// fields it needs; what a pass gathers counts only once the message has
// parsed whole (ProtoView::read). Where fields repeat, the last of a number
// and wire type wins, as ProtoView's look-ups answer.
using Field = ProtoView::Field;
constexpr int wireVarint = ProtoView::wireVarint;
constexpr int wireFixed64 = ProtoView::wireFixed64;
constexpr int wireLengthDelimited = ProtoView::wireLengthDelimited;
constexpr int wireFixed32 = ProtoView::wireFixed32;

double doubleOf(QByteArrayView payload)
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(payload.data()));
}

float floatOf(QByteArrayView payload)
{
    return std::bit_cast<float>(qFromLittleEndian<quint32>(payload.data()));
}

// The payload of the last length-delimited field of that number.
std::optional<QByteArrayView> lastPayload(QByteArrayView bytes, qint64 number, bool& parses)
{
    std::optional<QByteArrayView> found;
    parses = ProtoView::read(bytes, [&found, number](const Field& field) {
                 if (field.number == number && field.wireType == wireLengthDelimited)
                     found = field.payload;
             }).has_value();
    return parses ? found : std::nullopt;
}

std::optional<QByteArrayView> lastPayload(QByteArrayView bytes, qint64 number)
{
    bool parses = false;
    return lastPayload(bytes, number, parses);
}

// The text bytes of an Identifier message; absent when it does not parse or its text is empty.
std::optional<QByteArrayView> identifierText(QByteArrayView identifier)
{
    const std::optional<QByteArrayView> text = lastPayload(identifier, Identifier::string);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// The identifier of an Identifier message; absent when not usable.
std::optional<QString> usableIdentifier(std::optional<QByteArrayView> identifier)
{
    if (!identifier)
        return std::nullopt;
    if (const std::optional<QByteArrayView> text = identifierText(*identifier))
        return QString::fromUtf8(*text);
    return std::nullopt;
}

// A fresh identifier only where the document gives none.
QString identifierOrFresh(std::optional<QByteArrayView> identifier)
{
    if (std::optional<QString> id = usableIdentifier(identifier))
        return std::move(*id);
    return newUuidString();
}

std::optional<QString> nonEmptyString(std::optional<QByteArrayView> payload)
{
    if (!payload || payload->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*payload);
}

bool isASCII(QByteArrayView bytes)
{
    // Eight bytes at a time: an identifier is some 36.
    constexpr quint64 highBits = 0x8080808080808080ULL;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        if (qFromUnaligned<quint64>(p) & highBits)
            return false;
    }
    for (; p < end; ++p) {
        if (uchar(*p) >= 0x80)
            return false;
    }
    return true;
}

// Identifiers match when their texts do, and bytes that are not UTF-8 can
// decode to the same text. ASCII, which real identifiers are, is its own key
// and is compared without making a string; other bytes are keyed by the UTF-8
// of their text, made in `made`.
QByteArrayView identifierKey(QByteArrayView text, QByteArray& made)
{
    if (isASCII(text))
        return text;
    made = QString::fromUtf8(text).toUtf8();
    return made;
}

// The four channels of a Color message, the last of each number winning.
struct ColorChannels {
    float values[4] = {0, 0, 0, 0};

    void take(const Field& field)
    {
        if (field.wireType == wireFixed32 && field.number >= Color::red && field.number <= Color::alpha)
            values[field.number - Color::red] = floatOf(field.payload);
    }
    RVColor color() const { return RVColor{values[0], values[1], values[2], values[3]}; }
};

std::optional<RVColor> colorOf(QByteArrayView bytes)
{
    ColorChannels channels;
    if (!ProtoView::read(bytes, [&channels](const Field& field) { channels.take(field); }))
        return std::nullopt;
    return channels.color();
}

// The two doubles of a Point or Size message (fields 1 and 2); absent when it does not parse.
std::optional<std::pair<std::optional<double>, std::optional<double>>> doublePair(QByteArrayView bytes)
{
    std::optional<double> first;
    std::optional<double> second;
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
    if (enable.value_or(0) == 0)
        return std::nullopt;
    RVColor shadowColor = RVColor::black;
    if (const auto read = colour ? colorOf(*colour) : std::nullopt)
        shadowColor = *read;
    shadowColor.alpha *= opacity.value_or(1);
    const double distance = offset.value_or(0);
    const double radians = angle.value_or(0) * std::numbers::pi / 180;
    return RVShadow{radius.value_or(0), shadowColor,
                    QSizeF(distance * std::cos(radians), distance * std::sin(radians))};
}

// The presentation slide of one action, when it carries one.
std::optional<ProtoView> actionPresentationSlide(QByteArrayView action)
{
    const std::optional<QByteArrayView> slideAction = lastPayload(action, Action::slide);
    if (!slideAction)
        return std::nullopt;
    const std::optional<QByteArrayView> presentation = lastPayload(*slideAction, SlideAction::presentation);
    if (!presentation)
        return std::nullopt;
    return ProtoView::parse(*presentation);
}

// What a cue gives its slide, read in one pass.
struct CueParts {
    // The Identifier message.
    std::optional<QByteArrayView> uuid;
    std::optional<QByteArrayView> name;
    std::optional<quint64> isEnabled;
    // The presentation slide of the first action that carries one.
    std::optional<ProtoView> presentation;
};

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
                if (!cue.presentation)
                    cue.presentation = actionPresentationSlide(field.payload);
                break;
            }
        }))
        return std::nullopt;
    return cue;
}

// The base slide of a presentation slide, and the notes message.
struct PresentationSlideParts {
    std::optional<QByteArrayView> baseSlide;
    std::optional<QByteArrayView> notes;
};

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

// The slide's size as authored, when it is positive.
std::optional<QSizeF> authoredSize(const ProtoView& presentationSlide)
{
    const std::optional<QByteArrayView> base = partsOf(presentationSlide).baseSlide;
    const std::optional<QByteArrayView> size = base ? lastPayload(*base, BaseSlide::size) : std::nullopt;
    const auto extent = size ? doublePair(*size) : std::nullopt;
    if (!extent)
        return std::nullopt;
    const auto [width, height] = *extent;
    if (width && height && *width > 0 && *height > 0)
        return QSizeF(*width, *height);
    return std::nullopt;
}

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
    VerticalAlignment alignment = VerticalAlignment::top;
    if (verticalAlignment == 1u)
        alignment = VerticalAlignment::middle;
    else if (verticalAlignment == 2u)
        alignment = VerticalAlignment::bottom;
    const std::optional<double> alpha = opacity ? std::optional(doubleOf(*opacity)) : std::nullopt;
    return std::make_shared<TextElement>(identifierOrFresh(uuid), frame, alignment, alpha && *alpha > 0 ? *alpha : 1.0,
                                         false, scaleBehavior == scaleBehaviorAdjustContainerHeight,
                                         textShadow ? shadowOf(*textShadow) : std::nullopt, read->stroke,
                                         std::move(read->runs));
}

QString notesText(QByteArrayView notes, Pro7TextReader& reader)
{
    const std::optional<QByteArrayView> rtf = lastPayload(notes, SlideNotes::rtfData);
    return rtf ? reader.notes(*rtf) : QString();
}

SlidePtr makeSlide(const CueParts& cue, QString uuid, Pro7TextReader& reader)
{
    RVColor background = RVColor::black;
    QList<vesperon::SlideElement> elements;
    QString notes;
    if (cue.presentation) {
        const PresentationSlideParts parts = partsOf(*cue.presentation);
        if (parts.notes)
            notes = notesText(*parts.notes, reader);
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
            if (drawsBackgroundColor.value_or(0) != 0 && backgroundColor) {
                if (const std::optional<RVColor> colour = colorOf(*backgroundColor))
                    background = *colour;
            }
            elements.reserve(elementMessages.size());
            for (const QByteArrayView element : elementMessages) {
                if (TextElementPtr text = readTextElement(element, reader))
                    elements.append(vesperon::SlideElement(std::move(text)));
            }
        }
    }
    return std::make_shared<Slide>(std::move(uuid), cue.name ? QString::fromUtf8(*cue.name) : QString(),
                                   std::move(notes), QString(), cue.isEnabled.value_or(1) != 0, background,
                                   std::nullopt, std::move(elements));
}

// A new slide object with new element objects and the same values.
SlidePtr copyOf(const Slide& slide)
{
    QList<vesperon::SlideElement> elements;
    elements.reserve(slide.elements.size());
    for (const vesperon::SlideElement& element : slide.elements) {
        if (const TextElementPtr text = element.text())
            elements.append(vesperon::SlideElement(std::make_shared<TextElement>(*text)));
    }
    return std::make_shared<Slide>(slide.uuid, slide.label, slide.notes, slide.hotKey, slide.isEnabled,
                                   slide.backgroundColor, slide.background, std::move(elements));
}

// A cue of the document while the song is built.
struct DocumentCue {
    CueParts parts;
    // The identifier's text and its key (identifierKey); empty when the cue
    // has no usable identifier.
    QByteArrayView id;
    QByteArrayView key;
    // The place of the last cue with the same identifier: where two cues
    // share one, a listing of it reads the last of them.
    qsizetype owner = 0;
    // The slide read from it the first time a group listed it.
    SlidePtr read;
    bool listed = false;
};

} // namespace

QString Error::description() const
{
    switch (m_case) {
    case Case::empty:
        return m_url.fileName() + QStringLiteral(": 빈 파일입니다");
    case Case::notAPresentation:
        return m_url.fileName() + QStringLiteral(": ProPresenter 7 곡 파일이 아닙니다");
    case Case::tooRepetitive:
        return m_url.fileName() + QStringLiteral(": 같은 슬라이드가 너무 많이 반복되어 가져올 수 없습니다");
    }
    return {};
}

const QStringList& fileExtensions()
{
    static const QStringList extensions{QStringLiteral("pro")};
    return extensions;
}

SongPtr song(const QUrl& url)
{
    const QByteArray bytes = FileIO::readAll(url.toLocalFile());
    if (bytes.isEmpty())
        throw Error(Error::Case::empty, url);
    const auto presentation = ProtoView::parse(bytes);
    if (!presentation)
        throw Error(Error::Case::notAPresentation, url);
    SongPtr result = parse(*presentation, url);
    if (!result)
        throw Error(Error::Case::notAPresentation, url);
    return result;
}

qsizetype workBudget(qsizetype fileBytes)
{
    return 10'000 + fileBytes;
}

SongPtr parse(const ProtoMessage& presentation, const QUrl& fileURL)
{
    return parse(presentation.view(), fileURL);
}

SongPtr parse(const ProtoView& presentation, const QUrl& fileURL)
{
    std::optional<QByteArrayView> applicationInfo, uuid, name, category, notes, credits;
    QVarLengthArray<QByteArrayView, 64> cueMessages;
    QVarLengthArray<QByteArrayView, 16> cueGroupMessages;
    QVarLengthArray<QByteArrayView, 4> arrangementMessages;
    for (const Field& field : presentation) {
        if (field.wireType != wireLengthDelimited)
            continue;
        switch (field.number) {
        case Presentation::applicationInfo:
            applicationInfo = field.payload;
            break;
        case Presentation::uuid:
            uuid = field.payload;
            break;
        case Presentation::name:
            name = field.payload;
            break;
        case Presentation::category:
            category = field.payload;
            break;
        case Presentation::notes:
            notes = field.payload;
            break;
        case Presentation::arrangements:
            arrangementMessages.append(field.payload);
            break;
        case Presentation::cueGroups:
            cueGroupMessages.append(field.payload);
            break;
        case Presentation::cues:
            cueMessages.append(field.payload);
            break;
        case Presentation::ccli:
            credits = field.payload;
            break;
        }
    }
    // Field 1 tells a presentation from other data; its content is not read.
    if (!applicationInfo || !ProtoView::parse(*applicationInfo))
        return nullptr;

    // Cues are known by their place in the document; groups find them by identifier.
    QVarLengthArray<DocumentCue, 64> cues;
    // Each key to one more than the place of the last cue with it.
    QHash<QByteArrayView, qsizetype> cueIndex;
    cueIndex.reserve(cueMessages.size());
    std::vector<QByteArray> madeKeys;
    for (const QByteArrayView message : cueMessages) {
        std::optional<CueParts> parts = readCue(message);
        if (!parts)
            continue;
        DocumentCue cue{std::move(*parts), {}, {}, cues.size(), nullptr, false};
        if (const auto id = cue.parts.uuid ? identifierText(*cue.parts.uuid) : std::nullopt) {
            cue.id = *id;
            QByteArray made;
            cue.key = identifierKey(*id, made);
            // The key's bytes move with the array that holds them.
            if (!made.isNull())
                madeKeys.push_back(std::move(made));
            qsizetype& last = cueIndex[cue.key];
            if (last > 0)
                cues[last - 1].owner = cue.owner;
            last = cue.owner + 1;
        }
        cues.append(std::move(cue));
    }
    // Later cues own earlier ones: resolved from the back, each owner is final.
    for (qsizetype i = cues.size() - 1; i >= 0; --i)
        cues[i].owner = cues[cues[i].owner].owner;
    // Groups list cues mostly in the document's order: the cue after the one
    // found last is tried before the table.
    qsizetype next = 0;
    const auto findCue = [&](QByteArrayView key) -> std::optional<qsizetype> {
        if (next < cues.size() && cues[next].key == key)
            return next;
        const auto found = cueIndex.constFind(key);
        if (found == cueIndex.cend())
            return std::nullopt;
        return *found - 1;
    };

    // A cue that several groups list, or one group lists many times, becomes
    // one slide object per listing. It is read once and copied after that, so
    // that a document repeating one large cue costs copies, not rereads. The
    // copies still cost their elements: a few bytes of listing can repeat a
    // slide of many elements, so the import stops at a budget set by the
    // file's size rather than grow with the square of it.
    const qsizetype budget = workBudget(presentation.size());
    qsizetype work = 0;
    const auto spend = [&](const SlidePtr& made) {
        work += 1 + made->elements.size();
        if (work > budget)
            throw Error(Error::Case::tooRepetitive, fileURL);
        return made;
    };
    Pro7TextReader reader;
    const auto slideOf = [&reader](DocumentCue& cue) {
        return makeSlide(cue.parts, QString::fromUtf8(cue.id), reader);
    };

    QList<SlideGroupPtr> groups;
    groups.reserve(cueGroupMessages.size() + 1);
    for (const QByteArrayView message : cueGroupMessages) {
        QVarLengthArray<QByteArrayView, 16> listing;
        std::optional<QByteArrayView> group;
        if (!ProtoView::read(message, [&](const Field& field) {
                if (field.wireType != wireLengthDelimited)
                    return;
                if (field.number == CueGroup::cueIdentifiers)
                    listing.append(field.payload);
                else if (field.number == CueGroup::group)
                    group = field.payload;
            }))
            continue;
        QList<SlidePtr> slides;
        slides.reserve(listing.size());
        for (const QByteArrayView identifier : listing) {
            const std::optional<QByteArrayView> id = identifierText(identifier);
            if (!id)
                continue;
            QByteArray made;
            const std::optional<qsizetype> found = findCue(identifierKey(*id, made));
            if (!found)
                continue;
            next = *found + 1;
            DocumentCue& cue = cues[cues[*found].owner];
            cue.listed = true;
            if (cue.read) {
                slides.append(spend(copyOf(*cue.read)));
            } else {
                cue.read = slideOf(cue);
                slides.append(spend(cue.read));
            }
        }
        std::optional<QString> groupID;
        QString groupName;
        RVColor groupColor = RVColor::clear;
        std::optional<QByteArrayView> groupUuid, nameBytes, colour;
        if (group && ProtoView::read(*group, [&](const Field& field) {
                if (field.wireType != wireLengthDelimited)
                    return;
                switch (field.number) {
                case Group::uuid:
                    groupUuid = field.payload;
                    break;
                case Group::name:
                    nameBytes = field.payload;
                    break;
                case Group::color:
                    colour = field.payload;
                    break;
                }
            })) {
            groupID = usableIdentifier(groupUuid);
            if (nameBytes)
                groupName = QString::fromUtf8(*nameBytes);
            if (const auto read = colour ? colorOf(*colour) : std::nullopt)
                groupColor = *read;
        }
        groups.append(std::make_shared<SlideGroup>(groupID ? std::move(*groupID) : newUuidString(),
                                                   std::move(groupName), groupColor, std::move(slides)));
    }

    // A cue counts as listed when its identifier is: where two cues share
    // one, the listing reads the last of them and neither is left over.
    QList<SlidePtr> ungrouped;
    for (DocumentCue& cue : cues) {
        if (!cue.id.isEmpty() && !cues[cue.owner].listed)
            ungrouped.append(spend(slideOf(cue)));
    }
    if (!ungrouped.isEmpty())
        groups.append(std::make_shared<SlideGroup>(newUuidString(), QString(), RVColor::clear, std::move(ungrouped)));

    QList<SongArrangement> arrangements;
    if (!arrangementMessages.isEmpty()) {
        QSet<QString> groupIDs;
        for (const SlideGroupPtr& group : groups)
            groupIDs.insert(group->uuid);
        for (const QByteArrayView message : arrangementMessages) {
            if (const std::optional<ProtoView> view = ProtoView::parse(message)) {
                if (std::optional<SongArrangement> kept = arrangement(*view, groupIDs))
                    arrangements.append(std::move(*kept));
            }
        }
    }

    CCLIInfo ccliInfo;
    if (const std::optional<ProtoView> message = credits ? ProtoView::parse(*credits) : std::nullopt)
        ccliInfo = ccli(*message);

    QSizeF size = defaultSlideSize;
    for (const DocumentCue& cue : cues) {
        if (const auto authored = cue.parts.presentation ? authoredSize(*cue.parts.presentation) : std::nullopt) {
            size = *authored;
            break;
        }
    }

    auto result = std::make_shared<Song>(identifierOrFresh(uuid), name ? QString::fromUtf8(*name) : QString(),
                                         nonEmptyString(category), nonEmptyString(notes), size, std::move(ccliInfo),
                                         std::move(groups), std::move(arrangements), fileURL);
    result->formatVersion = 1;
    return result;
}

std::optional<ProtoMessage> presentationSlide(const ProtoMessage& cue)
{
    for (const ProtoMessage& action : cue.messages(Cue::actions)) {
        const auto slideAction = action.message(Action::slide);
        if (!slideAction)
            continue;
        if (auto slide = slideAction->message(SlideAction::presentation))
            return slide;
    }
    return std::nullopt;
}

std::optional<ProtoView> presentationSlide(const ProtoView& cue)
{
    for (const Field& field : cue) {
        if (field.number != Cue::actions || field.wireType != wireLengthDelimited)
            continue;
        if (auto slide = actionPresentationSlide(field.payload))
            return slide;
    }
    return std::nullopt;
}

SlidePtr slide(const ProtoMessage& cue, const QString& uuid)
{
    return slide(cue.view(), uuid);
}

SlidePtr slide(const ProtoView& cue, const QString& uuid)
{
    Pro7TextReader reader;
    return makeSlide(readCue(cue.bytes()).value_or(CueParts()), uuid, reader);
}

TextElementPtr textElement(const ProtoMessage& slideElement)
{
    return textElement(slideElement.view());
}

TextElementPtr textElement(const ProtoView& slideElement)
{
    Pro7TextReader reader;
    return readTextElement(slideElement.bytes(), reader);
}

RVRect3D rect(const ProtoMessage& rectangle)
{
    return rect(rectangle.view());
}

RVRect3D rect(const ProtoView& rectangle)
{
    return rectOf(rectangle.bytes()).value_or(RVRect3D());
}

std::optional<RVShadow> shadow(const ProtoMessage& message)
{
    return shadow(message.view());
}

std::optional<RVShadow> shadow(const ProtoView& message)
{
    return shadowOf(message.bytes());
}

RVColor color(const ProtoMessage& message)
{
    return color(message.view());
}

RVColor color(const ProtoView& message)
{
    ColorChannels channels;
    for (const Field& field : message)
        channels.take(field);
    return channels.color();
}

QSizeF slideSize(const QList<ProtoMessage>& cues)
{
    QList<ProtoView> views;
    views.reserve(cues.size());
    for (const ProtoMessage& cue : cues)
        views.append(cue.view());
    return slideSize(std::span<const ProtoView>(views.constData(), size_t(views.size())));
}

QSizeF slideSize(std::span<const ProtoView> cues)
{
    for (const ProtoView& cue : cues) {
        const std::optional<ProtoView> presentation = presentationSlide(cue);
        if (const auto authored = presentation ? authoredSize(*presentation) : std::nullopt)
            return *authored;
    }
    return defaultSlideSize;
}

CCLIInfo ccli(const ProtoMessage& message)
{
    return ccli(message.view());
}

CCLIInfo ccli(const ProtoView& message)
{
    std::optional<QByteArrayView> author, artistCredits, songTitle, publisher;
    std::optional<quint64> copyrightYear, songNumber, display;
    for (const Field& field : message) {
        if (field.wireType == wireLengthDelimited) {
            switch (field.number) {
            case CCLI::author:
                author = field.payload;
                break;
            case CCLI::artistCredits:
                artistCredits = field.payload;
                break;
            case CCLI::songTitle:
                songTitle = field.payload;
                break;
            case CCLI::publisher:
                publisher = field.payload;
                break;
            }
        } else if (field.wireType == wireVarint) {
            switch (field.number) {
            case CCLI::copyrightYear:
                copyrightYear = field.varint;
                break;
            case CCLI::songNumber:
                songNumber = field.varint;
                break;
            case CCLI::display:
                display = field.varint;
                break;
            }
        }
    }
    CCLIInfo info;
    info.songTitle = nonEmptyString(songTitle);
    info.author = nonEmptyString(author);
    info.artistCredits = nonEmptyString(artistCredits);
    info.publisher = nonEmptyString(publisher);
    if (copyrightYear)
        info.copyrightYear = QString::number(*copyrightYear);
    if (songNumber)
        info.songNumber = QString::number(*songNumber);
    info.shouldDisplay = display.value_or(0) != 0;
    return info;
}

std::optional<SongArrangement> arrangement(const ProtoMessage& message, const QSet<QString>& groupIDs)
{
    return arrangement(message.view(), groupIDs);
}

std::optional<SongArrangement> arrangement(const ProtoView& message, const QSet<QString>& groupIDs)
{
    QStringList kept;
    std::optional<QByteArrayView> uuid, name;
    for (const Field& field : message) {
        if (field.wireType != wireLengthDelimited)
            continue;
        switch (field.number) {
        case Arrangement::uuid:
            uuid = field.payload;
            break;
        case Arrangement::name:
            name = field.payload;
            break;
        case Arrangement::groupIdentifiers:
            if (std::optional<QString> id = usableIdentifier(field.payload); id && groupIDs.contains(*id))
                kept.append(std::move(*id));
            break;
        }
    }
    if (kept.isEmpty())
        return std::nullopt;
    return SongArrangement{name ? QString::fromUtf8(*name) : QString(), identifierOrFresh(uuid), kept};
}

QByteArray repairRTF(const QByteArray& rtf)
{
    QByteArray repaired;
    const QByteArrayView result = Pro7TextReader::repaired(rtf, repaired);
    return result.data() == rtf.constData() ? rtf : repaired;
}

} // namespace vesperon::Pro7Importer
