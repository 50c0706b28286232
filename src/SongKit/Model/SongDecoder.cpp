/*
 * Rebuilds a song from its JSON form by recursive descent: the song reader hands each stored group
 * to the group reader, which goes on to slides and then to the elements on them. Each function
 * gets a reader placed on the object it decodes, pulls the fields out by key and returns a
 * finished value, so no state is shared between calls. Model objects are built only after their
 * fields have been read, and a failure anywhere below ends the whole decode by exception. The keys
 * and defaults here must stay in step with those of the encoder.
 */
#include "SongDecoder.h"

#include <Platform/Json/JsonReader.h>
#include "Picture.h"
#include "Shape.h"
#include "Slide.h"
#include "SlideGroup.h"
#include "Song.h"

#include <Platform/Json/JsonReader.h>

#include <limits>

namespace vesperon::SongDecoder {

namespace {

// Calls read once per entry with a reader placed on that entry, so the list keeps the stored order
// and any duplicates. An empty array gives an empty list, and the first entry that fails abandons
// the whole list. It suits arrays of objects only; lists of plain strings need their own loop, as
// in arrangement().
template <typename Item, typename Read> QList<Item> readArray(const JsonReader& in, std::string_view key, Read read)
{
    const std::size_t count = in.array(key).size();
    QList<Item> result;
    result.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        result.append(read(in.objectAt(key, i)));
    return result;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Translates a stored word through the table of the enumeration. The final dereference relies on
// fail() throwing, since value is empty whenever that branch is taken.
template <typename Enum, std::size_t N>
Enum enumeration(const JsonReader& in, std::string_view key, const EnumTable<Enum, N>& table)
{
    const QString raw = in.string(key);
    const std::optional<Enum> value = table.fromWord(raw);
    if (!value)
        JsonReader::fail(in.pathOf(key), QStringLiteral("허용되지 않는 값입니다 (") + quoted(raw) + QLatin1Char(')'));
    return *value;
}

SlideElement element(const JsonReader& in)
{
    // The kind decides how the value is read, so it is read first.
    const QString word = in.string("kind");
    const std::optional<SlideElement::Kind> kind = SlideElement::kindFromWord(word);
    if (!kind)
        JsonReader::fail(in.pathOf("kind"),
                         QStringLiteral("알 수 없는 요소 종류입니다 (") + quoted(word) + QLatin1Char(')'));
    const JsonReader value = in.object("value");
    switch (*kind) {
    case SlideElement::Kind::text:
        return SlideElement(textElement(value));
    case SlideElement::Kind::shape:
        return SlideElement(shape(value));
    case SlideElement::Kind::image:
        // Images leave the switch so that the function ends in a return on every path. A kind
        // added later without a case of its own would also land there and be read as a picture.
        break;
    }
    return SlideElement(picture(value));
}

} // namespace

// Takes the key path as an argument because the text has already left its reader, and the path is
// needed for the message. Strict parsing rejects malformed text instead of repairing it, and an
// empty string fails too because an empty QUrl is not valid.
QUrl url(const QString& text, const QString& path)
{
    QUrl result(text, QUrl::StrictMode);
    if (!result.isValid())
        JsonReader::fail(path, QStringLiteral("올바른 URL이 아닙니다 (") + quoted(text) + QLatin1Char(')'));
    return result;
}

// Fields go into locals first, in ascending key order. The evaluation order of function arguments
// is unspecified, so reading them inside the constructor call could change which of several bad
// keys is reported.
SongPtr song(const JsonReader& in)
{
    const QList<SongArrangement> arrangements = readArray<SongArrangement>(in, "arrangements", arrangement);

    const JsonValue::Array& size = in.array("authoredSize");
    // Only a shortage fails; entries after the second are ignored. For example [1920, 1080, 5]
    // gives 1920 by 1080, while [1920] fails and reports a count of 1.
    if (size.size() < 2)
        JsonReader::fail(in.pathOf("authoredSize"), QStringLiteral("숫자가 두 개(너비, 높이) 있어야 합니다 (") +
                                                        QString::number(size.size()) + QStringLiteral("개)"));
    const double width = in.numberAt("authoredSize", 0);
    const double height = in.numberAt("authoredSize", 1);

    std::optional<QString> category = in.optionalString("category");
    CCLIInfo credits = ccli(in.object("ccli"));
    const qint64 formatVersion = in.integer("formatVersion");
    QList<SlideGroupPtr> groups = readArray<SlideGroupPtr>(in, "groups", group);
    std::optional<QString> notes = in.optionalString("notes");
    QString storedTitle = in.string("storedTitle");
    QString uuid = in.string("uuid");

    auto result = std::make_shared<Song>(std::move(uuid), std::move(storedTitle), std::move(category), std::move(notes),
                                         QSizeF(width, height), std::move(credits), std::move(groups), arrangements,
                                         std::nullopt);
    // Keeps the number found in the file. Saving does not write it back, because the encoder
    // stores Song::currentVersion instead.
    result->formatVersion = formatVersion;
    return result;
}

// Only shouldDisplay is required, so an otherwise empty object decodes as long as it has that key.
// The texts stay absent when they are not stored.
CCLIInfo ccli(const JsonReader& in)
{
    CCLIInfo result;
    result.artistCredits = in.optionalString("artistCredits");
    result.author = in.optionalString("author");
    result.copyrightYear = in.optionalString("copyrightYear");
    result.publisher = in.optionalString("publisher");
    result.shouldDisplay = in.boolean("shouldDisplay");
    result.songNumber = in.optionalString("songNumber");
    result.songTitle = in.optionalString("songTitle");
    return result;
}

SongArrangement arrangement(const JsonReader& in)
{
    SongArrangement result;
    const std::size_t count = in.array("groupIDs").size();
    result.groupIDs.reserve(qsizetype(count));
    // The ids are bare strings, so readArray does not fit here. They are not compared with the
    // song's groups at this point, and an id may occur more than once, each time at its own place
    // in the order.
    for (std::size_t i = 0; i < count; ++i)
        result.groupIDs.append(in.stringAt("groupIDs", i));
    result.name = in.string("name");
    result.uuid = in.string("uuid");
    return result;
}

SlideGroupPtr group(const JsonReader& in)
{
    const RVColor groupColor = color(in.object("color"));
    QString name = in.string("name");
    QList<SlidePtr> slides = readArray<SlidePtr>(in, "slides", slide);
    QString uuid = in.string("uuid");
    return std::make_shared<SlideGroup>(std::move(uuid), std::move(name), groupColor, std::move(slides));
}

SlidePtr slide(const JsonReader& in)
{
    std::optional<MediaCue> background;
    // A missing or null background leaves the cue empty, but one that is present must decode
    // completely, or the whole slide fails.
    if (const std::optional<JsonReader> cue = in.optionalObject("background"))
        background = mediaCue(*cue);
    const RVColor backgroundColor = color(in.object("backgroundColor"));
    QList<SlideElement> elements = readArray<SlideElement>(in, "elements", element);
    QString hotKey = in.string("hotKey");
    const bool isEnabled = in.boolean("isEnabled");
    QString label = in.string("label");
    QString notes = in.string("notes");
    QString uuid = in.string("uuid");
    return std::make_shared<Slide>(std::move(uuid), std::move(label), std::move(notes), std::move(hotKey), isEnabled,
                                   backgroundColor, std::move(background), std::move(elements));
}

// Shadow and stroke follow one pattern: absent leaves the optional empty, present must be
// complete.
TextElementPtr textElement(const JsonReader& in)
{
    const bool adjustsHeightToFit = in.boolean("adjustsHeightToFit");
    const std::optional<double> captionScale = in.optionalNumber("captionScale");
    const RVRect3D box = frame(in.object("frame"));
    const double opacity = in.number("opacity");
    const std::optional<bool> placedByHand = in.optionalBoolean("placedByHand");
    QList<StyledRun> runs = readArray<StyledRun>(in, "runs", run);
    std::optional<RVShadow> textShadow;
    if (const std::optional<JsonReader> value = in.optionalObject("shadow"))
        textShadow = shadow(*value);
    std::optional<TextElement::Stroke> outline;
    if (const std::optional<JsonReader> value = in.optionalObject("stroke"))
        outline = stroke(*value);
    const bool useAllCaps = in.boolean("useAllCaps");
    QString uuid = in.string("uuid");
    // Stored as a number, unlike the other enumerations here, which are stored as words; hence the
    // separate check instead of enumeration().
    const qint64 rawAlignment = in.integer("verticalAlignment");
    const std::optional<VerticalAlignment> alignment = VerticalAlignments::fromRawValue(rawAlignment);
    if (!alignment)
        JsonReader::fail(in.pathOf("verticalAlignment"),
                         QStringLiteral("허용되지 않는 값입니다 (") + QString::number(rawAlignment) + QLatin1Char(')'));

    auto result = std::make_shared<TextElement>(std::move(uuid), box, *alignment, opacity, useAllCaps,
                                                adjustsHeightToFit, textShadow, outline, std::move(runs));
    // The constructor has no parameters for these two fields, so they are set afterwards. Left
    // out, they would be lost on loading without any error.
    result->placedByHand = placedByHand;
    result->captionScale = captionScale;
    return result;
}

ShapePtr shape(const JsonReader& in)
{
    const RVColor fill = color(in.object("fillColor"));
    const RVRect3D box = frame(in.object("frame"));
    const double opacity = in.number("opacity");
    QString uuid = in.string("uuid");
    return std::make_shared<Shape>(std::move(uuid), box, fill, opacity);
}

PicturePtr picture(const JsonReader& in)
{
    const MediaCue::Fit fit = enumeration(in, "fit", Fits::table);
    const RVRect3D box = frame(in.object("frame"));
    const double opacity = in.number("opacity");
    QUrl location = url(in.string("url"), in.pathOf("url"));
    QString uuid = in.string("uuid");
    return std::make_shared<Picture>(std::move(uuid), box, std::move(location), fit, opacity);
}

StyledRun run(const JsonReader& in)
{
    TextStyle runStyle = style(in.object("style"));
    QString text = in.string("text");
    return StyledRun{std::move(text), std::move(runStyle)};
}

// Fills a plain value instead of constructor arguments, so a field added to TextStyle keeps its
// default until it is also read here.
TextStyle style(const JsonReader& in)
{
    TextStyle result;
    const qint64 alignment = in.integer("alignment");
    // Any integer is kept as it is, but it must fit the field that holds it.
    if (alignment < std::numeric_limits<int>::min() || alignment > std::numeric_limits<int>::max())
        JsonReader::fail(in.pathOf("alignment"),
                         QStringLiteral("정수 범위를 벗어납니다 (") + QString::number(alignment) + QLatin1Char(')'));
    // The range check above keeps this cast exact. Without it 4294967298 would wrap to 2 and pass
    // for a different alignment.
    result.alignment = int(alignment);
    result.color = color(in.object("color"));
    result.fontName = in.string("fontName");
    result.lineHeightMultiple = in.number("lineHeightMultiple");
    // The encoder leaves out a line spacing or tracking of zero, so a missing key has to mean 0
    // here.
    result.lineSpacing = in.optionalNumber("lineSpacing").value_or(0);
    result.pointSize = in.number("pointSize");
    result.tracking = in.optionalNumber("tracking").value_or(0);
    return result;
}

TextElement::Stroke stroke(const JsonReader& in)
{
    TextElement::Stroke result;
    result.color = color(in.object("color"));
    result.width = in.number("width");
    return result;
}

// The colour's own class knows its keys, and the encoder goes through the same class, so both
// directions change together.
RVColor color(const JsonReader& in)
{
    return RVColor::read(in);
}

RVRect3D frame(const JsonReader& in)
{
    // A stored "z" is ignored: the file does not keep it, so it reads as 0.
    RVRect3D result;
    result.height = in.number("height");
    result.width = in.number("width");
    result.x = in.number("x");
    result.y = in.number("y");
    return result;
}

RVShadow shadow(const JsonReader& in)
{
    RVShadow result;
    result.color = color(in.object("color"));
    const double offsetX = in.number("offsetX");
    const double offsetY = in.number("offsetY");
    // The two flat keys become one QSizeF, with the horizontal offset as width and the vertical
    // one as height.
    result.offset = QSizeF(offsetX, offsetY);
    result.radius = in.number("radius");
    return result;
}

// Three of the fields are words checked against their own tables. The fit table is the one
// pictures use, so a new fit word applies to both.
MediaCue mediaCue(const JsonReader& in)
{
    MediaCue result;
    result.endBehavior = enumeration(in, "endBehavior", EndBehaviors::table);
    result.fit = enumeration(in, "fit", Fits::table);
    result.isMuted = in.boolean("isMuted");
    result.kind = enumeration(in, "kind", MediaCueKinds::table);
    result.url = url(in.string("url"), in.pathOf("url"));
    result.volume = in.number("volume");
    return result;
}

} // namespace vesperon::SongDecoder
