#pragma once

#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/Values/MediaCue.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Values/RVShadow.h>
#include <SongKit/Values/SongArrangement.h>
#include <SongKit/Model/SongTypes.h>
#include <SongKit/Text/StyledRun.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Text/TextStyle.h>

namespace vesperon {

class JsonWriter;

// The JSON form of every record of a song, as the song file stores it: keys
// ascending, optional fields only when present. Each function writes one value
// at the writer's current place; a number that is not finite throws
// JsonWriter::NonFiniteNumber naming its key path. The colour and cue forms are
// the same wherever those values are stored.
namespace SongEncoder {

void write(JsonWriter& out, const Song& song);
void write(JsonWriter& out, const CCLIInfo& ccli);
void write(JsonWriter& out, const SongArrangement& arrangement);
void write(JsonWriter& out, const SlideGroup& group);
void write(JsonWriter& out, const Slide& slide);
void write(JsonWriter& out, const TextElement& element);
void write(JsonWriter& out, const Shape& shape);
void write(JsonWriter& out, const Picture& picture);
void write(JsonWriter& out, const StyledRun& run);
void write(JsonWriter& out, const TextStyle& style);
void write(JsonWriter& out, const TextElement::Stroke& stroke);
void write(JsonWriter& out, const RVColor& color);
void write(JsonWriter& out, const RVRect3D& frame);
void write(JsonWriter& out, const RVShadow& shadow);
void write(JsonWriter& out, const MediaCue& cue);

// A URL as stored: its absolute text, percent-escaped.
QString urlText(const QUrl& url);

} // namespace SongEncoder
} // namespace vesperon
