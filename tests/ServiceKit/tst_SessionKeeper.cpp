// Restoring a service after an unorderly end, and saving the place as it
// changes: playlist, running order, background, then song → slide → outputs,
// the song once the library's background rescan has published it.
#include "RecordingSessionLive.h"
#include "../Support/Pro6Xml.h"

#include <Platform/Storage/BackgroundWriter.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Session/SessionKeeper.h>
#include <ServiceKit/Session/SessionStore.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using test::RecordingSessionLive;

// Makes an optional display id a metatype, so that the data tables can hold it as a column; an
// empty optional stands for "no display".
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

// A songs folder with one song, a background picture, and the stores over them.
struct Fixture {
    // Declared first because the paths of the stores below are built from it. Members are
    // destroyed in reverse order, so the folder is removed only after the keeper and the stores
    // are gone.
    QTemporaryDir dir;
    QString songPath;
    QString backgroundPath;
    SessionStore session{QUrl::fromLocalFile(dir.filePath(QStringLiteral("session.json")))};
    PlaylistStore playlists{QUrl::fromLocalFile(dir.filePath(QStringLiteral("playlists.json"))),
                            QUrl::fromLocalFile(dir.filePath(QStringLiteral("songs")))};
    LibraryStore library{QUrl::fromLocalFile(dir.filePath(QStringLiteral("songs")))};
    RecordingSessionLive live;
    // Holds on to the three stores and the live side, so it has to stay declared after them: built
    // last, destroyed before them.
    SessionKeeper keeper{session, playlists, library, live};
    // What the keeper sees as VESPERON_RESUME_OUTPUT. Empty by default, which leaves the outputs
    // closed after a restore.
    QByteArray resumeOutput;

    Fixture()
    {
        // A song the library lists: directly in the songs folder, and one that loads.
        songPath = dir.filePath(QStringLiteral("songs/은혜.pro6"));
        QDir().mkpath(dir.filePath(QStringLiteral("songs")));
        QFile song(songPath);
        QVERIFY(song.open(QIODevice::WriteOnly));
        song.write(test::pro6::withDeclaration(
            test::pro6::oneSlide(test::pro6::displayElements(test::pro6::textBox("grace")))));
        // The picture has to exist on disk, since a background that is gone is left out of the
        // restore.
        backgroundPath = dir.filePath(QStringLiteral("배경.png"));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        picture.save(backgroundPath, "PNG");
        // Answers for one variable and returns nothing for any other name, so the environment of
        // the test machine has no influence. The value is read when the keeper asks, which lets a
        // test set resumeOutput after the fixture has been built.
        keeper.environment = [this](const char* name) {
            return QByteArray(name) == "VESPERON_RESUME_OUTPUT" ? resumeOutput : QByteArray();
        };
        // Five slides make 0 to 4 the valid indices. The two displays are the ones recorded()
        // names; ids such as 33 and 99 in the tables below are deliberately not among them.
        live.slideCount = 5;
        live.connected = {11, 22};
    }

    // A complete place whose parts can all be restored; tests change single fields to take a part
    // away. The playlist id is fixed, so a second call names the same playlist, while savedAt is
    // the moment of each call.
    SessionStore::Snapshot recorded() const
    {
        SessionStore::Snapshot s;
        s.songPath = songPath;
        s.liveIndex = 2;
        s.backgroundPath = backgroundPath;
        s.playlistID = QUuid(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b}"));
        s.audienceDisplayID = 11;
        s.stageDisplayID = 22;
        s.savedAt = QDateTime::currentDateTimeUtc();
        return s;
    }

    // Restores and waits until the restore has finished.
    void restore(const SessionStore::Snapshot& snapshot)
    {
        // The snapshot is handed over directly, so neither the session file nor its age limit
        // plays a part here.
        session.setRecovered(snapshot);
        // The spy has to listen before restore() is called, or a restore that finishes at once
        // would go unnoticed.
        QSignalSpy done(&keeper, &SessionKeeper::restored);
        keeper.restore();
        // Runs the event loop while it waits, because the library is scanned in the background and
        // the restore needs its result.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        // A finished restore gives up the recovered snapshot.
        QVERIFY(!session.recovered());
    }
};

} // namespace

