/*
 * Checks how a JSON script becomes the timed steps of a transcriber, and how that transcriber
 * plays them back. The first two tests only call the parser, with good and bad input. The last one
 * runs a script on the event loop and watches its three callbacks: download, event and end of
 * start.
 */
#include <CaptionKit/CaptionError.h>
#include <CaptionKit/ScriptedTranscriber.h>
#include <Platform/Json/JsonReader.h>

#include <QTest>

using namespace vesperon;

class TestScriptedTranscriber : public QObject {
    Q_OBJECT

private slots:
    void readsEveryKindOfStep()
    {
        // Holds two values out of range: the download of 1.5 is read as 1.0 and the level of -1 as
        // 0, so such steps are clamped, not refused.
        const ScriptedTranscriber::Script script = ScriptedTranscriber::parse(R"({"startAfter": 0.5, "events": [
            {"at": 0.1, "download": 1.5}, {"at": 1, "text": "아멘"}, {"at": 2, "text": "아멘", "final": true},
            {"at": 3, "level": -1}, {"at": 4, "failed": "멈춤"}]})");
        QCOMPARE(script.startAfter, std::optional<double>(0.5));
        QCOMPARE(script.steps.size(), std::size_t(5));
        QCOMPARE(script.steps[0].download, std::optional<double>(1.0));
        QCOMPARE(script.steps[1].event, std::optional<CaptionEvent>(CaptionEvent::text(QStringLiteral("아멘"), false)));
        QCOMPARE(script.steps[2].event, std::optional<CaptionEvent>(CaptionEvent::text(QStringLiteral("아멘"), true)));
        QCOMPARE(script.steps[3].event, std::optional<CaptionEvent>(CaptionEvent::level(0)));
        QCOMPARE(script.steps[4].event, std::optional<CaptionEvent>(CaptionEvent::failed(QStringLiteral("멈춤"))));
    }

    void refusesBadScripts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("{\"events\": [");
        QTest::newRow("no events") << QByteArray("{}");
        QTest::newRow("negative time") << QByteArray(R"({"events": [{"at": -1, "level": 0.5}]})");
        // 1e300 is a valid JSON number, so only a range check on the time can refuse it.
        QTest::newRow("time past a day") << QByteArray(R"({"events": [{"at": 1e300, "level": 0.5}]})");
        QTest::newRow("step of no kind") << QByteArray(R"({"events": [{"at": 1}]})");
        QTest::newRow("text not a string") << QByteArray(R"({"events": [{"at": 1, "text": 5}]})");
        QTest::newRow("negative start") << QByteArray(R"({"startAfter": -2, "events": []})");
    }
    void refusesBadScripts()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(JsonReader::Failure, ScriptedTranscriber::parse(bytes));
    }

    void startErrorAndStop()
    {
        ScriptedTranscriber transcriber(
            ScriptedTranscriber::parse(R"({"startError": "마이크 입력이 없습니다. 입력 장치를 확인해 주세요.",
            "events": [{"at": 0.01, "download": 0.5}, {"at": 0.05, "text": "늦은 말"}]})"));
        QList<double> downloads;
        QList<CaptionEvent> events;
        std::optional<QString> error;
        bool ended = false;
        transcriber.start(
            std::nullopt, [&](double f) { downloads.append(f); }, [&](const CaptionEvent& e) { events.append(e); },
            [&](std::exception_ptr e) {
                ended = true;
                try {
                    // Rethrowing needs a non-null pointer. That holds here because the script has
                    // a start error; a start that succeeds would need a check first.
                    std::rethrow_exception(e);
                } catch (const CaptionError& captionError) {
                    error = captionError.message();
                }
            });
        QTRY_VERIFY(ended);
        QCOMPARE(error, std::optional<QString>(QStringLiteral("마이크 입력이 없습니다. 입력 장치를 확인해 주세요.")));
        // The download at 0.01 s still arrives although the start then fails.
        QCOMPARE(downloads, QList<double>{0.5});
        // Waits past the 0.05 s of the text step, so a step still running after the failed start
        // would show up in the list.
        QTest::qWait(80);
        QVERIFY(events.isEmpty());
        transcriber.stop();
        transcriber.stop();
        QCOMPARE(transcriber.stopCalls(), 2);
    }
};

QTEST_GUILESS_MAIN(TestScriptedTranscriber)
#include "tst_ScriptedTranscriber.moc"
