#include "MediaTestSupport.h"

#include <MediaKit/Playback/PlayerCommands.h>
#include <MediaKit/Playback/PlayerSource.h>

#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int mediaTimeoutMs = 15000;
// One picture a second: red for 0–3 s, green for 4–7 s, blue for 8–11 s.
constexpr qint64 greenMs = 5000;
constexpr qint64 blueMs = 9000;

// A player with both outputs attached before its source, as the output views attach them.
struct Player {
    QMediaPlayer player;
    QAudioOutput audio;
    QVideoSink sink;
    PlayerCommands commands{player, &audio};
    QColor lastColor;
    // Positions the player itself announced: Qt announces every seek it takes.
    QList<qint64> announcedMs;

    Player()
    {
        audio.setMuted(true);
        player.setAudioOutput(&audio);
        player.setVideoSink(&sink);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [this](const QVideoFrame& frame) {
            const QImage image = frame.isValid() ? frame.toImage() : QImage();
            if (!image.isNull())
                lastColor = image.pixelColor(image.width() / 2, image.height() / 2);
        });
        QObject::connect(&player, &QMediaPlayer::positionChanged, &player,
                         [this](qint64 positionMs) { announcedMs.append(positionMs); });
    }
};

bool isNear(const QColor& seen, const QColor& expected)
{
    // JPEG shifts colours a little.
    return std::abs(seen.red() - expected.red()) < 40 && std::abs(seen.green() - expected.green()) < 40 &&
           std::abs(seen.blue() - expected.blue()) < 40;
}

// "seek:5000 pause play restart device", as an operator might press them.
void perform(PlayerCommands& commands, const QString& calls)
{
    for (const QString& call : calls.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (call.startsWith(QLatin1String("seek:")))
            commands.setPosition(call.mid(5).toLongLong());
        else if (call == QLatin1String("pause"))
            commands.pause();
        else if (call == QLatin1String("play"))
            commands.play();
        else if (call == QLatin1String("restart")) {
            commands.setPosition(0);
            commands.play();
        } else if (call == QLatin1String("device"))
            commands.setDevice(QMediaDevices::defaultAudioOutput());
        else
            QFAIL(qPrintable(QStringLiteral("unknown call ") + call));
    }
}

} // namespace

