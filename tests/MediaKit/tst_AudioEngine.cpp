/*
 * Drives an AudioEngine through a fake backend and checks its queue, transport, fades, volume,
 * output routing and error handling. The test and the backend share one FakeAudioWorld: the
 * engine's calls end up in the fake player, which records volumes, seeks and routing, and the test
 * uses the same player to simulate position, end of track and failure. The world's made list gains
 * an entry for each loaded track, which is how tests tell a reload from a restart. Fades and time
 * sampling need the event loop, so those tests wait with the QTRY macros.
 */
#include "FakeAudioBackend.h"

#include <MediaKit/Audio/AudioEngine.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace vesperon;
using namespace vesperon::test;
using RepeatMode = AudioEngine::RepeatMode;

// The macro specialises a Qt template and has to stand at global scope. It lets the repeat mode
// travel through addColumn and QFETCH.
Q_DECLARE_METATYPE(vesperon::AudioEngine::RepeatMode)

namespace {

// Builds an item from its name alone: "a" becomes /music/a.mp3, and any kind other than audio gets
// .mp4, pictures included. Size and date are constant, so two calls with the same arguments give
// equal items, which the equal-queue test and the URL comparisons rely on.
MediaItem itemNamed(const QString& name, MediaCue::Kind kind = MediaCue::Kind::audio)
{
    const QString path = QStringLiteral("/music/") + name + (kind == MediaCue::Kind::audio ? ".mp3" : ".mp4");
    return MediaItem{path, QUrl::fromLocalFile(path), name, kind, 1000, MediaItem::distantPast()};
}

QList<MediaItem> threeTracks()
{
    return {itemNamed("a"), itemNamed("b"), itemNamed("c")};
}

// Names of the queue, for compact comparisons.
QString names(const QList<MediaItem>& items)
{
    QStringList out;
    for (const MediaItem& item : items)
        out << item.name;
    return out.join(',');
}

// What transport() can do to a playing track. The first comes from the player, the other two are
// calls on the engine.
enum class Event { itemEnds, next, previous };

} // namespace

// Stands after the unnamed namespace is closed, because the specialisation must be at global scope
// while the enum stays local to this test.
Q_DECLARE_METATYPE(Event)

class tst_AudioEngine : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeAudioWorld> m_world;
    // Declared after the world, so it is also destroyed before it if the test object goes away
    // without cleanup.
    std::unique_ptr<AudioEngine> m_engine;

    // Gives null while no track is loaded; many tests use that to check that the engine has
    // released its player. The pointer can change with each load, so fetch it again after next(),
    // previous() or a removal.
    FakeAudioPlayer* player() const { return m_world->player(); }

