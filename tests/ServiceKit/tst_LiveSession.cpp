// The session snapshot's adapter on a real live controller: it reads the
// displays the output roles record and reopens outputs, the running order and
// the staged slide through the controller itself.
#include <LiveKit/LiveFixtures.h>
#include <LiveKit/RecordingOutputs.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Storage/FileIO.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Session/LiveSession.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Session/SessionKeeper.h>
#include <ServiceKit/Session/SessionStore.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

class tst_LiveSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A default QSettings picks its storage by the organization name, so the name is set once,
    // before init clears the settings ahead of the first test.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { test::clearSettings(); }

    void readsTheDisplaysTheRolesRecord()
    {
        test::LiveRig rig(4);
        rig.outputs->screens = {{11, QStringLiteral("operator"), QSizeF(1920, 1080)},
                                {12, QStringLiteral("projector"), QSizeF(1280, 720)},
                                {13, QStringLiteral("stage"), QSizeF(1280, 720)}};
        LiveSession session(*rig.live);
        // Connected displays are listed whether or not a role uses them, so the operator's screen
        // 11 is included.
        QCOMPARE(session.connectedDisplays(), (QList<quint32>{11, 12, 13}));
        QCOMPARE(session.audienceDisplayID(), std::nullopt);
        QCOMPARE(session.stageDisplayID(), std::nullopt);

        session.startAudienceOutput(12);
        session.startStageOutput(13);
        // The session starts the output through the controller, so the controller must report the
        // same screen.
        QCOMPARE(rig.live->activeScreenID(), std::optional<quint32>(12));
        QCOMPARE(session.audienceDisplayID(), std::optional<quint32>(12));
        QCOMPARE(session.stageDisplayID(), std::optional<quint32>(13));

        // This goes past the session on purpose: the session has to read the current role from the
        // controller and not remember what it started itself.
        rig.live->stopStageOutput();
        QCOMPARE(session.stageDisplayID(), std::nullopt);
    }

    // Asked before the outputs have said which windows an earlier run left
    // open, the session waits for their answer, once; asked after, it goes on.
    void theRecordedOutputsWaitForTheOutputsAnswer()
    {
        test::LiveRig rig(4);
        // Puts the outputs in the state where the earlier windows are still unknown;
        // earlierWindowsKnown() below ends it.
        rig.outputs->awaitsEarlier = true;
        LiveSession session(*rig.live);
        int runs = 0;
        session.whenOutputsKnown([&runs] { ++runs; });
        // Gives a callback that was merely queued its chance to run, so that a count of 0 proves
        // real waiting.
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
        rig.outputs->earlierWindowsKnown();
        QCOMPARE(runs, 1);
        // A repeated answer must find no callback left over, or the recorded outputs would be
        // handled twice.
        rig.outputs->earlierWindowsKnown();
        QCOMPARE(runs, 1);
        session.whenOutputsKnown([&runs] { ++runs; });
        // No events are processed in between, so once the answer is known the callback has to run
        // inside the call.
        QCOMPARE(runs, 2);
    }

    void restoresThroughTheController()
    {
        test::LiveRig rig(-1);
        LiveSession session(*rig.live);
        session.setShowsRunningOrder(true);
        QVERIFY(rig.live->showsRunningOrder());

        const LibraryItemPtr item = test::itemFor(test::songOfSlides(4));
        // The optional tells "not called back yet" from "called back with false". It is checked
        // right after open, so the answer must arrive before open returns.
        std::optional<bool> opened;
        session.open(item, [&opened](bool done) { opened = done; });
        QCOMPARE(opened, std::optional<bool>(true));
        QCOMPARE(session.openItem(), item);
        QCOMPARE(session.openSlideCount(), 4);
        session.stageSlide(2, false);
        QCOMPARE(rig.live->previewIndex(), std::optional<int>(2));
        // Staging moves the preview alone; nothing may reach the audience when a session is
        // restored.
        QCOMPARE(session.liveIndex(), std::nullopt);
    }

    // Every slide change records the place, and none of them waits on the
    // disk on this thread: the newest place still reaches the file.
    void navigationRecordsThePlaceWithoutWaitingOnTheDisk()
    {
        // Declared first and therefore destroyed last, after the stores whose files lie in it.
        QTemporaryDir dir;
        test::LiveRig rig(40);
        LiveSession live(*rig.live);
        SessionStore store(QUrl::fromLocalFile(dir.filePath(QStringLiteral("session.json"))));
        PlaylistStore playlists(QUrl::fromLocalFile(dir.filePath(QStringLiteral("playlists.json"))),
                                QUrl::fromLocalFile(dir.filePath(QStringLiteral("songs"))));
        LibraryStore library(QUrl::fromLocalFile(dir.filePath(QStringLiteral("songs"))));
        SessionKeeper keeper(store, playlists, library, live);
        int saves = 0;
        rig.live->onLivePositionChanged = [&keeper, &saves] {
            // Saving from inside the position callback puts its cost on the thread that changes
            // slides, which is what the fsync count below measures.
            keeper.save();
            ++saves;
        };
        // Taken after the setup, so that only the navigation is measured. The count belongs to
        // this thread; a sync on the writer's thread does not show in it.
        const quint64 fsyncsHere = FileIO::fsyncCallsOnThisThread();
        // With 40 slides, 39 steps stay short of the end. They finish at index 38, so the first
        // step brings up index 0.
        for (int i = 0; i < 39; ++i)
            rig.live->advance();
        QCOMPARE(rig.live->liveIndex(), std::optional<int>(38));
        // A lower bound, since one step may report its position more than once.
        QVERIFY(saves >= 39);
        QCOMPARE(FileIO::fsyncCallsOnThisThread(), fsyncsHere);

        // The file may lag behind until the background writer has finished, so it is read only
        // after the flush.
        QVERIFY(BackgroundWriter::shared().flush());
        QFile file(store.fileURL().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<SessionStore::Snapshot> written = SessionStore::decode(file.readAll());
        QVERIFY(written);
        QCOMPARE(written->liveIndex, std::optional<qint64>(38));
        QVERIFY(store.lastWritten());
        // What the store reports as last written has to agree with the file, and not stay at an
        // earlier place.
        QCOMPARE(store.lastWritten()->liveIndex, std::optional<qint64>(38));
    }
};

QTEST_GUILESS_MAIN(tst_LiveSession)
#include "tst_LiveSession.moc"
