// The pre-service panel over a live controller on recording outputs, with the
// controller's ticks driven by hand: the loop's buttons and notes, the
// countdown's start, its passed-time note and the remaining time.
#include <LiveKit/LiveFixtures.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/PreService/PreServicePanel.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <ctime>

using namespace vesperon;

namespace {

// Looks up a descendant by object name and type, a QPushButton unless the caller names another
// class. A miss, which includes a widget of a different class under that name, ends the whole run
// through qFatal, so callers get a plain reference and need no null check.
template <typename T = QPushButton> T& child(const QWidget& panel, const char* name)
{
    T* found = panel.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return *found;
}

} // namespace

class tst_PreServicePanel : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        // Pins local time to UTC, so that a target given as an hour compares with the rig's clock
        // the same way on any machine. tzset makes the C library take up the changed variable.
        qputenv("TZ", "UTC");
        tzset();
    }
    // QTest runs this before each test function and each data row, so settings changed by one case
    // do not become the starting values of the next.
    void init() { m_settings.reset(); }

    void loopWithoutASong()
    {
        test::LiveRig rig(-1);
        PreServicePanel panel(*rig.live);
        panel.show();
        // With no song open there is nothing to loop: the start button is locked and the note asks
        // for a song first.
        QVERIFY(!child(panel, "loopStart").isEnabled());
        QCOMPARE(child<QLabel>(panel, "loopNote").text(), QStringLiteral("광고 슬라이드가 든 곡을 먼저 여세요."));
    }

    void loopStartsStopsAndTellsWhy()
    {
        test::LiveRig rig(4);
        // Switched off before the loop starts, so that no real timer can tick between two checks;
        // time then moves only where the test moves it.
        rig.live->setPreServiceRunsTimer(false);
        PreServicePanel panel(*rig.live);
        panel.show();
        QCOMPARE(child<QLabel>(panel, "loopNote").text(),
                 QStringLiteral("열린 곡의 슬라이드를 돌려 보여줍니다. 화면을 직접 바꾸면 멈춥니다."));
        QTest::mouseClick(&child(panel, "loopStart"), Qt::LeftButton);
        QVERIFY(rig.live->isAnnouncementLooping());
        QVERIFY(child(panel, "loopStop").isVisible());
        QVERIFY(!child(panel, "loopStart").isVisible());
        QCOMPARE(child<QLabel>(panel, "secondsToNext").text(), QStringLiteral("다음까지 8초"));
        // The label is worked out from the rig's clock at the tick: 3 seconds into an 8-second
        // interval leave 5.
        rig.clock = test::fixedNow().addSecs(3);
        rig.live->tickPreService();
        QCOMPARE(child<QLabel>(panel, "secondsToNext").text(), QStringLiteral("다음까지 5초"));

        // Blacking the screen counts as changing it by hand, so the loop gives way and the note
        // names the reason.
        rig.live->toggleBlack();
        rig.live->tickPreService();
        QCOMPARE(child<QLabel>(panel, "loopNote").text(), QStringLiteral("화면을 바꿔서 반복을 멈췄습니다"));
        QVERIFY(child(panel, "loopStart").isVisible());
        // A stop by the button needs no explanation: the note returns to its general text and does
        // not keep the reason of the earlier stop.
        QTest::mouseClick(&child(panel, "loopStart"), Qt::LeftButton);
        QTest::mouseClick(&child(panel, "loopStop"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(panel, "loopNote").text(),
                 QStringLiteral("열린 곡의 슬라이드를 돌려 보여줍니다. 화면을 직접 바꾸면 멈춥니다."));
    }

    // The panel's number boxes take digits only: what is typed after the
    // number never enters, and the number reaches the controller.
    void numberBoxesTakeOnlyTheNumber_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("loop seconds, words after") << "loopInterval"
                                                   << "30 next" << 30;
        QTest::newRow("loop seconds, its unit typed") << "loopInterval"
                                                      << "12초" << 12;
        QTest::newRow("minutes, words after") << "durationMinutes"
                                              << "45 min" << 45;
        // The point is turned away but the 5 after it is a digit again, so the box goes from 9 to
        // 95.
        QTest::newRow("minutes, a decimal point") << "durationMinutes"
                                                  << "9.5" << 95;
    }
    void numberBoxesTakeOnlyTheNumber()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(int, value);
        test::LiveRig rig(4);
        rig.live->setPreServiceRunsTimer(false);
        PreServicePanel panel(*rig.live);
        panel.show();
        // Clicked for the loop rows too; the minutes box has to be on view in the duration mode
        // before it can take keys.
        QTest::mouseClick(&child(panel, "durationMode"), Qt::LeftButton);
        auto& spin = child<QSpinBox>(panel, box.toLatin1().constData());
        QVERIFY(spin.isVisible());
        spin.setFocus();
        // The first digit replaces the old value; without the selection it would be inserted
        // beside it.
        spin.selectAll();
        // Sent one character at a time, so that the box judges each keystroke by itself, as it
        // does with a person typing. The character travels as the event's text, which lets 초
        // through without a key code.
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, &spin, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(spin.value(), value);
        // The value alone could be right while stray characters stay in the editor, so the shown
        // text is compared as well.
        QCOMPARE(spin.cleanText(), QString::number(value));
        QCOMPARE(spin.text(), spin.prefix() + QString::number(value) + spin.suffix());
        QCOMPARE(box == QLatin1String("loopInterval") ? rig.live->announcementLoopInterval()
                                                      : rig.live->preServiceDurationMinutes(),
                 value);
    }

    void countdownStartAndItsNote()
    {
        test::LiveRig rig(2);
        rig.live->setPreServiceRunsTimer(false);
        rig.live->setPreServiceTargetHour(9); // before the rig's 10:30
        PreServicePanel panel(*rig.live);
        panel.show();
        QLabel& passed = child<QLabel>(panel, "timePassedNote");
        QTest::mouseClick(&child(panel, "countdownStart"), Qt::LeftButton);
        QVERIFY(panel.timePassed());
        QVERIFY(passed.isVisible());
        // A duration has no time of day that could have passed, so changing the mode takes the
        // note away.
        QTest::mouseClick(&child(panel, "durationMode"), Qt::LeftButton);
        QCOMPARE(rig.live->preServiceCountdownMode(), LiveController::PreServiceCountdownMode::duration);
        QVERIFY(!passed.isVisible());

        rig.live->setPreServiceDurationMinutes(1);
        // This clock also holds for the second start below, which therefore ends at -1 + 120 = 119
        // seconds.
        rig.clock = test::fixedNow().addSecs(-1);
        QTest::mouseClick(&child(panel, "countdownStart"), Qt::LeftButton);
        QVERIFY(!panel.timePassed());
        QLabel& remaining = child<QLabel>(panel, "remainingTime");
        QVERIFY(remaining.isVisible());
        QVERIFY(!child(panel, "countdownStart").isVisible());
        QCOMPARE(remaining.text(), QStringLiteral("1:00"));
        // Exactly 60 seconds left is already orange; the 61 seconds further down are not, which
        // fixes both sides of the limit.
        QVERIFY(remaining.styleSheet().contains(QStringLiteral("#ff9500")));
        QTest::mouseClick(&child(panel, "countdownStop"), Qt::LeftButton);
        QVERIFY(!remaining.isVisible());
        QVERIFY(child(panel, "countdownStart").isVisible());

        rig.live->setPreServiceDurationMinutes(2);
        QTest::mouseClick(&child(panel, "countdownStart"), Qt::LeftButton);
        // 119 - 58 leaves 61 seconds, shown as 1:01.
        rig.clock = test::fixedNow().addSecs(58);
        rig.live->tickPreService();
        QCOMPARE(remaining.text(), QStringLiteral("1:01"));
        QVERIFY(!remaining.styleSheet().contains(QStringLiteral("#ff9500")));
    }
};

QTEST_MAIN(tst_PreServicePanel)
#include "tst_PreServicePanel.moc"
