#pragma once

// Fixtures shared by the MediaKit tests: a sandboxed home and a short
// Motion-JPEG AVI that Qt Multimedia can play (files and pictures come from
// Support/TestFiles.h).

#include "RiffChunks.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <Support/SettingsSandbox.h>
#include <Support/TestFiles.h>

#include <memory>

// Qt Multimedia's GStreamer backend starts PulseAudio and GLib singletons that
// live until the process ends; the leak checker of sanitizer builds is told
// to leave those system libraries alone. Read only by LeakSanitizer.
extern "C" __attribute__((used)) inline const char* __lsan_default_suppressions()
{
    return "leak:libpulse.so\nleak:libglib-2.0.so\nleak:libgstreamer-1.0.so\nleak:libgobject-2.0.so\n";
}

namespace vesperon::test {

// Points HOME and the XDG folders at a fresh temporary folder before anything
// reads them, so that no test can reach the real user's files or settings.
// Create it in initTestCase(), before the first QSettings.
class MediaSandbox {
public:
    MediaSandbox()
    {
        const QString base = m_dir.path();
        for (const char* sub : {"home", "data", "config", "cache"})
            QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
        qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(base + QStringLiteral("/cache")));
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("MediaKit"));
    }

    QString path() const { return m_dir.path(); }
    bool isValid() const { return m_dir.isValid(); }

    // Empties the user defaults and the program's folders between test functions.
    void reset() const
    {
        m_settings.reset();
        QDir(m_dir.path() + QStringLiteral("/home")).removeRecursively();
        QDir(m_dir.path() + QStringLiteral("/data")).removeRecursively();
        QDir().mkpath(m_dir.path() + QStringLiteral("/home"));
        QDir().mkpath(m_dir.path() + QStringLiteral("/data"));
    }

private:
    QTemporaryDir m_dir;
    SettingsSandbox m_settings;
};

// Writes a Motion-JPEG AVI of one frame per second, each frame filled with the
// next colour of `colors`. Enough for GStreamer's AVI demuxer and JPEG decoder.
inline bool writeMjpegAvi(const QString& path, const QList<QColor>& colors, int width = 160, int height = 120)
{
    using riff::chunk;
    using riff::list;
    using riff::u16;
    using riff::u32;

    QList<QByteArray> frames;
    for (const QColor& color : colors) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!solidImage(width, height, color).save(&buffer, "JPG"))
            return false;
        frames.append(jpeg);
    }
    const quint32 count = quint32(frames.size());

    QByteArray avih;
    u32(avih, 1000000); // microseconds per frame
    u32(avih, 0);
    u32(avih, 0);
    u32(avih, 0x10); // has index
    u32(avih, count);
    u32(avih, 0);
    u32(avih, 1);
    u32(avih, 0);
    u32(avih, quint32(width));
    u32(avih, quint32(height));
    for (int i = 0; i < 4; ++i)
        u32(avih, 0);

    QByteArray strh("vidsMJPG", 8);
    u32(strh, 0);
    u16(strh, 0);
    u16(strh, 0);
    u32(strh, 0);
    u32(strh, 1); // scale
    u32(strh, 1); // rate: one frame per second
    u32(strh, 0);
    u32(strh, count);
    u32(strh, 0);
    u32(strh, 0xffffffff);
    u32(strh, 0);
    u16(strh, 0);
    u16(strh, 0);
    u16(strh, quint16(width));
    u16(strh, quint16(height));

    QByteArray strf;
    u32(strf, 40);
    u32(strf, quint32(width));
    u32(strf, quint32(height));
    u16(strf, 1);
    u16(strf, 24);
    strf.append("MJPG", 4);
    u32(strf, quint32(width * height * 3));
    for (int i = 0; i < 4; ++i)
        u32(strf, 0);

    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    QByteArray movi;
    QByteArray idx;
    for (const QByteArray& frame : frames) {
        idx.append("00dc", 4);
        u32(idx, 0x10);                     // key frame
        u32(idx, quint32(movi.size() + 4)); // from the "movi" type
        u32(idx, quint32(frame.size()));
        movi += chunk("00dc", frame);
    }
    return writeFile(path, riff::file("AVI ", hdrl + list("movi", movi) + chunk("idx1", idx)));
}

} // namespace vesperon::test