// Drives a SessionKeeper over real stores and a recording live side. The recorder notes each step
// as text, such as "stage:2" for the recorded slide, so comparing its list checks the steps and
// their order together. A full restore writes four entries (running order, background, song,
// slide) before any output, which is why several tests look at calls.mid(4).
class tst_SessionKeeper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restoresInOrderOnceTheLibraryHasPublished_data()
    {
        QTest::addColumn<QByteArray>("resume");
        QTest::addColumn<QStringList>("calls");
        const QStringList restored{QStringLiteral("runningOrder:1"), QStringLiteral("background:배경.png"),
                                   QStringLiteral("open:은혜.pro6"), QStringLiteral("stage:2")};
        QTest::newRow("outputs stay closed") << QByteArray() << restored;
        // The variable is compared with exactly "1"; any other text leaves the outputs closed.
        QTest::newRow("\"true\" is not \"1\"") << QByteArray("true") << restored;
        QTest::newRow("outputs reopened")
            << QByteArray("1")
            << restored + QStringList{QStringLiteral("audience:11"), QStringLiteral("stageOutput:22")};
    }

    void restoresInOrderOnceTheLibraryHasPublished()
    {
        QFETCH(QByteArray, resume);
        QFETCH(QStringList, calls);
        Fixture f;
        f.resumeOutput = resume;
        // The rescan is under way, as at start-up: nothing is published yet.
        f.library.reload();
        QVERIFY(!f.library.hasPublished());
        f.restore(f.recorded());
        // The complete list is compared, so an extra step, a missing one or a different order
        // fails alike.
        QCOMPARE(f.live.calls, calls);
        QCOMPARE(f.playlists.selectedID(), f.recorded().playlistID);
    }

    void outputsOnlyOnConnectedDisplaysAndStageNotOnTheAudienceDisplay_data()
    {
        QTest::addColumn<std::optional<quint32>>("audience");
        QTest::addColumn<std::optional<quint32>>("stage");
        QTest::addColumn<QStringList>("outputs");
        // Display 11 has gone to the audience by the time the stage is considered, so the stage
        // output is dropped and not stacked on top of it.
        QTest::newRow("stage on the audience display")
            << std::optional<quint32>(11) << std::optional<quint32>(11) << QStringList{QStringLiteral("audience:11")};
        // 99 is not among the connected displays 11 and 22. The audience output is skipped, and
        // the stage output still opens on its own display.
        QTest::newRow("audience display unplugged") << std::optional<quint32>(99) << std::optional<quint32>(22)
                                                    << QStringList{QStringLiteral("stageOutput:22")};
        // The stage may use display 11 here, because no audience output claims it. The rule is
        // about sharing a display, not about a particular id.
        QTest::newRow("no audience recorded")
            << std::optional<quint32>() << std::optional<quint32>(11) << QStringList{QStringLiteral("stageOutput:11")};
    }

    void outputsOnlyOnConnectedDisplaysAndStageNotOnTheAudienceDisplay()
    {
        QFETCH(std::optional<quint32>, audience);
        QFETCH(std::optional<quint32>, stage);
        QFETCH(QStringList, outputs);
        Fixture f;
        f.resumeOutput = "1";
        SessionStore::Snapshot s = f.recorded();
        s.audienceDisplayID = audience;
        s.stageDisplayID = stage;
        f.restore(s);
        // Skips the four entries for running order, background, song and slide, so only the
        // outputs are judged.
        QCOMPARE(f.live.calls.mid(4), outputs);
    }

    // A role already live when the restore reaches the outputs (taken over
    // from the windows an earlier run left open, or started by the operator
    // meanwhile) stays where it is: the session does not start it again.
    void rolesAlreadyLiveStayAsTheyAre_data()
    {
        QTest::addColumn<std::optional<quint32>>("audienceLive");
        QTest::addColumn<std::optional<quint32>>("stageLive");
        QTest::addColumn<QStringList>("outputs");
        const std::optional<quint32> none;
        QTest::newRow("both live") << std::optional<quint32>(11) << std::optional<quint32>(22) << QStringList{};
        // The two roles are decided separately: the live audience is left alone while the missing
        // stage output is started.
        QTest::newRow("audience live") << std::optional<quint32>(11) << none
                                       << QStringList{QStringLiteral("stageOutput:22")};
        // The stage is live on 33 although the snapshot says 22. It is not moved to the recorded
        // display; being live is what counts.
        QTest::newRow("stage live on another display")
            << none << std::optional<quint32>(33) << QStringList{QStringLiteral("audience:11")};
    }

    void rolesAlreadyLiveStayAsTheyAre()
    {
        QFETCH(std::optional<quint32>, audienceLive);
        QFETCH(std::optional<quint32>, stageLive);
        QFETCH(QStringList, outputs);
        Fixture f;
        f.resumeOutput = "1";
        // Set before the restore starts, so the keeper finds these roles taken when it reaches the
        // outputs.
        f.live.audience = audienceLive;
        f.live.stage = stageLive;
        f.restore(f.recorded());
        QCOMPARE(f.live.calls.mid(4), outputs);
    }

    // The recorded outputs wait until the outputs have said which windows an
    // earlier run left open: a window taken over meanwhile keeps its role as
    // it is, however quickly the song was read.
    void theRecordedOutputsWaitForTheWindowsAnEarlierRunLeft_data()
    {
        QTest::addColumn<std::optional<quint32>>("audienceTakenOver");
        QTest::addColumn<std::optional<quint32>>("stageTakenOver");
        QTest::addColumn<QStringList>("outputs");
        const std::optional<quint32> none;
        QTest::newRow("both taken over") << std::optional<quint32>(11) << std::optional<quint32>(22) << QStringList{};
        QTest::newRow("the stage taken over")
            << none << std::optional<quint32>(22) << QStringList{QStringLiteral("audience:11")};
        QTest::newRow("none left") << none << none
                                   << QStringList{QStringLiteral("audience:11"), QStringLiteral("stageOutput:22")};
    }

    void theRecordedOutputsWaitForTheWindowsAnEarlierRunLeft()
    {
        QFETCH(std::optional<quint32>, audienceTakenOver);
        QFETCH(std::optional<quint32>, stageTakenOver);
        QFETCH(QStringList, outputs);
        Fixture f;
        f.resumeOutput = "1";
        // The live side withholds its answer about leftover windows until outputsKnown() is
        // called.
        f.live.holdsOutputs = true;
        // Returns although the outputs are still pending: restored is emitted and the recovered
        // snapshot given up without waiting for the answer. The keeper must therefore keep the
        // recorded displays for later.
        f.restore(f.recorded());
        const QStringList beforeTheOutputs = f.live.calls;
        QVERIFY2(!beforeTheOutputs.join(QLatin1Char(' ')).contains(QStringLiteral("audience:")),
                 qPrintable(beforeTheOutputs.join(QLatin1Char(' '))));
        QVERIFY(!beforeTheOutputs.join(QLatin1Char(' ')).contains(QStringLiteral("stageOutput:")));
        // The roles change only now, after the restore has ended. The keeper has to look at them
        // when the answer arrives; a look taken during the restore would start a second output for
        // a role already taken over.
        f.live.audience = audienceTakenOver;
        f.live.stage = stageTakenOver;
        f.live.outputsKnown();
        // Compared without running the event loop, so the outputs have to be started within
        // outputsKnown() itself.
        QCOMPARE(f.live.calls.mid(beforeTheOutputs.size()), outputs);
    }

    void partsThatAreGoneStayUnrestored()
    {
        Fixture f;
        f.resumeOutput = "1";
        SessionStore::Snapshot s = f.recorded();
        s.backgroundPath = f.dir.filePath(QStringLiteral("gone.mp4"));
        s.liveIndex = 5; // the song has five slides: 0…4
        f.restore(s);
        // Neither the missing background nor the index past the end leaves a call, and the steps
        // after them still run: the song is opened without a slide and both outputs start.
        QCOMPARE(f.live.calls, (QStringList{QStringLiteral("runningOrder:1"), QStringLiteral("open:은혜.pro6"),
                                            QStringLiteral("audience:11"), QStringLiteral("stageOutput:22")}));

        Fixture g;
        SessionStore::Snapshot missingSong = g.recorded();
        missingSong.songPath = g.dir.filePath(QStringLiteral("songs/gone.pro6"));
        // Without a playlist the running order is still handed over, as the first entry of the
        // list below shows.
        missingSong.playlistID.reset();
        g.restore(missingSong);
        // A song that is gone takes its slide with it, so neither "open" nor "stage" appears. The
        // outputs stay closed because this fixture leaves resumeOutput empty.
        QCOMPARE(g.live.calls, (QStringList{QStringLiteral("runningOrder:1"), QStringLiteral("background:배경.png")}));
    }

    // The song is read off the main thread: the recorded slide and the
    // outputs wait until it is back, and the restore ends only then. A read
    // that fails, or that another open overtook, stages no slide.
    void theSlideWaitsForTheSong_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("the song is back")
            << true
            << QStringList{QStringLiteral("stage:2"), QStringLiteral("audience:11"), QStringLiteral("stageOutput:22")};
        QTest::newRow("it could not be read or was overtaken")
            << false << QStringList{QStringLiteral("audience:11"), QStringLiteral("stageOutput:22")};
    }
    void theSlideWaitsForTheSong()
    {
        QFETCH(bool, opened);
        QFETCH(QStringList, after);
        Fixture f;
        f.resumeOutput = "1";
        // Keeps the open request pending until finishOpen(), in place of a slow read.
        // Fixture::restore() cannot be used here, as it waits for an end that would not come.
        f.live.holdsOpens = true;
        f.session.setRecovered(f.recorded());
        QSignalSpy done(&f.keeper, &SessionKeeper::restored);
        f.keeper.restore();
        QTRY_VERIFY_WITH_TIMEOUT(f.live.calls.contains(QStringLiteral("open:은혜.pro6")), 10000);
        const QStringList before = f.live.calls;
        // The restore must stop exactly at this step. It still reports itself as running, has not
        // signalled its end, and keeps the recovered snapshot.
        QCOMPARE(before.last(), QStringLiteral("open:은혜.pro6"));
        QVERIFY(f.keeper.isRestoring());
        QCOMPARE(done.count(), 0);
        QVERIFY(f.session.recovered());

        // Everything left over happens inside this call, as no event loop runs before the checks.
        // With false the slide is left out, but the outputs still open and the restore still ends.
        f.live.finishOpen(opened);
        QCOMPARE(f.live.calls.mid(before.size()), after);
        QCOMPARE(done.count(), 1);
        QVERIFY(!f.keeper.isRestoring());
        QVERIFY(!f.session.recovered());
    }

    void aSongOpenedMeanwhileIsNotReplaced()
    {
        Fixture f;
        f.library.reload();
        f.session.setRecovered(f.recorded());
        QSignalSpy done(&f.keeper, &SessionKeeper::restored);
        f.keeper.restore();
        // The operator opens a song before the library has published.
        f.live.setOpenItem(std::make_shared<LibraryItem>(LibraryItemInfo{
            QStringLiteral("/x.pro6"), QUrl::fromLocalFile(QStringLiteral("/x.pro6")), QStringLiteral("x")}));
        // The restore still has to end when it finds another song open; it merely leaves out the
        // recorded song and its slide, so the operator's choice stays.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QVERIFY(!f.live.calls.contains(QStringLiteral("open:은혜.pro6")));
        QVERIFY(!f.live.calls.contains(QStringLiteral("stage:2")));
    }

    void savesThePlaceAndTheSelectedPlaylist()
    {
        Fixture f;
        f.library.reload();
        QSignalSpy published(&f.library, &LibraryStore::published);
        // item() can find the song only after the scan has been published.
        QVERIFY(published.wait(10000));
        f.live.setOpenItem(f.library.item(QUrl::fromLocalFile(f.songPath)));
        QVERIFY(f.live.openItem());
        f.live.live = 3;
        f.live.audience = 7;
        const QUuid playlist = QUuid::createUuid();
        f.playlists.setSelectedID(playlist);
        f.keeper.save();
        // Snapshots are written in the background, so lastWritten() can be relied on only after
        // the flush.
        QVERIFY(BackgroundWriter::shared().flush());
        QVERIFY(f.session.lastWritten());
        const SessionStore::Snapshot& written = *f.session.lastWritten();
        QCOMPARE(written.songPath, std::optional<QString>(f.songPath));
        QCOMPARE(written.liveIndex, std::optional<qint64>(3));
        QCOMPARE(written.playlistID, std::optional<QUuid>(playlist));
        QCOMPARE(written.audienceDisplayID, std::optional<quint32>(7));
        // Parts without a value stay absent in the snapshot instead of being recorded as 0 or an
        // empty path.
        QVERIFY(!written.stageDisplayID);
        QVERIFY(!written.backgroundPath);

        // A stopped stage or audience output is a new place too.
        f.live.audience.reset();
        // Only the audience display differs from the previous save, and that alone must lead to a
        // new write.
        f.keeper.save();
        QVERIFY(BackgroundWriter::shared().flush());
        QVERIFY(!f.session.lastWritten()->audienceDisplayID);
    }

    // The logo over the slide is part of the place on air: recorded with
    // it, and handed back with the slide, which the live side takes as on air
    // where the outputs still show it.
    void theLogoOnAirIsRecordedAndHandedBackWithTheSlide()
    {
        Fixture f;
        // No song is open and no slide is live, yet the logo is recorded all the same.
        f.live.logo = true;
        f.keeper.save();
        QVERIFY(BackgroundWriter::shared().flush());
        QVERIFY(f.session.lastWritten());
        QVERIFY(f.session.lastWritten()->showsLogo);

        SessionStore::Snapshot snapshot = f.recorded();
        snapshot.showsLogo = true;
        f.restore(snapshot);
        // The logo travels as part of the stage call and not as a step of its own, so slide and
        // logo reach the live side together.
        QVERIFY2(f.live.calls.contains(QStringLiteral("stage:2+logo")), qPrintable(f.live.calls.join(u' ')));
    }

    void theLibraryFindsItemsByStandardizedPath()
    {
        Fixture f;
        f.library.reload();
        QSignalSpy published(&f.library, &LibraryStore::published);
        QVERIFY(published.wait(10000));
        QCOMPARE(f.library.items().size(), 1);
        // Goes into the folder, out of it and in again, with a doubled slash; cleaned up, it is
        // the plain songs/은혜.pro6. The library must hand back the very item it lists, not a second
        // one for the same file.
        const QString roundabout = f.dir.filePath(QStringLiteral("songs/./../songs//은혜.pro6"));
        QCOMPARE(f.library.item(QUrl::fromLocalFile(roundabout)), f.library.items().first());
        // A path the library does not list gives a null item.
        QVERIFY(!f.library.item(QUrl::fromLocalFile(f.dir.filePath(QStringLiteral("songs/other.pro6")))));
    }
};

QTEST_MAIN(tst_SessionKeeper)
#include "tst_SessionKeeper.moc"
