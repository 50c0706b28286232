#include "Pro7Importer.h"

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/RTFCodec.h>
#include <SongKit/Text/RTFReader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Text/TextUtil.h>

#include <Platform/FileIO.h>
#include <Platform/Uuid.h>

#include <QHash>
#include <QVarLengthArray>

#include <bit>

#include <cmath>
#include <cstring>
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

// The identifier text of an Identifier message; absent when not usable.
std::optional<QString> usableIdentifier(const std::optional<ProtoView>& identifier)
{
    if (!identifier)
        return std::nullopt;
    std::optional<QString> text = identifier->string(Identifier::string);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// The identifier text of an Identifier message's bytes; absent when not usable.
std::optional<QString> usableIdentifier(QByteArrayView identifier)
{
    return usableIdentifier(ProtoView::parse(identifier));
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
                                   slide.backgroundColor, slide.background, elements);
}

// A fresh identifier only where the document gives none.
QString orFreshUuid(std::optional<QString> id)
{
    return id ? std::move(*id) : newUuidString();
}

std::optional<QString> nonEmptyString(const ProtoView& message, qint64 number)
{
    const std::optional<QByteArrayView> bytes = message.data(number);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

// What the RTF reader makes of a text: its runs and outline.
struct ReadText {
    QList<StyledRun> runs;
    std::optional<TextElement::Stroke> stroke;
};

// The reader's text of repaired RTF; none when the reader refuses it.
std::optional<ReadText> readText(QByteArrayView rtf)
{
    std::optional<AttributedString> text = RTFReader::read(rtf);
    if (!text)
        return std::nullopt;
    ReadText result;
    result.stroke = text->pro6Stroke();
    if (text->isEmpty())
        return result;
    // Where the reader put an installed font in place of one the RTF names
    // but this machine lacks, the runs keep the declared name.
    std::optional<std::pair<QString, QString>> restoring;
    if (const auto declared = RTFCodec::primaryFontNameRtf(QString::fromLatin1(rtf));
        declared && !FontAvailability::isInstalled(*declared)) {
        const QString substituted = text->primaryFontName();
        if (substituted != *declared)
            restoring = std::pair(substituted, *declared);
    }
    result.runs = RTFCodec::styledRuns(*text, restoring);
    return result;
}

// RTF as the reader wants it: the bytes themselves when they need no repair,
// else the repaired copy kept in `repaired`.
QByteArrayView repairedRTF(QByteArrayView rtf, QByteArray& repaired);

std::optional<QString> readRTFPlainText(QByteArrayView rtf)
{
    if (std::optional<AttributedString> text = RTFReader::read(rtf))
        return text->string();
    return std::nullopt;
}

QString notesText(const ProtoView& presentationSlide)
{
    const auto notes = presentationSlide.message(PresentationSlide::notes);
    if (!notes)
        return {};
    const auto rtf = notes->data(SlideNotes::rtfData);
    if (!rtf)
        return {};
    QByteArray repaired;
    const auto text = readRTFPlainText(repairedRTF(*rtf, repaired));
    return text ? TextUtil::trimmed(*text) : QString();
}

// Appends the UTF-8 sequence starting at p as one code point, or fails on
// anything that is not well-formed UTF-8 (overlong forms, surrogates, values
// above U+10FFFF, cut sequences).
bool decodeUTF8(const uchar*& p, const uchar* end, char32_t& scalar)
{
    const uchar lead = *p;
    int extra = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        scalar = lead;
        ++p;
        return true;
    }
    if (lead >= 0xc2 && lead <= 0xdf) {
        extra = 1;
        scalar = lead & 0x1f;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        extra = 2;
        scalar = lead & 0x0f;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        extra = 3;
        scalar = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (end - p <= extra)
        return false;
    for (int i = 1; i <= extra; ++i) {
        const uchar next = p[i];
        if ((next & 0xc0) != 0x80)
            return false;
        scalar = (scalar << 6) | (next & 0x3f);
    }
    if (scalar < minimum || scalar > 0x10ffff || (scalar >= 0xd800 && scalar <= 0xdfff))
        return false;
    p += extra + 1;
    return true;
}

// The IEEE single of a wire-type-5 payload (four bytes, little-endian).
float floatOf(QByteArrayView payload)
{
    quint32 bits = 0;
    for (qsizetype i = 3; i >= 0; --i)
        bits = (bits << 8) | uchar(payload[i]);
    return std::bit_cast<float>(bits);
}

void appendEscape(QByteArray& out, char16_t unit)
{
    out += "\\uc0\\u";
    out += QByteArray::number(int(qint16(unit)));
    out += ' ';
}

QByteArrayView repairedRTF(QByteArrayView rtf, QByteArray& repaired)
{
    const auto* p = reinterpret_cast<const uchar*>(rtf.data());
    const auto* const end = p + rtf.size();
    const auto* firstHigh = p;
    // Most RTF is pure ASCII: eight bytes are tested at a time.
    constexpr quint64 highBits = 0x8080808080808080ULL;
    while (end - firstHigh >= 8) {
        quint64 word = 0;
        std::memcpy(&word, firstHigh, sizeof word);
        if (word & highBits)
            break;
        firstHigh += 8;
    }
    while (firstHigh < end && *firstHigh < 0x80)
        ++firstHigh;
    if (firstHigh == end)
        return rtf;

    repaired.clear();
    repaired.reserve(rtf.size() + rtf.size() / 2);
    repaired.append(rtf.data(), firstHigh - p);
    p = firstHigh;
    while (p < end) {
        if (*p < 0x80) {
            repaired.append(char(*p++));
            continue;
        }
        char32_t scalar = 0;
        if (!decodeUTF8(p, end, scalar))
            return rtf;
        if (scalar > 0xffff) {
            appendEscape(repaired, QChar::highSurrogate(scalar));
            appendEscape(repaired, QChar::lowSurrogate(scalar));
        } else {
            appendEscape(repaired, char16_t(scalar));
        }
    }
    return repaired;
}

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
    // Field 1 tells a presentation from other data; its content is not read.
    if (!presentation.message(Presentation::applicationInfo))
        return nullptr;

    // The document is walked in place: cues are views into its bytes, known
    // by their place in the document.
    QVarLengthArray<ProtoView, 64> cues;
    presentation.forEachMessage(Presentation::cues, [&cues](const ProtoView& cue) { cues.append(cue); });
    QHash<QString, qsizetype> cueIndex;
    cueIndex.reserve(cues.size());
    QList<std::optional<QString>> cueIDs;
    cueIDs.reserve(cues.size());
    for (qsizetype i = 0; i < cues.size(); ++i) {
        cueIDs.append(usableIdentifier(cues[i].message(Cue::uuid)));
        if (cueIDs.last())
            cueIndex.insert(*cueIDs.last(), i);
    }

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
    std::vector<SlidePtr> readCues(size_t(cues.size()));
    std::vector<bool> listed(size_t(cues.size()), false);

    QList<SlideGroupPtr> groups;
    presentation.forEachMessage(Presentation::cueGroups, [&](const ProtoView& cueGroup) {
        QList<SlidePtr> slides;
        for (const ProtoView::Field& field : cueGroup) {
            if (field.number != CueGroup::cueIdentifiers || field.wireType != ProtoView::wireLengthDelimited)
                continue;
            const std::optional<QString> id = usableIdentifier(field.payload);
            if (!id)
                continue;
            const auto found = cueIndex.constFind(*id);
            if (found == cueIndex.cend())
                continue;
            const qsizetype index = *found;
            listed[size_t(index)] = true;
            SlidePtr& read = readCues[size_t(index)];
            if (read) {
                slides.append(spend(copyOf(*read)));
            } else {
                read = slide(cues[index], *id);
                slides.append(spend(read));
            }
        }
        std::optional<QString> uuid;
        QString name;
        RVColor groupColor = RVColor::clear;
        if (const std::optional<ProtoView> group = cueGroup.message(CueGroup::group)) {
            uuid = usableIdentifier(group->message(Group::uuid));
            name = group->string(Group::name).value_or(QString());
            if (const auto colour = group->message(Group::color))
                groupColor = color(*colour);
        }
        groups.append(std::make_shared<SlideGroup>(orFreshUuid(std::move(uuid)), name, groupColor, slides));
    });

    // A cue counts as listed when its identifier is: where two cues share
    // one, the listing reads the last of them and neither is left over.
    QList<SlidePtr> ungrouped;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        if (cueIDs[i] && !listed[size_t(cueIndex.value(*cueIDs[i]))])
            ungrouped.append(spend(slide(cues[i], *cueIDs[i])));
    }
    if (!ungrouped.isEmpty())
        groups.append(std::make_shared<SlideGroup>(newUuidString(), QString(), RVColor::clear, ungrouped));

    QList<SongArrangement> arrangements;
    if (presentation.field(Presentation::arrangements, ProtoView::wireLengthDelimited)) {
        QSet<QString> groupIDs;
        for (const SlideGroupPtr& group : groups)
            groupIDs.insert(group->uuid);
        presentation.forEachMessage(Presentation::arrangements, [&](const ProtoView& message) {
            if (auto kept = arrangement(message, groupIDs))
                arrangements.append(std::move(*kept));
        });
    }

    CCLIInfo credits;
    if (const auto message = presentation.message(Presentation::ccli))
        credits = ccli(*message);

    auto result = std::make_shared<Song>(orFreshUuid(usableIdentifier(presentation.message(Presentation::uuid))),
                                         presentation.string(Presentation::name).value_or(QString()),
                                         nonEmptyString(presentation, Presentation::category),
                                         nonEmptyString(presentation, Presentation::notes),
                                         slideSize(std::span<const ProtoView>(cues.constData(), size_t(cues.size()))),
                                         credits, groups, arrangements, fileURL);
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
    for (const ProtoView::Field& field : cue) {
        if (field.number != Cue::actions || field.wireType != ProtoView::wireLengthDelimited)
            continue;
        const auto action = ProtoView::parse(field.payload);
        if (!action)
            continue;
        const auto slideAction = action->message(Action::slide);
        if (!slideAction)
            continue;
        if (auto slide = slideAction->message(SlideAction::presentation))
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
    RVColor background = RVColor::black;
    QList<vesperon::SlideElement> elements;
    QString notes;
    if (const auto presentation = presentationSlide(cue)) {
        notes = notesText(*presentation);
        if (const auto base = presentation->message(PresentationSlide::baseSlide)) {
            if (base->boolValue(BaseSlide::drawsBackgroundColor).value_or(false) &&
                base->field(BaseSlide::backgroundColor, ProtoView::wireLengthDelimited)) {
                if (const auto colour = base->message(BaseSlide::backgroundColor))
                    background = color(*colour);
            }
            base->forEachMessage(BaseSlide::elements, [&elements](const ProtoView& element) {
                if (TextElementPtr text = textElement(element))
                    elements.append(vesperon::SlideElement(std::move(text)));
            });
        }
    }
    return std::make_shared<Slide>(uuid, cue.string(Cue::name).value_or(QString()), notes, QString(),
                                   cue.boolValue(Cue::isEnabled).value_or(true), background, std::nullopt, elements);
}

