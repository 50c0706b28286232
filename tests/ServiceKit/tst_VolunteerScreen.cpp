// The volunteer screen's rules over a live controller on recording outputs:
// the next slide in both output modes, the next monitor's picture, the badge,
// the cards and the playlist rows.
#include "../Support/SongFixtures.h"

#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Volunteer/VolunteerScreen.h>
#include <SongKit/Model/Slide.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Mode = LiveController::OutputMode;

// Lets QVariant carry the output mode, which is how the table columns and QFETCH pass it. The
// macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(LiveController::OutputMode)

class tst_VolunteerScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before every table row too, so a setting kept by one row cannot reach the next.
    void init() { clearSettings(); }

    // In direct mode the next slide is the one after the live slide, or the first if none is live,
    // and black does not change that. In preview mode it is whatever is staged, with no fallback:
    // nothing staged means no next slide.
    void nextIndex_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("slides");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("next");          // -1 for none
        QTest::addColumn<QList<int>>("marked"); // cards marked live, then next
        QTest::newRow("direct, nothing live") << Mode::direct << 4 << "" << 0 << QList<int>{-1, 0};
        QTest::newRow("direct, a slide live") << Mode::direct << 4 << "go:1" << 2 << QList<int>{1, 2};
        QTest::newRow("direct, the last live") << Mode::direct << 4 << "go:3" << -1 << QList<int>{3, -1};
        QTest::newRow("direct, black on") << Mode::direct << 4 << "go:1 black" << 2 << QList<int>{1, 2};
        QTest::newRow("direct, no slides") << Mode::direct << 0 << "" << -1 << QList<int>{-1, -1};
        QTest::newRow("preview, staged") << Mode::previewProgram << 4 << "stage:2" << 2 << QList<int>{-1, 2};
        QTest::newRow("preview, nothing staged") << Mode::previewProgram << 4 << "" << -1 << QList<int>{-1, -1};
        // Staging the slide that is already live marks the same card twice, as live and as next.
        QTest::newRow("preview, the live slide staged again")
            << Mode::previewProgram << 4 << "stage:1 take stage:1" << 1 << QList<int>{1, 1};
    }

    void nextIndex()
    {
        QFETCH(Mode, mode);
        QFETCH(int, slides);
        QFETCH(QString, script);
        QFETCH(int, next);
        QFETCH(QList<int>, marked);
        LiveRig rig(slides, mode);
        // Drops any preview the rig may begin with, so what is staged comes from the script alone.
        rig.live->setPreviewIndex(std::nullopt);
        RUN_SCRIPT(rig, script);
        QCOMPARE(VolunteerScreen::nextIndex(*rig.live).value_or(-1), next);
        const QList<VolunteerScreen::SlideCard> cards = VolunteerScreen::cards(*rig.live);
        QCOMPARE(cards.size(), slides);
        for (int i = 0; i < cards.size(); ++i) {
            // Cards are numbered from 1 while the script and the marks count from 0: go:1 marks
            // the card numbered 2. A mark of -1 equals no index, so no card may carry it.
            QCOMPARE(cards.at(i).number, i + 1);
            QCOMPARE(cards.at(i).isLive, i == marked.at(0));
            QCOMPARE(cards.at(i).isNext, i == marked.at(1));
        }
    }

    // Slides are named by position, s0 to s3. With go:1 the monitor shows s2, and after the last
    // slide it shows none.
    void nextStateInDirectMode_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("slide"); // the next monitor's slide, "-" for none
        QTest::newRow("nothing live") << ""
                                      << "s0";
        QTest::newRow("black and cleared still show the next text") << "go:1 black clear"
                                                                    << "s2";
        QTest::newRow("the last slide live: the background alone") << "go:3 setbg:b.jpg"
                                                                   << "-";
    }

    void nextStateInDirectMode()
    {
        QFETCH(QString, script);
        QFETCH(QString, slide);
        LiveRig rig(4);
        RUN_SCRIPT(rig, script);
        const OutputState next = VolunteerScreen::nextState(*rig.live);
        QCOMPARE(next.slide ? next.slide->uuid : QStringLiteral("-"), slide);
        // The next monitor is a picture of its own: the next slide stands in the main place, with
        // none after it. Black and cleared are dropped, so the volunteer can still read what comes
        // next.
        QVERIFY(!next.nextSlide);
        QVERIFY(!next.isBlack);
        QVERIFY(!next.isCleared);
        // Background and clock are taken over from the live state, so the picture looks as it will
        // on the output.
        QCOMPARE(next.backgroundMedia, rig.live->state().backgroundMedia);
        QCOMPARE(next.clock, rig.live->state().clock);
    }

    // A staged countdown takes the place of the staged slide on the next monitor.
    void nextStateWithAStagedCountdown()
    {
        LiveRig rig(4, Mode::previewProgram);
        RUN_SCRIPT(rig, "stage:1 take stage:2");
        // The slide is there before the countdown is staged, so its absence below is due to the
        // countdown.
        QVERIFY(VolunteerScreen::nextState(*rig.live).slide);
        RUN_SCRIPT(rig, "count:5");
        QVERIFY(rig.live->stagedClock());
        const OutputState next = VolunteerScreen::nextState(*rig.live);
        QVERIFY(!next.slide);
        QVERIFY(!next.nextSlide);
        QVERIFY(next.clock.showsCountdown);
    }

    // The badge shows one state, the first that holds: lock, then black, then cleared. The color
    // column is the enum's number in that order, and -1 means no badge at all.
    void statusBadge_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("black");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("color");
        QTest::newRow("nothing") << false << false << false << "" << -1;
        QTest::newRow("locked and black") << true << true << false << "송출 잠김" << 0;
        QTest::newRow("black") << false << true << false << "블랙 중" << 1;
        QTest::newRow("black and cleared") << false << true << true << "블랙 중" << 1;
        QTest::newRow("cleared") << false << false << true << "자막 내림" << 2;
    }

    void statusBadge()
    {
        QFETCH(bool, locked);
        QFETCH(bool, black);
        QFETCH(bool, cleared);
        QFETCH(QString, text);
        QFETCH(int, color);
        LiveRig rig(3);
        RUN_SCRIPT(rig, "go:0");
        if (cleared)
            RUN_SCRIPT(rig, "clear");
        if (black)
            RUN_SCRIPT(rig, "black");
        // The lock comes last, once the states it has to outrank are in place.
        if (locked)
            RUN_SCRIPT(rig, "lock");
        const std::optional<VolunteerScreen::Badge> badge = VolunteerScreen::statusBadge(*rig.live);
        QCOMPARE(badge.has_value(), color >= 0);
        if (badge) {
            QCOMPARE(badge->text, text);
            QCOMPARE(int(badge->color), color);
        }
    }

    // A card shows at most four lines: the fifth of "1" to "5" is cut, and no line break is left
    // at the end. A slide without a text box still gets its card, with empty text.
    void cardTexts()
    {
        const QList<StyledRun> fiveLines{StyledRun{QStringLiteral("1\n2\n3\n4\n5"), textStyle(QStringLiteral("A"))}};
        SongPtr song = songWith({groupWith({slideWith({textBox(fiveLines)}), slideWith({})}, QString())});
        LiveRig rig(-1);
        rig.live->openNow(itemFor(song));
        const QList<VolunteerScreen::SlideCard> cards = VolunteerScreen::cards(*rig.live);
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0).text, QStringLiteral("1\n2\n3\n4"));
        QCOMPARE(cards.at(0).groupName, QString());
        QVERIFY(cards.at(1).text.isEmpty());
        QCOMPARE(VolunteerScreen::title(*rig.live), QStringLiteral("곡"));
        // With no song open, the title asks for one to be chosen. The temporary rig lives until
        // the end of the full expression, long enough for the call.
        QCOMPARE(VolunteerScreen::title(*LiveRig(-1).live), QStringLiteral("곡을 고르세요"));
    }

    void entryRows()
    {
        LiveRig rig(3);
        // The rig's own song is open, so its path is the one that should be marked as current.
        const QString open = rig.live->openItem()->info.url.toLocalFile();
        const auto item = [](PlaylistStore::Item::Kind kind, const QString& path) {
            PlaylistStore::Item entry;
            entry.id = QUuid::createUuid();
            entry.kind = kind;
            entry.path = path;
            entry.title = path.section(u'/', -1);
            return entry;
        };
        using Kind = PlaylistStore::Item::Kind;
        // Three cases: the open song under a decomposed spelling of its path, the same path as a
        // media entry, and a song that does not exist. The second shows that a matching path is
        // not enough to be current; the kind has to be song.
        const QList<PlaylistStore::Item> items{
            item(Kind::song, open.normalized(QString::NormalizationForm_D)),
            item(Kind::media, open),
            item(Kind::song, QStringLiteral("/songs/없음.vesperon")),
        };
        // Whether a file exists is asked through the function passed in, so the test needs no
        // files on disk: any path containing 없음 counts as missing.
        const QList<VolunteerScreen::EntryRow> rows = VolunteerScreen::entryRows(
            items, *rig.live, [](const QString& path) { return !path.contains(QStringLiteral("없음")); });
        // A missing entry keeps its row and is only flagged.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).number, 1);
        QVERIFY(rows.at(0).isCurrent);
        QVERIFY(!rows.at(1).isCurrent);
        QVERIFY(!rows.at(1).isSong);
        QVERIFY(!rows.at(2).isCurrent);
        QVERIFY(rows.at(2).isMissing);
        QVERIFY(!rows.at(0).isMissing);
    }
};

QTEST_GUILESS_MAIN(tst_VolunteerScreen)
#include "tst_VolunteerScreen.moc"
