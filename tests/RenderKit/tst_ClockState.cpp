/*
 * Checks how ClockState turns a given moment into clock and countdown text, when it reports that
 * it needs ticking, and how its two enums map to stored words, labels and list positions. The
 * current time is passed in as an argument, so the expected strings rest on fixed moments and not
 * on the machine's clock. Table tests come in pairs: a slot ending in _data fills named columns,
 * and Qt Test then runs the slot of the same name once per row, which fetches them by name. The
 * daylight-saving test changes the process's TZ variable and has to put it back before it checks
 * anything.
 */
#include <RenderKit/Clock/ClockState.h>

#include <QTest>

#include <ctime>

#include <limits>

using namespace vesperon;

// Registers the enum with Qt's meta-type system so that it can be the type of a test data column.
// The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(vesperon::ClockState::ZeroBehavior)
Q_DECLARE_METATYPE(vesperon::ClockState::Corner)

namespace {

// Local time, because the clock shows local time. An evening hour with single-digit minutes and
// seconds makes both the 12-hour conversion and the zero padding visible in the text.
const QDateTime evening(QDate(2026, 12, 13), QTime(19, 5, 9), Qt::LocalTime);

// Both times are in seconds: pausedAt is the frozen remainder, targetIn the distance of the target
// from `evening`, negative once it has passed. A nullopt leaves the matching field unset.
ClockState countdown(std::optional<double> pausedAt, std::optional<double> targetIn,
                     ClockState::ZeroBehavior zero = ClockState::ZeroBehavior::hold,
                     std::optional<QString> label = std::nullopt)
{
    ClockState state;
    state.showsCountdown = true;
    state.pausedRemaining = pausedAt;
    // addMSecs takes whole milliseconds, so the product is rounded to the nearest one: -5.3 puts
    // the target 5300 ms before `evening`.
    if (targetIn)
        state.countdownTarget = evening.addMSecs(qRound64(*targetIn * 1000));
    state.zeroBehavior = zero;
    state.countdownLabel = label;
    return state;
}

} // namespace

class TestClockState : public QObject {
    Q_OBJECT

private slots:
    void defaults()
    {
        const ClockState state;
        QVERIFY(!state.showsClock && !state.uses24Hour && !state.showsSeconds && !state.showsCountdown);
        QCOMPARE(state.clockCorner, ClockState::Corner::topRight);
        QCOMPARE(state.countdownCorner, ClockState::Corner::center);
        QCOMPARE(state.zeroBehavior, ClockState::ZeroBehavior::hold);
        QCOMPARE(state.scale, 0.12);
        QVERIFY(state.color == (RVColor{1, 1, 1, 1}));
        QVERIFY(state.drawsShadow);
        // The displayed text is the clock text, a bar, then the countdown text. With both switched
        // off the bar alone remains.
        QCOMPARE(state.displayedText(evening), QStringLiteral("|"));
        QVERIFY(!state.needsTicking());
    }

    void equalityComparesEveryField()
    {
        const ClockState base;
        // One copy per change, each differing from the base in a single field, so a comparison
        // that skips one of these fields fails here.
        QList<ClockState> changed(8, base);
        changed[0].showsSeconds = true;
        changed[1].clockCorner = ClockState::Corner::bottom;
        changed[2].countdownTarget = evening;
        changed[3].pausedRemaining = 10;
        // An optional holding an empty string is not equal to an optional holding nothing,
        // although both show no label in the countdown.
        changed[4].countdownLabel = QString();
        changed[5].scale = 0.2;
        changed[6].color.alpha = 0.5;
        changed[7].drawsShadow = false;
        for (const ClockState& other : changed)
            QVERIFY(!(other == base));
        ClockState sameMoment = changed[2];
        // QDateTime compares instants, not their written form, so the same moment expressed in UTC
        // leaves the two states equal.
        sameMoment.countdownTarget = evening.toUTC();
        QVERIFY(sameMoment == changed[2]);
    }