TextElementPtr textElement(const ProtoMessage& slideElement)
{
    return textElement(slideElement.view());
}

TextElementPtr textElement(const ProtoView& slideElement)
{
    const auto element = slideElement.message(SlideElement::element);
    if (!element || element->boolValue(GraphicElement::hidden).value_or(false))
        return nullptr;
    const auto text = element->message(GraphicElement::text);
    if (!text)
        return nullptr;
    const auto rtf = text->data(Text::rtfData);
    if (!rtf || rtf->isEmpty())
        return nullptr;
    QByteArray repaired;
    std::optional<ReadText> read = readText(repairedRTF(*rtf, repaired));
    if (!read)
        return nullptr;

    RVRect3D frame;
    if (const auto bounds = element->message(GraphicElement::bounds))
        frame = rect(*bounds);
    VerticalAlignment alignment = VerticalAlignment::top;
    if (const auto raw = text->varint(Text::verticalAlignment); raw && *raw == 1)
        alignment = VerticalAlignment::middle;
    else if (raw && *raw == 2)
        alignment = VerticalAlignment::bottom;
    const std::optional<double> opacity = element->doubleValue(GraphicElement::opacity);
    std::optional<RVShadow> textShadow;
    if (const auto message = text->message(Text::shadow))
        textShadow = shadow(*message);

    return std::make_shared<TextElement>(orFreshUuid(usableIdentifier(element->message(GraphicElement::uuid))), frame,
                                         alignment, opacity && *opacity > 0 ? *opacity : 1.0, false,
                                         text->varint(Text::scaleBehavior) == scaleBehaviorAdjustContainerHeight,
                                         textShadow, read->stroke, std::move(read->runs));
}

