#pragma once

// Files that are text, not video, whatever their name says: each describes a
// network stream (an HLS playlist, an HLS variant list or a DASH manifest)
// whose parts lie on the test's own server, so a player that follows it
// reaches out and the server counts the request. For the tests that prove no
// player of the program ever fetches what such a file names.

#include "FakeHttpServer.h"

#include <QElapsedTimer>
#include <QString>
#include <QTest>

namespace vesperon::test {

// kind: "hls", "hls variants" or "dash".
inline QByteArray streamDescription(const QString& kind, const FakeHttpServer& server)
{
    const QByteArray base = server.url(QStringLiteral("/")).toEncoded();
    if (kind == QLatin1String("hls"))
        return "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10.0,\n" + base +
               "segment0.ts\n#EXT-X-ENDLIST\n";
    if (kind == QLatin1String("hls variants"))
        return "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1280000,RESOLUTION=640x360\n" + base +
               "low/index.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2560000,RESOLUTION=1280x720\n" + base + "high/index.m3u8\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" mediaPresentationDuration=\"PT10S\" "
           "minBufferTime=\"PT2S\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n"
           "<BaseURL>" +
           base +
           "</BaseURL>\n<Period><AdaptationSet mimeType=\"video/mp4\" segmentAlignment=\"true\">"
           "<Representation id=\"v\" bandwidth=\"1000000\" width=\"640\" height=\"360\" codecs=\"avc1.42c01e\">"
           "<BaseURL>video.mp4</BaseURL><SegmentBase indexRange=\"0-999\"><Initialization range=\"0-499\"/>"
           "</SegmentBase></Representation></AdaptationSet></Period>\n</MPD>\n";
}

// How long a player is given to reach out after it was told to play: a
// streaming demuxer asks for its playlist's first segment well within this.
constexpr int streamQuietMs = 3000;

// Waits streamQuietMs, or less when the server was reached earlier.
inline void waitForQuiet(const FakeHttpServer& server)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < streamQuietMs && server.requests.isEmpty())
        QTest::qWait(50);
}

// The requests the server saw, for a failure message.
inline QString requestTrace(const FakeHttpServer& server)
{
    return server.trace().join(QLatin1Char(','));
}

} // namespace vesperon::test
