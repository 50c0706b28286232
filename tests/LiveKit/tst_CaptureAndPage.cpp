#include "RecordingOutputs.h"

#include <LiveKit/Capture/CaptureAndPage.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

const QUrl kPage(QStringLiteral("https://example.org/announcements"));

// The captured window and the web page alone over the recording transport
// and feeds: the hooks stand in for the live controller; an output update
// hands the part's two flags to a recording sink, a batch makes one animated
// update at its end, and the controller's own share of an operation (the
// slide taken off, the other staged things dropped) is counted.
struct SourceRig {
    SourceRig() : changes([this](unsigned groups) { reports.append(groups); }), part(outputs, outputs, changes, hooks())
    {
    }

    CaptureAndPage::Hooks hooks()
    {
        CaptureAndPage::Hooks h;
        h.refusedByLock = [this] {
            refusals += locked ? 1 : 0;
            return locked;
        };
        h.stagesFirst = [this] { return staging; };
        h.batch = [this](const std::function<void()>& changes) {
            batching = true;
            changes();
            batching = false;
            OutputState state;
            state.showsCapture = part.captureLive();
            state.showsWebPage = part.webPageLive();
            outputs.apply(state, true);
        };
        h.dropOtherStaged = [this] { ++othersDropped; };
        h.clearForSource = [this] { ++slidesTakenOff; };
        h.hidesSource = [this] { return hidden; };
        return h;
    }

    // "capturing" (a capture runs) "capture" "stagecapture" "captureon"
    // "stop" "url" "nourl" "web" "stageweb" "webon" "take" "drop" "off".
    void run(const QString& script)
    {
        for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
            if (word == u"capturing")
                outputs.capturing = true;
            else if (word == u"capture")
                part.showCapture();
            else if (word == u"stagecapture")
                part.stageCapture();
            else if (word == u"captureon")
                part.showCaptureLive();
            else if (word == u"stop")
                part.stopCapture();
            else if (word == u"url")
                part.setWebPageURL(kPage);
            else if (word == u"nourl")
                part.setWebPageURL(std::nullopt);
            else if (word == u"web")
                part.showWebPage();
            else if (word == u"stageweb")
                part.stageWebPage();
            else if (word == u"webon")
                part.showWebPageLive();
            else if (word == u"take")
                part.takeStaged();
            else if (word == u"drop")
                part.dropStaged();
            else if (word == u"off")
                part.takeOffAir();
            else
                QFAIL(qPrintable(QStringLiteral("unknown word ") + word));
        }
    }

    bool locked = false;

    bool hidden = false;
    bool staging = false;
    bool batching = false;
    int refusals = 0;
    int othersDropped = 0;
    int slidesTakenOff = 0;
    RecordingOutputs outputs;
    QList<unsigned> reports;
    LiveChanges changes;
    CaptureAndPage part;
};

} // namespace

class tst_CaptureAndPage : public QObject {
    Q_OBJECT

private slots:
    // Each operation hands the outputs at most one picture; one source on air
    // takes the other off; staging waits for TAKE and drops the other staged
    // things; the lock refuses putting a source on air, never ending a capture.
    void operations_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("staging");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("pushes");
        // "cw" in capital letters for on air: "C" capture on air, "c" staged, "W", "w" the page.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("picks");
        QTest::addColumn<int>("refusals");

