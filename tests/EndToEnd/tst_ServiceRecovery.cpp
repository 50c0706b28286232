// The real program in the middle of a service, on three displays: killed with
// SIGKILL and started again, it puts the operator back where the service was
// (the song in the slide list, its slide on air as the output host still
// shows it, the audience and stage outputs on their displays, the next key
// going on to the slide after it); and an
// output window that the window manager closes ends its role as stopping it
// would, with the output menu's rows standing where they stood.
#include <Support/RunningProgram.h>

#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Text/LyricSplitter.h>
#include <Support/OffscreenScreens.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int kWaitMs = 30000;

const QString kTitle = QStringLiteral("주 하나님 지으신 모든 세계");
const QString kLyrics = QStringLiteral("1절\n주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때\n\n"
                                       "2절\n숲속이나 험한 산골짝에서\n지저귀는 저 새 소리들과\n\n"
                                       "후렴\n내 영혼아 찬양하라\n주님의 높고 위대하심을");

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Waits until `accepts` takes the value `read` gives, or the wait runs out;
// answers the last value read.
QJsonObject waitFor(const std::function<QJsonObject()>& read, const std::function<bool(const QJsonObject&)>& accepts)
{
    const QDeadlineTimer deadline(kWaitMs);
    QJsonObject value = read();
    while (!accepts(value) && !deadline.hasExpired()) {
        QTest::qWait(100);
        value = read();
    }
    return value;
}

qint64 displayNamed(RunningProgram& program, const QString& name)
{
    const QJsonArray screens = program.send(QStringLiteral("screens")).value(QStringLiteral("screens")).toArray();
    for (const QJsonValue& screen : screens)
        if (screen.toObject().value(QStringLiteral("name")).toString() == name)
            return screen.toObject().value(QStringLiteral("id")).toInteger();
    return 0;
}

// The output menu's rows as "section/title" with a mark for the tick and a
// disabled row: "회중 화면/projector — 640×360 ✓".
QStringList menuRows(RunningProgram& program)
{
    const QJsonObject reply = program.send(QStringLiteral("outputMenu"));
    QStringList rows;
    QString section;
    for (const QJsonValue& value : reply.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = value.toObject();
        if (row.value(QStringLiteral("section")).toBool()) {
            section = row.value(QStringLiteral("text")).toString();
            continue;
        }
        QString text = section + QLatin1Char('/') + row.value(QStringLiteral("text")).toString();
        if (row.value(QStringLiteral("checked")).toBool())
            text += QStringLiteral(" ✓");
        if (!row.value(QStringLiteral("enabled")).toBool())
            text += QStringLiteral(" (off)");
        rows << text;
    }
    return rows;
}

QStringList withoutMarks(QStringList rows)
{
    for (QString& row : rows)
        row.remove(QStringLiteral(" ✓")).remove(QStringLiteral(" (off)"));
    return rows;
}

} // namespace

class tst_ServiceRecovery : public QObject {
    Q_OBJECT

    const QString m_executable = QStringLiteral(VESPERON_EXECUTABLE);

private Q_SLOTS:
    void initTestCase()
    {
        // Small output displays keep the software scene graph's work small.
        useOffscreenScreens({{QStringLiteral("operator"), QRect(0, 0, 1280, 800)},
                             {QStringLiteral("projector"), QRect(1280, 0, 640, 360)},
                             {QStringLiteral("stage"), QRect(1920, 0, 640, 360)}});
    }

