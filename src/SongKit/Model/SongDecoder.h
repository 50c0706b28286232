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

class JsonReader;

// Reads the JSON form of every record of a song (see SongEncoder) strictly:
// required keys present, not null and of their type; optional keys may be
// missing or null; unknown keys ignored; stored enumerations only with their
// raw values. Every failure throws JsonReader::Failure naming the key path.
namespace SongDecoder {

SongPtr song(const JsonReader& in);
CCLIInfo ccli(const JsonReader& in);
SongArrangement arrangement(const JsonReader& in);
SlideGroupPtr group(const JsonReader& in);
SlidePtr slide(const JsonReader& in);
TextElementPtr textElement(const JsonReader& in);
ShapePtr shape(const JsonReader& in);
PicturePtr picture(const JsonReader& in);
StyledRun run(const JsonReader& in);
TextStyle style(const JsonReader& in);
TextElement::Stroke stroke(const JsonReader& in);
RVColor color(const JsonReader& in);
RVRect3D frame(const JsonReader& in);
RVShadow shadow(const JsonReader& in);
MediaCue mediaCue(const JsonReader& in);

// A stored URL string; anything that is not a valid URL fails.
QUrl url(const QString& text, const QString& path);

} // namespace SongDecoder
} // namespace vesperon
