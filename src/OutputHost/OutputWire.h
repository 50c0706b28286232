#pragma once

#include "OutputHostProtocol.h"

#include <Platform/Wire/WireReader.h>
#include <Platform/Wire/WireWriter.h>

#include <LiveKit/Outputs/OutputConfiguration.h>
#include <LiveKit/Outputs/OutputTransport.h>
#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Clock/ClockState.h>
#include <RenderKit/Clock/MessageState.h>
#include <RenderKit/Broadcast/NDIError.h>
#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Outputs/PlaybackReading.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <RenderKit/Stage/StageLayout.h>
#include <SongKit/Model/SongTypes.h>
#include <SongKit/Model/TextTemplate.h>
#include <SongKit/Values/MediaCue.h>
#include <SongKit/Values/RVColor.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace vesperon {

// The compact binary form of the values that cross between the program and
// its output host: big-endian integers, IEEE 754 doubles (big-endian), UTF-8
// text after a 4-byte length, enumerations as one byte, optionals behind a
// presence byte, lists behind a 4-byte count, pictures as width, height,
// format and ARGB32_Premultiplied rows.
//
// Both directions keep the same bounds: the writer refuses a value the reader
// would refuse (Error::Kind::unencodable) so that a bad value is dropped by
// its sender and never ends the conversation, and the reader refuses
// everything outside them (Error::Kind::badValue or wrongLength). No number
// that is not finite crosses; no length is trusted before it is checked
// against the bytes that are actually there.
//
// Slides travel in the song codec's stored form, the one a song file holds.
// A slide that form cannot hold (a number that is not finite somewhere in it)
// is sent as a stand-in with the same uuid and every part that can be
// stored, the broken parts left out and logged: the audience keeps its text
// and the rest of the state (black, notices, media) still reaches the outputs.
// So is a slide whose stored form is beyond maxSlideBytes: first without its
// shapes and pictures, then without its notes, at last with only its uuid and
// background; the writer keeps its uuid (Writer::cutSlides) so that the
// sender can tell the operator.
// Values and stateless functions; any thread.
namespace OutputWire {

using Error = WireError;

// Any number whose meaning sets no tighter range: colours, scales, sizes.
constexpr double maxMagnitude = 1.0e9;
// Text of a single word or name: enumeration words, stage widget kinds, shared memory names.
constexpr qsizetype maxNameBytes = 255;

// The shared writer and reader, with the bound every number without a range of its own keeps.
class Writer : public WireWriter {
public:
    Writer() = default;
    explicit Writer(WireWriter frame) : WireWriter(std::move(frame)) {}
    // Any finite number within ±maxMagnitude.
    void number(double value, const char* what) { real(value, -maxMagnitude, maxMagnitude, what); }

    // The slides written as stand-ins for being beyond maxSlideBytes, by uuid, in the order written.
    const QStringList& cutSlides() const { return m_cutSlides; }
    void noteCutSlide(const QString& uuid) { m_cutSlides.append(uuid); }

private:
    QStringList m_cutSlides;
};

class Reader : public WireReader {
public:
    using WireReader::WireReader;
    double number(const char* what) { return real(-maxMagnitude, maxMagnitude, what); }
};

// Each value: write(out, value) and readX(in). A read throws Error.
void write(Writer& out, const QUrl& url);
QUrl readURL(Reader& in);
// Null or 1 … maxImageWidth × 1 … maxImageHeight; a null image is 0 × 0.
void write(Writer& out, const QImage& image);
QImage readImage(Reader& in);
void write(Writer& out, const QUuid& id);
QUuid readUuid(Reader& in);
void write(Writer& out, const QSizeF& size);
QSizeF readSize(Reader& in);
// UTC milliseconds; invalid dates do not cross.
void write(Writer& out, const QDateTime& date);
QDateTime readDate(Reader& in);

void write(Writer& out, const RVColor& color);
RVColor readColor(Reader& in);
void write(Writer& out, const MediaCue& cue);
MediaCue readMediaCue(Reader& in);
void write(Writer& out, const ClockState& clock);
ClockState readClockState(Reader& in);
void write(Writer& out, const MessageState& message);
MessageState readMessageState(Reader& in);
// In its stored form (JSON), the one the template store keeps.
void write(Writer& out, const TextTemplate& textTemplate);
TextTemplate readTextTemplate(Reader& in);
void write(Writer& out, const SlideTheme& theme);
SlideTheme readSlideTheme(Reader& in);
void write(Writer& out, const BroadcastStyle& style);
BroadcastStyle readBroadcastStyle(Reader& in);
void write(Writer& out, const StageLayout& layout);
StageLayout readStageLayout(Reader& in);
void write(Writer& out, const OutputConfiguration& configuration);
OutputConfiguration readOutputConfiguration(Reader& in);
void write(Writer& out, const AvailableScreen& screen);
AvailableScreen readAvailableScreen(Reader& in);
void write(Writer& out, const NDIError& error);
NDIError readNDIError(Reader& in);
void write(Writer& out, const PlaybackReading& reading);
PlaybackReading readPlaybackReading(Reader& in);
void write(Writer& out, const OutputTransport::PlaybackPosition& position);
OutputTransport::PlaybackPosition readPlaybackPosition(Reader& in);
// A slide in the song codec's stored form, or none; a slide that form cannot
// hold goes as its stand-in (see above). The decoded slide is the reading
// side's own object: a new one, or the one this thread read last from the
// same stored form (a state that keeps its slides costs no second reading).
// Never changed once read.
void write(Writer& out, const std::shared_ptr<const Slide>& slide);
std::shared_ptr<const Slide> readSlide(Reader& in);
// The slide cut as one beyond maxSlideBytes is, `steps` steps far (1: the
// mildest that leaves something out; beyond the last: only its uuid and
// background): what a host that could not draw the slide is sent instead.
std::shared_ptr<const Slide> cutSlide(const Slide& slide, int steps);
void write(Writer& out, const OutputState& state);
OutputState readOutputState(Reader& in);

// The stored form of the slide as it crosses: its own, or its stand-in's.
QByteArray slideBytes(const Slide& slide);

// A presence byte, then the value.
template <typename T> void writeOptional(Writer& out, const std::optional<T>& value)
{
    out.flag(value.has_value());
    if (value)
        write(out, *value);
}
template <typename F> auto readOptional(Reader& in, F read) -> std::optional<decltype(read(in))>
{
    if (!in.flag())
        return std::nullopt;
    return read(in);
}

} // namespace OutputWire
} // namespace vesperon
