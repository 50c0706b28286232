#include "AudioFixtures.h"
#include "MediaTestSupport.h"

#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/Audio/QtAudioBackend.h>

#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

// The music player through Qt Multimedia itself, with files made here.
class tst_QtAudioBackend : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Without a sound card GStreamer still plays, to no device; only a machine
    // without the WAV decoder or any audio sink cannot, and that is skipped.
    void playsAShortFileToItsEnd()
    {
        const QString path = m_dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeWav(path, 0.6));
        const auto item = MediaItem::make(QUrl::fromLocalFile(path));
        QVERIFY(item);

        double longest = 0;
        QList<AudioEngine::Error> failures;
        AudioEngine engine(std::make_unique<QtAudioBackend>());
        connect(&engine, &AudioEngine::durationChanged, this, [&] { longest = std::max(longest, engine.duration()); });
        connect(&engine, &AudioEngine::playbackFailed, this,
                [&failures](const AudioEngine::Error& error) { failures.append(error); });
        engine.setQueue({*item}, 0);
        engine.play(false);
        QVERIFY(engine.isPlaying());

        // Under "off" the last track ending, or failing, releases the player.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isPlaying(), 15000);
        if (!failures.isEmpty())
            QSKIP(qPrintable(QStringLiteral("Qt Multimedia has no audio path here: ") + failures.first().reason()));
        QCOMPARE(engine.currentIndex(), std::optional(0));
        QVERIFY(longest > 0.4 && longest < 0.8);
    }

    // The operator may seek or pause the moment a track starts: both wait for
    // the file to load, read back as asked meanwhile, and then hold.
    void aSeekAndPauseBeforeLoadingAreKept()
    {
        const QString path = m_dir.filePath(QStringLiteral("long tone.wav"));
        QVERIFY(writeWav(path, 4.0));
        QtAudioBackend backend;
        const std::unique_ptr<AudioPlayer> player = backend.makePlayer(QUrl::fromLocalFile(path));
        player->play();
        player->seek(2.5);
        player->pause();
        player->setOutputDevice(QStringLiteral("a device that is not there"));
        QCOMPARE(player->position(), 2.5);

        QTRY_VERIFY_WITH_TIMEOUT(player->duration().has_value(), 15000);
        QTest::qWait(300);
        QCOMPARE(player->position(), 2.5);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 2.5, 15000);
    }

    // Needs no sound device: the file is refused while it is being opened.
    void aFileThatCannotBePlayedIsReported()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.mp3"));
        QVERIFY(writeFile(path, QByteArray(4096, '\x5a')));
        const auto item = MediaItem::make(QUrl::fromLocalFile(path));
        QVERIFY(item);

        QList<AudioEngine::Error> failures;
        AudioEngine engine(std::make_unique<QtAudioBackend>());
        connect(&engine, &AudioEngine::playbackFailed, this,
                [&failures](const AudioEngine::Error& error) { failures.append(error); });
        engine.setQueue({*item}, 0);
        engine.play(false);

        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 15000);
        QCOMPARE(failures.at(0).itemName(), QStringLiteral("broken"));
        QVERIFY(!engine.isPlaying());
        QCOMPARE(engine.currentIndex(), std::optional(0));
    }
};

QTEST_GUILESS_MAIN(tst_QtAudioBackend)
#include "tst_QtAudioBackend.moc"