    void aKilledProgramComesBackWhereTheServiceWas()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("VESPERON_RESUME_OUTPUT"), QStringLiteral("1"));

        auto first = std::make_unique<RunningProgram>(home, env);
        QVERIFY2(first->start(m_executable), qPrintable(first->process.errorString()));
        const QString songs = first->send(QStringLiteral("paths")).value(QStringLiteral("songs")).toString();
        QVERIFY(!songs.isEmpty());
        const QString songPath = QDir(songs).filePath(kTitle + QStringLiteral(".vesperon"));
        const SongPtr song = SongBuilder::makeSong(
            kTitle, std::nullopt, kLyrics, LyricSplitter(2, true), QSizeF(1920, 1080),
            Pro6DocumentBuilder::Style{QStringLiteral("Noto Sans CJK KR"), 80, RVColor{1, 1, 1, 1},
                                       TextTemplate::Alignment::center, false},
            Pro6DocumentBuilder::Layout{0.05, 0.08, VerticalAlignment::middle});
        SongCodec::write(*song, QUrl::fromLocalFile(songPath));

        QJsonObject state = first->send(QStringLiteral("open"), {{QStringLiteral("path"), songPath}});
        QVERIFY2(state.value(QStringLiteral("slideCount")).toInt() == 3, describe(state));
        const qint64 projector = displayNamed(*first, QStringLiteral("projector"));
        const qint64 stage = displayNamed(*first, QStringLiteral("stage"));
        QVERIFY(projector && stage);
        first->send(QStringLiteral("startAudience"), {{QStringLiteral("display"), projector}});
        first->send(QStringLiteral("startStage"), {{QStringLiteral("display"), stage}});
        state = first->send(QStringLiteral("goLive"), {{QStringLiteral("index"), 1}});
        QVERIFY2(state.value(QStringLiteral("liveIndex")).toInt(-1) == 1, describe(state));

        // The snapshot on disk names the place and both displays.
        const QJsonObject snapshot =
            waitFor([&] { return readJson(home.sessionFile()); },
                    [&](const QJsonObject& json) {
                        return json.value(QStringLiteral("liveIndex")).toInt(-1) == 1 &&
                               json.value(QStringLiteral("audienceDisplayID")).toInteger() == projector &&
                               json.value(QStringLiteral("stageDisplayID")).toInteger() == stage;
                    });
        QVERIFY2(snapshot.value(QStringLiteral("stageDisplayID")).toInteger() == stage, describe(snapshot));
        QCOMPARE(snapshot.value(QStringLiteral("songPath")).toString(), songPath);

        first->kill();
        QCOMPARE(first->process.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile::exists(home.sessionFile()));
        first.reset();

        RunningProgram second(home, env);
        QVERIFY2(second.start(m_executable), qPrintable(second.process.errorString()));
        // The song comes back once the library's first rescan has published
        // it, its slide on air as the output host kept it.
        state = waitFor([&] { return second.send(QStringLiteral("state")); },
                        [](const QJsonObject& reply) {
                            return reply.value(QStringLiteral("listedSlides")).toInt() == 3 &&
                                   !reply.value(QStringLiteral("stageDisplay")).isNull() &&
                                   reply.value(QStringLiteral("liveIndex")).toInt(-1) == 1;
                        });
        QVERIFY2(state.value(QStringLiteral("title")).toString() == kTitle, describe(state));
        // In the slide list, as the operator sees it.
        QCOMPARE(state.value(QStringLiteral("listedSlides")).toInt(), 3);
        QCOMPARE(state.value(QStringLiteral("liveIndex")).toInt(-1), 1);
        QVERIFY(state.value(QStringLiteral("previewIndex")).isNull());
        QCOMPARE(state.value(QStringLiteral("audienceDisplay")).toInteger(), projector);
        QCOMPARE(state.value(QStringLiteral("stageDisplay")).toInteger(), stage);
        QVERIFY(state.value(QStringLiteral("hasLiveOutput")).toBool());

        // The next key goes on to the slide after the recovered one, not to it again.
        state = second.send(QStringLiteral("key"), {{QStringLiteral("key"), QStringLiteral("Space")}});
        QVERIFY2(state.value(QStringLiteral("liveIndex")).toInt(-1) == 2, describe(state));

        QVERIFY(second.send(QStringLiteral("quit")).value(QStringLiteral("ok")).toBool());
        QVERIFY(second.process.waitForFinished(RunningProgram::startMs));
        second.collectLog();
        QVERIFY2(second.process.exitCode() == 0, second.log.constData());
        QVERIFY(!QFile::exists(home.sessionFile()));
    }

    void aWindowClosedByTheWindowManagerEndsItsRole()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        // The window manager's close reaches a window of this process: offscreen
        // nothing can close another process's window, so the outputs stay in
        // the program here. A host's window closed by the window manager comes
        // back to the program as the host's event (the output host's own tests).
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("VESPERON_OUTPUTS"), QStringLiteral("in-process"));
        RunningProgram program(home, environment);
        QVERIFY2(program.start(m_executable), qPrintable(program.process.errorString()));
        const qint64 projector = displayNamed(program, QStringLiteral("projector"));
        const qint64 stage = displayNamed(program, QStringLiteral("stage"));
        QVERIFY(projector && stage);
        program.send(QStringLiteral("startAudience"), {{QStringLiteral("display"), projector}});
        QJsonObject state = program.send(QStringLiteral("startStage"), {{QStringLiteral("display"), stage}});
        QVERIFY2(state.value(QStringLiteral("hasLiveOutput")).toBool(), describe(state));
        const QString audienceRow = QStringLiteral("회중 화면/projector — 640×360");
        const QStringList before = menuRows(program);
        QVERIFY2(before.contains(audienceRow + QStringLiteral(" ✓")), qPrintable(before.join(QLatin1Char('\n'))));

        state = program.send(QStringLiteral("closeOutputWindow"), {{QStringLiteral("display"), projector}});
        QVERIFY2(state.value(QStringLiteral("audienceDisplay")).isNull(), describe(state));
        QCOMPARE(state.value(QStringLiteral("stageDisplay")).toInteger(), stage);
        QVERIFY(state.value(QStringLiteral("hasLiveOutput")).toBool());
        const QJsonObject grab =
            program.send(QStringLiteral("grab"), {{QStringLiteral("display"), projector},
                                                  {QStringLiteral("path"), root.filePath(QStringLiteral("gone.png"))}});
        QVERIFY2(!grab.value(QStringLiteral("ok")).toBool(true), describe(grab));

        // No tick left behind, and every row where it was.
        const QStringList after = menuRows(program);
        QVERIFY2(after.contains(audienceRow), qPrintable(after.join(QLatin1Char('\n'))));
        QCOMPARE(withoutMarks(after), withoutMarks(before));
        QVERIFY(after.contains(QStringLiteral("스테이지 모니터/stage — 640×360 ✓")));

        // The last window closed: nothing is on air any more.
        state = program.send(QStringLiteral("closeOutputWindow"), {{QStringLiteral("display"), stage}});
        QVERIFY2(!state.value(QStringLiteral("hasLiveOutput")).toBool(true), describe(state));
        QVERIFY(state.value(QStringLiteral("stageDisplay")).isNull());
        QCOMPARE(state.value(QStringLiteral("outputButton")).toString(), QStringLiteral("송출 시작"));
        QVERIFY(state.value(QStringLiteral("liveSummary")).toString() != QStringLiteral("송출 중"));
        QCOMPARE(withoutMarks(menuRows(program)).mid(0, 9), withoutMarks(before).mid(0, 9));
        // The session no longer names the displays.
        const QJsonObject snapshot = waitFor([&] { return readJson(home.sessionFile()); },
                                             [](const QJsonObject& json) {
                                                 return !json.isEmpty() &&
                                                        !json.contains(QStringLiteral("audienceDisplayID")) &&
                                                        !json.contains(QStringLiteral("stageDisplayID"));
                                             });
        QVERIFY2(!snapshot.contains(QStringLiteral("stageDisplayID")), describe(snapshot));

        QVERIFY(program.send(QStringLiteral("quit")).value(QStringLiteral("ok")).toBool());
        QVERIFY(program.process.waitForFinished(RunningProgram::startMs));
        QCOMPARE(program.process.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceRecovery)
#include "tst_ServiceRecovery.moc"
