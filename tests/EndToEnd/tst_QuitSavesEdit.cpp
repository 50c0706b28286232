// An edit still waiting for its autosave when the program is told to end:
// the real program, driven through its automation hook, opens a song of its
// own, types slide notes (saved 2 s after the last key) and is ended at once
// by its quit command, SIGTERM or SIGINT. The notes must be in the file.
#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Text/LyricSplitter.h>
#include <Support/RunningProgram.h>
#include <Support/TestFiles.h>

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace vesperon;
using vesperon::test::describe;
using vesperon::test::ProgramHome;
using vesperon::test::RunningProgram;

namespace {

// Two verses, each a heading and two sung lines. The test counts on exactly two slides from this
// text, so slide index 1 is the second verse; changing the text or the splitter settings shifts
// that index and the expected count.
const QString kLyrics = QStringLiteral("1절\n나 같은 죄인 살리신\n그 은혜 놀라워\n\n"
                                       "2절\nAmazing grace how sweet the sound\nthat saved a wretch like me");

} // namespace

class tst_QuitSavesEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this first and then runs the test once for each row, so every ending gets its
    // own folder and its own program.
    void pendingNotesAreWrittenOnEveryEnding_data()
    {
        // Zero is free to mean the quit command because no real signal has that number.
        QTest::addColumn<int>("signalNumber"); // 0: the program's own quit command
        QTest::newRow("quit command") << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void pendingNotesAreWrittenOnEveryEnding()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir root;
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("vesperon.app.info=true\nvesperon.service.info=true\nvesperon.livekit.info=true"));
        // Declared after the temporary folder, so it is destroyed first, and the folder is removed
        // only after that, even when a check returns early.
        RunningProgram program(home, env);
        QVERIFY2(program.start(QStringLiteral(VESPERON_EXECUTABLE)), qPrintable(program.process.errorString()));

        const QString songPath = home.path(QStringLiteral("나 같은 죄인.vesperon"));
        const SongPtr song = SongBuilder::makeSong(
            QStringLiteral("나 같은 죄인"), std::nullopt, kLyrics, LyricSplitter(2, true), QSizeF(1920, 1080),
            Pro6DocumentBuilder::Style{QStringLiteral("Noto Sans CJK KR"), 80, RVColor{1, 1, 1, 1},
                                       TextTemplate::Alignment::center, false},
            Pro6DocumentBuilder::Layout{0.05, 0.08, VerticalAlignment::middle});
        // The song must be on disk before the open command names its path.
        SongCodec::write(*song, QUrl::fromLocalFile(songPath));

        QJsonObject reply = program.send(QStringLiteral("open"), {{QStringLiteral("path"), songPath}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        const QString notes = QStringLiteral("둘째 절은 반주 없이");
        // The index counts from zero: 1 is the second slide, and the first stays untouched as a
        // control.
        reply = program.send(QStringLiteral("notes"), {{QStringLiteral("index"), 1}, {QStringLiteral("text"), notes}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        // The edit waits for its autosave, which the ending comes well before.
        QVERIFY2(reply.value(QStringLiteral("autosavePending")).toBool(), describe(reply));

        if (signalNumber == 0) {
            reply = program.send(QStringLiteral("quit"));
            QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        } else {
            ::kill(pid_t(program.process.processId()), signalNumber);
        }
        QVERIFY(program.process.waitForFinished(RunningProgram::startMs));
        program.collectLog();
        const QByteArray& log = program.log;
        // QProcess reports a process killed by a signal's default action as CrashExit, so for
        // SIGTERM and SIGINT this shows that the program caught the signal and ended by itself.
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.process.exitCode() == 0, log.constData());

        // Read only after the process has ended, so nothing can still be writing the file.
        const SongPtr saved = SongCodec::decode(test::readFile(songPath));
        QList<QString> written;
        for (const SlideGroupPtr& group : saved->groups)
            for (const SlidePtr& slide : std::as_const(group->slides))
                written.append(slide->notes);
        // A mismatch returns from the test here, which keeps the two index accesses below in
        // range.
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0), QString());
        QCOMPARE(written.at(1), notes);
        // The notes in the file alone would not tell a save made while quitting from an autosave
        // that came in time; the log line does.
        QVERIFY2(log.contains("saved at quit"), log.constData());
    }
};

QTEST_GUILESS_MAIN(tst_QuitSavesEdit)
#include "tst_QuitSavesEdit.moc"