        QTest::newRow("no capture yet: pick a window") << "" << false << false << "capture" << 0 << "" << 1 << 0;
        QTest::newRow("capture on air") << "capturing" << false << false << "capture" << 1 << "C" << 0 << 0;
        QTest::newRow("capture staged") << "capturing" << true << false << "capture" << 0 << "c" << 0 << 0;
        QTest::newRow("capture, locked") << "capturing" << false << true << "capture" << 0 << "" << 0 << 1;
        QTest::newRow("page on air") << "url" << false << false << "web" << 1 << "W" << 0 << 0;
        QTest::newRow("page without address") << "" << false << false << "web" << 0 << "" << 0 << 0;
        QTest::newRow("page staged") << "url" << true << false << "web" << 0 << "w" << 0 << 0;
        QTest::newRow("page, locked") << "url" << false << true << "webon" << 0 << "" << 0 << 1;
        QTest::newRow("page replaces capture")
            << "capturing url capture" << false << false << "web" << 1 << "W" << 0 << 0;
        QTest::newRow("capture replaces page")
            << "capturing url web" << false << false << "captureon" << 1 << "C" << 0 << 0;
        QTest::newRow("staging one drops the other")
            << "capturing url stageweb" << true << false << "stagecapture" << 0 << "c" << 0 << 0;
        QTest::newRow("staging outside preview") << "url" << false << false << "stageweb" << 0 << "" << 0 << 0;
        QTest::newRow("take the staged page") << "url stageweb" << true << false << "take" << 0 << "W" << 0 << 0;
        QTest::newRow("take nothing staged") << "" << true << false << "take" << 0 << "" << 0 << 0;
        QTest::newRow("capture ends while on air, locked")
            << "capturing captureon" << false << true << "stop" << 1 << "" << 0 << 0;
        QTest::newRow("capture ends while staged")
            << "capturing stagecapture" << true << false << "stop" << 0 << "" << 0 << 0;
        QTest::newRow("no address takes the page off") << "url webon" << false << false << "nourl" << 1 << "" << 0 << 0;
        QTest::newRow("something else staged") << "url stageweb" << true << false << "drop" << 0 << "" << 0 << 0;
        QTest::newRow("something else on air") << "url webon" << false << false << "off" << 0 << "" << 0 << 0;
    }

    void operations()
    {
        QFETCH(QString, setup);
        QFETCH(bool, staging);
        QFETCH(bool, locked);
        QFETCH(QString, operation);

        SourceRig rig;
        rig.staging = staging;
        rig.run(setup);
        rig.locked = locked;
        rig.outputs.applied.clear();
        rig.reports.clear();
        rig.outputs.picks = 0;

        rig.run(operation);
        QTEST(int(rig.outputs.applied.size()), "pushes");
        QString shown;
        if (rig.part.captureLive())
            shown += u'C';
        if (rig.part.stagedCapture())
            shown += u'c';
        if (rig.part.webPageLive())
            shown += u'W';
        if (rig.part.stagedWebPage())
            shown += u'w';
        QTEST(shown, "shown");
        QTEST(rig.outputs.picks, "picks");
        QTEST(rig.refusals, "refusals");
        QVERIFY(rig.reports.size() <= 1);
        if (!rig.outputs.applied.isEmpty()) {
            QCOMPARE(rig.outputs.last().showsCapture, rig.part.captureLive());
            QCOMPARE(rig.outputs.last().showsWebPage, rig.part.webPageLive());
        }
    }

    // Putting a source on air, directly or by TAKE, takes the slide off in the
    // same picture; staging one drops the other staged things.
    void sourceTakesTheWholePicture()
    {
        SourceRig rig;
        rig.run("capturing captureon");
        QCOMPARE(rig.slidesTakenOff, 1);
        QCOMPARE(rig.othersDropped, 0);

        rig.staging = true;
        rig.run("url stageweb");
        QCOMPARE(rig.othersDropped, 1);
        QCOMPARE(rig.slidesTakenOff, 1);
        // TAKE updates the outputs once for everything staged, in the controller's batch.
        rig.run("take");
        QCOMPARE(rig.slidesTakenOff, 2);
        QCOMPARE(rig.outputs.applied.size(), 1);
        QVERIFY(rig.part.webPageLive());
        QVERIFY(!rig.part.captureLive());
    }

    // The page loads once per new address; it takes quick snapshots exactly
    // while it is on air or staged, without dropping them between the preview
    // and the air at TAKE.
    void pageLoadsAndSnapshots()
    {
        SourceRig rig;
        rig.staging = true;
        rig.run("url url");
        QCOMPARE(rig.outputs.webPages, (QList<std::optional<QUrl>>{kPage}));
        QVERIFY(rig.outputs.snapshotting.isEmpty());

        rig.run("stageweb take");
        QCOMPARE(rig.outputs.snapshotting, QList<bool>{true});
        rig.run("stagecapture");
        QCOMPARE(rig.outputs.snapshotting, QList<bool>{true});
        rig.run("take");
        QCOMPARE(rig.outputs.snapshotting, (QList<bool>{true, false}));

        rig.run("stageweb nourl");
        QCOMPARE(rig.outputs.snapshotting, (QList<bool>{true, false, true, false}));
        QCOMPARE(rig.outputs.webPages.last(), std::optional<QUrl>());
        QVERIFY(!rig.part.stagedWebPage());
    }

    // A page the outputs could not show (its process exited, refused to run
    // as root) is no longer on air or staged, in one picture; the reason is
    // kept for the operator, and the address is dropped, so that sending the
    // page out again loads it anew and clears the reason. News about an
    // address since replaced changes nothing.
    void aPageThatFailedIsOffAirWithItsReason_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("staging");
        QTest::addColumn<bool>("aboutAnotherPage");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<int>("pushes");

        QTest::newRow("on air") << "url webon" << false << false << "" << 1;
        QTest::newRow("staged") << "url stageweb" << true << false << "" << 0;
        QTest::newRow("staged and on air") << "url stageweb take stageweb" << true << false << "" << 1;
        QTest::newRow("loaded, not shown") << "url" << false << false << "" << 0;
        QTest::newRow("about a page since replaced") << "url webon" << false << true << "W" << 0;
    }
    void aPageThatFailedIsOffAirWithItsReason()
    {
        QFETCH(QString, setup);
        QFETCH(bool, staging);
        QFETCH(bool, aboutAnotherPage);
        QFETCH(QString, shownAfter);

        SourceRig rig;
        rig.staging = staging;
        rig.run(setup);
        rig.outputs.applied.clear();
        rig.reports.clear();
        QVERIFY(rig.outputs.onWebPageFailed);
        const QString reason = QStringLiteral("관리자(root) 계정에서는 웹 페이지를 보여 주지 않습니다");
        const QUrl failed = aboutAnotherPage ? QUrl(QStringLiteral("https://example.org/earlier")) : kPage;
        rig.outputs.onWebPageFailed(failed, reason);

        QString shown;
        if (rig.part.webPageLive())
            shown += u'W';
        if (rig.part.stagedWebPage())
            shown += u'w';
        QCOMPARE(shown, shownAfter);
        QTEST(int(rig.outputs.applied.size()), "pushes");
        QVERIFY(rig.reports.size() <= 1);
        if (aboutAnotherPage) {
            QCOMPARE(rig.part.webPageFailure(), std::optional<QString>());
            QCOMPARE(rig.part.webPageURL(), std::optional<QUrl>(kPage));
            QVERIFY(rig.reports.isEmpty());
            return;
        }
        QCOMPARE(rig.part.webPageFailure(), std::optional<QString>(reason));
        QCOMPARE(rig.part.webPageURL(), std::optional<QUrl>());
        QCOMPARE(rig.outputs.webPages.last(), std::optional<QUrl>());
        QVERIFY(rig.reports.constLast() & webPageGroup);
        if (!rig.outputs.applied.isEmpty())
            QVERIFY(!rig.outputs.last().showsWebPage);

        // Sent out again: loaded anew, and the reason is gone.
        rig.staging = false;
        rig.run("url webon");
        QCOMPARE(rig.outputs.webPages.last(), std::optional<QUrl>(kPage));
        QCOMPARE(rig.part.webPageFailure(), std::optional<QString>());
        QVERIFY(rig.part.webPageLive());
    }
};

QTEST_GUILESS_MAIN(tst_CaptureAndPage)
#include "tst_CaptureAndPage.moc"
