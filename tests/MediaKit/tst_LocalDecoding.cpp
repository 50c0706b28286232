/*
 * Plays and grabs frames from files that are really HLS or DASH descriptions, and checks that a
 * local HTTP server receives no request. The output path goes through PlayerSource and a
 * QMediaPlayer, the thumbnail path through VideoFrameGrabber, and a real clip written at the start
 * proves that both still work. Qt Test runs the slots in the order they are declared, which
 * matters here because the GStreamer restriction lasts for the whole process once applied.
 */
#include "MediaTestSupport.h"

#include <MediaKit/Probe/LocalDecoding.h>
#include <MediaKit/Probe/MediaProbe.h>
#include <MediaKit/Playback/PlayerSource.h>
#include <MediaKit/Thumbnails/VideoFrameGrabber.h>

#include <Support/StreamDescriptions.h>

#include <gst/gst.h>

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int mediaTimeoutMs = 15000;

// An output's player: sound and picture attached before the source, as the outputs do.
struct Player {
    // The connections below capture this. The Qt members cannot be copied or moved, so a Player
    // stays at one address and the pointer remains valid as long as it lives.
    QMediaPlayer player;
    QAudioOutput audio;
    QVideoSink sink;
    int frames = 0;
    bool failed = false;

    Player()
    {
        audio.setMuted(true);
        player.setAudioOutput(&audio);
        player.setVideoSink(&sink);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [this](const QVideoFrame& frame) {
            // A sink can also report an invalid frame, for example when its picture is cleared.
            // Skipping those makes a count of 0 mean that no picture was decoded.
            if (frame.isValid())
                ++frames;
        });
        QObject::connect(&player, &QMediaPlayer::errorOccurred, &player, [this] { failed = true; });
        // Refusal may show up as an error or as a media status, so either one sets failed and the
        // tests wait on a single flag.
        QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &player, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::InvalidMedia)
                failed = true;
        });
    }
};

} // namespace

