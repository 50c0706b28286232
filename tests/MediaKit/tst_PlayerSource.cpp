#include "MediaTestSupport.h"

#include <MediaKit/Playback/PlayerSource.h>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// A player with both outputs attached before its source, as the output views
// attach them: the case in which Qt 6.4 flushes the new pipeline from inside setSource.
struct Player {
    QMediaPlayer player;
    QAudioOutput audio;
    QVideoSink sink;
    int frames = 0;
    QColor lastColor;

    Player()
    {
        audio.setMuted(true);
        player.setAudioOutput(&audio);
        player.setVideoSink(&sink);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [this](const QVideoFrame& frame) {
            if (!frame.isValid())
                return;
            ++frames;
            const QImage image = frame.toImage();
            if (!image.isNull())
                lastColor = image.pixelColor(image.width() / 2, image.height() / 2);
        });
    }
};

bool isNear(const QColor& seen, const QColor& expected)
{
    // JPEG shifts colours a little.
    return std::abs(seen.red() - expected.red()) < 40 && std::abs(seen.green() - expected.green()) < 40 &&
           std::abs(seen.blue() - expected.blue()) < 40;
}

constexpr int mediaTimeoutMs = 15000;

} // namespace

// The players' gated file source: nothing of the file reaches the pipeline
// before its gate opens, and once open it plays, seeks and fails as a file does.
class tst_PlayerSource : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("three colours.avi"));
        QVERIFY(writeMjpegAvi(m_clip, {Qt::red, Qt::green, Qt::blue}));
    }

    void fileUrlComesBack_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("gated");
        QTest::newRow("file") << QUrl::fromLocalFile(QStringLiteral("/media/loop.webm")) << true;
        QTest::newRow("Korean name with spaces")
            << QUrl::fromLocalFile(QStringLiteral("/예배/배경 영상 1.mp4")) << true;
        QTest::newRow("query and fragment characters in the name")
            << QUrl::fromLocalFile(QStringLiteral("/clips/what?#100%.mov")) << true;
        QTest::newRow("remote") << QUrl(QStringLiteral("https://example.com/a.mp4?gate=3")) << false;
        QTest::newRow("empty") << QUrl() << false;
    }

    // The player names the gated URL as its source; whoever probes the file gets the file back.
    void fileUrlComesBack()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, gated);
        const QUrl through = PlayerSource::closedGate(url);
        QCOMPARE(through != url, gated);
        QCOMPARE(PlayerSource::fileUrl(through), url);
        PlayerSource::open(through);
    }

    // The guarantee the fix rests on: with the gate closed the decoder finds no
    // stream, so no output can be linked from a streaming thread while setSource runs.
    void nothingIsReadBeforeTheGateOpens()
    {
        Player p;
        const QUrl gated = PlayerSource::closedGate(QUrl::fromLocalFile(m_clip));
        p.player.setSource(gated);
        p.player.play();
        QTest::qWait(500);
        QCOMPARE(p.player.mediaStatus(), QMediaPlayer::LoadingMedia);
        QVERIFY(!p.player.hasVideo());
        QCOMPARE(p.frames, 0);

        PlayerSource::open(gated);
        QTRY_VERIFY_WITH_TIMEOUT(p.frames > 0, mediaTimeoutMs);
        QVERIFY(p.player.hasVideo());
        QVERIFY2(isNear(p.lastColor, Qt::red), qPrintable(p.lastColor.name()));
    }

    // set() opens the gate itself; a seek reads from where it points.
    void playsAndSeeksOnceSet()
    {
        Player p;
        PlayerSource::set(p.player, QUrl::fromLocalFile(m_clip));
        QCOMPARE(PlayerSource::fileUrl(p.player.source()), QUrl::fromLocalFile(m_clip));
        p.player.pause();
        QTRY_VERIFY_WITH_TIMEOUT(p.player.mediaStatus() == QMediaPlayer::LoadedMedia ||
                                     p.player.mediaStatus() == QMediaPlayer::BufferedMedia,
                                 mediaTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(isNear(p.lastColor, Qt::red), mediaTimeoutMs);
        QVERIFY(p.player.duration() > 2500);

        p.player.setPosition(2500);
        QTRY_VERIFY_WITH_TIMEOUT(isNear(p.lastColor, Qt::blue), mediaTimeoutMs);
    }

    // A read waiting at a gate that never opens lets go when the player stops:
    // neither a new source nor the player's end may wait for the gate.
    void aClosedGateNeverHoldsTheMainThread()
    {
        auto p = std::make_unique<Player>();
        const QUrl gated = PlayerSource::closedGate(QUrl::fromLocalFile(m_clip));
        p->player.setSource(gated);
        p->player.play();
        QTest::qWait(200);
        p->player.setSource(gated);
        p->player.setSource(QUrl());
        QCOMPARE(p->player.mediaStatus(), QMediaPlayer::NoMedia);
        p->player.setSource(gated);
        p.reset();
        PlayerSource::open(gated);
    }

    void aMissingFileIsInvalidMedia()
    {
        Player p;
        int errors = 0;
        connect(&p.player, &QMediaPlayer::errorOccurred, this, [&errors] { ++errors; });
        PlayerSource::set(p.player, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.webm"))));
        p.player.play();
        QTRY_COMPARE_WITH_TIMEOUT(p.player.mediaStatus(), QMediaPlayer::InvalidMedia, mediaTimeoutMs);
        QVERIFY(errors > 0);
        QCOMPARE(p.frames, 0);
    }
};

QTEST_MAIN(tst_PlayerSource)

#include "tst_PlayerSource.moc"
