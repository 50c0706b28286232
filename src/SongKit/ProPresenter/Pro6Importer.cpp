#include "Pro6Importer.h"

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Model/Picture.h>
#include "Pro6Values.h"
#include <SongKit/Text/RTFCodec.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Values/SongKitLog.h>

#include <Platform/Core/Uuid.h>

namespace vesperon::Pro6Importer {

namespace {

// The file's identifier; a fresh one when the attribute is missing, and also
// when it is empty where groups, slides and text boxes need one to be found by.
enum class Empty { kept, replaced };
QString identifier(const XMLElement& element, const char* name, Empty empty)
{
    std::optional<QString> value = element.attribute(name);
    if (!value || (empty == Empty::replaced && value->isEmpty()))
        return newUuidString();
    return *value;
}

RVRect3D positionOf(const XMLElement& element)
{
    const XMLElement position = element.childForKey("position");
    if (!position)
        return {};
    const QByteArray text = position.stringValueUtf8();
    return Pro6Values::rect(std::string_view(text.constData(), size_t(text.size()))).value_or(RVRect3D{});
}

RVColor colorAttribute(const XMLElement& element, const char* name, const RVColor& fallback)
{
    const char* raw = element.rawAttribute(name);
    if (!raw)
        return fallback;
    const std::optional<RVColor> color = Pro6Values::color(std::string_view(raw));
    if (!color)
        qCDebug(lcSongKit) << "colour attribute" << name << "unreadable, default used:" << raw;
    return color.value_or(fallback);
}

QList<StyledRun> runsOf(const QByteArray& bytes, const AttributedString& decoded)
{
    if (decoded.isEmpty())
        return {};
    // The declared font of the RTF stands in for whatever the reader put in
    // place of a font this computer lacks.
    std::optional<std::pair<QString, QString>> restoring;
    if (const std::optional<QString> declared = RTFCodec::primaryFontNameRtf(QString::fromLatin1(bytes))) {
        const QString substituted = decoded.primaryFontName();
        if (!FontAvailability::isInstalled(*declared) && substituted != *declared)
            restoring = std::make_pair(substituted, *declared);
    }
    return RTFCodec::styledRuns(decoded, restoring);
}

// Decoded RTF bigger than this is not kept for the next text box.
constexpr qsizetype largestKeptRTF = 1024 * 1024;

TextElementPtr textElement(const XMLElement& xml)
{
    // Every attribute and child of the box is looked up in one pass.
    const Pro6TextElement::Properties element = Pro6TextElement(xml).properties();
    // The RTF is decoded once, for the text and for the font it declares,
    // into this thread's buffer: the boxes of a folder of songs reuse one
    // allocation.
    thread_local QByteArray bytes;
    const bool hasRTF = element.rtfBytes(bytes);
    const AttributedString decoded = hasRTF ? RTFCodec::readOrEmpty(bytes) : AttributedString();
    QList<StyledRun> runs = hasRTF ? runsOf(bytes, decoded) : QList<StyledRun>();
    if (bytes.capacity() > largestKeptRTF)
        bytes = QByteArray();

    std::optional<RVShadow> shadow;
    if (element.drawingShadow())
        shadow = element.shadow();

    std::optional<TextElement::Stroke> stroke;
    if (element.drawingStroke())
        stroke = TextElement::Stroke{element.strokeWidth(), element.strokeColor().value_or(RVColor::black)};
    else
        stroke = decoded.pro6Stroke();

    // A missing or empty identifier is replaced, as for groups and slides.
    QString uuid = element.uuid();
    if (uuid.isEmpty())
        uuid = newUuidString();
    return std::make_shared<TextElement>(std::move(uuid), element.frame(), element.verticalAlignment(),
                                         element.opacity(), element.useAllCaps(), element.adjustsHeightToFit(), shadow,
                                         stroke, std::move(runs));
}

PicturePtr picture(const XMLElement& xml)
{
    const MediaElement element(xml, MediaKind::image);
    const std::optional<QUrl> url = element.url();
    if (!url)
        return nullptr;
    // Unlike a background, a picture that the document stretches is stretched.
    MediaCue::Fit fit = MediaCue::Fit::fit;
    switch (xml.intAttribute("scaleBehavior").value_or(0)) {
    case 1:
        fit = MediaCue::Fit::stretch;
        break;
    case 3:
        fit = MediaCue::Fit::fill;
        break;
    default:
        break;
    }
    return std::make_shared<Picture>(identifier(xml, "UUID", Empty::kept), positionOf(xml), *url, fit,
                                     xml.doubleAttribute("opacity").value_or(1));
}

ShapePtr shape(const XMLElement& xml)
{
    return std::make_shared<Shape>(identifier(xml, "UUID", Empty::kept), positionOf(xml),
                                   colorAttribute(xml, "fillColor", RVColor::clear),
                                   xml.doubleAttribute("opacity").value_or(1));
}

SlidePtr slide(const Pro6Slide& source)
{
    // Every attribute and child of the slide is looked up in one pass.
    const Pro6Slide::Properties properties = source.properties();
    QList<SlideElement> elements;
    for (const XMLElement& child : properties.displayElements()) {
        if (child.hasName("RVTextElement")) {
            elements.append(SlideElement(textElement(child)));
        } else if (child.hasName("RVImageElement")) {
            if (PicturePtr image = picture(child))
                elements.append(SlideElement(std::move(image)));
        } else if (child.hasName("RVShapeElement")) {
            elements.append(SlideElement(shape(child)));
        }
    }
    const std::optional<MediaElement> backgroundMedia = properties.backgroundMedia();
    QString uuid = properties.uuid();
    if (uuid.isEmpty())
        uuid = newUuidString();
    return std::make_shared<Slide>(std::move(uuid), properties.label(), properties.notes(), properties.hotKey(),
                                   properties.isEnabled(), properties.backgroundColor(),
                                   backgroundMedia ? backgroundMedia->mediaCue() : std::nullopt, std::move(elements));
}

SlideGroupPtr group(const Pro6Group& source)
{
    QList<SlidePtr> slides;
    for (const Pro6Slide& each : source.slides())
        slides.append(slide(each));
    return std::make_shared<SlideGroup>(identifier(source.xml(), "uuid", Empty::replaced), source.name(),
                                        source.color(), std::move(slides));
}

} // namespace

const QStringList& fileExtensions()
{
    static const QStringList extensions{QStringLiteral("pro6")};
    return extensions;
}

SongPtr song(const Pro6Document& document)
{
    const XMLElement& root = document.root();
    QList<SlideGroupPtr> groups;
    for (const Pro6Group& each : document.groups())
        groups.append(group(each));
    CCLIInfo ccli = document.ccli().info();
    QString title = ccli.songTitle.value_or(QString());
    return std::make_shared<Song>(identifier(root, "uuid", Empty::kept), std::move(title), root.attribute("category"),
                                  root.attribute("notes"), document.authoredSize(), std::move(ccli), std::move(groups),
                                  document.meaningfulArrangements(), document.fileURL());
}

SongPtr song(const QUrl& url)
{
    const Pro6Document document(url);
    return song(document);
}

} // namespace vesperon::Pro6Importer
