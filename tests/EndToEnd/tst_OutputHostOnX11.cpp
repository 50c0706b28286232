// The outputs drawn by a process of their own, watched on a real X server
// from outside both processes, as the congregation sees the projector: a
// control window that stops answering leaves a crossfade and a looping video
// running; a control window killed outright leaves the last picture up, and
// the program started again takes over the same output process without a
// flash; a killed output process is replaced with the picture back at once;
// and the program's own quit ends both.
#include <Platform/Processes/PeerProcess.h>
#include <Support/RunningProgram.h>
#include <Support/ScreenWatcher.h>
#include <Support/TestSupport.h>

#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Text/LyricSplitter.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int kWaitMs = 30000;
// The projector of the three test displays, and the stage monitor beside it.
const QRect kProjector(1920, 0, 1920, 1080);
const QRect kStage(3840, 0, 1920, 1080);
// Where the lyrics stand on it (the middle, inside the text box's insets).
const QRect kLyrics(int(1920 * 0.08), int(1080 * 0.3), int(1920 * 0.84), int(1080 * 0.4));
// Every third pixel each way: plenty to follow a fade, cheap enough to do for every frame.
constexpr int kSampleStep = 3;

const QString kTitle = QStringLiteral("주 하나님 지으신 모든 세계");
const QString kSongLyrics = QStringLiteral("1절\n주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때\n\n"
                                           "2절\n숲속이나 험한 산골짝에서\n지저귀는 저 새 소리들과\n\n"
                                           "후렴\n내 영혼아 찬양하라\n주님의 높고 위대하심을");

// A process alive (a zombie counts as ended: it draws nothing).
bool isAlive(qint64 pid)
{
    return pid > 0 && !PeerProcess::hasEnded(pid);
}

QString programOf(qint64 pid)
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
}

bool waitUntil(const std::function<bool()>& done, int waitMs = kWaitMs)
{
    return QTest::qWaitFor(done, waitMs);
}

// The lyric area as grey ink, sampled: white text over black is grey at every
// opacity, while the test clip's blue ball is not, so the fade between two
// slides can be followed while the clip plays underneath.
QList<quint8> ink(const QImage& picture)
{
    QList<quint8> sample;
    sample.reserve((kLyrics.width() / kSampleStep + 1) * (kLyrics.height() / kSampleStep + 1));
    for (int y = kLyrics.top(); y <= kLyrics.bottom(); y += kSampleStep) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = kLyrics.left(); x <= kLyrics.right(); x += kSampleStep) {
            const QRgb pixel = line[x];
            const int high = qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel)));
            const int low = qMin(qRed(pixel), qMin(qGreen(pixel), qBlue(pixel)));
            sample << quint8(high - low <= 24 && high >= 48 ? high : 0);
        }
    }
    return sample;
}

qint64 inkedPixels(const QImage& picture)
{
    const QList<quint8> sample = ink(picture);
    return std::count_if(sample.begin(), sample.end(), [](quint8 value) { return value > 200; });
}

qint64 distance(const QList<quint8>& a, const QList<quint8>& b)
{
    qint64 sum = 0;
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        sum += qAbs(int(a.at(i)) - int(b.at(i)));
    return sum;
}

// The logo of the test: an orange band across the top of the picture, clear
// of the lyrics, on a transparent ground (the logo covers the whole output).
const QRect kLogoBand(300, 60, 1320, 80);

QImage logoPicture()
{
    QImage logo(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.fillRect(kLogoBand.adjusted(-40, -20, 40, 20), QColor(255, 128, 0));
    return logo;
}

// The orange pixels of the logo band, sampled as the lyrics are.
qint64 logoPixels(const QImage& picture)
{
    qint64 count = 0;
    for (int y = kLogoBand.top(); y <= kLogoBand.bottom(); y += kSampleStep) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = kLogoBand.left(); x <= kLogoBand.right(); x += kSampleStep) {
            const QRgb pixel = line[x];
            count += qRed(pixel) > 200 && qGreen(pixel) > 80 && qGreen(pixel) < 180 && qBlue(pixel) < 70;
        }
    }
    return count;
}

