#pragma once

// Media made by the tests themselves with GStreamer's command line tool
// (gstreamer1.0-tools, with the vp8 and wav elements of the base and good
// plug-ins): nothing is read from outside the test's own folder.

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vesperon::test {

inline bool clipMakerAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty();
}

// Runs one gst-launch-1.0 pipeline that ends in a file sink at `path`; false
// when the tool failed or wrote nothing.
inline bool launchIntoFile(const QStringList& pipeline, const QString& path)
{
    QProcess gst;
    QStringList arguments{QStringLiteral("-q")};
    arguments << pipeline << QStringLiteral("!") << QStringLiteral("filesink")
              << QStringLiteral("location=%1").arg(path);
    gst.start(QStringLiteral("gst-launch-1.0"), arguments);
    return gst.waitForFinished(60000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0 &&
           QFileInfo(path).size() > 0;
}

// A VP8 clip in WebM of one videotestsrc pattern ("smpte", "red", "ball", …),
// `frames` frames at 30 per second.
inline bool makeVideoClip(const QString& path, int frames, const QString& pattern = QStringLiteral("smpte"),
                          int width = 320, int height = 180)
{
    return launchIntoFile({QStringLiteral("videotestsrc"), QStringLiteral("pattern=%1").arg(pattern),
                           QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("!"),
                           QStringLiteral("video/x-raw,width=%1,height=%2,framerate=30/1").arg(width).arg(height),
                           QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("deadline=1"),
                           QStringLiteral("!"), QStringLiteral("webmmux")},
                          path);
}

// A WAV file of a sine tone lasting `seconds`, 44.1 kHz mono.
inline bool makeToneFile(const QString& path, int seconds)
{
    // 1,024 samples per buffer by default.
    const int buffers = (seconds * 44100 + 1023) / 1024;
    return launchIntoFile({QStringLiteral("audiotestsrc"), QStringLiteral("num-buffers=%1").arg(buffers),
                           QStringLiteral("samplesperbuffer=1024"), QStringLiteral("!"),
                           QStringLiteral("audio/x-raw,rate=44100,channels=1"), QStringLiteral("!"),
                           QStringLiteral("wavenc")},
                          path);
}

} // namespace vesperon::test
