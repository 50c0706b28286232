/*
 * Checks the edits a user makes to the open song: moving, grouping, renaming and adding slides,
 * changing lyrics, and setting or clearing backgrounds. An edit is called by position in the open
 * order, then checked in the document's layout string, the undo stack and, for moves, the saved
 * file. An edit that is refused or changes nothing must leave no undo step, apart from renaming a
 * group to its present name. The last tests use a LiveRig instead, because there a background also
 * goes to the outputs, depending on output mode and lock.
 */
#include "EditingFixtures.h"

#include <LiveKit/Editor/DocumentSession.h>
#include <SongKit/Model/GroupPreset.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Values/SongArrangement.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Mode = LiveController::OutputMode;

// Lets the enum be used as a test data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(LiveController::OutputMode)

namespace {

// A song of three groups: g1 s0 s1, g2 s2 s3, g3 s4 s5; g3's name is given.
SongPtr threeGroups(const QString& thirdName = QString())
{
    const SongPtr song = songOfSlides(4);
    // Taken from a second song that is otherwise thrown away; the shared pointer keeps the group
    // alive. Its ids would repeat g1, s0 and s1, so the group and its slides are renamed to g3, s4
    // and s5.
    const SlideGroupPtr third = songOfSlides(4)->groups.first();
    third->uuid = QStringLiteral("g3");
    third->name = thirdName;
    for (int i = 0; i < third->slides.size(); ++i)
        third->slides[i]->uuid = QStringLiteral("s%1").arg(4 + i);
    song->groups.append(third);
    return song;
}

} // namespace