    void timeText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("uses24Hour");
        QTest::addColumn<bool>("showsSeconds");
        QTest::addColumn<QString>("expected");
        // 19 becomes 7 with no leading zero on a 12-hour clock, while minutes and seconds keep two
        // digits. The 24-hour rows pad the hour as well, as in 07:03.
        QTest::newRow("12h seconds") << QTime(19, 5, 9) << false << true << "7:05:09 PM";
        QTest::newRow("12h") << QTime(19, 5, 9) << false << false << "7:05 PM";
        QTest::newRow("24h seconds") << QTime(19, 5, 9) << true << true << "19:05:09";
        QTest::newRow("24h") << QTime(19, 5, 9) << true << false << "19:05";
        QTest::newRow("24h morning") << QTime(7, 3, 0) << true << false << "07:03";
        // Hour 0 must read 12 AM. A plain remainder of 12 would give 0 here, and again in the noon
        // row below.
        QTest::newRow("12h midnight") << QTime(0, 0, 0) << false << false << "12:00 AM";
        QTest::newRow("12h noon") << QTime(12, 30, 5) << false << true << "12:30:05 PM";
        QTest::newRow("12h morning") << QTime(9, 41, 0) << false << false << "9:41 AM";
    }

    void timeText()
    {
        QFETCH(QTime, time);
        QFETCH(bool, uses24Hour);
        QFETCH(bool, showsSeconds);
        QFETCH(QString, expected);
        // The time needs a date to be turned into UTC and back, since the zone's offset depends on
        // the day.
        const QDateTime local(QDate(2026, 3, 1), time, Qt::LocalTime);
        QCOMPARE(ClockState::timeText(local, uses24Hour, showsSeconds), expected);
        // The same moment given in UTC is shown in the device's time zone.
        QCOMPARE(ClockState::timeText(local.toUTC(), uses24Hour, showsSeconds), expected);
    }

    void clockAndStageText()
    {
        ClockState state;
        state.uses24Hour = true;
        QVERIFY(!state.clockText(evening));
        // The stage text appears with showsClock off and carries seconds with showsSeconds off, so
        // neither switch governs it.
        QCOMPARE(state.stageClockText(evening), QStringLiteral("19:05:09"));
        state.showsClock = true;
        QCOMPARE(state.clockText(evening), std::optional<QString>(QStringLiteral("19:05")));
        QCOMPARE(state.stageClockText(evening), QStringLiteral("19:05:09"));
        // The clock stands before the bar, and nothing follows it because the countdown is off.
        QCOMPARE(state.displayedText(evening), QStringLiteral("19:05|"));
        QVERIFY(state.needsTicking());
    }

    void format_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0:00";
        // Part of a second counts as a whole one, so a countdown reaches 0:00 at its end and not
        // up to a second early.
        QTest::newRow("fraction rounds up") << 0.4 << "0:01";
        QTest::newRow("59") << 59.0 << "0:59";
        QTest::newRow("61") << 61.0 << "1:01";
        // Rounding has to come before the split into hours, minutes and seconds: 3599.2 becomes
        // 3600, which is 1:00:00. Splitting first could yield 59:60.
        QTest::newRow("just under an hour") << 3599.2 << "1:00:00";
        QTest::newRow("hour") << 3600.0 << "1:00:00";
        // 45296 is 12 × 3600 + 34 × 60 + 56.
        QTest::newRow("hours") << 45296.0 << "12:34:56";
        QTest::newRow("negative") << -5.0 << "0:00";
        // NaN fails ordinary comparisons, so a check for values below zero does not catch it, and
        // converting it to an integer is undefined behaviour in C++.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0:00";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "0:00";
        // Infinity and 1e300 fit no integer type, so the value has to be capped before it is
        // converted. The cap shows as 99999:59:59.
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << "99999:59:59";
        QTest::newRow("huge") << 1e300 << "99999:59:59";
    }

    void format()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(ClockState::format(seconds), expected);
    }

    void countdownText_data()
    {
        QTest::addColumn<ClockState>("state");
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<QString>("expected"); // "-" for none
        using Z = ClockState::ZeroBehavior;
        const QString label = QStringLiteral("예배 시작까지");
        QTest::newRow("no target, no pause") << countdown(std::nullopt, std::nullopt) << true << "-";
        // Both a pause and a target are set, and the pause wins: 125.2 rounds up to 126 seconds,
        // or 2:06. The target alone would give 0:10.
        QTest::newRow("paused 125.2") << countdown(125.2, 10.0) << true << "2:06";
        QTest::newRow("90 minutes") << countdown(std::nullopt, 5400.0) << true << "1:30:00";
        QTest::newRow("0.4 ahead") << countdown(std::nullopt, 0.4) << true << "0:01";
        QTest::newRow("hold") << countdown(std::nullopt, -5.3, Z::hold) << true << "0:00";
        QTest::newRow("hide") << countdown(std::nullopt, -5.3, Z::hide) << true << "-";
        // Time past the target is rounded up too: 5.3 seconds over reads +0:06.
        QTest::newRow("count up") << countdown(std::nullopt, -5.3, Z::countUp) << true << "+0:06";
        QTest::newRow("count up at zero") << countdown(std::nullopt, 0.0, Z::countUp) << true << "+0:00";
        // Zero already counts as finished, so hiding starts at the target itself and not a moment
        // after it. Counting up likewise shows its plus sign at zero.
        QTest::newRow("hide at zero") << countdown(std::nullopt, 0.0, Z::hide) << true << "-";
        QTest::newRow("paused at zero, hold") << countdown(0.0, std::nullopt, Z::hold) << true << "0:00";
        // The zero behavior applies to a paused value as well: frozen 61 seconds past the target,
        // it reads +1:01.
        QTest::newRow("paused over, count up") << countdown(-61.0, std::nullopt, Z::countUp) << true << "+1:01";
        QTest::newRow("labelled") << countdown(std::nullopt, 299.0, Z::hold, label) << true << label + " 4:59";
        QTest::newRow("label not wanted") << countdown(std::nullopt, 299.0, Z::hold, label) << false << "4:59";
        // An empty label must not leave the joining space in front of the time.
        QTest::newRow("empty label") << countdown(std::nullopt, 299.0, Z::hold, QString()) << true << "4:59";
        // The label's own trailing space is kept and the joining space is added after it, hence
        // two spaces before 4:59.
        QTest::newRow("label not trimmed")
            << countdown(std::nullopt, 299.0, Z::hold, QStringLiteral(" 시작 ")) << true << " 시작  4:59";
        // Hiding removes the label along with the time, so no label is left standing alone.
        QTest::newRow("label, hidden at zero") << countdown(std::nullopt, -1.0, Z::hide, label) << true << "-";
        QTest::newRow("paused NaN") << countdown(std::numeric_limits<double>::quiet_NaN(), std::nullopt, Z::hold)
                                    << true << "0:00";
        // The helper turns the countdown on, so this row switches it off by hand. Its target is 60
        // seconds ahead and would otherwise read 1:00.
        ClockState off = countdown(std::nullopt, 60.0);
        off.showsCountdown = false;
        QTest::newRow("switched off") << off << true << "-";
    }

    void countdownText()
    {
        QFETCH(ClockState, state);
        QFETCH(bool, labelled);
        QFETCH(QString, expected);
        const std::optional<QString> text = state.countdownText(evening, labelled);
        QCOMPARE(text.value_or(QStringLiteral("-")), expected);
        // displayedText includes the label, so it can be compared with the labelled text only. The
        // clock is off in these rows, which leaves nothing before the bar.
        if (labelled)
            QCOMPARE(state.displayedText(evening), QStringLiteral("|") + (text ? *text : QString()));
    }

    void pausedCountdownIsFrozen()
    {
        const ClockState paused = countdown(125.2, std::nullopt);
        QVERIFY(!paused.isCountdownRunning());
        // The remainder is handed back unrounded; rounding up to 126 happens only in the text.
        QCOMPARE(paused.remaining(evening), std::optional<double>(125.2));
        QCOMPARE(paused.countdownText(evening.addSecs(3600), false), paused.countdownText(evening, false));
        // A paused countdown still asks for ticking although it is not running, so needsTicking
        // cannot be replaced by isCountdownRunning.
        QVERIFY(paused.needsTicking());

        const ClockState running = countdown(std::nullopt, 30.0);
        QVERIFY(running.isCountdownRunning());
        // Thirty seconds ahead of `evening`, read ten seconds later, leaves 20.
        QCOMPARE(running.remaining(evening.addSecs(10)), std::optional<double>(20.0));
        QVERIFY(!ClockState().remaining(evening));
    }

    void today_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QTime>("reference");
        QTest::addColumn<QTime>("expected"); // invalid for none
        QTest::newRow("a minute before") << 11 << 0 << QTime(10, 59) << QTime(11, 0);
        // The result must lie strictly after the reference. A time already reached gives nothing
        // and does not roll over to the next day.
        QTest::newRow("exactly then") << 11 << 0 << QTime(11, 0, 0) << QTime();
        QTest::newRow("already past") << 11 << 0 << QTime(14, 0) << QTime();
        // The comparison goes down to milliseconds: 10:59:59.999 is still before 11:00.
        QTest::newRow("a millisecond before") << 11 << 0 << QTime(10, 59, 59, 999) << QTime(11, 0);
        // 24:00 is refused, not read as the following midnight.
        QTest::newRow("hour out of range") << 24 << 0 << QTime(1, 0) << QTime();
        QTest::newRow("minute out of range") << 10 << 60 << QTime(1, 0) << QTime();
        QTest::newRow("negative") << -1 << 0 << QTime(1, 0) << QTime();
    }

    void today()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QTime, reference);
        QFETCH(QTime, expected);
        const QDate day(2026, 12, 13);
        const std::optional<QDateTime> next = ClockState::today(hour, minute, QDateTime(day, reference, Qt::LocalTime));
        // A failed QCOMPARE leaves the slot, so the expected time is compared below only when both
        // sides agree that there is one.
        QCOMPARE(next.has_value(), expected.isValid());
        if (next)
            QCOMPARE(*next, QDateTime(day, expected, Qt::LocalTime));
    }

    // Berlin moves its clocks on 2026-03-29 (02:00 → 03:00) and 2026-10-25 (03:00 → 02:00).
    void todayAcrossDaylightSaving_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expectedUtc");
        // 02:30 does not exist on this day, so the result is the change itself: 03:00 summer time,
        // two hours ahead of UTC, is 01:00Z.
        QTest::newRow("skipped time gives the change") << QDate(2026, 3, 29) << 2 << 30 << "2026-03-29T01:00:00Z";
        QTest::newRow("after the gap") << QDate(2026, 3, 29) << 3 << 30 << "2026-03-29T01:30:00Z";
        // 02:30 happens twice. The first pass is still on summer time, so it is 00:30Z; the second
        // would be 01:30Z.
        QTest::newRow("repeated time, first occurrence") << QDate(2026, 10, 25) << 2 << 30 << "2026-10-25T00:30:00Z";
        QTest::newRow("after the repeat") << QDate(2026, 10, 25) << 3 << 0 << "2026-10-25T02:00:00Z";
    }

    void todayAcrossDaylightSaving()
    {
        QFETCH(QDate, day);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expectedUtc);
        // A null result means TZ was not set at all, which is restored differently from a variable
        // that is set but empty.
        const QByteArray savedZone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again. Local date-times built below depend on it, so
        // `midnight` must come after this call.
        tzset();
        const QDateTime midnight(day, QTime(0, 0), Qt::LocalTime);
        const std::optional<QDateTime> next = ClockState::today(hour, minute, midnight);
        const std::optional<QDateTime> passed = next ? ClockState::today(hour, minute, *next) : std::nullopt;
        // The instant is fixed as UTC text while Berlin is in force, because a local date-time may
        // be read differently once the old zone is back.
        const QString nextUtc = next ? next->toUTC().toString(Qt::ISODate) : QString();
        // The zone is restored before the first check. A failed check returns at once and would
        // otherwise leave Berlin set for the tests that follow.
        if (savedZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedZone);
        tzset();
        QCOMPARE(nextUtc, expectedUtc);
        // The moment itself is not strictly later than itself.
        QVERIFY(!passed);
    }

    void cornerTable_data()
    {
        QTest::addColumn<ClockState::Corner>("corner");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("position");
        using C = ClockState::Corner;
        // Positions run row by row from the top left, three to a row: right has x 1.0 and y 0.5,
        // so it is column 2 of row 1, position 1 × 3 + 2 = 5.
        QTest::newRow("topLeft") << C::topLeft << "topLeft"
                                 << "왼쪽 위" << 0.0 << 0.0 << 0;
        QTest::newRow("top") << C::top << "top"
                             << "위" << 0.5 << 0.0 << 1;
        QTest::newRow("topRight") << C::topRight << "topRight"
                                  << "오른쪽 위" << 1.0 << 0.0 << 2;
        QTest::newRow("left") << C::left << "left"
                              << "왼쪽" << 0.0 << 0.5 << 3;
        QTest::newRow("center") << C::center << "center"
                                << "가운데" << 0.5 << 0.5 << 4;
        QTest::newRow("right") << C::right << "right"
                               << "오른쪽" << 1.0 << 0.5 << 5;
        QTest::newRow("bottomLeft") << C::bottomLeft << "bottomLeft"
                                    << "왼쪽 아래" << 0.0 << 1.0 << 6;
        QTest::newRow("bottom") << C::bottom << "bottom"
                                << "아래" << 0.5 << 1.0 << 7;
        QTest::newRow("bottomRight") << C::bottomRight << "bottomRight"
                                     << "오른쪽 아래" << 1.0 << 1.0 << 8;
    }

    void cornerTable()
    {
        QFETCH(ClockState::Corner, corner);
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, position);
        // The word is checked in both directions, so a corner written out as text reads back as
        // the same corner.
        QCOMPARE(Corners::table.word(corner), raw);
        QCOMPARE(Corners::table.fromWord(raw), std::optional(corner));
        QCOMPARE(Corners::label(corner), label);
        QCOMPARE(Corners::anchorX(corner), x);
        QCOMPARE(Corners::anchorY(corner), y);
        QCOMPARE(Corners::allCases().at(position), corner);
    }

    void zeroBehaviorTable_data()
    {
        QTest::addColumn<ClockState::ZeroBehavior>("behavior");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("position");
        using Z = ClockState::ZeroBehavior;
        QTest::newRow("hold") << Z::hold << "hold"
                              << "0:00에서 멈춤" << 0;
        QTest::newRow("hide") << Z::hide << "hide"
                              << "사라짐" << 1;
        QTest::newRow("countUp") << Z::countUp << "countUp"
                                 << "초과 시간 표시" << 2;
    }

    void zeroBehaviorTable()
    {
        QFETCH(ClockState::ZeroBehavior, behavior);
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(int, position);
        QCOMPARE(ZeroBehaviors::table.word(behavior), raw);
        QCOMPARE(ZeroBehaviors::table.fromWord(raw), std::optional(behavior));
        QCOMPARE(ZeroBehaviors::label(behavior), label);
        // The rows prove that three behaviors sit at their positions; the size rules out an extra
        // one that has no row.
        QCOMPARE(ZeroBehaviors::allCases().size(), 3);
        QCOMPARE(ZeroBehaviors::allCases().at(position), behavior);
    }

    void unknownRawStrings()
    {
        // Words match by exact case, and an unknown or empty word gives nothing instead of a
        // default.
        QVERIFY(!Corners::table.fromWord(QStringLiteral("TopLeft")));
        QVERIFY(!Corners::table.fromWord(QString()));
        QVERIFY(!ZeroBehaviors::table.fromWord(QStringLiteral("countup")));
        QCOMPARE(Corners::allCases().size(), 9);
    }
};

// Text and time need no window system, so this main creates a core application without a GUI.
QTEST_GUILESS_MAIN(TestClockState)
#include "tst_ClockState.moc"