// How many of the pixels differ by more than a rounding error.
double differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1;
    qint64 count = 0;
    for (int y = 0; y < a.height(); y += 2) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); x += 2) {
            count += qAbs(qRed(left[x]) - qRed(right[x])) > 16 || qAbs(qGreen(left[x]) - qGreen(right[x])) > 16 ||
                     qAbs(qBlue(left[x]) - qBlue(right[x])) > 16;
        }
    }
    return double(count) / (double(a.width() / 2) * double(a.height() / 2));
}

} // namespace

class tst_OutputHostOnX11 : public QObject {
    Q_OBJECT

    const QString m_executable = QStringLiteral(VESPERON_EXECUTABLE);
    QTemporaryDir m_files;
    QString m_clip;
    // Every output process a test met, ended by cleanup() if a failure left it running.
    QList<qint64> m_hosts;
    // The homes the test's programs ran in: an output process started there
    // that the test never met (one a failing run started late) ends too.
    QStringList m_homes;

    // The output processes whose environment names one of the homes.
    QList<qint64> hostsOfTheHomes() const
    {
        QList<qint64> found;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool isNumber = false;
            const qint64 pid = entry.toLongLong(&isNumber);
            if (!isNumber || programOf(pid) != QLatin1String("vesperon-output"))
                continue;
            QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!environment.open(QIODevice::ReadOnly))
                continue;
            const QByteArray variables = environment.readAll();
            if (std::any_of(m_homes.cbegin(), m_homes.cend(),
                            [&variables](const QString& home) { return variables.contains(home.toLocal8Bit()); }))
                found << pid;
        }
        return found;
    }

    // Keeps a picture the test judged, beside the build, for a failure to show.
    static QString keep(const QImage& picture, const QString& name)
    {
        const QString folder = QStringLiteral(VESPERON_GRAB_DIR);
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        picture.save(path, "PNG");
        return path;
    }

    QString hostProgram() const { return QFileInfo(m_executable).dir().filePath(QStringLiteral("vesperon-output")); }

    // The output process the program speaks to, as its state names it; 0 when none.
    qint64 hostPid(RunningProgram& program)
    {
        const QJsonObject state = program.send(QStringLiteral("state"));
        const qint64 pid = state.value(QStringLiteral("outputHostPid")).toInteger();
        if (pid > 0 && !m_hosts.contains(pid))
            m_hosts << pid;
        return pid;
    }

    qint64 connectedHost(RunningProgram& program)
    {
        qint64 pid = 0;
        waitUntil([&] { return (pid = hostPid(program)) > 0; });
        return pid;
    }

    // The program with a song open and its audience output on the projector.
    std::unique_ptr<RunningProgram> startProgram(const ProgramHome& home, const QProcessEnvironment& env)
    {
        if (!m_homes.contains(home.root()))
            m_homes << home.root();
        auto program = std::make_unique<RunningProgram>(home, env);
        if (!program->start(m_executable)) {
            qWarning().noquote() << "the program did not start:" << program->startError();
            return nullptr;
        }
        const QString songs = program->send(QStringLiteral("paths")).value(QStringLiteral("songs")).toString();
        const QString songPath = QDir(songs).filePath(kTitle + QStringLiteral(".vesperon"));
        if (!QFile::exists(songPath)) {
            const SongPtr song = SongBuilder::makeSong(
                kTitle, std::nullopt, kSongLyrics, LyricSplitter(2, true), QSizeF(1920, 1080),
                Pro6DocumentBuilder::Style{QStringLiteral("Noto Sans CJK KR"), 80, RVColor{1, 1, 1, 1},
                                           TextTemplate::Alignment::center, false},
                Pro6DocumentBuilder::Layout{0.05, 0.08, VerticalAlignment::middle});
            SongCodec::write(*song, QUrl::fromLocalFile(songPath));
        }
        const QJsonObject opened = program->send(QStringLiteral("open"), {{QStringLiteral("path"), songPath}});
        if (opened.value(QStringLiteral("slideCount")).toInt() != 3) {
            qWarning() << "the song did not open:" << describe(opened);
            return nullptr;
        }
        qint64 projector = 0;
        for (const QJsonValue& screen :
             program->send(QStringLiteral("screens")).value(QStringLiteral("screens")).toArray()) {
            if (screen.toObject().value(QStringLiteral("name")).toString() == QLatin1String("DUMMY1"))
                projector = screen.toObject().value(QStringLiteral("id")).toInteger();
        }
        const QJsonObject state =
            program->send(QStringLiteral("startAudience"), {{QStringLiteral("display"), projector}});
        if (!projector || state.value(QStringLiteral("audienceDisplay")).toInteger() != projector) {
            qWarning() << "no audience output on the projector:" << describe(state);
            return nullptr;
        }
        return program;
    }

    static bool goLive(RunningProgram& program, int index)
    {
        const QJsonObject state = program.send(QStringLiteral("goLive"), {{QStringLiteral("index"), index}});
        return state.value(QStringLiteral("liveIndex")).toInt(-1) == index;
    }

    // Waits until the projector shows lyrics and stands still; the picture then.
    static QImage restingLyric(ScreenWatcher& eye)
    {
        if (eye.waitFor([](const QImage& now) { return inkedPixels(now) > 500; }, kWaitMs) < 0)
            return {};
        if (!eye.waitForRest(500, kWaitMs))
            return {};
        return eye.grab();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
            const QByteArray why = "no real X server to watch: " + qgetenv("VESPERON_REAL_X_UNAVAILABLE");
            if (runsInCI())
                QFAIL(why.constData());
            QSKIP(why.constData());
        }
        if (!QFileInfo(hostProgram()).isExecutable())
            QSKIP(qPrintable(QStringLiteral("the output host is not built beside the program: ") + hostProgram()));
        QVERIFY(m_files.isValid());
        // A 1080p clip in which every frame differs: a blue ball moving over black.
        m_clip = m_files.filePath(QStringLiteral("ball.webm"));
        QProcess gst;
        gst.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=ball"),
                   QStringLiteral("foreground-color=0xff2060c0"), QStringLiteral("num-buffers=90"), QStringLiteral("!"),
                   QStringLiteral("video/x-raw,width=1920,height=1080,framerate=30/1"), QStringLiteral("!"),
                   QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"),
                   QStringLiteral("webmmux"), QStringLiteral("!"), QStringLiteral("filesink"),
                   QStringLiteral("location=") + m_clip});
        QVERIFY2(gst.waitForFinished(120000), qPrintable(gst.errorString()));
        QCOMPARE(gst.exitCode(), 0);
    }

    void cleanup()
    {
        const QList<qint64> hosts = m_hosts + hostsOfTheHomes();
        for (qint64 pid : hosts) {
            if (isAlive(pid) && programOf(pid) == QLatin1String("vesperon-output"))
                ::kill(pid_t(pid), SIGKILL);
        }
        m_hosts.clear();
        m_homes.clear();
    }

    void aStalledControlWindowLeavesTheProjectorPlaying()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        const auto program = startProgram(home, home.environment());
        QVERIFY(program);
        const qint64 host = connectedHost(*program);
        QVERIFY(host > 0);
        ScreenWatcher eye(kProjector);
        QVERIFY2(eye.isValid(), qPrintable(eye.error()));

        // The longest crossfade the slider gives, over the clip.
        QCOMPARE(program->send(QStringLiteral("crossfade"), {{QStringLiteral("tenths"), 30}})
                     .value(QStringLiteral("tenths"))
                     .toInt(),
                 30);
        QVERIFY(program->send(QStringLiteral("background"), {{QStringLiteral("path"), m_clip}})
                    .value(QStringLiteral("ok"))
                    .toBool());
        QVERIFY(goLive(*program, 0));
        ScreenWatcher::Cadence baseline;
        QVERIFY2(waitUntil([&] { return (baseline = eye.watch(1000)).perSecond() >= 10; }),
                 qPrintable(QStringLiteral("the clip never played: ") + baseline.describe()));
        // Once the first slide's fade is over, the clip's own rate.
        QVERIFY(eye.waitFor([](const QImage& now) { return inkedPixels(now) > 500; }, kWaitMs) >= 0);
        baseline = eye.watch(3000);
        qInfo().noquote() << "playing:" << baseline.describe();
        const QList<quint8> first = ink(eye.grab());

        QVERIFY(goLive(*program, 1));
        const QJsonObject stalled = program->send(QStringLiteral("stall"), {{QStringLiteral("ms"), 2000}});
        QVERIFY2(stalled.value(QStringLiteral("ok")).toBool(), describe(stalled));
        QElapsedTimer stallClock;
        stallClock.start();
        QList<QList<quint8>> fading;
        const ScreenWatcher::Cadence during =
            eye.watch(1900, [&fading](double, const QImage& picture) { fading << ink(picture); });
        // The control window really stood still: its next answer came after the stall.
        QVERIFY(program->send(QStringLiteral("state")).value(QStringLiteral("ok")).toBool());
        QVERIFY2(stallClock.elapsed() >= 1900, qPrintable(QString::number(stallClock.elapsed())));
        qInfo().noquote() << "during the stall:" << during.describe();
        // Past the end of the fade, which began just before the stall.
        const ScreenWatcher::Cadence after = eye.watch(2000);
        const QList<quint8> second = ink(eye.grab());
        // The stall was the program's own: the watchdog did not take it for a hung host.
        const qint64 hostAfter = hostPid(*program);
        if (hostAfter != host)
            qWarning().noquote() << "the host was replaced; the logs say:"
                                 << program->logLines(QStringLiteral("output"), 40);
        QCOMPARE(hostAfter, host);

        // Outputs drawn by the program froze for the whole stall (0-3 changes,
        // a gap of 2 s). How many frames a loaded machine draws varies, so
        // the bounds are what a moving picture shows at the least: a change
        // every 200 ms, no gap of half the stall.
        const QString rates = during.describe() + QStringLiteral(" during, against ") + baseline.describe() +
                              QStringLiteral(" before and ") + after.describe() + QStringLiteral(" after");
        QVERIFY2(during.changes >= 10 && during.longestGapMs <= 1000, qPrintable(rates));
        QVERIFY2(after.changes >= 10 && after.longestGapMs <= 1000, qPrintable(rates));
        // The crossfade went on: pictures between the two slides, later ones nearer the second.
        const qint64 apart = distance(first, second);
        QVERIFY2(apart > 0, "the two slides look alike");
        QList<double> progress;
        for (const QList<quint8>& sample : std::as_const(fading)) {
            const double fromFirst = double(distance(sample, first));
            progress << fromFirst / qMax(1.0, fromFirst + double(distance(sample, second)));
        }
        QVERIFY(!progress.isEmpty());
        const bool between =
            std::any_of(progress.begin(), progress.end(), [](double value) { return value > 0.15 && value < 0.85; });
        QStringList shown;
        for (double value : std::as_const(progress))
            shown << QString::number(value, 'f', 2);
        QVERIFY2(between && progress.last() - progress.first() > 0.2,
                 qPrintable(QStringLiteral("crossfade progress during the stall: ") + shown.join(QLatin1Char(' '))));

        QVERIFY(program->send(QStringLiteral("quit")).value(QStringLiteral("ok")).toBool());
        QVERIFY(program->process.waitForFinished(kWaitMs));
    }

    void aKilledControlWindowLeavesThePictureAndARestartedOneFindsTheHost()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("VESPERON_RESUME_OUTPUT"), QStringLiteral("1"));
        auto first = startProgram(home, env);
        QVERIFY(first);
        const qint64 host = connectedHost(*first);
        QVERIFY(host > 0);
        QCOMPARE(programOf(host), QStringLiteral("vesperon-output"));
        ScreenWatcher eye(kProjector);
        QVERIFY2(eye.isValid(), qPrintable(eye.error()));
        QVERIFY(goLive(*first, 0));
        const QImage before = restingLyric(eye);
        QVERIFY2(!before.isNull(), "the first slide never came to rest on the projector");

        first->kill();
        QCOMPARE(first->process.exitStatus(), QProcess::CrashExit);
        first.reset();
        const ScreenWatcher::Cadence orphaned = eye.watch(3000);
        QVERIFY2(orphaned.changes == 0, qPrintable(orphaned.describe()));
        QVERIFY(isAlive(host));

        // Watched from another thread while the program starts again, which blocks this one.
        std::atomic<bool> restarted = false;
        ScreenWatcher::Cadence duringRestart;
        std::thread watching([&] {
            ScreenWatcher side(kProjector);
            duringRestart = side.watch(120000, {}, &restarted);
        });
        auto second = std::make_unique<RunningProgram>(home, env);
        const bool started = second->start(m_executable);
        qint64 adopted = 0;
        if (started)
            waitUntil([&] { return (adopted = hostPid(*second)) > 0; });
        restarted = true;
        watching.join();
        QVERIFY2(started, qPrintable(second->startError()));
        QCOMPARE(adopted, host);
        const QImage afterRestart = eye.grab();
        QVERIFY2(duringRestart.changes == 0 && differing(afterRestart, before) < 0.001,
                 qPrintable(QStringLiteral("the picture changed as the program came back (%1): before %2, after %3")
                                .arg(duringRestart.describe(), keep(before, QStringLiteral("restart-before")),
                                     keep(afterRestart, QStringLiteral("restart-after")))));

        // The restarted program drives the same projector: its song back in the list, a new slide shows.
        QVERIFY(waitUntil(
            [&] { return second->send(QStringLiteral("state")).value(QStringLiteral("listedSlides")).toInt() == 3; }));
        QVERIFY(goLive(*second, 2));
        QImage now;
        QVERIFY2(eye.waitFor([&before](const QImage& picture) { return differing(picture, before) > 0.002; }, kWaitMs,
                             &now) >= 0,
                 "the new slide never showed");
        QVERIFY(eye.waitFor([](const QImage& picture) { return inkedPixels(picture) > 500; }, kWaitMs) >= 0);
        QCOMPARE(hostPid(*second), host);

        QVERIFY(second->send(QStringLiteral("quit")).value(QStringLiteral("ok")).toBool());
        QVERIFY(second->process.waitForFinished(kWaitMs));
    }

    // The fault this guards: a program started again after a kill cut the
    // lyric from the projector 1.8 s later (its recovered session put the
    // background on air), switched the stage to a picture, showed the
    // outputs as stopped and left the stage window nobody's; on an idle
    // machine it still cut it a second in, and took the logo off for as long
    // as its start-up had not handed the logo over. Now it takes the outputs
    // over as they are: from the kill until the operator's next action the
    // projector keeps the lyric and the logo over the playing clip and the
    // stage does not change at all, while the control window shows both as
    // live and the slide on air as on air: "다음" names the slide after it,
    // the logo key takes the logo off and leaves the lyric, the next key
    // goes on to the next slide on both displays, and stopping the outputs
    // closes both windows.
    void aRestartedProgramTakesOverTheOutputsAsTheyAre()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        // The church's logo, chosen in the settings.
        const QString logoPath = root.filePath(QStringLiteral("logo.png"));
        QVERIFY(logoPicture().save(logoPath, "PNG"));
        {
            QFile settings(home.path(QStringLiteral("config/Vesperon/Vesperon.conf")));
            QVERIFY(settings.open(QIODevice::Append));
            settings.write("logoPath=" + logoPath.toUtf8() + "\n");
        }
        auto first = startProgram(home, home.environment());
        QVERIFY(first);
        const qint64 host = connectedHost(*first);
        QVERIFY(host > 0);
        const qint64 projector =
            first->send(QStringLiteral("state")).value(QStringLiteral("audienceDisplay")).toInteger();
        qint64 stage = 0;
        for (const QJsonValue& screen :
             first->send(QStringLiteral("screens")).value(QStringLiteral("screens")).toArray()) {
            if (screen.toObject().value(QStringLiteral("name")).toString() == QLatin1String("DUMMY2"))
                stage = screen.toObject().value(QStringLiteral("id")).toInteger();
        }
        QVERIFY(stage > 0);
        // The lyric alone on the stage: nothing there moves by itself.
        QVERIFY(first->send(QStringLiteral("stageLayout"), {{QStringLiteral("name"), QStringLiteral("단순")}})
                    .value(QStringLiteral("ok"))
                    .toBool());
        QCOMPARE(first->send(QStringLiteral("startStage"), {{QStringLiteral("display"), stage}})
                     .value(QStringLiteral("stageDisplay"))
                     .toInteger(),
                 stage);
        QVERIFY(first->send(QStringLiteral("background"), {{QStringLiteral("path"), m_clip}})
                    .value(QStringLiteral("ok"))
                    .toBool());
        QVERIFY(goLive(*first, 0));
        QVERIFY(first->send(QStringLiteral("press"), {{QStringLiteral("button"), QStringLiteral("logoButton")}})
                    .value(QStringLiteral("ok"))
                    .toBool());

        ScreenWatcher eye(kProjector);
        ScreenWatcher stageEye(kStage);
        QVERIFY2(eye.isValid() && stageEye.isValid(), qPrintable(eye.error() + stageEye.error()));
        QVERIFY(eye.waitFor([](const QImage& now) { return inkedPixels(now) > 500 && logoPixels(now) > 2000; },
                            kWaitMs) >= 0);
        ScreenWatcher::Cadence playing;
        QVERIFY2(waitUntil([&] { return (playing = eye.watch(1000)).perSecond() >= 10; }),
                 qPrintable(QStringLiteral("the clip never played: ") + playing.describe()));
        QVERIFY2(stageEye.waitForRest(1000, kWaitMs), "the stage never came to rest");
        const QImage stageBefore = stageEye.grab();
        const QImage projectorBefore = eye.grab();
        const QList<quint8> lyric = ink(projectorBefore);
        const qint64 lyricInk = inkedPixels(projectorBefore);
        const qint64 lyricWeight = distance(lyric, QList<quint8>(lyric.size(), 0));
        const qint64 logoBefore = logoPixels(projectorBefore);
        QVERIFY(lyricInk > 500);
        QVERIFY(logoBefore > 2000);

        // Watched from other threads from before the kill until the operator acts.
        std::atomic<bool> operatorActs = false;
        ScreenWatcher::Cadence projectorWatch;
        ScreenWatcher::Cadence stageWatch;
        qint64 leastInk = lyricInk;
        qint64 leastLogo = logoBefore;
        qint64 farthest = 0;
        QImage farthestPicture;
        std::thread watchingProjector([&] {
            ScreenWatcher side(kProjector);
            projectorWatch = side.watch(
                240000,
                [&](double, const QImage& picture) {
                    leastInk = qMin(leastInk, inkedPixels(picture));
                    leastLogo = qMin(leastLogo, logoPixels(picture));
                    const qint64 away = distance(ink(picture), lyric);
                    if (away > farthest) {
                        farthest = away;
                        farthestPicture = picture.copy();
                    }
                },
                &operatorActs);
        });
        std::thread watchingStage([&] {
            ScreenWatcher side(kStage);
            stageWatch = side.watch(240000, {}, &operatorActs);
        });
        const auto stopWatching = [&] {
            operatorActs = true;
            for (std::thread* watching : {&watchingProjector, &watchingStage})
                if (watching->joinable())
                    watching->join();
        };
        // A failure on the way leaves no thread running.
        const auto joined = qScopeGuard(stopWatching);

        first->kill();
        QCOMPARE(first->process.exitStatus(), QProcess::CrashExit);
        first.reset();
        QVERIFY(isAlive(host));
        auto second = std::make_unique<RunningProgram>(home, home.environment());
        QVERIFY2(second->start(m_executable), qPrintable(second->startError()));
        qint64 adopted = 0;
        QVERIFY(waitUntil([&] { return (adopted = hostPid(*second)) > 0; }));
        QCOMPARE(adopted, host);

        // The control window says what is live, as the output bar and menu show it.
        QJsonObject bar;
        const auto liveAsBefore = [&] {
            bar = second->send(QStringLiteral("liveOutputs"));
            QStringList roles;
            for (const QJsonValue& output : bar.value(QStringLiteral("outputs")).toArray())
                roles << output.toObject().value(QStringLiteral("role")).toString() + QLatin1Char(':') +
                             QString::number(output.toObject().value(QStringLiteral("display")).toInteger());
            return bar.value(QStringLiteral("live")).toBool() &&
                   roles ==
                       QStringList{QStringLiteral("audience:%1").arg(projector), QStringLiteral("stage:%1").arg(stage)};
        };
        QVERIFY2(waitUntil(liveAsBefore), describe(bar));
        QCOMPARE(bar.value(QStringLiteral("button")).toString(), QStringLiteral("송출"));
        QVERIFY2(!bar.value(QStringLiteral("summary")).toString().isEmpty(), describe(bar));
        QStringList ticked;
        QString section;
        for (const QJsonValue& value :
             second->send(QStringLiteral("outputMenu")).value(QStringLiteral("rows")).toArray()) {
            const QJsonObject row = value.toObject();
            if (row.value(QStringLiteral("section")).toBool())
                section = row.value(QStringLiteral("text")).toString();
            else if (row.value(QStringLiteral("checked")).toBool())
                ticked << section + QLatin1Char('/') + row.value(QStringLiteral("text")).toString().section(u' ', 0, 0);
        }
        QCOMPARE(ticked, (QStringList{QStringLiteral("회중 화면/DUMMY1"), QStringLiteral("스테이지 모니터/DUMMY2")}));

        // The recovered session is back (its song listed, its background and
        // slide restored), and a while more: the lyric was cut 1.8 s in.
        QJsonObject state;
        QVERIFY2(waitUntil([&] {
                     state = second->send(QStringLiteral("state"));
                     return state.value(QStringLiteral("listedSlides")).toInt() == 3 &&
                            state.value(QStringLiteral("background")).toString() == m_clip;
                 }),
                 describe(state));
        QTest::qWait(4000);
        QVERIFY(liveAsBefore());

        stopWatching();
        const QString watched =
            QStringLiteral("projector %1, stage %2, least ink %3 of %4, farthest %5 of %6, least logo %7 of %8")
                .arg(projectorWatch.describe(), stageWatch.describe())
                .arg(leastInk)
                .arg(lyricInk)
                .arg(farthest)
                .arg(lyricWeight)
                .arg(leastLogo)
                .arg(logoBefore);
        qInfo().noquote() << "from the kill until the operator acted:" << watched;
        QVERIFY2(leastInk >= lyricInk * 9 / 10 && farthest <= lyricWeight / 10,
                 qPrintable(QStringLiteral("the lyric did not stay (%1): before %2, farthest %3")
                                .arg(watched, keep(projectorBefore, QStringLiteral("takeover-before")),
                                     keep(farthestPicture, QStringLiteral("takeover-farthest")))));
        QVERIFY2(leastLogo >= logoBefore * 9 / 10,
                 qPrintable(QStringLiteral("the logo did not stay (%1)").arg(watched)));
        // The clip played on: a change every 200 ms at the least, no gap of a second.
        QVERIFY2(projectorWatch.perSecond() >= 5 && projectorWatch.longestGapMs <= 1000, qPrintable(watched));
        QVERIFY2(stageWatch.changes == 0,
                 qPrintable(QStringLiteral("the stage changed (%1): before %2, after %3")
                                .arg(watched, keep(stageBefore, QStringLiteral("takeover-stage-before")),
                                     keep(stageEye.grab(), QStringLiteral("takeover-stage-after")))));

        // The slide on air is on air for the control window too: "다음" names the one after it.
        const QJsonObject next =
            second->send(QStringLiteral("read"), {{QStringLiteral("label"), QStringLiteral("nextSlideText")}});
        QVERIFY2(next.value(QStringLiteral("text")).toString().contains(QStringLiteral("숲속이나")), describe(next));

        // The logo key acts on the logo shown: it goes, the lyric stays.
        QVERIFY(second->send(QStringLiteral("press"), {{QStringLiteral("button"), QStringLiteral("logoButton")}})
                    .value(QStringLiteral("ok"))
                    .toBool());
        QVERIFY2(eye.waitFor([&](const QImage& now) { return logoPixels(now) < logoBefore / 10; }, kWaitMs) >= 0,
                 "the logo stayed on the projector");
        // The clip plays on underneath: the lyric is judged once any fade has ended.
        QTest::qWait(1500);
        const QImage withoutLogo = eye.grab();
        QVERIFY2(inkedPixels(withoutLogo) >= lyricInk * 9 / 10 && distance(ink(withoutLogo), lyric) <= lyricWeight / 10,
                 qPrintable(QStringLiteral("the logo key took the lyric: %1")
                                .arg(keep(withoutLogo, QStringLiteral("takeover-logo-off")))));

        // The operator's next key goes on to the next slide on both displays.
        const QJsonObject advanced =
            second->send(QStringLiteral("key"), {{QStringLiteral("key"), QStringLiteral("Space")}});
        QVERIFY2(advanced.value(QStringLiteral("liveIndex")).toInt(-1) == 1, describe(advanced));
        QVERIFY2(eye.waitFor(
                     [&](const QImage& now) {
                         return inkedPixels(now) > 500 && distance(ink(now), lyric) > lyricWeight / 4;
                     },
                     kWaitMs) >= 0,
                 "the operator's slide never showed on the projector");
        QVERIFY2(stageEye.waitFor([&stageBefore](const QImage& now) { return differing(now, stageBefore) > 0.002; },
                                  kWaitMs) >= 0,
                 "the operator's slide never showed on the stage");
        // Both windows are the restarted program's: stopping the outputs closes them.
        QVERIFY(!second->send(QStringLiteral("stopAll")).value(QStringLiteral("hasLiveOutput")).toBool());
        QVERIFY2(eye.waitFor([](const QImage& now) { return inkedPixels(now) == 0; }, kWaitMs) >= 0,
                 "the projector's window stayed");
        QVERIFY2(stageEye.waitFor([](const QImage& now) { return inkedPixels(now) == 0; }, kWaitMs) >= 0,
                 "the stage window stayed");
        QCOMPARE(hostPid(*second), host);

        QVERIFY(second->send(QStringLiteral("quit")).value(QStringLiteral("ok")).toBool());
        QVERIFY(second->process.waitForFinished(kWaitMs));
    }

    void aKilledHostIsReplacedWithThePictureBack()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        const auto program = startProgram(home, home.environment());
        QVERIFY(program);
        const qint64 host = connectedHost(*program);
        QVERIFY(host > 0);
        ScreenWatcher eye(kProjector);
        QVERIFY2(eye.isValid(), qPrintable(eye.error()));
        QVERIFY(goLive(*program, 1));
        const QImage before = restingLyric(eye);
        QVERIFY2(!before.isNull(), "the slide never came to rest on the projector");

        QElapsedTimer outage;
        outage.start();
        QCOMPARE(::kill(pid_t(host), SIGKILL), 0);
        // The window goes with its process; the root window shows through.
        const qint64 gone = eye.waitFor([&before](const QImage& now) { return differing(now, before) > 0.002; }, 5000);
        QVERIFY2(gone >= 0, "the projector never lost the killed host's window");
        const qint64 back = eye.waitFor([&before](const QImage& now) { return differing(now, before) < 0.001; }, 10000);
        const qint64 outageMs = outage.elapsed();
        QVERIFY2(back >= 0, "the picture never came back");
        // How long the picture was away depends on the machine's load: it is
        // printed, not bounded. What is the program's own is that the host
        // was replaced at once for its closed connection, not after the
        // watchdog's wait for a silent host.
        qInfo() << "picture gone after" << gone << "ms, back" << outageMs << "ms after the kill";
        QString replaced;
        QVERIFY2(waitUntil([&] {
                     replaced = program->logLines(QStringLiteral("replaced"), 5);
                     return replaced.contains(QStringLiteral("closed the connection"));
                 }),
                 qPrintable(replaced));
        QVERIFY2(!replaced.contains(QStringLiteral("did not answer")), qPrintable(replaced));
        qint64 replacement = 0;
        QVERIFY(waitUntil([&] { return (replacement = hostPid(*program)) > 0 && replacement != host; }));
        QVERIFY(isAlive(replacement));
        QVERIFY(!isAlive(host));

        QVERIFY(program->send(QStringLiteral("quit")).value(QStringLiteral("ok")).toBool());
        QVERIFY(program->process.waitForFinished(kWaitMs));
    }

    void quitEndsBothProcesses()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        const auto program = startProgram(home, home.environment());
        QVERIFY(program);
        const qint64 host = connectedHost(*program);
        QVERIFY(host > 0);
        ScreenWatcher eye(kProjector);
        QVERIFY2(eye.isValid(), qPrintable(eye.error()));
        QVERIFY(goLive(*program, 0));
        QVERIFY(!restingLyric(eye).isNull());

        QVERIFY(program->send(QStringLiteral("quit")).value(QStringLiteral("ok")).toBool());
        QVERIFY(program->process.waitForFinished(kWaitMs));
        program->collectLog();
        QVERIFY2(program->process.exitStatus() == QProcess::NormalExit && program->process.exitCode() == 0,
                 program->log.constData());
        QVERIFY2(waitUntil([host] { return !isAlive(host); }, 10000), "the output host outlived the program's quit");
        // Its window went with it.
        QVERIFY(eye.waitFor([](const QImage& now) { return inkedPixels(now) == 0; }, 5000) >= 0);
    }
};

QTEST_GUILESS_MAIN(tst_OutputHostOnX11)
#include "tst_OutputHostOnX11.moc"
