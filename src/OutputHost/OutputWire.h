#pragma once

#include "OutputHostProtocol.h"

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
#include <QUrl>
#include <QUuid>
#include <QtEndian>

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
// Values and stateless functions; any thread.
namespace OutputWire {

using Error = OutputHostProtocol::Error;

// Any number whose meaning sets no tighter range: colours, scales, sizes.
constexpr double maxMagnitude = 1.0e9;
// Text of a single word or name: enumeration words, stage widget kinds, shared memory names.
constexpr qsizetype maxNameBytes = 255;

class Writer {
public:
    void u8(quint8 value) { put(value); }
    void u16(quint16 value) { put(value); }
    void u32(quint32 value) { put(value); }
    void u64(quint64 value) { put(value); }
    void i32(qint32 value) { put(value); }
    void i64(qint64 value) { put(value); }
    void flag(bool value) { u8(value ? 1 : 0); }
    // Throws unencodable unless finite and within [low, high].
    void real(double value, double low, double high, const char* what);
    // Any finite number within ±maxMagnitude.
    void number(double value, const char* what) { real(value, -maxMagnitude, maxMagnitude, what); }
    // A 4-byte length then the UTF-8 bytes; throws unencodable above maxBytes.
    void text(const QString& value, qsizetype maxBytes, const char* what);
    void blob(QByteArrayView value, qsizetype maxBytes, const char* what);
    void raw(const char* data, qsizetype size) { m_bytes.append(data, size); }
    template <typename E> void enumeration(E value) { u8(quint8(value)); }

    QByteArray& bytes() { return m_bytes; }

private:
    template <typename T> void put(T value)
    {
        char raw[sizeof(T)];
        qToBigEndian(value, raw);
        m_bytes.append(raw, sizeof(T));
    }

    QByteArray m_bytes;
};

// Reads the fields of one frame; every read is bounded by the bytes given.
class Reader {
public:
    Reader(QByteArrayView bytes, const char* what) : m_bytes(bytes), m_what(what) {}

    quint8 u8() { return get<quint8>(); }
    quint16 u16() { return get<quint16>(); }
    quint32 u32() { return get<quint32>(); }
    quint64 u64() { return get<quint64>(); }
    qint32 i32() { return get<qint32>(); }
    qint64 i64() { return get<qint64>(); }
    // 0 or 1, else badValue.
    bool flag();
    // Finite and within [low, high], else badValue.
    double real(double low, double high, const char* what);
    double number(const char* what) { return real(-maxMagnitude, maxMagnitude, what); }
    // Valid UTF-8 of at most maxBytes.
    QString text(qsizetype maxBytes, const char* what);
    QByteArray blob(qsizetype maxBytes, const char* what);
    // The next size bytes, in place; wrongLength when fewer remain.
    const char* take(qsizetype size);
    // One byte no greater than last's value.
    template <typename E> E enumeration(E last, const char* what)
    {
        const quint8 value = u8();
        if (value > quint8(last))
            fail(QStringLiteral("%1 of %2").arg(QLatin1String(what)).arg(value));
        return E(value);
    }
    // A list's count: at most maxCount, and no more items than the bytes left
    // can hold at minItemBytes each, so nothing is reserved for items that are not there.
    qsizetype count(qsizetype maxCount, qsizetype minItemBytes, const char* what);

    qsizetype remaining() const { return m_bytes.size() - m_at; }
    // wrongLength unless every byte was read.
    void finish() const;
    [[noreturn]] void fail(const QString& what) const;

private:
    template <typename T> T get() { return qFromBigEndian<T>(take(sizeof(T))); }

    QByteArrayView m_bytes;
    const char* m_what;
    qsizetype m_at = 0;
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
// hold goes as its stand-in (see above). The decoded slide is a new object.
void write(Writer& out, const std::shared_ptr<const Slide>& slide);
std::shared_ptr<const Slide> readSlide(Reader& in);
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
