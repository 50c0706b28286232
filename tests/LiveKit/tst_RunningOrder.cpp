/*
 * Checks how a list of songs is turned into browse sections that a user can leaf through. Loading
 * a list parses the song files on a background pool, so a test either polls until sections appear
 * or drains the pool with finishParses before it looks. sectionsOf flattens the result into short
 * strings, and the build counter tells a real rebuild from a load that changed nothing or was
 * overtaken. Song positions come from the loaded list, while the slides of the song open in the
 * live controller come from its document in memory.
 */
#include "EditingFixtures.h"

#include <LiveKit/Editor/DocumentSession.h>
#include <Platform/Processes/ProcessPools.h>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace vesperon;
using namespace vesperon::test;
using Entry = RunningOrder::Entry;

namespace {

constexpr int kParseWaitMs = 15000;

// Lets every parse finish and its result reach the main thread.
void finishParses()
{
    // Waiting for the pool is not enough by itself: results arrive through the main thread's event
    // queue, so they stay undelivered until the loop below runs.
    ProcessPools::background().waitForDone();
    // Handling one event may post another, so the queue is drained several times.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// "songIndex:slide,slide" per section.
QStringList sectionsOf(const RunningOrder& order)
{
    // A section of song 1 with slides s0 and s1 becomes "1:s0,s1"; a section without slides
    // becomes "1:".
    QStringList result;
    for (const BrowseSection& section : order.browseSections()) {
        QStringList slides;
        for (const SectionEntry& entry : section.entries)
            slides << entry.slide->uuid;
        result << QString::number(section.songIndex) + QLatin1Char(':') + slides.join(u',');
    }
    return result;
}

} // namespace

class tst_RunningOrder : public QObject {
    Q_OBJECT

private:
    // Three song files A (2 slides), B (3), C (1) in the rig's folder.
    static QList<Entry> threeSongs(EditingRig& rig)
    {
        // The title is the file name up to its first dot, so "A.vesperon" gives "A". The url is
        // the written item's, which lets a test open the same file and have it found in the list.
        QList<Entry> songs;
        const QList<QPair<QString, int>> files{{"A.vesperon", 2}, {"B.vesperon", 3}, {"C.vesperon", 1}};
        for (const auto& [name, count] : files) {
            const LibraryItemPtr item = writtenItem(rig.path(name), songOfSlides(count));
            songs.append({name.section(u'.', 0, 0), item->info.url});
        }
        return songs;
    }

private slots:
    // Default-constructed QSettings take their location from the organization name, so it is set
    // before any test runs.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { clearSettings(); }

    void buildsOnceForAnUnchangedList()
    {
        EditingRig rig;
        const QList<Entry> songs = threeSongs(rig);
        RunningOrder& order = rig.runningOrder();
        order.loadRunningOrder(songs);
        QTRY_VERIFY_WITH_TIMEOUT(!order.browseSections().isEmpty(), kParseWaitMs);
        // Each group gives its own section: B's three slides lie in groups of two and one, hence
        // "1:s0,s1" and "1:s2".
        QCOMPARE(sectionsOf(order), QStringList({"0:s0", "0:s1", "1:s0,s1", "1:s2", "2:s0"}));
        QCOMPARE(order.browseSections().first().id, QStringLiteral("0-g1-1"));
        QVERIFY(order.browseSections().first().startsSong);
        QVERIFY(!order.browseSections().at(1).startsSong);
        QCOMPARE(order.browseSections().at(1).songTitle, QStringLiteral("A"));
        QCOMPARE(order.browseBuildsForTesting(), 1);
        QCOMPARE(order.browseSongIndex(), std::nullopt);

        // The item is made by hand with its own id and carries B's url and title. Opening it sets
        // the browse index to 1 without another load.
        rig.live->openNow(std::make_shared<LibraryItem>(LibraryItemInfo{"b", songs.at(1).url, "B"}));
        QCOMPARE(order.browseSongIndex(), 1);
        order.loadRunningOrder(songs);
        // A needless second build would come in late, so the queue is drained before the counter
        // is compared; comparing at once could pass too early.
        finishParses();
        QCOMPARE(order.browseBuildsForTesting(), 1);
        QCOMPARE(order.browseSongIndex(), 1);

        // A new title is a new key: a new build.
        QList<Entry> renamed = songs;
        renamed[2].title = QStringLiteral("C 새 제목");
        order.loadRunningOrder(renamed);
        // The wait is on the counter because the sections of the first build are already non-empty
        // and would satisfy a wait for content.
        QTRY_COMPARE_WITH_TIMEOUT(order.browseBuildsForTesting(), 2, kParseWaitMs);
        QCOMPARE(order.browseSections().last().songTitle, QStringLiteral("C 새 제목"));
    }

    void fewerThanTwoSongsEmptyIt()
    {
        EditingRig rig;
        const QList<Entry> songs = threeSongs(rig);
        RunningOrder& order = rig.runningOrder();
        order.loadRunningOrder(songs);
        QTRY_VERIFY_WITH_TIMEOUT(!order.browseSections().isEmpty(), kParseWaitMs);
        // Switched on first to show that a list of one song empties the data but leaves this flag
        // alone, while clearRunningOrder resets it.
        order.setShowsRunningOrder(true);
        order.loadRunningOrder(songs.mid(0, 1));
        // No wait here: the sections must be gone as soon as the call returns.
        QVERIFY(order.browseSections().isEmpty());
        QVERIFY(order.browseSongList().isEmpty());
        QCOMPARE(order.browseSongIndex(), std::nullopt);
        QVERIFY(order.showsRunningOrder());
        order.clearRunningOrder();
        QVERIFY(!order.showsRunningOrder());
    }