RVRect3D rect(const ProtoMessage& rectangle)
{
    return rect(rectangle.view());
}

RVRect3D rect(const ProtoView& rectangle)
{
    RVRect3D frame;
    if (const auto origin = rectangle.message(Rect::origin)) {
        frame.x = origin->doubleValue(Point::x).value_or(0);
        frame.y = origin->doubleValue(Point::y).value_or(0);
    }
    if (const auto size = rectangle.message(Rect::size)) {
        frame.width = size->doubleValue(Size::width).value_or(0);
        frame.height = size->doubleValue(Size::height).value_or(0);
    }
    return frame;
}

std::optional<RVShadow> shadow(const ProtoMessage& message)
{
    return shadow(message.view());
}

std::optional<RVShadow> shadow(const ProtoView& message)
{
    if (!message.boolValue(Shadow::enable).value_or(false))
        return std::nullopt;
    RVColor shadowColor = RVColor::black;
    if (const auto colour = message.message(Shadow::color))
        shadowColor = color(*colour);
    shadowColor.alpha *= message.doubleValue(Shadow::opacity).value_or(1);
    const double distance = message.doubleValue(Shadow::offset).value_or(0);
    const double radians = message.doubleValue(Shadow::angle).value_or(0) * std::numbers::pi / 180;
    return RVShadow{message.doubleValue(Shadow::radius).value_or(0), shadowColor,
                    QSizeF(distance * std::cos(radians), distance * std::sin(radians))};
}

