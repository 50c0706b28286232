// The two phone pages in a real browser: Debian's headless Chromium, driven
// by browser/phone-pages.mjs through puppeteer-core, against the remote
// started here on 127.0.0.1 over a live controller. One browser start walks
// through login, polling, a tap on "다음", markup in a song's words, the
// stage page on its side and upright, a video's thumbnail on the stage page,
// the offline bar and the return to the login after a restart. The script only reports what it sees; the checks
// are here. Its screenshots are kept beside the test for a person to look at.

#include <LiveKit/LiveFixtures.h>
#include <OutputKit/OutputViewFixtures.h>

#include <OutputKit/Stage/StagePanels.h>
#include <RemoteKit/PhoneRemote.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Checked for being executable before the run and then handed to the script, which starts it.
const QString chromium = QStringLiteral("/usr/bin/chromium");
// An image whose source fails to load fires onerror, so if a page inserted these words as HTML,
// window.markupRan would be set. The same string serves as slide text and as the text expected
// back.
const QString markup = QStringLiteral("<img src=x onerror=\"window.markupRan=true\">");

// Builds five slides in a single group, with the markup at index 3. The walk depends on that
// place: live goes to 1 on request, to 2 by a tap and to 3 by a double tap, so the markup is the
// current text and "가사 4" the next one when the stage page is read. Moving the markup or changing
// the number of slides means changing the checks too.
SongPtr songWithMarkup()
{
    QList<SlidePtr> slides;
    for (int i = 0; i < 5; ++i) {
        auto slide = std::make_shared<Slide>(QStringLiteral("s%1").arg(i), QString(), QString(), QString(), true,
                                             RVColor::black, std::nullopt, QList<SlideElement>{});
        slide->addTextElement(i == 3 ? markup : QStringLiteral("가사 %1").arg(i), RVRect3D{100, 100, 0, 1000, 400});
        slides.append(slide);
    }
    return std::make_shared<Song>(QStringLiteral("U"), QStringLiteral("곡"), std::nullopt, std::nullopt,
                                  QSizeF(1920, 1080), CCLIInfo{},
                                  QList<SlideGroupPtr>{std::make_shared<SlideGroup>(
                                      QStringLiteral("g1"), QStringLiteral("1절"), RVColor::clear, slides)},
                                  QList<SongArrangement>{}, std::nullopt);
}

// What the script saw, by name; pageError may come more than once.
struct Seen {
    // A fact that is reported twice keeps its last value.
    QHash<QString, QJsonValue> facts;
    QStringList pageErrors;
    QStringList unanswered;
    QString error;
    bool done = false;

    // A fact that was never reported comes back as Undefined, which equals neither false nor null.
    // A plain value(name) would give null and let the check of tokenAfterRestart pass without a
    // report.
    QJsonValue operator[](const QString& name) const { return facts.value(name, QJsonValue::Undefined); }
};

// Allows two pixels either way, since grid cells have fractional sizes, such as 844 / 12 = 70.33,
// and a browser may round them.
bool near(double value, double expected)
{
    return std::abs(value - expected) <= 2.0;
}

} // namespace