// Every player of the program reads the one local file it was given: a file
// that turns out to describe a network stream is refused by the decoder, and
// nothing it names is ever fetched; a real clip still plays.
class tst_LocalDecoding : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("색 세 가지.avi"));
        QVERIFY(writeMjpegAvi(m_clip, {Qt::red, Qt::green, Qt::blue}));
    }

    void aStreamDescriptionNamedAsVideoIsNeverFollowed_data()
    {
        // The kind selects the text written to the file, while the name gives it a video ending
        // that does not match. The background flag selects the frame grabber when true and a
        // playing Player when false.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("background");
        // Three descriptions on two paths make six rows; addRow fills in %s, giving names such as
        // "HLS playlist as .mp4, thumbnail".
        for (const bool background : {false, true}) {
            const char* work = background ? "thumbnail" : "output";
            QTest::addRow("HLS playlist as .mp4, %s", work) << "hls"
                                                            << "배경.mp4" << background;
            QTest::addRow("HLS variant list as .mov, %s", work) << "hls variants"
                                                                << "loop.mov" << background;
            QTest::addRow("DASH manifest as .mp4, %s", work) << "dash"
                                                             << "clip.mp4" << background;
        }
    }

    void aStreamDescriptionNamedAsVideoIsNeverFollowed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, background);
        FakeHttpServer server;
        QVERIFY(server.listening);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeFile(path, streamDescription(kind, server)));
        const QUrl url = QUrl::fromLocalFile(path);
        // What the media library's probe already says of it.
        QVERIFY(!MediaProbe::accepts(url));

        if (background) {
            const QFuture<QImage> grabbed = VideoFrameGrabber::grab(url, 160);
            // The grab runs while the server is watched. Requests are checked before waiting for
            // the result, so a fetch is reported with its trace rather than as a timeout, and
            // again at the end to catch one made in the meantime.
            waitForQuiet(server);
            QVERIFY2(server.requests.isEmpty(), qPrintable(requestTrace(server)));
            QTRY_VERIFY_WITH_TIMEOUT(grabbed.isFinished(), mediaTimeoutMs);
            // A refused file still finishes the future, with a null image, so whoever waits for a
            // thumbnail is not left hanging.
            QVERIFY(grabbed.result().isNull());
        } else {
            Player p;
            PlayerSource::set(p.player, url);
            p.player.play();
            waitForQuiet(server);
            QVERIFY2(server.requests.isEmpty(), qPrintable(requestTrace(server)));
            QTRY_VERIFY_WITH_TIMEOUT(p.failed, mediaTimeoutMs);
            QCOMPARE(p.frames, 0);
        }
        QVERIFY2(server.requests.isEmpty(), qPrintable(requestTrace(server)));
    }

    // An address is never handed to a player, not even one on this machine.
    void aRemoteAddressIsNeverOpened()
    {
        FakeHttpServer server;
        QVERIFY(server.listening);
        Player p;
        PlayerSource::set(p.player, server.url(QStringLiteral("/clip.webm")));
        p.player.play();
        // The source stays empty after set, so the play call above had nothing to open. This is
        // checked before the server, as it shows the address was dropped and not merely slow to be
        // fetched.
        QVERIFY(p.player.source().isEmpty());
        waitForQuiet(server);
        QVERIFY2(server.requests.isEmpty(), qPrintable(requestTrace(server)));
        QCOMPARE(p.frames, 0);
    }

    // The same paths still play what is a video.
    void aRealClipStillPlays()
    {
        const QUrl url = QUrl::fromLocalFile(m_clip);
        QVERIFY(MediaProbe::accepts(url));
        Player p;
        PlayerSource::set(p.player, url);
        p.player.play();
        // Waiting for a frame, not just for a playing state, proves that demuxer and decoder were
        // both still allowed.
        QTRY_VERIFY_WITH_TIMEOUT(p.frames > 0, mediaTimeoutMs);
        QVERIFY(!p.failed);

        const QFuture<QImage> grabbed = VideoFrameGrabber::grab(url, 160);
        QTRY_VERIFY_WITH_TIMEOUT(grabbed.isFinished(), mediaTimeoutMs);
        QVERIFY(!grabbed.result().isNull());
    }

    // Last: asking applies the restriction, which the players above must have applied themselves.
    void noElementThatReachesTheNetworkIsPlugged_data()
    {
        QTest::addColumn<QByteArray>("factory");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("HLS demuxer") << QByteArray("hlsdemux2") << false;
        QTest::newRow("DASH demuxer") << QByteArray("dashdemux2") << false;
        QTest::newRow("Smooth Streaming demuxer") << QByteArray("mssdemux2") << false;
        QTest::newRow("HTTP source") << QByteArray("souphttpsrc") << false;
        QTest::newRow("RTP depayloader") << QByteArray("rtpvp8depay") << false;
        // An unknown name answers false just like a forbidden one, so the false rows also pass
        // where a plugin is not installed. The true rows need their plugins present.
        QTest::newRow("no such element") << QByteArray("vesperon-no-such-element") << false;
        QTest::newRow("AVI demuxer") << QByteArray("avidemux") << true;
        QTest::newRow("MP4 demuxer") << QByteArray("qtdemux") << true;
        QTest::newRow("Matroska demuxer") << QByteArray("matroskademux") << true;
        QTest::newRow("JPEG decoder") << QByteArray("jpegdec") << true;
    }

    void noElementThatReachesTheNetworkIsPlugged()
    {
        QFETCH(QByteArray, factory);
        QFETCH(bool, allowed);
        QCOMPARE(LocalDecoding::mayDecodeWith(factory.constData()), allowed);
    }

    // The installed JACK and OpenAL sinks, where present, are never an automatic sound output's choice.
    void noAutomaticSoundOutputIsJackOrOpenAl_data()
    {
        QTest::addColumn<QByteArray>("factory");
        QTest::newRow("JACK") << QByteArray("jackaudiosink");
        QTest::newRow("OpenAL") << QByteArray("openalsink");
    }

    void noAutomaticSoundOutputIsJackOrOpenAl()
    {
        QFETCH(QByteArray, factory);
        // Applied here explicitly so that the test also holds when it is run alone, with no player
        // made before it.
        LocalDecoding::enforce();
        GstPluginFeature* sink = gst_registry_lookup_feature(gst_registry_get(), factory.constData());
        if (!sink)
            QSKIP("not installed here");
        // The lookup returns a reference of our own, so the rank is read before that reference is
        // given back.
        const guint rank = gst_plugin_feature_get_rank(sink);
        gst_object_unref(sink);
        // The automatic sink considers only elements of at least marginal rank, so rank none keeps
        // this one out of its choice.
        QCOMPARE(rank, guint(GST_RANK_NONE));
    }
};

QTEST_MAIN(tst_LocalDecoding)

#include "tst_LocalDecoding.moc"