RVColor color(const ProtoMessage& message)
{
    return color(message.view());
}

RVColor color(const ProtoView& message)
{
    // One pass over the four channels, the last of each number winning.
    float channels[4] = {0, 0, 0, 0};
    for (const ProtoView::Field& field : message) {
        if (field.wireType == ProtoView::wireFixed32 && field.number >= Color::red && field.number <= Color::alpha)
            channels[field.number - Color::red] = floatOf(field.payload);
    }
    return RVColor{channels[0], channels[1], channels[2], channels[3]};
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
        const auto presentation = presentationSlide(cue);
        if (!presentation)
            continue;
        const auto base = presentation->message(PresentationSlide::baseSlide);
        if (!base)
            continue;
        const auto size = base->message(BaseSlide::size);
        if (!size)
            continue;
        const auto width = size->doubleValue(Size::width);
        const auto height = size->doubleValue(Size::height);
        if (width && height && *width > 0 && *height > 0)
            return QSizeF(*width, *height);
    }
    return defaultSlideSize;
}

CCLIInfo ccli(const ProtoMessage& message)
{
    return ccli(message.view());
}

CCLIInfo ccli(const ProtoView& message)
{
    CCLIInfo info;
    info.songTitle = nonEmptyString(message, CCLI::songTitle);
    info.author = nonEmptyString(message, CCLI::author);
    info.artistCredits = nonEmptyString(message, CCLI::artistCredits);
    info.publisher = nonEmptyString(message, CCLI::publisher);
    if (const auto year = message.varint(CCLI::copyrightYear))
        info.copyrightYear = QString::number(*year);
    if (const auto number = message.varint(CCLI::songNumber))
        info.songNumber = QString::number(*number);
    info.shouldDisplay = message.boolValue(CCLI::display).value_or(false);
    return info;
}

std::optional<SongArrangement> arrangement(const ProtoMessage& message, const QSet<QString>& groupIDs)
{
    return arrangement(message.view(), groupIDs);
}

std::optional<SongArrangement> arrangement(const ProtoView& message, const QSet<QString>& groupIDs)
{
    QStringList kept;
    for (const ProtoView::Field& field : message) {
        if (field.number != Arrangement::groupIdentifiers || field.wireType != ProtoView::wireLengthDelimited)
            continue;
        if (const auto id = usableIdentifier(field.payload); id && groupIDs.contains(*id))
            kept.append(*id);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return SongArrangement{message.string(Arrangement::name).value_or(QString()),
                           orFreshUuid(usableIdentifier(message.message(Arrangement::uuid))), kept};
}

QByteArray repairRTF(const QByteArray& rtf)
{
    QByteArray repaired;
    const QByteArrayView result = repairedRTF(rtf, repaired);
    return result.data() == rtf.constData() ? rtf : repaired;
}

} // namespace vesperon::Pro7Importer