    // A parse still running when the list is dropped must not publish afterwards.
    void droppedListInvalidatesTheParseInFlight_data()
    {
        QTest::addColumn<bool>("clears");
        QTest::newRow("clear") << true;
        QTest::newRow("list of one song") << false;
    }

    void droppedListInvalidatesTheParseInFlight()
    {
        QFETCH(bool, clears);
        EditingRig rig;
        const QList<Entry> songs = threeSongs(rig);
        RunningOrder& order = rig.runningOrder();
        // No event is processed between this load and the drop below, so its result cannot have
        // been delivered yet, even if the worker is already done.
        order.loadRunningOrder(songs);
        if (clears)
            order.clearRunningOrder();
        else
            order.loadRunningOrder(songs.mid(0, 1));
        finishParses();
        QVERIFY(order.browseSections().isEmpty());
        // Zero builds means the late result was discarded, not published and then emptied.
        QCOMPARE(order.browseBuildsForTesting(), 0);
    }

    // Counterpart of the dropped-list test: the same finishParses call is enough to publish a
    // result, so the zero there does not come from waiting too briefly.
    void parseResultIsPublishedWhenNotOvertaken()
    {
        EditingRig rig;
        RunningOrder& order = rig.runningOrder();
        order.loadRunningOrder(threeSongs(rig));
        finishParses();
        QCOMPARE(order.browseBuildsForTesting(), 1);
        QVERIFY(!order.browseSections().isEmpty());
    }

    void onlyTheLatestOfTwoLoadsIsPublished()
    {
        EditingRig rig;
        const QList<Entry> songs = threeSongs(rig);
        RunningOrder& order = rig.runningOrder();
        order.loadRunningOrder(songs);
        order.loadRunningOrder({songs.at(2), songs.at(0)});
        QTRY_VERIFY_WITH_TIMEOUT(!order.browseSections().isEmpty(), kParseWaitMs);
        // Gives the overtaken first parse its chance to deliver before the sections and the
        // counter are compared.
        finishParses();
        QCOMPARE(sectionsOf(order), QStringList({"0:s0", "1:s0", "1:s1"}));
        QCOMPARE(order.browseBuildsForTesting(), 1);
    }

    void unreadableSongKeepsTheOthersPositions()
    {
        EditingRig rig;
        QList<Entry> songs = threeSongs(rig);
        // Overwritten after the list was made, so the entry keeps a valid url whose content no
        // longer parses. C must stay at index 2 instead of moving up to 1.
        QVERIFY(writeFile(rig.path(QStringLiteral("B.vesperon")), "{ 깨진 파일"));
        RunningOrder& order = rig.runningOrder();
        order.loadRunningOrder(songs);
        QTRY_VERIFY_WITH_TIMEOUT(!order.browseSections().isEmpty(), kParseWaitMs);
        QCOMPARE(sectionsOf(order), QStringList({"0:s0", "0:s1", "2:s0"}));
    }

    void openSongShowsItsUnsavedEdits()
    {
        EditingRig rig;
        const QList<Entry> songs = threeSongs(rig);
        const SongPtr withEmpty = songOfSlides(3);
        withEmpty->groups.append(std::make_shared<SlideGroup>(QStringLiteral("g9"), QStringLiteral("끝"),
                                                              RVColor::clear, QList<SlidePtr>{}));
        // Written to the same path as before, so its url equals that of the list's second entry.
        const LibraryItemPtr item = writtenItem(rig.path(QStringLiteral("B.vesperon")), withEmpty);
        rig.live->openNow(item);
        RunningOrder& order = rig.runningOrder();
        order.loadRunningOrder(songs);
        QTRY_VERIFY_WITH_TIMEOUT(!order.browseSections().isEmpty(), kParseWaitMs);
        QCOMPARE(order.browseSongIndex(), 1);

        rig.edits().deleteSlides({0});
        // With s0 deleted, index 0 now means s1, so s1 gets the new text.
        rig.edits().setSlideLyrics(QStringLiteral("저장 안 된 가사"), 0);
        QCOMPARE(sectionsOf(order), QStringList({"0:s0", "0:s1", "1:s1", "1:s2", "1:", "2:s0"}));
        const BrowseSection& edited = order.browseSections().at(2);
        // Compares the slide pointers: the section holds the open document's own slide, not one
        // parsed from the file.
        QCOMPARE(edited.entries.first().slide, rig.live->openDocument()->slides().first());
        QCOMPARE(edited.entries.first().slide->lyricText(), QStringLiteral("저장 안 된 가사"));
        QCOMPARE(order.browseSections().at(4).id, QStringLiteral("1-g9-empty-2"));
        QVERIFY(order.browseSections().at(2).startsSong);
    }
};

QTEST_MAIN(tst_RunningOrder)
#include "tst_RunningOrder.moc"