private slots:
    // Qt Test runs this before each test function and again before each data row, so a row starts
    // with an empty queue, default settings and an empty made list.
    void init()
    {
        m_world = std::make_shared<FakeAudioWorld>();
        m_engine = std::make_unique<AudioEngine>(std::make_unique<FakeAudioBackend>(m_world));
    }
    void cleanup() { m_engine.reset(); }

    void defaults()
    {
        QCOMPARE(m_engine->volume(), 0.8);
        QCOMPARE(m_engine->fadeDuration(), 2.0);
        QCOMPARE(m_engine->repeatMode(), RepeatMode::off);
        QVERIFY(!m_engine->currentIndex());
        QVERIFY(!m_engine->currentItem());
        QVERIFY(!m_engine->isPlaying());
    }

    void repeatModeRawValuesAndLabels()
    {
        // The order of allCases matters here, since the loop below pairs its entries by index with
        // the words and the labels.
        QCOMPARE(RepeatModes::allCases(), (QList<RepeatMode>{RepeatMode::off, RepeatMode::one, RepeatMode::all}));
        const QStringList raw{"off", "one", "all"};
        const QStringList labels{"반복 없음", "한 곡 반복", "전체 반복"};
        for (int i = 0; i < 3; ++i) {
            const RepeatMode mode = RepeatModes::allCases().at(i);
            QCOMPARE(RepeatModes::table.word(mode), raw.at(i));
            // Word and mode must convert both ways, so a stored word brings back the same mode.
            QCOMPARE(RepeatModes::table.fromWord(raw.at(i)), std::optional(mode));
            QCOMPARE(RepeatModes::label(mode), labels.at(i));
        }
        // The lookup is exact: a different case or an empty word gives no mode instead of falling
        // back to off.
        QVERIFY(!RepeatModes::table.fromWord(u"Off"));
        QVERIFY(!RepeatModes::table.fromWord(u""));
    }

    void setQueue_data()
    {
        QTest::addColumn<QList<MediaItem>>("items");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("index"); // -1: none

        const MediaItem video = itemNamed("v", MediaCue::Kind::video);
        const MediaItem picture = itemNamed("p", MediaCue::Kind::image);
        // The start index counts in the filtered queue. Video and picture drop out of v,a,p,b,
        // leaving a,b, and start 1 then means b; as a position in the unfiltered list it would
        // have meant a, at index 0.
        QTest::newRow("keeps audio in order")
            << QList{video, itemNamed("a"), picture, itemNamed("b")} << 1 << "a,b" << 1;
        QTest::newRow("no audio") << QList{video, picture} << 0 << "" << -1;
        // A start outside the queue is clamped to its nearest end: -3 becomes 0, and 3 with three
        // tracks becomes 2.
        QTest::newRow("negative start") << threeTracks() << -3 << "a,b,c" << 0;
        QTest::newRow("start past the end") << threeTracks() << 3 << "a,b,c" << 2;
    }
    void setQueue()
    {
        QFETCH(QList<MediaItem>, items);
        QFETCH(int, start);
        QFETCH(QString, queue);
        QFETCH(int, index);

        // An older queue is playing first, so the row also proves that a new queue stops playback
        // and releases the player, even when no audio is left in it.
        m_engine->setQueue({itemNamed("old")}, 0);
        m_engine->play(false);
        QVERIFY(m_engine->isPlaying());

        m_engine->setQueue(items, start);
        QCOMPARE(names(m_engine->queue()), queue);
        QCOMPARE(m_engine->currentIndex(), index < 0 ? std::nullopt : std::optional(index));
        QVERIFY(!m_engine->isPlaying());
        QVERIFY(!player());
    }

    void setQueueWithAnEqualQueueIsSilent()
    {
        // The second call passes a separately built but equal list, so the comparison is by value.
        // The spy is created after the first call and must stay at 0.
        m_engine->setQueue(threeTracks(), 0);
        QSignalSpy spy(m_engine.get(), &AudioEngine::queueChanged);
        m_engine->setQueue(threeTracks(), 0);
        QCOMPARE(spy.count(), 0);
    }

    void enqueue()
    {
        QSignalSpy changed(m_engine.get(), &AudioEngine::queueChanged);
        // An item that is not audio is ignored completely: no signal, no entry and no current
        // index.
        m_engine->enqueue(itemNamed("v", MediaCue::Kind::video));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!m_engine->currentIndex());

        // The first entry makes index 0 current and the second leaves it there. Neither loads a
        // player, as enqueueing doesn't start playback.
        m_engine->enqueue(itemNamed("a"));
        m_engine->enqueue(itemNamed("b"));
        QCOMPARE(names(m_engine->queue()), QStringLiteral("a,b"));
        QCOMPARE(m_engine->currentIndex(), std::optional(0));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!player());
        QVERIFY(!m_engine->isPlaying());
    }

    void removeFromQueue_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("index"); // -1: none
        QTest::addColumn<bool>("samePlayer");
        QTest::addColumn<QString>("playingFile"); // empty: nothing plays

        QTest::newRow("after current") << 0 << true << 2 << "a,b" << 0 << true << "a";
        // Removing entry 0 moves c from index 2 to 1. The index has to follow the track while the
        // same player carries on without a reload.
        QTest::newRow("before current keeps playing") << 2 << true << 0 << "b,c" << 1 << true << "c";
        QTest::newRow("current playing plays the next") << 1 << true << 1 << "a,c" << 1 << false << "c";
        // Index 2 no longer exists after c is removed, so it falls back to the new last entry, 1,
        // and b plays.
        QTest::newRow("current last playing plays new last") << 2 << true << 2 << "a,b" << 1 << false << "b";
        // Here play() was never called, so there is no player before or after. The index still
        // moves on to c, which now sits at 1.
        QTest::newRow("current paused stays idle") << 1 << false << 1 << "a,c" << 1 << false << "";
        QTest::newRow("out of range") << 1 << true << 3 << "a,b,c" << 1 << true << "b";
        QTest::newRow("negative") << 1 << true << -1 << "a,b,c" << 1 << true << "b";
    }
    void removeFromQueue()
    {
        QFETCH(int, current);
        QFETCH(bool, playing);
        QFETCH(int, removed);
        QFETCH(QString, queue);
        QFETCH(int, index);
        QFETCH(bool, samePlayer);
        QFETCH(QString, playingFile);

        m_engine->setQueue(threeTracks(), current);
        if (playing)
            m_engine->play(false);
        // Null in the row that doesn't play. The pointer is compared only where samePlayer is set;
        // false means no check, not that the players must differ.
        FakeAudioPlayer* before = player();

        m_engine->removeFromQueue(removed);
        QCOMPARE(names(m_engine->queue()), queue);
        QCOMPARE(m_engine->currentIndex(), index < 0 ? std::nullopt : std::optional(index));
        if (samePlayer)
            QCOMPARE(player(), before);
        QCOMPARE(m_engine->isPlaying(), !playingFile.isEmpty());
        if (!playingFile.isEmpty()) {
            QVERIFY(player());
            // itemNamed rebuilds the item from its one-letter name, so the file can be checked
            // without looking it up in the queue.
            QCOMPARE(player()->url(), itemNamed(playingFile).url);
            QVERIFY(player()->isPlaying());
            // Without a fade: straight to the volume.
            QCOMPARE(player()->volume(), 0.8);
            QVERIFY(!m_engine->isFading());
        }
    }

    void removingTheOnlyEntryLeavesNoIndex()
    {
        // The playing track has no neighbour to move to, so the index becomes empty instead of
        // pointing at 0 in an empty queue.
        m_engine->setQueue({itemNamed("a")}, 0);
        m_engine->play(false);
        m_engine->removeFromQueue(0);
        QVERIFY(m_engine->queue().isEmpty());
        QVERIFY(!m_engine->currentIndex());
        QVERIFY(!m_engine->isPlaying());
        QVERIFY(!player());
    }

    void clearQueue()
    {
        // Starts from the middle with a live player, so that clearing has an index, a playing
        // state and a player to reset.
        m_engine->setQueue(threeTracks(), 1);
        m_engine->play(false);
        m_engine->clearQueue();
        QVERIFY(m_engine->queue().isEmpty());
        QVERIFY(!m_engine->currentIndex());
        QVERIFY(!m_engine->isPlaying());
        QVERIFY(!player());
    }

    // The transport at both ends of the queue under each repeat mode, from a
    // playing track that is at most 3 s in.
    void transport_data()
    {
        QTest::addColumn<RepeatMode>("mode");
        QTest::addColumn<int>("start");
        QTest::addColumn<Event>("event");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("reloaded"); // a new player for the (new) current entry
        QTest::addColumn<bool>("released"); // no player left

        // Each row holds one outcome per mode. For "item ends, last", off gives {2, 0, 0, 1}:
        // index stays 2, stopped, no reload, player released. Mode one gives {2, 1, 0, 0}: the
        // same player starts again. Mode all gives {0, 1, 1, 0}: it wraps to the first track with
        // a new player. Note that mode one repeats only when a track ends; next and previous still
        // move.
        const struct {
            const char* name;
            int start;
            Event event;
            int off[4], one[4], all[4]; // index, playing, reloaded, released
        } rows[] = {
            {"item ends, not last", 1, Event::itemEnds, {2, 1, 1, 0}, {1, 1, 0, 0}, {2, 1, 1, 0}},
            {"item ends, last", 2, Event::itemEnds, {2, 0, 0, 1}, {2, 1, 0, 0}, {0, 1, 1, 0}},
            {"next, not last", 1, Event::next, {2, 1, 1, 0}, {2, 1, 1, 0}, {2, 1, 1, 0}},
            {"next, last", 2, Event::next, {2, 0, 0, 1}, {2, 0, 0, 1}, {0, 1, 1, 0}},
            {"previous, not first", 1, Event::previous, {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}},
            {"previous, first", 0, Event::previous, {0, 1, 0, 0}, {0, 1, 0, 0}, {2, 1, 1, 0}},
        };
        for (const auto& row : rows) {
            const std::pair<RepeatMode, const int*> modes[] = {
                {RepeatMode::off, row.off}, {RepeatMode::one, row.one}, {RepeatMode::all, row.all}};
            // Six rows times three modes give 18 data rows, each named after both, such as "next,
            // last, all". The ints become bools here because the columns are declared as bool.
            for (const auto& [mode, expected] : modes) {
                QTest::addRow("%s, %s", row.name, qPrintable(RepeatModes::table.word(mode)))
                    << mode << row.start << row.event << expected[0] << bool(expected[1]) << bool(expected[2])
                    << bool(expected[3]);
            }
        }
    }
    void transport()
    {
        QFETCH(RepeatMode, mode);
        QFETCH(int, start);
        QFETCH(Event, event);
        QFETCH(int, index);
        QFETCH(bool, playing);
        QFETCH(bool, reloaded);
        QFETCH(bool, released);

        m_engine->setQueue(threeTracks(), start);
        m_engine->setRepeatMode(mode);
        m_engine->play(false);
        FakeAudioPlayer* before = player();
        // 2.0 s lies under the 3 s limit, so previous() moves back instead of restarting. Being
        // different from 0, it also makes the later check of currentTime meaningful.
        before->setPosition(2.0);
        // Counted after the first load, so any growth comes from the event under test.
        const qsizetype made = m_world->made.size();

        switch (event) {
        case Event::itemEnds:
            before->reachEnd();
            break;
        case Event::next:
            m_engine->next();
            break;
        case Event::previous:
            m_engine->previous();
            break;
        }

        QCOMPARE(m_engine->currentIndex(), std::optional(index));
        QCOMPARE(m_engine->isPlaying(), playing);
        QCOMPARE(!player(), released);
        QCOMPARE(m_world->made.size() > made, reloaded);
        if (!released) {
            QCOMPARE(player()->url(), threeTracks().at(index).url);
            QCOMPARE(player()->isPlaying(), playing);
            // Every position other than a fresh load is a restart from 0.
            QCOMPARE(m_engine->currentTime(), 0.0);
            // Without a reload the track was restarted in place, and that must take exactly one
            // seek to 0.
            if (!reloaded)
                QCOMPARE(player()->seeks, QList<double>{0.0});
        }
    }

    // With a single entry the next index equals the current one, 0. Mode all still goes through a
    // load, hence two players made, whereas mode one restarts the existing player.
    void oneEntryUnderAllReloadsAndPlaysAgain()
    {
        m_engine->setQueue({itemNamed("a")}, 0);
        m_engine->setRepeatMode(RepeatMode::all);
        m_engine->play(false);
        FakeAudioPlayer* first = player();
        first->reachEnd();
        QCOMPARE(m_world->made.size(), 2);
        QCOMPARE(m_engine->currentIndex(), std::optional(0));
        QVERIFY(m_engine->isPlaying());
        QVERIFY(player()->isPlaying());
    }

    void previousAroundItsThreshold_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("reloaded");

        // The limit itself belongs to going back: only a position above 3.0 s restarts the track.
        // From index 1, 3.0 leads to index 0 with a new player and 3.1 stays at 1 with the old
        // one.
        QTest::newRow("at 3.0 s goes back") << 3.0 << 0 << true;
        QTest::newRow("at 3.1 s restarts") << 3.1 << 1 << false;
        QTest::newRow("at 0 goes back") << 0.0 << 0 << true;
    }
    void previousAroundItsThreshold()
    {
        QFETCH(double, position);
        QFETCH(int, index);
        QFETCH(bool, reloaded);

        m_engine->setQueue(threeTracks(), 1);
        m_engine->play(false);
        m_engine->seek(position);
        const qsizetype made = m_world->made.size();

        m_engine->previous();
        QCOMPARE(m_engine->currentIndex(), std::optional(index));
        QCOMPARE(m_world->made.size() > made, reloaded);
        QCOMPARE(m_engine->currentTime(), 0.0);
        QVERIFY(m_engine->isPlaying());
        QVERIFY(player()->isPlaying());
    }

    void pausedTrackMovesOnPaused()
    {
        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(false);
        // Pausing keeps the player, so next() loads the following track but leaves it paused.
        // Without a player, as in the next test, only the index would move.
        m_engine->pause(false);
        m_engine->next();
        QCOMPARE(m_engine->currentIndex(), std::optional(1));
        QVERIFY(player());
        QCOMPARE(player()->url(), threeTracks().at(1).url);
        QVERIFY(!player()->isPlaying());
        QVERIFY(!m_engine->isPlaying());
    }

    void nextWithoutPlayerOnlyMovesTheIndex()
    {
        m_engine->setQueue(threeTracks(), 0);
        m_engine->next();
        QCOMPARE(m_engine->currentIndex(), std::optional(1));
        QVERIFY(m_world->made.isEmpty());
    }

    void togglePlayPause()
    {
        // With an empty queue the toggle does nothing: no playing state and no load.
        m_engine->togglePlayPause();
        QVERIFY(!m_engine->isPlaying());
        QVERIFY(m_world->made.isEmpty());

        // Short, so that the wait below is brief, yet long enough for two fade steps, so the fade
        // is still running when isFading() is checked.
        m_engine->setFadeDuration(0.1);
        m_engine->setQueue(threeTracks(), 0);
        m_engine->togglePlayPause();
        QVERIFY(m_engine->isPlaying());
        QCOMPARE(player()->volumes.value(1), 0.0); // the first is the load's own volume
        QVERIFY(m_engine->isFading());
        QTRY_VERIFY(!m_engine->isFading());
        QCOMPARE(player()->volume(), 0.8);
    }

    void fadeSteps_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("steps");

        // One step lasts 0.05 s, so 2 s gives 40. The quotient is rounded down: 0.0999 / 0.05 is
        // 1.998 and gives 1, and 0.149 / 0.05 is 2.98 and gives 2.
        QTest::newRow("2 s") << 2.0 << 40;
        QTest::newRow("0.05 s") << 0.05 << 1;
        QTest::newRow("just under 0.1 s") << 0.0999 << 1;
        QTest::newRow("0.1 s") << 0.1 << 2;
        QTest::newRow("0.149 s") << 0.149 << 2;
        // Zero steps stands for no fade at all. Negative, NaN and infinite durations all end up
        // there, so none of them can reach the conversion to int.
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("negative") << -1.0 << 0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0;
        QTest::newRow("negative infinite") << -std::numeric_limits<double>::infinity() << 0;
        // Finite but huge durations are capped at one hour: 3600 s / 0.05 s is 72000 steps.
        // Infinity is not capped but treated as no fade.
        QTest::newRow("beyond an hour") << 1e300 << 72000;
    }
    void fadeSteps()
    {
        QFETCH(double, seconds);
        QFETCH(int, steps);
        QCOMPARE(AudioEngine::fadeSteps(seconds), steps);
    }

    void fadeLevel_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("level");

        // The level is linear, from + (to - from) * progress: 0.8 + (0.0 - 0.8) * 0.5 is 0.4, and
        // 0.0 + 0.8 * 0.25 is 0.2.
        QTest::newRow("half way down") << 0.8 << 0.0 << 0.5 << 0.4;
        QTest::newRow("quarter way up") << 0.0 << 0.8 << 0.25 << 0.2;
        // Progress is clamped to 0..1, so the level can't leave the range between from and to:
        // -1.0 gives 0.2 and 3.0 gives 1.0.
        QTest::newRow("progress below 0") << 0.2 << 1.0 << -1.0 << 0.2;
        QTest::newRow("progress above 1") << 0.2 << 1.0 << 3.0 << 1.0;
    }
    void fadeLevel()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, progress);
        QFETCH(double, level);
        QCOMPARE(AudioEngine::fadeLevel(from, to, progress), level);
    }

    // A fade-out lowers the volume in equal steps and only then reports the pause.
    void pauseFadesOut_data()
    {
        QTest::addColumn<double>("fadeSeconds");
        QTest::addColumn<int>("steps"); // 0: paused at once

        QTest::newRow("0.2 s in 4 steps") << 0.2 << 4;
        QTest::newRow("0.05 s in one step") << 0.05 << 1;
        QTest::newRow("2 s in 40 steps") << 2.0 << 40;
        QTest::newRow("zero pauses at once") << 0.0 << 0;
        QTest::newRow("negative pauses at once") << -2.0 << 0;
        QTest::newRow("not a number pauses at once") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinite pauses at once") << std::numeric_limits<double>::infinity() << 0;
    }
    void pauseFadesOut()
    {
        QFETCH(double, fadeSeconds);
        QFETCH(int, steps);

        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(false);
        m_engine->setFadeDuration(fadeSeconds);
        FakeAudioPlayer* p = player();
        // Drops the volumes written by the load and by play(), so that afterwards the list holds
        // the fade's steps and nothing else.
        p->volumes.clear();
        QSignalSpy paused(m_engine.get(), &AudioEngine::isPlayingChanged);

        m_engine->pause(true);
        // Without a usable duration the pause happens inside the call and leaves the volume alone,
        // so there is nothing to wait for.
        if (steps == 0) {
            QVERIFY(!m_engine->isPlaying());
            QVERIFY(!p->isPlaying());
            QVERIFY(p->volumes.isEmpty());
            return;
        }
        // While the volume falls, the engine still counts as playing. Code that reacts to
        // isPlayingChanged hears of the pause when the fade is done.
        QVERIFY(m_engine->isPlaying());
        QVERIFY(m_engine->isFading());
        // The longest row fades for 2 s, so the limit is raised above the default of 5 s to leave
        // room on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->isPlaying(), 10000);
        QCOMPARE(paused.count(), 1);
        QVERIFY(!p->isPlaying());
        QCOMPARE(p->volumes.size(), steps);
        // Step i must be 0.8 * (1 - i / steps), so 4 steps give 0.6, 0.4, 0.2 and 0.0, with no
        // extra write of the starting 0.8. Adding 1.0 to both sides is needed because
        // qFuzzyCompare doesn't work against 0, the last level.
        for (int i = 1; i <= steps; ++i)
            QVERIFY(qFuzzyCompare(1.0 + p->volumes.at(i - 1), 1.0 + 0.8 * (1.0 - double(i) / steps)));
    }

    // Even at full volume already, a fade-in starts from silence.
    void playFadesInFromSilence()
    {
        m_engine->setFadeDuration(0.2);
        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(false);
        QCOMPARE(player()->volume(), 0.8);
        player()->volumes.clear();

        // The track is already playing at 0.8, and the call still starts a new fade.
        m_engine->play(true);
        QTRY_VERIFY(!m_engine->isFading());
        // 0.2 s makes 4 steps, but there are 5 writes, because a fade-in first sets the volume to
        // 0.0. A fade-out has no such opening write.
        const QList<double> expected{0.0, 0.2, 0.4, 0.6, 0.8};
        QCOMPARE(player()->volumes.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY(std::abs(player()->volumes.at(i) - expected.at(i)) < 1e-9);
    }

    void volumeChangeDuringFadeInEndsAtTheNewVolume()
    {
        m_engine->setFadeDuration(0.5);
        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(true);
        // The first two writes are the load's own volume and the opening 0.0, so four mean that
        // two of the 10 steps are done. That puts the change of volume in the middle of the fade.
        QTRY_VERIFY(player()->volumes.size() >= 4);
        QVERIFY(m_engine->isFading());

        m_engine->setVolume(0.3);
        QCOMPARE(m_engine->volume(), 0.3);
        QTRY_VERIFY(!m_engine->isFading());
        // The running fade has to take over the new target; ending at the old 0.8 would undo the
        // user's setting.
        QCOMPARE(player()->volume(), 0.3);
        QVERIFY(m_engine->isPlaying());
    }

    void volumeChangeDuringFadeOutStillPauses()
    {
        m_engine->setFadeDuration(0.2);
        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(false);
        m_engine->pause(true);
        // The new volume is stored but must not lift the falling level or cancel the pause: the
        // player still ends at 0.0.
        m_engine->setVolume(0.5);
        QTRY_VERIFY(!m_engine->isPlaying());
        QCOMPARE(player()->volume(), 0.0);

        // The stored 0.5 takes effect now, at the next play without a fade.
        m_engine->play(false);
        QCOMPARE(player()->volume(), 0.5);
    }

    void playOvertakesAFadeOut()
    {
        m_engine->setFadeDuration(0.3);
        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(false);
        m_engine->pause(true);
        // Playing again cancels the pending pause and puts the volume back to 0.8 within the call,
        // so the checks need no wait.
        m_engine->play(false);
        QVERIFY(!m_engine->isFading());
        QCOMPARE(player()->volume(), 0.8);
        QVERIFY(m_engine->isPlaying());
        QVERIFY(player()->isPlaying());
    }

    void stopDuringFadeNeverCompletesIt()
    {
        m_engine->setFadeDuration(0.2);
        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(false);
        // Created after play(), so it doesn't count the change to playing. The single signal
        // expected below comes from stop(), which cancels the fade instead of leaving it to report
        // a second pause.
        QSignalSpy playing(m_engine.get(), &AudioEngine::isPlayingChanged);
        m_engine->pause(true);
        m_engine->stop();
        QVERIFY(!m_engine->isFading());
        QVERIFY(!player());
        QCOMPARE(playing.count(), 1);
    }

    void volumeIsClamped_data()
    {
        QTest::addColumn<double>("written");
        QTest::addColumn<double>("stored");

        // Values outside 0..1 are clamped, and NaN, which has no nearest bound, is ignored and
        // leaves the default of 0.8. The stored value and the player's volume must agree in each
        // case.
        QTest::newRow("above 1") << 1.5 << 1.0;
        QTest::newRow("below 0") << -0.2 << 0.0;
        QTest::newRow("inside") << 0.5 << 0.5;
        QTest::newRow("not a number keeps the volume") << std::numeric_limits<double>::quiet_NaN() << 0.8;
    }
    void volumeIsClamped()
    {
        QFETCH(double, written);
        QFETCH(double, stored);

        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(false);
        m_engine->setVolume(written);
        QCOMPARE(m_engine->volume(), stored);
        QCOMPARE(player()->volume(), stored);
    }

    void outputDevice_data()
    {
        QTest::addColumn<QString>("uid"); // empty: none
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("routedTo"); // empty: the system default

        QTest::newRow("present device") << "usb-sink" << false << "usb-sink";
        // An absent device sets the missing flag and routes to the system default, while the
        // chosen identifier stays stored so that it can be used again later.
        QTest::newRow("absent device falls back") << "unplugged-sink" << true << "";
        QTest::newRow("input side of a card is not an output") << "usb-source" << true << "";
        // No choice also routes to the default but isn't a missing device, so the flag stays
        // false.
        QTest::newRow("none is the default") << "" << false << "";
    }
    void outputDevice()
    {
        QFETCH(QString, uid);
        QFETCH(bool, missing);
        QFETCH(QString, routedTo);

        m_world->availableDevices = {QStringLiteral("usb-sink")};
        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(false);

        // The empty string in the table stands for nullopt; the engine itself is given an empty
        // optional, not an empty identifier.
        const std::optional<QString> chosen = uid.isEmpty() ? std::nullopt : std::optional(uid);
        m_engine->setOutputDeviceUID(chosen);
        QCOMPARE(m_engine->outputDeviceUID(), chosen);
        QCOMPARE(m_engine->outputDeviceMissing(), missing);
        const std::optional<QString> expected = routedTo.isEmpty() ? std::nullopt : std::optional(routedTo);
        // A device of nullopt means the system default, which alone wouldn't show that any routing
        // took place, so routed is checked as well.
        QVERIFY(player()->routed);
        QCOMPARE(player()->device, expected);

        // The next loaded track routes the same way.
        m_engine->next();
        QVERIFY(player()->routed);
        QCOMPARE(player()->device, expected);
    }

    void deviceBackBeforeTheNextTrackIsUsedAgain()
    {
        m_engine->setQueue(threeTracks(), 0);
        // The device is checked as soon as it is chosen, before any player exists, so the flag is
        // already set here.
        m_engine->setOutputDeviceUID(QStringLiteral("usb-sink"));
        QVERIFY(m_engine->outputDeviceMissing());
        m_engine->play(false);
        QVERIFY(player()->routed);
        QCOMPARE(player()->device, std::nullopt);

        // Changing the list tells the engine nothing. It looks at the devices again when next()
        // loads a track, then clears the flag with one signal and routes to the stored device.
        m_world->availableDevices = {QStringLiteral("usb-sink")};
        QSignalSpy flag(m_engine.get(), &AudioEngine::outputDeviceMissingChanged);
        m_engine->next();
        QVERIFY(!m_engine->outputDeviceMissing());
        QCOMPARE(flag.count(), 1);
        QCOMPARE(player()->device, std::optional(QStringLiteral("usb-sink")));
    }

    // A track that cannot be played is reported and never shown as playing.
    void unplayableTrack_data()
    {
        QTest::addColumn<RepeatMode>("mode");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("movesOn");

        // After a failure the engine moves on as if the track had ended, but only if it was
        // playing. Mode one would pick the same broken track again, so it stops there, and a
        // paused engine stops even under all.
        QTest::newRow("off, not last: next plays") << RepeatMode::off << 0 << true << 1 << true;
        QTest::newRow("off, last: stops") << RepeatMode::off << 2 << true << 2 << false;
        QTest::newRow("one: stops") << RepeatMode::one << 1 << true << 1 << false;
        QTest::newRow("all, last: first plays") << RepeatMode::all << 2 << true << 0 << true;
        QTest::newRow("paused: stops") << RepeatMode::all << 1 << false << 1 << false;
    }
    void unplayableTrack()
    {
        QFETCH(RepeatMode, mode);
        QFETCH(int, start);
        QFETCH(bool, playing);
        QFETCH(int, index);
        QFETCH(bool, movesOn);

        const QList<MediaItem> tracks = threeTracks();
        m_engine->setRepeatMode(mode);
        m_engine->setQueue(tracks, start);
        m_engine->play(false);
        if (!playing)
            m_engine->pause(false);
        // Serves as the context of the connection. The engine lives until cleanup(), so the lambda
        // has to be disconnected when this function's locals go.
        QObject listener;
        QList<AudioEngine::Error> failures;
        connect(m_engine.get(), &AudioEngine::playbackFailed, &listener,
                [&failures](const AudioEngine::Error& error) { failures.append(error); });

        player()->fail();

        QCOMPARE(failures.size(), 1);
        // The message must name the track that failed, at start, even when the engine has already
        // moved on to another one.
        QCOMPARE(failures.at(0).description(),
                 QStringLiteral("“%1” 파일을 재생할 수 없습니다.").arg(tracks.at(start).name));
        QCOMPARE(m_engine->currentIndex(), std::optional(index));
        QCOMPARE(m_engine->isPlaying(), movesOn);
        QCOMPARE(bool(player()), movesOn);
        if (movesOn) {
            QCOMPARE(player()->url(), tracks.at(index).url);
            QVERIFY(player()->isPlaying());
        }
        // The old track's time and duration must not remain, whether the engine stopped or has
        // just loaded the next track.
        QCOMPARE(m_engine->currentTime(), 0.0);
        QCOMPARE(m_engine->duration(), 0.0);
    }

    void queueOfUnplayableTracksStopsAfterTryingEach()
    {
        const QList<MediaItem> tracks = threeTracks();
        for (const MediaItem& item : tracks)
            m_world->brokenFiles.insert(item.url);
        // Repeating all would go round a queue of broken files without end. The engine has to give
        // up once each entry has failed: three loads in the order a, b, c, and the index stays at
        // 2.
        m_engine->setRepeatMode(RepeatMode::all);
        m_engine->setQueue(tracks, 0);
        QSignalSpy failed(m_engine.get(), &AudioEngine::playbackFailed);

        m_engine->play(false);
        // Waits with the event loop running, so failures may be reported after play() has
        // returned.
        QTRY_COMPARE(failed.count(), 3);
        QVERIFY(!m_engine->isPlaying());
        QVERIFY(!player());
        QCOMPARE(m_world->made, (QList<QUrl>{tracks[0].url, tracks[1].url, tracks[2].url}));
        QCOMPARE(m_engine->currentIndex(), std::optional(2));
    }

    void timeIsSampledFromThePlayer()
    {
        m_engine->setQueue(threeTracks(), 0);
        m_engine->play(false);
        player()->setPosition(12.5);
        player()->setDuration(200.0);
        // The engine reads the player's time at intervals, so a new position shows up after a
        // delay and has to be waited for.
        QTRY_COMPARE(m_engine->currentTime(), 12.5);
        QTRY_COMPARE(m_engine->duration(), 200.0);
        // Remaining time is duration minus position: 200.0 - 12.5 = 187.5.
        QCOMPARE(m_engine->remainingTime(), 187.5);

        // An infinite duration must not replace the last good one. The position changes along with
        // it, and waiting for 13.0 proves that a new sample was taken before the duration is
        // compared; otherwise 200.0 could just be the value from before.
        player()->setDuration(std::numeric_limits<double>::infinity());
        player()->setPosition(13.0);
        QTRY_COMPARE(m_engine->currentTime(), 13.0);
        QCOMPARE(m_engine->duration(), 200.0);
    }
};

QTEST_MAIN(tst_AudioEngine)
#include "tst_AudioEngine.moc"
