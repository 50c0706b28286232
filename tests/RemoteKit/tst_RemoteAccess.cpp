#include <RemoteKit/RemoteAccess.h>

#include <QRegularExpression>
#include <QTest>

using namespace vesperon;

namespace {

using Kind = RemoteAccess::Outcome::Kind;

const QDateTime start(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
const QString pin = QStringLiteral("0420");

RemoteAccess::Outcome locked(qint64 seconds)
{
    return {Kind::locked, {}, seconds};
}

const RemoteAccess::Outcome wrong{Kind::wrong, {}, 0};

} // namespace

class TestRemoteAccess : public QObject {
    Q_OBJECT

private slots:
    void clientLockDoublesUpToItsCap()
    {
        RemoteAccess access(pin);
        QDateTime now = start;
        const QString phone = QStringLiteral("192.168.0.5");
        for (int i = 0; i < 4; ++i)
            QCOMPARE(access.attempt(QStringLiteral("1111"), phone, now), wrong);
        QCOMPARE(access.attempt(QStringLiteral("1111"), phone, now), locked(30));
        // During the lock even the right PIN is refused, with the time left rounded up.
        QCOMPARE(access.attempt(pin, phone, now.addMSecs(10'500)), locked(20));
        // Another address is not locked by this one.
        QCOMPARE(access.attempt(QStringLiteral("1111"), QStringLiteral("192.168.0.6"), now), wrong);

        const QList<qint64> expected{60, 120, 240, 480, 600, 600};
        qint64 lock = 30;
        for (qint64 seconds : expected) {
            // Far apart, so the failures never add up to the lock for everybody.
            now = now.addSecs(lock + 61);
            QCOMPARE(access.attempt(QStringLiteral("1111"), phone, now), locked(seconds));
            lock = seconds;
        }
    }

    void lockLengthNeverOverflows()
    {
        QCOMPARE(RemoteAccess::lockSeconds(5), 30);
        QCOMPARE(RemoteAccess::lockSeconds(9), 480);
        QCOMPARE(RemoteAccess::lockSeconds(10), 600);
        // A plain 30 << (n − 5) would overflow here.
        QCOMPARE(RemoteAccess::lockSeconds(100), 600);
        QCOMPARE(RemoteAccess::lockSeconds(std::numeric_limits<int>::max()), 600);
    }

    void rightPINForgetsFailures()
    {
        RemoteAccess access(pin);
        const QString phone = QStringLiteral("10.0.0.2");
        for (int i = 0; i < 3; ++i)
            access.attempt(QStringLiteral("9999"), phone, start);
        const RemoteAccess::Outcome granted = access.attempt(pin, phone, start);
        QCOMPARE(granted.kind, Kind::token);
        QVERIFY(access.hasToken(granted.token));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(access.attempt(QStringLiteral("9999"), phone, start), wrong);
    }

    // Rounds of twenty wrong PINs, each from its own address so that no
    // address is locked on its own: every round locks everybody for twice as
    // long as the one before, up to ten minutes, from its twentieth failure on.
    void lockForEverybodyGrows()
    {
        RemoteAccess access(pin);
        QDateTime now = start;
        int address = 0;
        for (qint64 expected : {60, 120, 240, 480, 600, 600}) {
            for (int i = 0; i < 19; ++i)
                QCOMPARE(access.attempt(QStringLiteral("0000"), QStringLiteral("10.0.%1").arg(++address), now), wrong);
            QCOMPARE(access.attempt(QStringLiteral("0000"), QStringLiteral("10.0.%1").arg(++address), now),
                     locked(expected));
            // Even the right PIN from a fresh address waits, the time left rounded up.
            QCOMPARE(access.attempt(pin, QStringLiteral("10.1.%1").arg(address), now.addMSecs(500)), locked(expected));
            QCOMPARE(access.attempt(pin, QStringLiteral("10.1.%1").arg(address), now.addSecs(expected).addMSecs(-1)),
                     locked(1));
            now = now.addSecs(expected);
            // The fifth round brought the hundredth wrong PIN: a new one was drawn.
            QCOMPARE(access.attempt(access.pin(), QStringLiteral("10.1.%1").arg(address), now).kind, Kind::token);
        }
        QCOMPARE(RemoteAccess::globalLockSeconds(1000), 600);
    }

    void windowEdgeOfLockForEverybody()
    {
        RemoteAccess access(pin);
        for (int i = 0; i < 19; ++i)
            QCOMPARE(
                access.attempt(QStringLiteral("0000"), QStringLiteral("127.0.0.%1").arg(2 + i % 5), start.addSecs(i)),
                wrong);
        // The first failure is exactly 60 s old: it no longer counts, so this
        // makes nineteen in the window, not twenty.
        QCOMPARE(access.attempt(QStringLiteral("0000"), QStringLiteral("127.0.0.9"), start.addSecs(60)), wrong);
        QCOMPARE(access.attempt(QStringLiteral("0000"), QStringLiteral("127.0.0.10"), start.addSecs(60)), locked(60));
    }

    // A hundred wrong PINs, slow enough that nobody is locked: the PIN is
    // drawn anew, the old one stops working and tokens already given stay.
    void newPINAfterHundredWrong()
    {
        QStringList drawn{QStringLiteral("7777"), QStringLiteral("8888")};
        RemoteAccess access(pin, [&drawn] { return drawn.takeFirst(); });
        const RemoteAccess::Outcome granted = access.attempt(pin, QStringLiteral("10.0.0.2"), start);
        QCOMPARE(granted.kind, Kind::token);
        QDateTime now = start;
        for (int i = 1; i < RemoteAccess::wrongPINsPerPIN; ++i) {
            now = now.addSecs(4);
            QCOMPARE(access.attempt(QStringLiteral("1234"), QStringLiteral("10.1.%1").arg(i), now), wrong);
        }
        QCOMPARE(access.pin(), pin);
        QCOMPARE(access.wrongSincePIN(), 99);
        now = now.addSecs(4);
        QCOMPARE(access.attempt(QStringLiteral("1234"), QStringLiteral("10.2.0.1"), now), wrong);
        QCOMPARE(access.pin(), QStringLiteral("7777"));
        QCOMPARE(access.wrongSincePIN(), 0);
        QVERIFY(access.hasToken(granted.token));
        QCOMPARE(access.attempt(pin, QStringLiteral("10.2.0.2"), now), wrong);
        QCOMPARE(access.attempt(QStringLiteral("7777"), QStringLiteral("10.2.0.3"), now).kind, Kind::token);
        // Attempts refused during a lock are not compared, so they do not count.
        now = now.addSecs(600);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(access.attempt(QStringLiteral("1234"), QStringLiteral("10.3.0.1"), now), wrong);
        QCOMPARE(access.attempt(QStringLiteral("1234"), QStringLiteral("10.3.0.1"), now), locked(30));
        QCOMPARE(access.wrongSincePIN(), 6);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(access.attempt(QStringLiteral("1234"), QStringLiteral("10.3.0.1"), now), locked(30));
        QCOMPARE(access.wrongSincePIN(), 6);
    }

    void pinIsExactText()
    {
        RemoteAccess access(QStringLiteral("0042"));
        QCOMPARE(access.attempt(QStringLiteral("42"), QStringLiteral("a"), start), wrong);
        QCOMPARE(access.attempt(QStringLiteral(" 0042"), QStringLiteral("a"), start), wrong);
        QCOMPARE(access.attempt(QStringLiteral("0042"), QStringLiteral("a"), start).kind, Kind::token);
    }

    void randomShapes()
    {
        const QRegularExpression tokenShape(QStringLiteral("^[0-9a-f]{32}$"));
        const QRegularExpression pinShape(QStringLiteral("^[0-9]{4}$"));
        QSet<QString> tokens;
        for (int i = 0; i < 200; ++i) {
            const QString token = RemoteAccess::makeToken();
            QVERIFY2(tokenShape.match(token).hasMatch(), qPrintable(token));
            tokens.insert(token);
            QVERIFY(pinShape.match(RemoteAccess::makePIN()).hasMatch());
        }
        QCOMPARE(tokens.size(), 200);
    }
};

QTEST_GUILESS_MAIN(TestRemoteAccess)
#include "tst_RemoteAccess.moc"