class TestPhonePagesInBrowser : public QObject {
    Q_OBJECT

private slots:
    // Default-constructed QSettings and Qt's application data paths use the organization name, so
    // it is set before any test body runs.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    // Runs in three parts: look for the tools, serve the script's requests until its process ends,
    // then check the collected facts. The checks wait for the end because a failing one returns at
    // once and would leave the script without its answers.
    void pagesInChromium()
    {
        const QString script = QStringLiteral(VESPERON_PHONE_PAGES_SCRIPT);
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        // Node looks for packages from the script's own directory upwards, so the driver is sought
        // beside the script and not in the working directory.
        const bool driverInstalled =
            QFileInfo::exists(QFileInfo(script).dir().filePath(QStringLiteral("node_modules/puppeteer-core")));
        // Names the first tool that is missing, in this order, and is empty when all three are
        // there.
        const QString missing = !QFileInfo(chromium).isExecutable() ? QStringLiteral("Debian's chromium")
                                : node.isEmpty()                    ? QStringLiteral("Node.js")
                                : !driverInstalled                  ? QStringLiteral("puppeteer-core beside the script")
                                                                    : QString();
        if (!missing.isEmpty()) {
            const QByteArray reason =
                (missing + QStringLiteral(" is not installed (scripts/deps.sh installs it)")).toUtf8();
            // A missing tool fails the run under CI, where a skip could go unnoticed, and skips it
            // elsewhere. Only the presence of the variable counts, whatever its value.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(reason.constData());
            QSKIP(reason.constData());
        }

        VESPERON_REQUIRE_CLIP_TOOL();
        // The directory is deleted when this object goes out of scope, so it has to outlive the
        // browser run: the clip is opened in the middle of it.
        QTemporaryDir dir;
        const QString clip = makeClip(QDir(dir.path()), QStringLiteral("clip.webm"), QStringLiteral("red"), 30);
        QVERIFY(!clip.isEmpty());

        LiveRig rig(-1);
        rig.live->openNow(itemFor(songWithMarkup()));
        PhoneRemote remote;
        RemoteServerOptions options;
        // Binds to the loopback address, the same one that the script's URL names.
        options.address = QHostAddress::LocalHost;
        remote.setServerOptions(options);
        // The stage page reads what a stage window would draw.
        StagePanels panels;
        remote.setStageFeedSource([&](const StageLayout& layout, const std::optional<StageLayout>& pictureLayout) {
            return panels.feed(rig.live->state(), layout, pictureLayout);
        });
        // Port 0 lets the system choose a free port, so that parallel runs do not collide. The
        // real number is known once the remote is on, hence the wait before it is read.
        remote.start(*rig.live, {0});
        QVERIFY(QTest::qWaitFor([&remote] { return remote.isOn(); }, 5000));
        const quint16 port = *remote.port();
        // Copied now because the restart during the walk brings a new PIN, while the script has to
        // log in with this one.
        const QString firstPIN = remote.pin();

        Seen seen;
        // Live indexes as the controller had them, under the label the script gave. They are set
        // against what the page itself reports.
        QHash<QString, std::optional<int>> recorded;
        bool restartedOnSamePort = false;
        QProcess browser;
        QByteArray pending;
        auto answer = [&browser](const QByteArray& line) { browser.write(line + '\n'); };
        connect(&browser, &QProcess::readyReadStandardOutput, this, [&] {
            // A read may end in the middle of a line or bring several lines. The loop takes out
            // the complete ones and leaves the remainder for the next read.
            pending += browser.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
                const QString word = line.section(u' ', 0, 0);
                // Takes everything after the first space, so values may contain spaces: from fact
                // title "곡" the word is fact, the name is title and the rest is the JSON value.
                const QString rest = line.section(u' ', 1);
                if (word == u"fact") {
                    const QString name = rest.section(u' ', 0, 0);
                    // The value may be a bare number, string or boolean, so it is wrapped in
                    // brackets to form a document: 1 becomes [1] and is read back as element 0.
                    // Text that is not valid JSON gives an empty array and so an Undefined value.
                    const QJsonValue value =
                        QJsonDocument::fromJson(u'[' + rest.section(u' ', 1).toUtf8() + u']').array().at(0);
                    // Page errors go into a list, as the hash would keep just the last of them.
                    if (name == u"pageError")
                        seen.pageErrors.append(value.toString());
                    else
                        seen.facts.insert(name, value);
                } else if (word == u"ask") {
                    if (rest == u"live 1") {
                        rig.live->goLive(1);
                    } else if (rest.startsWith(u"record ")) {
                        // Read at the moment of the request, before the script goes on to its next
                        // step.
                        recorded.insert(rest.section(u' ', 1), rig.live->liveIndex());
                    } else if (rest == u"video") {
                        rig.live->showMedia(*MediaItem::make(QUrl::fromLocalFile(clip)), MediaCue::EndBehavior::black);
                    } else if (rest == u"stop") {
                        remote.stop();
                    } else if (rest == u"restart") {
                        // Uses the earlier port again, because the page that is already open keeps
                        // asking the address it was loaded from.
                        remote.start(*rig.live, {port});
                        // The outcome is stored and checked after the run; a failing check here
                        // would leave the handler before the answer is sent.
                        restartedOnSamePort = QTest::qWaitFor([&remote] { return remote.isOn(); }, 5000);
                    } else {
                        // An unknown request is noted and still answered, so the script can go on
                        // and the mismatch shows up as a named failure instead of a timeout.
                        seen.unanswered.append(rest);
                    }
                    // Sent after the work is done, so on reading it the script can rely on the new
                    // state.
                    answer("ok");
                } else if (word == u"error") {
                    seen.error = rest;
                } else if (word == u"done") {
                    seen.done = true;
                }
            }
        });
        // Standard output carries the line protocol, so error output must not be mixed into it; it
        // is read separately for the failure messages.
        browser.setProcessChannelMode(QProcess::SeparateChannels);
        // The script receives, in order, the address, the PIN, the browser and the directory for
        // its output.
        browser.start(node, {script, QStringLiteral("http://127.0.0.1:%1").arg(port), firstPIN, chromium,
                             QStringLiteral(QT_TESTCASE_BUILDDIR)});
        QVERIFY2(browser.waitForStarted(10000), qPrintable(browser.errorString()));
        // The server answers on this thread: keep its event loop running.
        const bool finished = QTest::qWaitFor([&browser] { return browser.state() == QProcess::NotRunning; }, 180000);
        // After three minutes the process is ended and waited for, so its error output can be
        // collected and no running process is left to the destructor.
        if (!finished) {
            browser.kill();
            browser.waitForFinished(5000);
        }
        const QByteArray diagnostics = browser.readAllStandardError();
        QVERIFY2(finished, diagnostics.constData());
        QVERIFY2(seen.error.isEmpty(), qPrintable(seen.error + u'\n' + QString::fromUtf8(diagnostics)));
        // Both are needed: "done" shows that the script reached its end, and the exit code that
        // nothing failed afterwards.
        QVERIFY2(seen.done && browser.exitCode() == 0, diagnostics.constData());
        QVERIFY2(seen.pageErrors.isEmpty(), qPrintable(seen.pageErrors.join(u'\n')));
        QVERIFY2(seen.unanswered.isEmpty(), qPrintable(seen.unanswered.join(u'\n')));

