/*
 * Drives the sermon caption controller through whole runs and checks what comes out: phases,
 * caption text, transcript lines, files, stored settings and translation requests. Most tests use
 * a fixture whose transcriber, translation port, clock and sink are controlled by hand, so a run
 * moves only when the test says so. Such a test starts a run, finishes its start, sends text
 * events and then reads the controller or the recording sink. Stored settings are shared by the
 * controllers of this process, so they are removed before each test.
 */
#include "CaptionFakes.h"

#include <CaptionKit/CaptionError.h>
#include <CaptionKit/CaptionFiles.h>
#include <CaptionKit/ScriptedTranscriber.h>
#include <CaptionKit/SermonCaptionController.h>
#include <Platform/Settings/Settings.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace vesperon;
using namespace vesperon::test;

using Phase = SermonCaptionController::Phase;

// Lets the data tables below use these enums as column types. The macro has to stand at global
// scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(CaptionDisplay)
Q_DECLARE_METATYPE(TranslationEngine)
Q_DECLARE_METATYPE(CloudProvider)

namespace {

// The ten seconds matter to the transcript file test: a second run 22 seconds later starts at
// 11:05:32, still within the same minute.
const QDateTime t0 = QDateTime(QDate(2025, 3, 2), QTime(11, 5, 10), QTimeZone::utc());

// One controller with hand-driven transcribers, a fixed clock, a recording
// sink and a transcript folder of its own.
struct Fixture {
    // The clock and factory callbacks capture this object, so a fixture must stay where it was
    // built and not be copied or moved. Each call of the factory makes a new transcriber and keeps
    // a second owner of it here, which lets a test reach a transcriber after its run has ended.
    Fixture()
    {
        controller.setClock([this] { return now; });
        controller.setTranscriptFolder(folder.filePath(QStringLiteral("설교 자막")));
        controller.setTranscriberFactory([this] {
            transcribers.push_back(std::make_shared<ManualTranscriber>());
            return transcribers.back();
        });
        // The controller takes ownership of the port. The raw pointer is taken before the move and
        // stays usable only as long as the controller keeps that port.
        auto port = std::make_unique<ManualTranslation>();
        translation = port.get();
        controller.setTranslationPort(std::move(port));
        controller.setSink(&sink);
    }
    // Members are destroyed in reverse order, so the sink goes before the controller. Unhooking it
    // first keeps the controller from holding a pointer to a dead sink.
    ~Fixture() { controller.setSink(nullptr); }

    // Needs at least one started run, since the list is empty until the controller asks the
    // factory for a transcriber. After a restart it means the newest one, not the one a test used
    // before.
    ManualTranscriber& last() { return *transcribers.back(); }
    // Moves only the clock the controller reads; real timers do not notice. Fractions of a
    // millisecond are cut off.
    void advance(double seconds) { now = now.addMSecs(qint64(seconds * 1000)); }
    // Starts a run and lets its transcriber report that audio flows.
    void listen()
    {
        controller.start();
        last().finishStart();
        // Waits with the event loop running, because the phase need not change inside the
        // finishStart call. A failed check returns only from this helper, not from the test that
        // called it.
        QTRY_COMPARE(controller.phase(), Phase::listening());
    }
    // The clock moves before the event is sent, so the time given is the gap before this text, and
    // the text arrives at the new time. Pending events are then processed so that the caller can
    // check the result at once.
    void say(const QString& text, bool isFinal, double after = 0)
    {
        advance(after);
        last().send(CaptionEvent::text(text, isFinal));
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    QDateTime now = t0;
    SermonCaptionController controller;
    RecordingSink sink;
    ManualTranslation* translation = nullptr;
    std::vector<std::shared_ptr<ManualTranscriber>> transcribers;
};

} // namespace

class TestSermonCaptionController : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first init(), so the settings are already under the test's own organization
    // name when they are first removed.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before each test and each data row. Without it a choice stored by one test would be
    // loaded by the controller of the next, and checks that a key is absent would depend on test
    // order.
    void init() { QVERIFY(test::removeCaptionSettings()); }

