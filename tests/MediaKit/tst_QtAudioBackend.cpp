#include "AudioFixtures.h"
#include "MediaTestSupport.h"

#include <MediaKit/AudioEngine.h>
#include <MediaKit/QtAudioBackend.h>

#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

// The music player through Qt Multimedia itself, with files made here.
class tst_QtAudioBackend : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static void requireAudioPath()
    {
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("this machine has no audio output device, so Qt Multimedia has nowhere to play sound");
    }

private slots:
    void playsAShortFileToItsEnd()
    {
        requireAudioPath();
        const QString path = m_dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeWav(path, 0.6));
        const auto item = MediaItem::make(QUrl::fromLocalFile(path));
        QVERIFY(item);

        double longest = 0;
        AudioEngine engine(std::make_unique<QtAudioBackend>());
        QSignalSpy failed(&engine, &AudioEngine::playbackFailed);
        connect(&engine, &AudioEngine::durationChanged, this, [&] { longest = std::max(longest, engine.duration()); });
        engine.setQueue({*item}, 0);
        engine.play(false);
        QVERIFY(engine.isPlaying());

        // Under "off" the last track ending releases the player.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isPlaying(), 15000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(engine.currentIndex(), std::optional(0));
        QVERIFY(longest > 0.4 && longest < 0.8);
    }

    void aFileThatCannotBePlayedIsReported()
    {
        requireAudioPath();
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