        // The page loads and asks for the PIN.
        QCOMPARE(seen["remoteStatus"].toInt(), 200);
        QCOMPARE(seen["remoteTitle"].toString(), QStringLiteral("Vesperon 리모컨"));
        QCOMPARE(seen["loginShown"], QJsonValue(true));
        QCOMPARE(seen["shortPINMessage"].toString(), QStringLiteral("숫자 4자리를 넣으세요"));
        // The fallback of -1 keeps a missing fact from passing as the expected 0. Zero logins
        // means the page turned the short PIN down itself, without asking the server.
        QCOMPARE(seen["shortPINLogins"].toInt(-1), 0);
        QCOMPARE(seen["wrongPINMessage"].toString(), QStringLiteral("PIN이 틀렸습니다"));

        // Logged in with the PIN, spaces trimmed: the song and its slides.
        QCOMPARE(seen["mainShown"], QJsonValue(true));
        QCOMPARE(seen["loginShownAfterLogin"], QJsonValue(false));
        QCOMPARE(seen["storedToken"].toString().size(), 32);
        QCOMPARE(seen["title"].toString(), QStringLiteral("곡"));
        QCOMPARE(seen["captions"].toArray().size(), 5);
        QCOMPARE(seen["captions"].toArray().at(0).toString(), QStringLiteral("1 · 1절"));

        // Polling shows the slide put on air here; the program picture loads.
        QCOMPARE(seen["liveAfterPoll"].toInt(-1), 1);
        QCOMPARE(seen["programPictureWidth"].toInt(), 960);

        // A tap on "다음" moves the live slide here and changes the picture.
        QCOMPARE(seen["liveAfterTap"].toInt(-1), 2);
        // The page's own view and the controller's index are checked separately, so a page that
        // merely moved its highlight would fail here.
        QCOMPARE(recorded.value(QStringLiteral("afterTap")), std::optional(2));
        QCOMPARE(seen["programPictureChanged"], QJsonValue(true));
        // Two quick taps must send one request, and the live slide moves by one, from 2 to 3.
        QCOMPARE(seen["nextPostsForDoubleTap"].toInt(-1), 1);
        QCOMPARE(recorded.value(QStringLiteral("afterDoubleTap")), std::optional(3));

        // Markup in a song's words is shown as words and never runs.
        QCOMPARE(seen["programPaneWords"].toString(), markup);
        QCOMPARE(seen["listWords"].toString(), markup);
        // Compared with a false value and not through toBool(), which would also turn a missing
        // fact into false.
        QCOMPARE(seen["markupRanOnRemote"], QJsonValue(false));
        QCOMPARE(seen["markupRanOnStage"], QJsonValue(false));

