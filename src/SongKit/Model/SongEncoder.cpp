/*
 * Streams a song as JSON, depth first: each overload opens an object, writes its keys and hands
 * nested records to the overload for their type before closing it. Nothing is collected or sorted
 * here, so the order of the statements is the order of the keys in the output, and a new field
 * must be inserted at its alphabetical place. Each key must be followed by exactly one value, and
 * each begin needs its matching end. An exception from the writer leaves the output unfinished.
 */
#include "SongEncoder.h"

#include <Platform/Json/JsonWriter.h>
#include "Picture.h"
#include "Shape.h"
#include "Slide.h"
#include "SlideGroup.h"
#include "Song.h"

#include <Platform/Json/JsonWriter.h>

namespace vesperon::SongEncoder {

namespace {

// An absent text writes neither key nor null, while an empty but present text is written as an
// empty string, so the two stay distinct in the output. Call it inside an open object, at the
// alphabetical place of the key.
void writeOptional(JsonWriter& out, std::string_view key, const std::optional<QString>& text)
{
    if (text) {
        out.key(key);
        out.value(*text);
    }
}

} // namespace

// Full encoding matters for reading back, because the decoder parses strictly and rejects a raw
// space. A file name such as "my song.png" is therefore stored as "my%20song.png".
QString urlText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

void write(JsonWriter& out, const Song& song)
{
    out.beginObject();
    out.key("arrangements");
    out.beginArray();
    for (const SongArrangement& arrangement : song.arrangements)
        write(out, arrangement);
    out.endArray();
    out.key("authoredSize");
    out.beginArray();
    // The position carries the meaning: the decoder takes entry 0 as the width and entry 1 as the
    // height.
    out.value(song.authoredSize.width());
    out.value(song.authoredSize.height());
    out.endArray();
    writeOptional(out, "category", song.category);
    out.key("ccli");
    write(out, song.ccli);
    out.key("formatVersion");
    // Writes the version of the form produced here, not the song's own formatVersion, so a song
    // loaded with another number carries the current one once it is saved.
    out.value(qint64(Song::currentVersion));
    out.key("groups");
    out.beginArray();
    // The list must not hold null pointers, since each group is dereferenced. The same goes for
    // the slides of a group.
    for (const SlideGroupPtr& group : song.groups)
        write(out, *group);
    out.endArray();
    writeOptional(out, "notes", song.notes);
    out.key("storedTitle");
    out.value(song.storedTitle);
    out.key("uuid");
    out.value(song.uuid);
    out.endObject();
}

// Always produces an object, even when no text is set; it then holds just shouldDisplay. The
// decoder requires both that object and that key.
void write(JsonWriter& out, const CCLIInfo& ccli)
{
    out.beginObject();
    writeOptional(out, "artistCredits", ccli.artistCredits);
    writeOptional(out, "author", ccli.author);
    writeOptional(out, "copyrightYear", ccli.copyrightYear);
    writeOptional(out, "publisher", ccli.publisher);
    out.key("shouldDisplay");
    out.value(ccli.shouldDisplay);
    writeOptional(out, "songNumber", ccli.songNumber);
    writeOptional(out, "songTitle", ccli.songTitle);
    out.endObject();
}

// Groups are referred to by id only and written in full under the song. An empty arrangement still
// writes an empty array, because the decoder requires the key.
void write(JsonWriter& out, const SongArrangement& arrangement)
{
    out.beginObject();
    out.key("groupIDs");
    out.beginArray();
    for (const QString& id : arrangement.groupIDs)
        out.value(id);
    out.endArray();
    out.key("name");
    out.value(arrangement.name);
    out.key("uuid");
    out.value(arrangement.uuid);
    out.endObject();
}

void write(JsonWriter& out, const SlideGroup& group)
{
    out.beginObject();
    out.key("color");
    write(out, group.color);
    out.key("name");
    out.value(group.name);
    out.key("slides");
    out.beginArray();
    for (const SlidePtr& slide : group.slides)
        write(out, *slide);
    out.endArray();
    out.key("uuid");
    out.value(group.uuid);
    out.endObject();
}

void write(JsonWriter& out, const Slide& slide)
{
    out.beginObject();
    // Without a background the key is left out altogether, which the decoder reads back as no cue.
    if (slide.background) {
        out.key("background");
        write(out, *slide.background);
    }
    out.key("backgroundColor");
    write(out, slide.backgroundColor);
    out.key("elements");
    out.beginArray();
    // Each element is wrapped in an object of kind and value, because the value alone does not say
    // which record it is. The decoder uses the kind to choose the reader for the value.
    for (const SlideElement& element : slide.elements) {
        out.beginObject();
        out.key("kind");
        out.value(SlideElement::kindWord(element.kind()));
        out.key("value");
        // Exactly one case must write after the "value" key. A new kind needs a case here and in
        // the decoder, or the key would be left without its value.
        switch (element.kind()) {
        case SlideElement::Kind::text:
            write(out, *element.text());
            break;
        case SlideElement::Kind::shape:
            write(out, *element.shape());
            break;
        case SlideElement::Kind::image:
            write(out, *element.image());
            break;
        }
        out.endObject();
    }
    out.endArray();
    out.key("hotKey");
    out.value(slide.hotKey);
    out.key("isEnabled");
    out.value(slide.isEnabled);
    out.key("label");
    out.value(slide.label);
    out.key("notes");
    out.value(slide.notes);
    out.key("uuid");
    out.value(slide.uuid);
    out.endObject();
}

// The optional fields are tested in between the required ones, not grouped at the end, to keep the
// keys ascending.
void write(JsonWriter& out, const TextElement& element)
{
    out.beginObject();
    out.key("adjustsHeightToFit");
    out.value(element.adjustsHeightToFit);
    if (element.captionScale) {
        out.key("captionScale");
        out.value(*element.captionScale);
    }
    out.key("frame");
    write(out, element.frame);
    out.key("opacity");
    out.value(element.opacity);
    // Tests for presence, not for true: a stored false is written as false again, and only an
    // absent flag is left out.
    if (element.placedByHand) {
        out.key("placedByHand");
        out.value(*element.placedByHand);
    }
    out.key("runs");
    out.beginArray();
    for (const StyledRun& run : element.runs)
        write(out, run);
    out.endArray();
    if (element.shadow) {
        out.key("shadow");
        write(out, *element.shadow);
    }
    if (element.stroke) {
        out.key("stroke");
        write(out, *element.stroke);
    }
    out.key("useAllCaps");
    out.value(element.useAllCaps);
    out.key("uuid");
    out.value(element.uuid);
    out.key("verticalAlignment");
    // Goes out as a raw number, where fit, kind and end behaviour go out as words. The decoder
    // expects an integer here.
    out.value(VerticalAlignments::rawValue(element.verticalAlignment));
    out.endObject();
}

void write(JsonWriter& out, const Shape& shape)
{
    out.beginObject();
    out.key("fillColor");
    write(out, shape.fillColor);
    out.key("frame");
    write(out, shape.frame);
    out.key("opacity");
    out.value(shape.opacity);
    out.key("uuid");
    out.value(shape.uuid);
    out.endObject();
}

// The fit is stored as its word from the shared table, so renaming a word there changes what
// existing files can be read with.
void write(JsonWriter& out, const Picture& picture)
{
    out.beginObject();
    out.key("fit");
    out.value(Fits::table.word(picture.fit));
    out.key("frame");
    write(out, picture.frame);
    out.key("opacity");
    out.value(picture.opacity);
    out.key("url");
    out.value(urlText(picture.url));
    out.key("uuid");
    out.value(picture.uuid);
    out.endObject();
}

void write(JsonWriter& out, const StyledRun& run)
{
    out.beginObject();
    out.key("style");
    write(out, run.style);
    out.key("text");
    out.value(run.text);
    out.endObject();
}

void write(JsonWriter& out, const TextStyle& style)
{
    out.beginObject();
    out.key("alignment");
    out.value(qint64(style.alignment));
    out.key("color");
    write(out, style.color);
    out.key("fontName");
    out.value(style.fontName);
    out.key("lineHeightMultiple");
    out.value(style.lineHeightMultiple);
    // Zero (either sign) is the default and left out; NaN is not zero and is
    // written, so that the writer refuses it.
    if (style.lineSpacing != 0) {
        out.key("lineSpacing");
        out.value(style.lineSpacing);
    }
    out.key("pointSize");
    out.value(style.pointSize);
    // Follows the same rule as line spacing: 1.5 is written, 0 is left out and comes back as 0
    // from the decoder's default.
    if (style.tracking != 0) {
        out.key("tracking");
        out.value(style.tracking);
    }
    out.endObject();
}

void write(JsonWriter& out, const TextElement::Stroke& stroke)
{
    out.beginObject();
    out.key("color");
    write(out, stroke.color);
    out.key("width");
    out.value(stroke.width);
    out.endObject();
}

void write(JsonWriter& out, const RVColor& color)
{
    color.write(out);
}

// A box whose z is 3 comes back with 0, so an element compared with its reloaded copy can differ
// in this field alone.
void write(JsonWriter& out, const RVRect3D& frame)
{
    // z is not part of the stored form.
    out.beginObject();
    out.key("height");
    out.value(frame.height);
    out.key("width");
    out.value(frame.width);
    out.key("x");
    out.value(frame.x);
    out.key("y");
    out.value(frame.y);
    out.endObject();
}

// The offset is split into two flat keys, width as offsetX and height as offsetY, which the
// decoder joins again.
void write(JsonWriter& out, const RVShadow& shadow)
{
    out.beginObject();
    out.key("color");
    write(out, shadow.color);
    out.key("offsetX");
    out.value(shadow.offset.width());
    out.key("offsetY");
    out.value(shadow.offset.height());
    out.key("radius");
    out.value(shadow.radius);
    out.endObject();
}

// Used here for slide backgrounds; the URL goes through urlText() as it does for pictures, so both
// read back under the same strict parsing.
void write(JsonWriter& out, const MediaCue& cue)
{
    out.beginObject();
    out.key("endBehavior");
    out.value(EndBehaviors::table.word(cue.endBehavior));
    out.key("fit");
    out.value(Fits::table.word(cue.fit));
    out.key("isMuted");
    out.value(cue.isMuted);
    out.key("kind");
    out.value(MediaCueKinds::table.word(cue.kind));
    out.key("url");
    out.value(urlText(cue.url));
    out.key("volume");
    out.value(cue.volume);
    out.endObject();
}

} // namespace vesperon::SongEncoder
