#pragma once

// The little-endian chunk form that WAV and AVI files share, for files made at
// test time.

#include <QByteArray>
#include <QtEndian>

namespace vesperon::test::riff {

inline void u32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void u16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// A chunk is padded to an even size; the size field counts only the data.
inline QByteArray chunk(const char* id, const QByteArray& data)
{
    QByteArray out(id, 4);
    u32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2)
        out.append('\0');
    return out;
}

inline QByteArray list(const char* type, const QByteArray& data)
{
    return chunk("LIST", QByteArray(type, 4) + data);
}

// The whole file: "RIFF", its size and the form ("WAVE", "AVI ") with its chunks.
inline QByteArray file(const char* form, const QByteArray& chunks)
{
    return chunk("RIFF", QByteArray(form, 4) + chunks);
}

} // namespace vesperon::test::riff