        // The stage page: the current and next words where the layout puts them.
        QCOMPARE(seen["stageTitle"].toString(), QStringLiteral("Vesperon 스테이지"));
        // The layout the server hands out is the reference for the positions measured in the
        // browser, so the checks follow a change of the default layout.
        const QList<RemoteStage::Widget> widgets = remote.stageJSON(rig.clock).widgets;
        QVERIFY(!widgets.isEmpty());
        const QJsonObject across = seen["stageAcross"].toObject();
        QCOMPARE(across.value(QStringLiteral("shape")).toString(), QStringLiteral("grid"));
        const QJsonArray gridBlocks = across.value(QStringLiteral("blocks")).toArray();
        // Has to hold before the loop, which uses one index for both lists.
        QCOMPARE(gridBlocks.size(), widgets.size());
        const double width = across.value(QStringLiteral("width")).toDouble();
        const double height = across.value(QStringLiteral("height")).toDouble();
        QCOMPARE(width, 844.0);
        QCOMPARE(height, 390.0);
        bool sawCurrent = false;
        bool sawNext = false;
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            const RemoteStage::Widget& widget = widgets[i];
            const QJsonObject block = gridBlocks[i].toObject();
            QCOMPARE(block.value(QStringLiteral("kind")).toString(), widget.kind);
            // The grid has 12 columns and 8 rows. At 844 by 390 a cell is 70.33 by 48.75 pixels,
            // so a widget with x = 6 starts at 422.
            const double cellWidth = width / 12;
            const double cellHeight = height / 8;
            QVERIFY2(near(block.value(QStringLiteral("x")).toDouble(), widget.x * cellWidth) &&
                         near(block.value(QStringLiteral("y")).toDouble(), widget.y * cellHeight) &&
                         near(block.value(QStringLiteral("w")).toDouble(), widget.w * cellWidth) &&
                         near(block.value(QStringLiteral("h")).toDouble(), widget.h * cellHeight),
                     qPrintable(widget.kind));
            if (widget.kind == u"currentLyric") {
                QCOMPARE(block.value(QStringLiteral("text")).toString(), markup);
                sawCurrent = true;
            }
            if (widget.kind == u"nextLyric") {
                QCOMPARE(block.value(QStringLiteral("text")).toString(), QStringLiteral("가사 4"));
                sawNext = true;
            }
        }
        // Without this, a layout that lacks one of the two lyric widgets would pass with its text
        // never compared.
        QVERIFY(sawCurrent && sawNext);

        // Upright: full-width blocks top to bottom by row then column, each
        // as tall as its share of the rows.
        const QJsonObject upright = seen["stageUpright"].toObject();
        QCOMPARE(upright.value(QStringLiteral("shape")).toString(), QStringLiteral("stacked"));
        QList<RemoteStage::Widget> byRow = widgets;
        // Orders by row and then by column. Widgets at the same place keep their order in the
        // list, as the sort is stable.
        std::stable_sort(byRow.begin(), byRow.end(),
                         [](const auto& a, const auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        const QJsonArray stacked = upright.value(QStringLiteral("blocks")).toArray();
        QCOMPARE(stacked.size(), byRow.size());
        const double uprightWidth = upright.value(QStringLiteral("width")).toDouble();
        const double uprightHeight = upright.value(QStringLiteral("height")).toDouble();
        // Widgets that shared rows side by side now stand one above the other, so their heights
        // are added up and the sum may exceed the 8 rows of the grid.
        int rows = 0;
        for (const RemoteStage::Widget& widget : byRow)
            rows += widget.h;
        double top = 0;
        for (qsizetype i = 0; i < byRow.size(); ++i) {
            const QJsonObject block = stacked[i].toObject();
            QCOMPARE(block.value(QStringLiteral("kind")).toString(), byRow[i].kind);
            QVERIFY(near(block.value(QStringLiteral("x")).toDouble(), 0));
            QVERIFY(near(block.value(QStringLiteral("w")).toDouble(), uprightWidth));
            QVERIFY2(near(block.value(QStringLiteral("y")).toDouble(), top), qPrintable(byRow[i].kind));
            // Evaluated from the left in double, so no integer division takes place. With 8 rows
            // in all and a height of 844, a widget of 2 rows gets 211 pixels.
            const double expectedHeight = uprightHeight * byRow[i].h / rows;
            QVERIFY2(near(block.value(QStringLiteral("h")).toDouble(), expectedHeight), qPrintable(byRow[i].kind));
            // Adds the expected height and not the measured one, so rounding in the browser does
            // not build up from block to block.
            top += expectedHeight;
        }

        // A video on air: the stage page shows its thumbnail under a stage tag.
        const QJsonObject video = seen["stageVideo"].toObject();
        // A width above zero shows that a picture was really loaded.
        QVERIFY(video.value(QStringLiteral("width")).toInt() > 0);
        QVERIFY(video.value(QStringLiteral("tag")).toString().startsWith(u's'));

        // Off: the offline bar over the last drawing. On again: a new PIN,
        // the old token refused, back to the login.
        QCOMPARE(seen["offlineBar"].toString(), QStringLiteral("연결 끊김 — 다시 연결하는 중"));
        QCOMPARE(seen["mainShownWhileOffline"], QJsonValue(true));
        QVERIFY(restartedOnSamePort);
        QCOMPARE(seen["loginShownAfterRestart"], QJsonValue(true));
        QCOMPARE(seen["offlineShownAfterRestart"], QJsonValue(false));
        // Expects an explicit null from the script: the token stored at login, 32 characters long,
        // must be gone.
        QCOMPARE(seen["tokenAfterRestart"], QJsonValue(QJsonValue::Null));
    }
};

// Creates a GUI application, which Qt requires before windows or pixmaps can be made, unlike the
// core application of a guiless test.
QTEST_MAIN(TestPhonePagesInBrowser)
#include "tst_PhonePagesInBrowser.moc"