// Calls that would seek a player still linking its decoder's outputs wait
// until it has loaded; the latest of each is then applied, and reads back as
// asked meanwhile.
class tst_PlayerCommands : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("twelve seconds.avi"));
        QList<QColor> colors;
        for (const QColor& color : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
            colors << color << color << color << color;
        QVERIFY(writeMjpegAvi(m_clip, colors));
    }

    void heldUntilLoaded_data()
    {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<qint64>("shownWhileLoadingMs");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<QColor>("color");
        QTest::newRow("seek") << QStringLiteral("seek:5000") << greenMs << true << QColor(Qt::green);
        QTest::newRow("the last of two seeks")
            << QStringLiteral("seek:9000 seek:5000") << greenMs << true << QColor(Qt::green);
        QTest::newRow("restart after a seek")
            << QStringLiteral("seek:9000 restart") << qint64(0) << true << QColor(Qt::red);
        QTest::newRow("seek after a restart")
            << QStringLiteral("restart seek:9000") << blueMs << true << QColor(Qt::blue);
        QTest::newRow("pause") << QStringLiteral("pause") << qint64(0) << false << QColor(Qt::red);
        QTest::newRow("seek, then pause") << QStringLiteral("seek:9000 pause") << blueMs << false << QColor(Qt::blue);
        QTest::newRow("pause, then play") << QStringLiteral("pause play") << qint64(0) << true << QColor(Qt::red);
        QTest::newRow("restart after a pause")
            << QStringLiteral("pause seek:5000 restart") << qint64(0) << true << QColor(Qt::red);
        QTest::newRow("device change, then seek")
            << QStringLiteral("device seek:9000") << blueMs << true << QColor(Qt::blue);
    }

    // With the gate closed the player stays loading for as long as the test
    // likes: nothing of the calls may reach it, and once it loads their
    // outcome is exactly what was asked.
    void heldUntilLoaded()
    {
        QFETCH(QString, calls);
        QFETCH(qint64, shownWhileLoadingMs);
        QFETCH(bool, plays);
        QFETCH(QColor, color);

        Player p;
        const QUrl gated = PlayerSource::closedGate(QUrl::fromLocalFile(m_clip));
        p.player.setSource(gated);
        p.commands.play();
        QCOMPARE(p.player.mediaStatus(), QMediaPlayer::LoadingMedia);
        p.announcedMs.clear();

        perform(p.commands, calls);
        QTest::qWait(300);
        QCOMPARE(p.player.mediaStatus(), QMediaPlayer::LoadingMedia);
        QVERIFY(!p.commands.hasLoaded());
        QVERIFY2(std::ranges::all_of(p.announcedMs, [](qint64 ms) { return ms == 0; }),
                 "a position reached the loading player");
        // Qt's pause of a loading player is a flush too: the player itself still plays.
        QCOMPARE(p.player.playbackState(), QMediaPlayer::PlayingState);
        QCOMPARE(p.commands.position(), shownWhileLoadingMs);
        QCOMPARE(p.commands.playbackState(), plays ? QMediaPlayer::PlayingState : QMediaPlayer::PausedState);

        PlayerSource::open(gated);
        QTRY_VERIFY_WITH_TIMEOUT(p.commands.hasLoaded(), mediaTimeoutMs);
        QVERIFY(!p.commands.hasHeldCalls());
        QCOMPARE(p.player.playbackState(), plays ? QMediaPlayer::PlayingState : QMediaPlayer::PausedState);
        QTRY_VERIFY2_WITH_TIMEOUT(isNear(p.lastColor, color), qPrintable(p.lastColor.name()), mediaTimeoutMs);
        if (!plays) {
            // Play reached the player while it loaded; the held pause comes a
            // turn after it has loaded, so a moment of play may pass first,
            // and then none.
            const qint64 pausedAtMs = p.player.position();
            QVERIFY2(pausedAtMs >= shownWhileLoadingMs && pausedAtMs < shownWhileLoadingMs + 500,
                     qPrintable(QString::number(pausedAtMs)));
            QTest::qWait(300);
            QCOMPARE(p.player.position(), pausedAtMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(p.player.position() > shownWhileLoadingMs, mediaTimeoutMs);
            QVERIFY(p.player.position() < shownWhileLoadingMs + 3000);
        }
        // Once loaded, calls go straight through.
        p.commands.setPosition(blueMs);
        QVERIFY(!p.commands.hasHeldCalls());
        QTRY_VERIFY2_WITH_TIMEOUT(isNear(p.lastColor, Qt::blue), qPrintable(p.lastColor.name()), mediaTimeoutMs);
    }

    // Seen by whoever follows the transport: a held pause reads back at once.
    void aHeldPauseIsReported()
    {
        Player p;
        QList<QMediaPlayer::PlaybackState> reported;
        connect(&p.commands, &PlayerCommands::playbackStateChanged, this,
                [&reported](QMediaPlayer::PlaybackState state) { reported.append(state); });
        const QUrl gated = PlayerSource::closedGate(QUrl::fromLocalFile(m_clip));
        p.player.setSource(gated);
        p.commands.play();
        p.commands.pause();
        p.commands.play();
        p.commands.pause();
        const QList<QMediaPlayer::PlaybackState> expected{QMediaPlayer::PlayingState, QMediaPlayer::PausedState,
                                                          QMediaPlayer::PlayingState, QMediaPlayer::PausedState};
        QCOMPARE(reported, expected);
        PlayerSource::open(gated);
        QTRY_VERIFY_WITH_TIMEOUT(p.commands.hasLoaded(), mediaTimeoutMs);
        QCOMPARE(p.player.playbackState(), QMediaPlayer::PausedState);
        // Applying the held pause is no change to anyone following.
        QCOMPARE(reported, expected);
    }

    // A file that cannot be opened never loads: what was held goes, nothing crashes,
    // and the player reads back as it is.
    void aPlayerThatFailsDropsWhatWasHeld()
    {
        Player p;
        p.commands.setSource(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.avi"))));
        p.commands.play();
        perform(p.commands, QStringLiteral("seek:5000 pause device"));
        QVERIFY(p.commands.hasHeldCalls());
        QTRY_COMPARE_WITH_TIMEOUT(p.player.mediaStatus(), QMediaPlayer::InvalidMedia, mediaTimeoutMs);
        QVERIFY(!p.commands.hasHeldCalls());
        QVERIFY(!p.commands.hasLoaded());
        QCOMPARE(p.commands.position(), p.player.position());
        QCOMPARE(p.commands.playbackState(), p.player.playbackState());
        QTest::qWait(100);
        QCOMPARE(p.player.mediaStatus(), QMediaPlayer::InvalidMedia);
    }

    // Calls held for a source that was replaced before it loaded wait for the
    // next source, and are applied once that one has loaded.
    void heldCallsWaitForTheNextSource()
    {
        Player p;
        const QUrl gated = PlayerSource::closedGate(QUrl::fromLocalFile(m_clip));
        p.player.setSource(gated);
        p.commands.setPosition(blueMs);
        p.commands.pause();
        p.commands.setSource(QUrl());
        QVERIFY(p.commands.hasHeldCalls());
        PlayerSource::open(gated);
        p.commands.setSource(QUrl::fromLocalFile(m_clip));
        QTRY_VERIFY_WITH_TIMEOUT(p.commands.hasLoaded(), mediaTimeoutMs);
        QCOMPARE(p.player.playbackState(), QMediaPlayer::PausedState);
        QTRY_VERIFY2_WITH_TIMEOUT(isNear(p.lastColor, Qt::blue), qPrintable(p.lastColor.name()), mediaTimeoutMs);
    }
};

QTEST_MAIN(tst_PlayerCommands)

#include "tst_PlayerCommands.moc"
