#pragma once

// Audio files made at test time: a PCM WAV of a sine tone, with the title and
// artist optionally carried in a RIFF INFO list (Latin-1) or an ID3v2.4 chunk
// (UTF-8), which is where WAV files keep their tags.

#include "RiffChunks.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <optional>

namespace vesperon::test {

struct WavTags {
    std::optional<QString> title;
    std::optional<QString> artist;
    enum class Form { info, id3 } form = Form::info;
};

namespace wav {

using riff::chunk;
using riff::u16;
using riff::u32;

inline QByteArray syncsafe(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 3; i >= 0; --i) {
        out[i] = char(v & 0x7f);
        v >>= 7;
    }
    return out;
}

inline QByteArray id3Frame(const char* id, const QString& text)
{
    const QByteArray body = QByteArray(1, '\x03') + text.toUtf8(); // 3: UTF-8
    return QByteArray(id, 4) + syncsafe(quint32(body.size())) + QByteArray(2, '\0') + body;
}

inline QByteArray tagChunk(const WavTags& tags)
{
    if (!tags.title && !tags.artist)
        return {};
    if (tags.form == WavTags::Form::info) {
        QByteArray info("INFO", 4);
        if (tags.title)
            info += chunk("INAM", tags.title->toLatin1() + '\0');
        if (tags.artist)
            info += chunk("IART", tags.artist->toLatin1() + '\0');
        return riff::chunk("LIST", info);
    }
    QByteArray frames;
    if (tags.title)
        frames += id3Frame("TIT2", *tags.title);
    if (tags.artist)
        frames += id3Frame("TPE1", *tags.artist);
    const QByteArray tag = QByteArray("ID3\x04\x00\x00", 6) + syncsafe(quint32(frames.size())) + frames;
    return chunk("id3 ", tag);
}

} // namespace wav

// A mono 16-bit WAV of a 440 Hz tone lasting `seconds`.
inline bool writeWav(const QString& path, double seconds, const WavTags& tags = {}, int sampleRate = 22050)
{
    const int samples = int(seconds * sampleRate);
    QByteArray fmt;
    wav::u16(fmt, 1); // PCM
    wav::u16(fmt, 1); // mono
    wav::u32(fmt, quint32(sampleRate));
    wav::u32(fmt, quint32(sampleRate * 2));
    wav::u16(fmt, 2);
    wav::u16(fmt, 16);
    QByteArray pcm;
    pcm.reserve(samples * 2);
    for (int i = 0; i < samples; ++i)
        wav::u16(pcm, quint16(qint16(8000 * std::sin(2 * std::numbers::pi * 440.0 * i / sampleRate))));
    const QByteArray bytes =
        riff::file("WAVE", riff::chunk("fmt ", fmt) + riff::chunk("data", pcm) + wav::tagChunk(tags));
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace vesperon::test