class tst_SongEdits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { clearSettings(); }

    // Drops of the slides at `indices` to `gap`, into no named group, on the
    // song "g1:s0,s1 g2:s2,s3 g3:s4,s5" (g3 named when `named`). "" as the
    // layout after means nothing changes: no undo step and no write.
    void moveSlides_data()
    {
        QTest::addColumn<QList<int>>("indices");
        // Gaps lie between the slides of the open order: gap 0 is before s0, gap n before slide n,
        // and gap 6 after the last of the six.
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("after");

        // Gaps 4, 5 and 6 lie before, between and right after s4 and s5, so dropping that pair
        // there moves nothing.
        QTest::newRow("back where they were, gap 4") << QList<int>{4, 5} << 4 << false << "";
        QTest::newRow("back where they were, gap 5") << QList<int>{4, 5} << 5 << false << "";
        QTest::newRow("back where they were, gap 6") << QList<int>{4, 5} << 6 << false << "";
        QTest::newRow("one slide where it was") << QList<int>{0} << 1 << false << "";
        // Gap 4 is both the end of g2 and the start of g3. The slides join the group of the slide
        // that follows the gap, s4, so they go to g3.
        QTest::newRow("to the start of the next group")
            << QList<int>{2, 3} << 4 << false << "g1:s0,s1 g2: g3:s2,s3,s4,s5";
        // No slide follows gap 6, so the slide goes to the end of the last group.
        QTest::newRow("past the last slide") << QList<int>{0} << 6 << false << "g1:s1 g2:s2,s3 g3:s4,s5,s0";
        QTest::newRow("into the next group") << QList<int>{0, 1} << 3 << false << "g1: g2:s2,s0,s1,s3 g3:s4,s5";
        // This row and the next make the same move. Emptied g3 stays as "g3:" when it has a name
        // and disappears when it has none.
        QTest::newRow("emptied named group stays") << QList<int>{4, 5} << 0 << true << "g1:s4,s5,s0,s1 g2:s2,s3 g3:";
        QTest::newRow("emptied unnamed group goes") << QList<int>{4, 5} << 0 << false << "g1:s4,s5,s0,s1 g2:s2,s3";
        QTest::newRow("invalid indices only") << QList<int>{-1, 9} << 0 << false << "";
        // Gap -4 is treated as 0, so s3 lands in front of s0.
        QTest::newRow("negative gap counts as 0") << QList<int>{3} << -4 << false << "g1:s3,s0,s1 g2:s2 g3:s4,s5";
    }

    void moveSlides()
    {
        QFETCH(QList<int>, indices);
        QFETCH(int, gap);
        QFETCH(bool, named);
        QFETCH(QString, after);

        EditingRig rig;
        const SongPtr song = threeGroups(named ? QStringLiteral("후렴") : QString());
        rig.live->openNow(writtenItem(rig.path(QStringLiteral("A.vesperon")), song));
        const QString before = layoutOf(*song);
        // Kept to prove that a move without effect does not touch the file.
        const QByteArray bytes = readFile(rig.path(QStringLiteral("A.vesperon")));

        rig.edits().moveSlides(indices, gap);
        if (after.isEmpty()) {
            QCOMPARE(layoutOf(*rig.live->openDocument()), before);
            QVERIFY(!rig.editing().canUndo());
            QVERIFY(!rig.editing().hasUnsavedChanges());
            QCOMPARE(readFile(rig.path(QStringLiteral("A.vesperon"))), bytes);
            return;
        }
        QCOMPARE(layoutOf(*rig.live->openDocument()), after);
        QVERIFY(rig.settled());
        // Read back from disk, so the new order must be in the file as well as in memory.
        QCOMPARE(layoutOf(*SongCodec::read(QUrl::fromLocalFile(rig.path(QStringLiteral("A.vesperon"))))), after);
        // One undo has to be enough, however many slides were moved.
        QVERIFY(rig.editing().undo());
        QCOMPARE(layoutOf(*rig.live->openDocument()), before);
    }

    void movingARepeatedSlidePutsItIntoOneGroupOnce()
    {
        EditingRig rig;
        rig.live->openNow(writtenItem(rig.path(QStringLiteral("A.vesperon")), threeGroups()));
        // The arrangement plays g1 twice, so s0 sits at positions 0 and 4 of an order of eight
        // while the document holds it once.
        rig.editing().selectArrangement(
            SongArrangement{QStringLiteral("반복"),
                            QStringLiteral("A"),
                            {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g1"), QStringLiteral("g3")}});
        QCOMPARE(openOrder(*rig.live), QStringLiteral("s0,s1,s2,s3,s0,s1,s4,s5"));

        // s0 is selected at both of its positions and dropped before s5.
        rig.edits().moveSlides({0, 4}, 7);
        QCOMPARE(layoutOf(*rig.live->openDocument()), QStringLiteral("g1:s1 g2:s2,s3 g3:s4,s0,s5"));
        // After the move the open order follows the groups, without the repeat of g1.
        QCOMPARE(openOrder(*rig.live), QStringLiteral("s1,s2,s3,s4,s0,s5"));
    }

    void groupOperations()
    {
        EditingRig rig;
        rig.live->openNow(writtenItem(rig.path(QStringLiteral("A.vesperon")), threeGroups()));
        const SongPtr song = rig.live->openDocument();

        // A group of another song is refused: the slides would leave the open song.
        const SongPtr other = threeGroups();
        // The other song's groups have the same uuids as the open song's, so comparing uuids could
        // not tell them apart.
        rig.edits().moveSlidesToGroup({0}, other->groups.at(1));
        rig.edits().moveSlideToGroup(0, other->groups.at(1));
        QCOMPARE(layoutOf(*song), QStringLiteral("g1:s0,s1 g2:s2,s3 g3:s4,s5"));
        QCOMPARE(layoutOf(*other), QStringLiteral("g1:s0,s1 g2:s2,s3 g3:s4,s5"));
        QVERIFY(!rig.editing().canUndo());

        // Given as 5, 0 but appended as s0, s5: the slides keep their song order.
        rig.edits().moveSlidesToGroup({5, 0}, song->groups.at(1));
        QCOMPARE(layoutOf(*song), QStringLiteral("g1:s1 g2:s2,s3,s0,s5 g3:s4"));
        // The open order is now s1 s2 s3 s0 s5 s4, so indices 0 and 1 mean s1 and s2, taken from
        // two different groups.
        rig.edits().groupSlidesAsNewGroup({0, 1}, GroupPreset{QStringLiteral("브리지"), RVColor::clear});
        QCOMPARE(song->groups.size(), 4);
        QCOMPARE(song->groups.last()->name, QStringLiteral("브리지"));
        // Just the first three groups are compared, since the test does not know the uuid given to
        // the new one. The emptied g1 stays in place.
        QCOMPARE(layoutOf(*song).section(u' ', 0, 2), QStringLiteral("g1: g2:s3,s0,s5 g3:s4"));
        // Two edits took effect; the two refused calls above left no step.
        QCOMPARE(rig.editing().undoManager().undoCount(), 2);
    }

    void renameIsRefusedForAGroupOfAnotherSong()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"));
        const SongPtr other = songOfSlides(2);
        QVERIFY(!rig.edits().renameGroup(other->groups.first(), QStringLiteral("남의 그룹")));
        QCOMPARE(other->groups.first()->name, QStringLiteral("1절"));
        QVERIFY(!rig.editing().canUndo());
        QVERIFY(!rig.editing().hasUnsavedChanges());

        const SlideGroupPtr own = rig.live->openDocument()->groups.first();
        QVERIFY(rig.edits().renameGroup(own, own->name));
        // The present name again still counts as a step.
        QVERIFY(rig.editing().canUndo());
        // The surrounding spaces are part of the name and are not trimmed.
        QVERIFY(rig.edits().renameGroup(own, QStringLiteral(" 후렴 ")));
        QCOMPARE(own->name, QStringLiteral(" 후렴 "));
    }

    void addSlideAfter_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("clears");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");

        // The four slides lie as s0 s1 in group 0 and s2 s3 in group 1; group and position say
        // where the new slide must turn up.
        QTest::newRow("duplicate inside a group") << 0 << false << 0 << 1 << "가사 0";
        // It is added behind s1 at the end of group 0, not at the start of group 1. A cleared
        // slide's text is a single space, not an empty string.
        QTest::newRow("new slide after a group's last") << 1 << true << 0 << 2 << " ";
        QTest::newRow("duplicate of the song's last") << 3 << false << 1 << 2 << "가사 3";
    }

    void addSlideAfter()
    {
        QFETCH(int, index);
        QFETCH(bool, clears);
        QFETCH(int, group);
        QFETCH(int, position);
        QFETCH(QString, text);

        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 4);
        // Fetched before the edit, to be compared with the slide that is added.
        const SlidePtr source = rig.live->openSlides().at(index).slide;
        rig.edits().addSlideAfter(index, clears ? SongEdits::ClearText::yes : SongEdits::ClearText::no);
        const SlidePtr added = rig.live->openDocument()->groups.at(group)->slides.at(position);
        QCOMPARE(added->lyricText(), text);
        QVERIFY(added->uuid != source->uuid);
        QCOMPARE(added->textElements().size(), source->textElements().size());
        QVERIFY(added->textElements().first()->uuid != source->textElements().first()->uuid);
        // The text box keeps its place on a cleared slide too; its id differs from the source's.
        QCOMPARE(added->textElements().first()->frame, source->textElements().first()->frame);
        QCOMPARE(rig.live->openSlides().size(), 5);
        QVERIFY(!rig.editing().hasUnsavedChanges());
    }

    void quickEditsAndBackgrounds()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 2);
        QVERIFY(rig.edits().canQuickEditLyrics(0));
        QVERIFY(!rig.edits().canQuickEditLyrics(7));
        // A position that does not exist gives an empty string.
        QCOMPARE(rig.edits().slideLyrics(7), QString());
        // Setting the text the slide already has is not an edit.
        rig.edits().setSlideLyrics(QStringLiteral("가사 0"), 0);
        QVERIFY(!rig.editing().canUndo());

        const SlidePtr slide = rig.live->openSlides().at(1).slide;
        // A second text box makes the slide unfit for quick editing, so the call below is ignored.
        // The box is put straight on the model and therefore leaves no undo step of its own.
        slide->addTextElement(QStringLiteral("둘째 상자"), RVRect3D{0, 0, 0, 10, 10});
        rig.edits().setSlideLyrics(QStringLiteral("바뀌지 않음"), 1);
        QVERIFY(!rig.editing().canUndo());

        // The slide has no background yet, so clearing it changes nothing.
        rig.edits().clearSlideBackground(0);
        QVERIFY(!rig.editing().canUndo());
        // Set directly on the model, so that the clearing below is the first edit recorded.
        rig.live->openSlides().at(0).slide->setBackground(MediaCue::background(QUrl::fromLocalFile("/media/a.png")));
        QStringList told;
        int key = 0;
        rig.editing().setSlideContentObserver(&key, [&told](const QString& id) { told << id; });
        rig.edits().clearSlideBackground(0);
        QCOMPARE(rig.edits().slideBackground(0), std::nullopt);
        // The observer is told once, with the id of the slide that changed.
        QCOMPARE(told, QStringList{QStringLiteral("s0")});
        QVERIFY(rig.editing().autosavePending());
    }

    void showsGroupHeaders()
    {
        EditingRig rig;
        QVERIFY(!rig.edits().showsGroupHeaders());
        const SongPtr single = songOfSlides(1);
        // One group without a name needs no header; the song opened next has two groups.
        single->groups.first()->name.clear();
        rig.live->openNow(writtenItem(rig.path(QStringLiteral("A.vesperon")), single));
        QVERIFY(!rig.edits().showsGroupHeaders());
        rig.openNew(QStringLiteral("B.vesperon"), 4);
        QVERIFY(rig.edits().showsGroupHeaders());
    }

    void slideBackgroundIsEditedAndGoesOnAirUnlessLocked_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("onAir");
        QTest::addColumn<QString>("staged");
        QTest::addColumn<bool>("refused");

        // onAir and staged name the file expected in each place, with "" for none. The lock keeps
        // it out of both, but the slide itself is edited in each row.
        QTest::newRow("direct: on air") << Mode::direct << false << "bg.mp4"
                                        << "" << false;
        QTest::newRow("preview/program: staged for TAKE") << Mode::previewProgram << false << ""
                                                          << "bg.mp4" << false;
        QTest::newRow("locked: the slide only") << Mode::direct << true << ""
                                                << "" << true;
        QTest::newRow("locked preview/program: the slide only") << Mode::previewProgram << true << ""
                                                                << "" << true;
    }
    void slideBackgroundIsEditedAndGoesOnAirUnlessLocked()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, locked);
        QFETCH(QString, onAir);
        QFETCH(QString, staged);
        QFETCH(bool, refused);

        LiveRig rig(4);
        rig.live->setOutputMode(mode);
        RUN_SCRIPT(rig, "go:1");
        // Locked after going to slide 1, so that the lock does not stand in the way of the setup.
        if (locked)
            rig.live->toggleOutputLock();
        // Forgets what the setup sent, so that pushes() counts just what the background causes.
        rig.outputs->applied.clear();
        rig.live->setSlideBackground(mediaItem("bg.mp4"), 2);
        QVERIFY(rig.live->openSlides().at(2).slide->background);
        QCOMPARE(rig.live->openSlides().at(2).slide->background->url.fileName(), QStringLiteral("bg.mp4"));
        QVERIFY(rig.live->canUndo());
        const auto& air = rig.live->backgroundMedia();
        QCOMPARE(air ? air->url.fileName() : QString(), onAir);
        const auto& waiting = rig.live->stagedBackground();
        QCOMPARE(waiting ? waiting->url.fileName() : QString(), staged);
        // The outputs are written to once if the background goes on air, and not at all if it is
        // staged or refused.
        QCOMPARE(rig.pushes(), onAir.isEmpty() ? 0 : 1);
        QCOMPARE(rig.live->lockRefusedAt().has_value(), refused);
        // A background that goes on air this way is muted.
        if (!onAir.isEmpty())
            QVERIFY(rig.live->backgroundMedia()->isMuted);
    }

    void slideBackgroundRefusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");

        QTest::newRow("audio") << "hymn.mp3" << 1;
        // Four slides have indices 0 to 3, so 4 is the first one past the end.
        QTest::newRow("index past the end") << "bg.mp4" << 4;
        QTest::newRow("negative index") << "bg.mp4" << -1;
    }
    void slideBackgroundRefusals()
    {
        QFETCH(QString, file);
        QFETCH(int, index);

        LiveRig rig(4);
        // Taken before the call, so that any change it covers, not just one to a background, shows
        // up.
        const QString before = fingerprint(*rig.live);
        rig.live->setSlideBackground(mediaItem(file), index);
        QCOMPARE(fingerprint(*rig.live), before);
        QCOMPARE(rig.pushes(), 0);
        for (const DocumentSession::OpenSlide& open : rig.live->openSlides())
            QVERIFY(!open.slide->background);
    }
};

QTEST_MAIN(tst_SongEdits)
#include "tst_SongEdits.moc"
