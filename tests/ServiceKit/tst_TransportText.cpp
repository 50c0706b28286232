// The media transport's words: remaining and elapsed time, when the remaining
// time turns orange, the scrub bar's range, the end-behaviour and fit labels,
// and which of its controls the output lock refuses.
#include <ServiceKit/Control/TransportText.h>

#include <QTest>

using namespace vesperon;
using Control = TransportText::Control;

// A test with a _data twin runs once for each row of that table and fetches its columns by name,
// so a new case is a new row. The functions under test take plain values, so no player is needed.
class tst_TransportText : public QObject {
    Q_OBJECT

private slots:
    // Ten seconds left is already urgent: 100 - 90 = 10 is, 100 - 89 = 11 is not. A length of 0
    // stands for unknown and is not urgent, although nothing is left there either.
    void times_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("current");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<QString>("elapsed");

        QTest::newRow("length not known yet") << 0.0 << 0.0 << "-0:00" << false << "0:00";
        QTest::newRow("eleven seconds left") << 100.0 << 89.0 << "-0:11" << false << "1:29";
        QTest::newRow("ten seconds left") << 100.0 << 90.0 << "-0:10" << true << "1:30";
        QTest::newRow("at the end") << 60.0 << 60.0 << "-0:00" << true << "1:00";
        // 60 - 61 would give -1. The remaining time is held at zero, while the elapsed time runs
        // on to 1:01.
        QTest::newRow("past the end never negative") << 60.0 << 61.0 << "-0:00" << true << "1:01";
        // 3723 = 3600 + 2 × 60 + 3. With an hour in front, the minutes take two digits.
        QTest::newRow("over an hour, at its start") << 3723.0 << 0.0 << "-1:02:03" << false << "0:00";
        QTest::newRow("half a second rounds up") << 10.5 << 0.0 << "-0:11" << false << "0:00";
        // A position of -1 has no elapsed text, only dashes, yet the remaining time still
        // subtracts it: 100 + 1 = 101 seconds, or 1:41.
        QTest::newRow("negative elapsed") << 100.0 << -1.0 << "-1:41" << false << "--:--";
    }

    void times()
    {
        QFETCH(double, duration);
        QFETCH(double, current);
        QFETCH(QString, remaining);
        QFETCH(bool, urgent);
        QFETCH(QString, elapsed);
        QCOMPARE(TransportText::remainingText(duration, current), remaining);
        QCOMPARE(TransportText::remainingIsUrgent(duration, current), urgent);
        QCOMPARE(TransportText::elapsedText(current), elapsed);
    }

    // The maximum is at least 1, so an unknown length still leaves the bar a range. Whether it can
    // be moved is a separate question: half a second has the same maximum as unknown, but is
    // enabled.
    void scrubBar_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("unknown") << 0.0 << 1.0 << false;
        QTest::newRow("half a second") << 0.5 << 1.0 << true;
        QTest::newRow("a minute") << 60.0 << 60.0 << true;
    }

    void scrubBar()
    {
        QFETCH(double, duration);
        QFETCH(double, maximum);
        QFETCH(bool, enabled);
        QCOMPARE(TransportText::scrubMaximum(duration), maximum);
        QCOMPARE(TransportText::scrubEnabled(duration), enabled);
    }

    void labelsInMenuOrder()
    {
        QStringList ends;
        for (MediaCue::EndBehavior behavior : TransportText::endBehaviors())
            ends << TransportText::endBehaviorLabel(behavior);
        // Comparing whole lists checks order, count and wording at once, so an added behaviour
        // fails here until its label is listed.
        QCOMPARE(ends, (QStringList{"반복", "마지막 프레임 유지", "블랙"}));
        QStringList fits;
        for (MediaCue::Fit fit : TransportText::fits())
            fits << TransportText::fitLabel(fit);
        QCOMPARE(fits, (QStringList{"화면 채우기", "전체 보이기", "비율 무시하고 늘이기", "원본 크기"}));
    }

    void fileNameAndMute()
    {
        QCOMPARE(TransportText::fileName(std::nullopt), QString());
        QCOMPARE(TransportText::fileName(MediaCue::background(QUrl::fromLocalFile("/media/영상/예배 시작.mp4"))),
                 QStringLiteral("예배 시작.mp4"));
        // The tooltip names what a click will do, not the present state: when muted, it offers to
        // turn the sound on.
        QCOMPARE(TransportText::muteTooltip(true), QStringLiteral("소리 켜기"));
        QCOMPARE(TransportText::muteTooltip(false), QStringLiteral("음소거"));
    }

    void lockRefuses_data()
    {
        QTest::addColumn<Control>("control");
        QTest::addColumn<bool>("refused");
        QTest::newRow("restart") << Control::restart << false;
        QTest::newRow("play/pause") << Control::playPause << false;
        QTest::newRow("seek") << Control::seek << false;
        QTest::newRow("mute") << Control::mute << false;
        QTest::newRow("volume") << Control::volume << false;
        QTest::newRow("end behaviour") << Control::endBehavior << false;
        QTest::newRow("fit") << Control::fit << false;
        // Ending the foreground and clearing the background are the two controls refused; the
        // seven above stay usable under the lock.
        QTest::newRow("종료") << Control::endForeground << true;
        QTest::newRow("배경 지우기") << Control::clearBackground << true;
    }

    void lockRefuses()
    {
        QFETCH(Control, control);
        QFETCH(bool, refused);
        QCOMPARE(TransportText::refusedWhileLocked(control), refused);
    }
};

QTEST_GUILESS_MAIN(tst_TransportText)
#include "tst_TransportText.moc"