    void scriptedRunReachesTheOutputs()
    {
        // Uses no fixture, because the scripted transcriber runs on real time. The start finishes
        // at 0.05 s, after the download step at 0.01 s, which is why the downloading phase comes
        // between starting and listening.
        QTemporaryDir folder;
        SermonCaptionController controller;
        controller.setTranscriptFolder(folder.path());
        RecordingSink sink;
        controller.setSink(&sink);
        // The factory hands out this same object, so the test can ask it afterwards which input
        // device it was given.
        std::shared_ptr<ScriptedTranscriber> transcriber =
            std::make_shared<ScriptedTranscriber>(ScriptedTranscriber::parse(R"({"startAfter": 0.05, "events": [
                {"at": 0.01, "download": 0.5},
                {"at": 0.10, "level": 0.25},
                {"at": 0.12, "text": "하나님이 세상을", "final": false},
                {"at": 0.14, "text": "하나님이 세상을 이처럼 사랑하사", "final": true}]})"));
        controller.setTranscriberFactory([transcriber] { return transcriber; });
        controller.setInputDeviceUID(QStringLiteral("mic-2"));

        QList<Phase> phases;
        // The signal also fires for changes other than the phase, so a phase equal to the last one
        // is left out and the list holds only the transitions.
        connect(&controller, &SermonCaptionController::changed, this, [&] {
            if (phases.isEmpty() || phases.last() != controller.phase())
                phases.append(controller.phase());
        });
        controller.start();
        QTRY_COMPARE(controller.transcript(), QStringList{QStringLiteral("하나님이 세상을 이처럼 사랑하사")});
        QCOMPARE(phases, (QList<Phase>{Phase::starting(), Phase::downloading(0.5), Phase::listening()}));
        QCOMPARE(transcriber->requestedDevice(), std::optional<QString>(QStringLiteral("mic-2")));
        // 0.25 has an exact binary form, so the value survives the way from JSON to float and can
        // be compared exactly.
        QCOMPARE(controller.level(), 0.25f);
        QCOMPARE(sink.captions,
                 (QStringList{QStringLiteral("하나님이 세상을"), QStringLiteral("하나님이 세상을 이처럼 사랑하사")}));
        QCOMPARE(controller.caption(), QStringLiteral("하나님이 세상을 이처럼 사랑하사"));
        // The sink was declared after the controller and is destroyed first, so it has to be
        // unhooked here.
        controller.setSink(nullptr);
    }

    void lateStartOfAStoppedRunStaysOff()
    {
        Fixture f;
        f.controller.start();
        f.controller.stop();
        QCOMPARE(f.controller.phase(), Phase::off());
        // The start completes only after the run was stopped. The controller must not take this
        // for the current run and go to listening.
        f.last().finishStart();
        QCoreApplication::processEvents();
        QCOMPARE(f.controller.phase(), Phase::off());
        // Once by stop(), once by the end of the outdated start.
        QCOMPARE(f.last().stopCalls, 2);
    }

    void eventsOfAnEndedRunAreIgnored()
    {
        Fixture f;
        f.listen();
        // The reference stays valid when the next run adds a transcriber: the list may move its
        // shared pointers, but not the objects they own.
        ManualTranscriber& old = f.last();
        f.controller.stop();
        f.listen();
        // Sends a text, a download and a failure from the old transcriber while a new run is
        // listening. If the controller did not tell runs apart, the transcript would grow or the
        // new run would change its phase.
        old.send(CaptionEvent::text(QStringLiteral("지난 실행"), true));
        old.downloading(0.3);
        old.send(CaptionEvent::failed(QStringLiteral("멈춤")));
        QCoreApplication::processEvents();
        QVERIFY(f.controller.transcript().isEmpty());
        QCOMPARE(f.controller.phase(), Phase::listening());
        QCOMPARE(f.controller.caption(), QString());
    }

    void startWhileActiveChangesNothing()
    {
        Fixture f;
        f.controller.start();
        f.controller.start();
        QCOMPARE(f.transcribers.size(), std::size_t(1));
        QCOMPARE(f.controller.phase(), Phase::starting());
    }

    void stopCommitsTheGuess()
    {
        Fixture f;
        f.listen();
        f.say(QStringLiteral("첫 문장입니다"), true, 2.0);
        // Runs of spaces, the line break and the blanks at both ends collapse, which leaves single
        // spaces between the words.
        f.say(QStringLiteral("  아직   말하는\n중 "), false, 1.5);
        QCOMPARE(f.controller.pending(), QStringLiteral("아직 말하는 중"));
        f.advance(1.0);
        f.controller.stop();
        QCOMPARE(f.controller.transcript(),
                 (QStringList{QStringLiteral("첫 문장입니다"), QStringLiteral("아직 말하는 중")}));
        // The second line begins at 2.0, where the first one ended, and not at 3.5, when its guess
        // arrived. It ends at 4.5, the moment of the stop: 2.0 + 1.5 + 1.0.
        QCOMPARE(f.controller.lines(),
                 (QList<CaptionLine>{{0.0, 2.0, QStringLiteral("첫 문장입니다"), std::nullopt},
                                     {2.0, 4.5, QStringLiteral("아직 말하는 중"), std::nullopt}}));
        QCOMPARE(f.controller.caption(), QString());
        QCOMPARE(f.sink.captions.last(), QString());
        QCOMPARE(f.controller.level(), 0.0f);
        QCOMPARE(f.last().stopCalls, 1);

        // A stop with nothing pending adds no line.
        f.listen();
        f.controller.stop();
        // The two lines of the first run are gone as well, since a new run starts with an empty
        // list.
        QVERIFY(f.controller.lines().isEmpty());
    }

    void emptyFinalResultKeepsTheGuess()
    {
        Fixture f;
        f.listen();
        f.say(QStringLiteral("은혜를 받았습니다"), false, 1.0);
        // An empty final result does not erase what was heard: the pending guess is committed as
        // the line in its place.
        f.say(QString(), true, 1.0);
        QCOMPARE(f.controller.transcript(), QStringList{QStringLiteral("은혜를 받았습니다")});
        QCOMPARE(f.controller.caption(), QStringLiteral("은혜를 받았습니다"));
        QVERIFY(f.controller.pending().isEmpty());
        // With no guess, an empty final result adds nothing.
        f.say(QString(), true, 1.0);
        QCOMPARE(f.controller.transcript().size(), 1);
    }

    void failedStart_data()
    {
        QTest::addColumn<bool>("captionError");
        QTest::addColumn<QString>("message");
        QTest::newRow("caption error") << true << QStringLiteral("마이크 입력이 없습니다. 입력 장치를 확인해 주세요.");
        // For an exception that is not a caption error the user sees this general message, and the
        // text of the exception, here "analyzer", does not reach the phase.
        QTest::newRow("other error") << false << QStringLiteral("설교 자막을 시작하지 못했습니다.");
    }
    void failedStart()
    {
        QFETCH(bool, captionError);
        QFETCH(QString, message);
        Fixture f;
        // Leaves a line from an earlier run, so the check after the second start can show that the
        // transcript is cleared at once, before the new transcriber has answered.
        f.listen();
        f.say(QStringLiteral("지난 설교"), true, 1);
        f.controller.stop();
        f.controller.start();
        QVERIFY(f.controller.transcript().isEmpty());
        f.last().finishStart(captionError ? std::make_exception_ptr(CaptionError::noInput())
                                          : std::make_exception_ptr(std::runtime_error("analyzer")));
        QTRY_COMPARE(f.controller.phase(), Phase::failed(message));
        // Counts on the second transcriber only, because each run has its own. The failed start
        // has already stopped it once, so the later stop() must not do it again.
        QCOMPARE(f.last().stopCalls, 1);
        // Stop after a failure only turns the phase off.
        f.controller.stop();
        QCOMPARE(f.controller.phase(), Phase::off());
        QCOMPARE(f.last().stopCalls, 1);
    }

    void failedEventEndsTheRun()
    {
        Fixture f;
        f.listen();
        // This guess was never final. The failure commits it as a line, just as a stop would,
        // before the caption is emptied.
        f.say(QStringLiteral("마지막 말"), false, 3);
        f.last().send(CaptionEvent::failed(QStringLiteral("받아쓰기가 멈췄습니다. 다시 시작해 주세요.")));
        QTRY_COMPARE(f.controller.phase(), Phase::failed(QStringLiteral("받아쓰기가 멈췄습니다. 다시 시작해 주세요.")));
        QCOMPARE(f.controller.transcript(), QStringList{QStringLiteral("마지막 말")});
        QCOMPARE(f.last().stopCalls, 1);
        QCOMPARE(f.controller.caption(), QString());
    }

    void noEngineSaysSoInKorean()
    {
        SermonCaptionController controller;
        // No factory is set here, and the variable is removed from the process so that a value
        // from the surrounding environment cannot change the outcome.
        qunsetenv("VESPERON_CAPTION_SCRIPT");
        controller.start();
        QTRY_COMPARE(controller.phase(),
                     Phase::failed(QStringLiteral("이 컴퓨터에서는 한국어 받아쓰기를 쓸 수 없습니다.")));
    }

    void captionByDisplayMode_data()
    {
        QTest::addColumn<bool>("translates");
        QTest::addColumn<CaptionDisplay>("display");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("caption");

        // The expected line breaks are part of the test: the spoken text has none, and the caption
        // wraps it. The English text of 75 characters breaks into two lines of 37.
        const QString korean = QStringLiteral("오늘 본문은 요한복음 삼장 십육절\n말씀입니다");
        const QString english =
            QStringLiteral("Today's passage is John chapter three verse sixteen, the word of God for us");
        const QString wrapped =
            QStringLiteral("Today's passage is John chapter three\nverse sixteen, the word of God for us");
        // With translation off the display mode has no effect, so even the translation-only mode
        // shows Korean.
        QTest::newRow("translation off") << false << CaptionDisplay::translationOnly << english << korean;
        QTest::newRow("korean") << true << CaptionDisplay::korean << english << korean;
        QTest::newRow("both, nothing yet") << true << CaptionDisplay::both << QString() << korean;
        // Only the last Korean line is kept above the translation, so the caption has three lines
        // instead of four.
        QTest::newRow("both") << true << CaptionDisplay::both << english << QStringLiteral("말씀입니다\n") + wrapped;
        // Shows nothing while the translation is missing, unlike the mode for both, which falls
        // back to the full Korean caption.
        QTest::newRow("translation only, nothing yet")
            << true << CaptionDisplay::translationOnly << QString() << QString();
        QTest::newRow("translation only") << true << CaptionDisplay::translationOnly << english << wrapped;
    }
    void captionByDisplayMode()
    {
        QFETCH(bool, translates);
        QFETCH(CaptionDisplay, display);
        QFETCH(QString, translation);
        QFETCH(QString, caption);
        Fixture f;
        f.controller.setTranslates(translates);
        f.controller.setCaptionDisplay(display);
        f.listen();
        f.say(QStringLiteral("오늘 본문은 요한복음 삼장 십육절 말씀입니다"), true, 1);
        // The finished line goes to the port with its index in the transcript, 0 for the first
        // line. The translation comes back under the same index.
        if (translates)
            QCOMPARE(f.translation->queued.last(),
                     (QPair<QString, int>(QStringLiteral("오늘 본문은 요한복음 삼장 십육절 말씀입니다"), 0)));
        // An empty translation in a row stands for one that has not arrived, so the controller is
        // not called at all.
        if (!translation.isEmpty())
            f.controller.receiveTranslation(0, translation);
        QCOMPARE(f.controller.caption(), caption);
    }

    void silenceClearsCaptionAndTranslation()
    {
        Fixture f;
        f.controller.setTranslates(true);
        f.listen();
        f.say(QStringLiteral("평안하십시오"), true, 1);
        f.controller.receiveTranslation(0, QStringLiteral("Peace be with you"));
        QCOMPARE(f.controller.caption(), QStringLiteral("평안하십시오\nPeace be with you"));
        // The silence is measured on the fixed clock, but the controller notices it only while
        // real time passes. The wait of 600 ms gives it the chance to clear too early at 5.9 s;
        // the next 0.1 s makes it 6.0, and then the caption must go.
        f.advance(5.9);
        QTest::qWait(600);
        QCOMPARE(f.controller.caption(), QStringLiteral("평안하십시오\nPeace be with you"));
        f.advance(0.1);
        QTRY_COMPARE(f.controller.caption(), QString());
        QCOMPARE(f.controller.translation(), QString());
        QCOMPARE(f.sink.captions.last(), QString());
    }

    void translationAfterStopIsKeptButNotShown()
    {
        Fixture f;
        f.controller.setTranslates(true);
        f.listen();
        f.say(QStringLiteral("감사합니다"), true, 2);
        f.controller.stop();
        // Taken after the stop, which itself sends an empty caption. An equal count at the end
        // proves that the late translation reached the line but not the sink.
        const int sent = int(f.sink.captions.size());
        f.controller.receiveTranslation(0, QStringLiteral("Thank you"));
        QCOMPARE(f.controller.lines().first().translation, std::optional<QString>(QStringLiteral("Thank you")));
        QCOMPARE(f.controller.translations().value(0), QStringLiteral("Thank you"));
        QCOMPARE(f.sink.captions.size(), sent);
    }

    void captionIsSentOnlyWhenItChanges()
    {
        Fixture f;
        f.listen();
        f.say(QStringLiteral("주님의"), false, 0.5);
        f.say(QStringLiteral("주님의"), false, 0.5);
        f.say(QStringLiteral("주님의 은혜"), false, 0.5);
        // Makes the text final without changing it, so nothing is sent. Of the four events only
        // the first and the third alter the caption.
        f.say(QStringLiteral("주님의 은혜"), true, 0.5);
        QCOMPARE(f.sink.captions, (QStringList{QStringLiteral("주님의"), QStringLiteral("주님의 은혜")}));
    }

    void settingsArePushedAndStored()
    {
        Fixture f;
        // Drops what the sink may have received while the fixture was built, so that only the
        // calls below are counted.
        f.sink.priorities.clear();
        f.controller.setPriority(CaptionPriority::caption);
        f.controller.setPriority(CaptionPriority::caption);
        // Setting the same priority again pushes it again, unlike captions, which are sent only on
        // a change.
        QCOMPARE(f.sink.priorities, (QList<CaptionPriority>{CaptionPriority::caption, CaptionPriority::caption}));
        QCOMPARE(Settings::value(QStringLiteral("sermonCaptionPriority")).toString(), QStringLiteral("caption"));
        f.controller.setShowsOnAudience(true);
        QCOMPARE(f.sink.audience.last(), true);
        f.controller.setInputDeviceUID(QStringLiteral("usb-mic"));
        QCOMPARE(Settings::value(QStringLiteral("sermonCaptionInput")).toString(), QStringLiteral("usb-mic"));
        // No device means that the key is removed, not that an empty string is stored.
        f.controller.setInputDeviceUID(std::nullopt);
        QVERIFY(!Settings::contains(QStringLiteral("sermonCaptionInput")));

        // Neither word is a known choice, so a new controller falls back to showing both languages
        // and to slide priority.
        QVERIFY(Settings::set(QStringLiteral("sermonTranslationDisplay"), QStringLiteral("subtitles")));
        QVERIFY(Settings::set(QStringLiteral("sermonCaptionPriority"), QStringLiteral("loud")));
        SermonCaptionController loaded;
        QCOMPARE(loaded.captionDisplay(), CaptionDisplay::both);
        QCOMPARE(loaded.priority(), CaptionPriority::slide);
        // Loading also writes the default back, so the unknown word "loud" is replaced in the
        // store and not just ignored.
        QCOMPARE(Settings::value(QStringLiteral("sermonCaptionPriority")).toString(), QStringLiteral("slide"));
        QVERIFY(Settings::contains(QStringLiteral("sermonCaptionSaves")));
        // The first controller turned this on above, yet the new one starts with it off: the
        // choice does not carry over from one controller to the next.
        QVERIFY(!loaded.showsOnAudience());
    }

    void transcriptFileCollectsTheRunsOfAMinute()
    {
        Fixture f;
        f.controller.setSavesTranscript(true);
        f.listen();
        // The name comes from the time the run started. It is known as soon as the run listens,
        // but the folder is created only when there is something to write.
        const QString path = QDir(f.controller.transcriptFolder()).filePath(CaptionFiles::transcriptFileName(t0));
        QCOMPARE(f.controller.transcriptFile(), std::optional<QString>(path));
        QVERIFY(!QFileInfo::exists(f.controller.transcriptFolder()));
        f.say(QStringLiteral("첫째 줄"), true, 1);
        // Turned off mid-run: this run's file keeps receiving lines.
        f.controller.setSavesTranscript(false);
        f.say(QStringLiteral("둘째 줄"), true, 1);
        f.controller.stop();
        f.controller.setSavesTranscript(true);
        // The second run starts at 11:05:32, 22 seconds after the first. It gets the same file
        // name, so its line must be appended after the two already there and not replace them.
        f.advance(20);
        f.listen();
        f.say(QStringLiteral("셋째 줄"), true, 1);
        // Lines are written in the background, so the file may be read only after the pending
        // writes are done.
        f.controller.waitForTranscriptWrites();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("첫째 줄\n둘째 줄\n셋째 줄\n"));
    }

    void unwritableTranscriptIsLoggedAndCaptionsGoOn()
    {
        Fixture f;
        // A file where the folder should be: nothing can be made inside it.
        QFile blocker(f.folder.filePath(QStringLiteral("막힘")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.controller.setTranscriptFolder(blocker.fileName());
        f.controller.setSavesTranscript(true);
        f.listen();
        // Must be registered before the line is spoken, because the message can come at any time
        // after that. The test also fails if the expected message never appears.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^Vesperon: 설교 기록 파일을 열지 못했습니다: .*")));
        f.say(QStringLiteral("기록되지 않는 줄"), true, 1);
        f.controller.waitForTranscriptWrites();
        f.say(QStringLiteral("다음 줄"), false, 1);
        QCOMPARE(f.controller.phase(), Phase::listening());
        // The finished line and the new guess are shown together, joined by a space, although the
        // finished line could not be written.
        QCOMPARE(f.controller.caption(), QStringLiteral("기록되지 않는 줄 다음 줄"));
        // The stop commits the pending guess, which causes another attempt to write and so another
        // message.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Vesperon: .*")));
        f.controller.stop();
        f.controller.waitForTranscriptWrites();
    }

    void exportsCaptionFiles()
    {
        Fixture f;
        const QDateTime date(QDate(2025, 3, 2), QTime(12, 10));
        // Without lines there is nothing to export: the result is an empty list, and the folder is
        // not created either.
        QVERIFY(f.controller.exportCaptionFiles(std::nullopt, date, 0).isEmpty());
        QVERIFY(!QFileInfo::exists(f.controller.transcriptFolder()));

        f.controller.setTranslates(true);
        f.listen();
        f.say(QStringLiteral("할렐루야"), true, 2);
        f.say(QStringLiteral("아멘"), true, 2);
        const QStringList korean = f.controller.exportCaptionFiles(std::nullopt, date, 0);
        // Translation is on, but no translated line has arrived, so only the Korean file is
        // written.
        QCOMPARE(korean,
                 QStringList{
                     QDir(f.controller.transcriptFolder()).filePath(QStringLiteral("설교 자막 2025-03-02 12.10.srt"))});

        f.controller.receiveTranslation(1, QStringLiteral("Amen"));
        // The slash in the label is dropped from the file name, giving "(..영어)", so the label
        // cannot lead to another folder.
        f.controller.setTranslationLanguage(TranslationLanguage{QStringLiteral("en"), QStringLiteral("../영어")});
        const QString other = f.folder.filePath(QStringLiteral("다른 곳"));
        const QStringList both = f.controller.exportCaptionFiles(other, date, 0);
        QCOMPARE(both, (QStringList{QDir(other).filePath(QStringLiteral("설교 자막 2025-03-02 12.10.srt")),
                                    QDir(other).filePath(QStringLiteral("설교 자막 2025-03-02 12.10 (..영어).srt"))}));
        QFile translated(both.last());
        QVERIFY(translated.open(QIODevice::ReadOnly));
        // Only the second line has a translation. Its cue is numbered 1, counting within this
        // file, but keeps the times of the line it belongs to, 2 to 4 seconds.
        QCOMPARE(QString::fromUtf8(translated.readAll()), QStringLiteral("1\n00:00:02,000 --> 00:00:04,000\nAmen\n"));

        QFile blocker(f.folder.filePath(QStringLiteral("파일")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The target is an existing file and not a folder, so nothing can be written in it and the
        // list of written files is empty.
        QVERIFY(f.controller.exportCaptionFiles(blocker.fileName(), date, 0).isEmpty());
    }

    void translationChoicesLoadFromTheirStoredWords_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("language");
        QTest::addColumn<TranslationEngine>("expectedEngine");
        QTest::addColumn<CloudProvider>("expectedProvider");
        QTest::addColumn<QString>("expectedLabel");
        QTest::newRow("stored choices") << "cloud"
                                        << "anthropic"
                                        << "zh-Hans" << TranslationEngine::cloud << CloudProvider::anthropic
                                        << QStringLiteral("중국어(간체)");
        // The on-device engine of other systems is not offered here.
        QTest::newRow("on-device engine")
            << "appleTranslation"
            << "openAI"
            << "ja" << TranslationEngine::deepL << CloudProvider::openAI << QStringLiteral("일본어");
        // The stored words are matched with their exact case. "Cloud", "Anthropic" and "EN"
        // therefore count as unknown and give the defaults: DeepL, OpenAI and English.
        QTest::newRow("unknown words") << "Cloud"
                                       << "Anthropic"
                                       << "EN" << TranslationEngine::deepL << CloudProvider::openAI
                                       << QStringLiteral("영어");
        QTest::newRow("language outside the table")
            << "deepL"
            << ""
            << "fr" << TranslationEngine::deepL << CloudProvider::openAI << QStringLiteral("영어");
    }
    void translationChoicesLoadFromTheirStoredWords()
    {
        QFETCH(QString, engine);
        QFETCH(QString, provider);
        QFETCH(QString, language);
        QFETCH(TranslationEngine, expectedEngine);
        QFETCH(CloudProvider, expectedProvider);
        QFETCH(QString, expectedLabel);
        QVERIFY(Settings::set(QStringLiteral("sermonTranslates"), true));
        QVERIFY(Settings::set(QStringLiteral("sermonTranslationEngine"), engine));
        QVERIFY(Settings::set(QStringLiteral("sermonTranslationProvider"), provider));
        QVERIFY(Settings::set(QStringLiteral("sermonTranslationLanguage"), language));
        SermonCaptionController loaded;
        auto port = std::make_unique<ManualTranslation>();
        ManualTranslation* translation = port.get();
        // Installing the port hands it the choices loaded from the settings, which is why its last
        // choice can be read without starting a run.
        loaded.setTranslationPort(std::move(port));
        QCOMPARE(loaded.translationEngine(), expectedEngine);
        QCOMPARE(loaded.cloudProvider(), expectedProvider);
        QCOMPARE(loaded.translationLanguage().label, expectedLabel);
        const TranslationChoice& choice = translation->choices.last();
        QVERIFY(choice.translates);
        QCOMPARE(choice.engine, expectedEngine);
        QCOMPARE(choice.provider, expectedProvider);
        QCOMPARE(choice.language, loaded.translationLanguage());
    }

    void choicesAreStoredAndSetUpOnlyWhenChanged()
    {
        Fixture f;
        f.controller.setTranslates(true);
        // Counted after translation is turned on, because that step can reset the port itself. The
        // three calls that follow repeat the defaults, so they must neither reset the port nor
        // store a key.
        const qsizetype resets = f.translation->resets.size();
        f.controller.setTranslationEngine(TranslationEngine::deepL);
        f.controller.setCloudProvider(CloudProvider::openAI);
        f.controller.setTranslationLanguage(TranslationLanguage::english());
        QCOMPARE(f.translation->resets.size(), resets);
        QVERIFY(!Settings::contains(QStringLiteral("sermonTranslationEngine")));

        f.controller.setTranslationEngine(TranslationEngine::cloud);
        f.controller.setCloudProvider(CloudProvider::anthropic);
        f.controller.setTranslationLanguage(TranslationLanguage::named(QStringLiteral("vi")));
        // Each of the three real changes resets the port once; they are not gathered into one
        // reset.
        QCOMPARE(f.translation->resets.size(), resets + 3);
        const TranslationChoice& last = f.translation->choices.last();
        QCOMPARE(last.engine, TranslationEngine::cloud);
        QCOMPARE(last.provider, CloudProvider::anthropic);
        QCOMPARE(last.language.code, QStringLiteral("vi"));
        QCOMPARE(Settings::value(QStringLiteral("sermonTranslationEngine")).toString(), QStringLiteral("cloud"));
        QCOMPARE(Settings::value(QStringLiteral("sermonTranslationProvider")).toString(), QStringLiteral("anthropic"));
        QCOMPARE(Settings::value(QStringLiteral("sermonTranslationLanguage")).toString(), QStringLiteral("vi"));
    }

    // The key is stored for the engine and provider chosen at that moment,
    // without the white space around it; only spaces remove it.
    void keysAreTrimmedAndStoredPerChoice()
    {
        Fixture f;
        f.controller.setTranslates(true);
        f.controller.setKey(QStringLiteral(" \tdeepl-key \r\n"));
        QCOMPARE(f.translation->keyStore.key(TranslationEngine::deepL, CloudProvider::openAI),
                 std::optional<QString>(QStringLiteral("deepl-key")));
        QVERIFY(f.controller.hasKey());
        f.controller.setTranslationEngine(TranslationEngine::cloud);
        QVERIFY(!f.controller.hasKey());
        f.controller.setKey(QStringLiteral("sk-openai"));
        f.controller.setCloudProvider(CloudProvider::anthropic);
        QVERIFY(!f.controller.hasKey());
        f.controller.setCloudProvider(CloudProvider::openAI);
        QVERIFY(f.controller.hasKey());
        f.controller.setKey(QStringLiteral("   "));
        QCOMPARE(f.translation->keyStore.key(TranslationEngine::cloud, CloudProvider::openAI), std::nullopt);
        QVERIFY(!f.controller.hasKey());
        // The key was stored while OpenAI was the provider, but it is found under Anthropic too:
        // for DeepL the provider plays no part. The cloud engine keeps one key per provider.
        QCOMPARE(f.translation->keyStore.key(TranslationEngine::deepL, CloudProvider::anthropic),
                 std::optional<QString>(QStringLiteral("deepl-key")));
    }

    void restartResetsTranslationAtTheNextIndex()
    {
        Fixture f;
        f.controller.setTranslates(true);
        f.listen();
        f.say(QStringLiteral("하나"), true, 1);
        f.controller.setTranslates(false);
        f.controller.setTranslates(true);
        QCOMPARE(f.translation->resets.last(), (QPair<bool, int>(true, 1)));
        f.translation->status = QStringLiteral("API 키를 넣어 주세요");
        f.controller.reconfigureTranslation();
        QCOMPARE(f.controller.translationStatus(), std::optional<QString>(QStringLiteral("API 키를 넣어 주세요")));
        f.controller.receiveTranslationFailure(QStringLiteral("번역이 늦어 건너뛰었습니다"));
        QCOMPARE(f.controller.translationStatus(),
                 std::optional<QString>(QStringLiteral("번역이 늦어 건너뛰었습니다")));
        // A translation that arrives shows that the service works again, so it clears the failure
        // message.
        f.controller.receiveTranslation(0, QStringLiteral("One"));
        QCOMPARE(f.controller.translationStatus(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSermonCaptionController)
#include "tst_SermonCaptionController.moc"
