/*
 * Drives ScreenSaverBlocker through holds and releases and compares the calls that reach a fake
 * screen-saver service on the session bus. The blocker's Inhibit is answered later, through the
 * event loop, with a cookie that UnInhibit must hand back, so the tests control when that answer
 * is taken in. A fresh fake is registered before every test function and data row and removed
 * afterwards.
 */
#include <Platform/Desktop/DisplaySleepBlocker.h>
#include <Support/PrivateSessionBus.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QTest>

using namespace vesperon;

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kReason = QStringLiteral("송출 중 — 화면보호기와 잠자기를 막습니다");

// The desktop's screen-saver service as the blocker talks to it, recording
// each call as "Inhibit Vesperon <reason>" or "UnInhibit <cookie>".
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;
    // Raised before it is returned, so the first Inhibit of a fake answers 42 and a second one 43.
    uint nextCookie = 41;

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        calls.append(QStringLiteral("Inhibit %1 %2").arg(application, reason));
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("UnInhibit %1").arg(cookie)); }
};

} // namespace

class tst_DisplaySleepBlocker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the test's own session bus is not running");
    }

    void init()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // A new fake for each data row starts again with no calls and with cookie 42, which is why
        // several rows can expect "UnInhibit 42".
        m_service = std::make_unique<FakeScreenSaver>();
        QVERIFY(bus.registerObject(kPath, m_service.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(kService));
    }

    void cleanup()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The name goes first and the object last, so no call is delivered to a fake that is being
        // destroyed. The results are ignored because a test may already have given up the name.
        bus.unregisterService(kService);
        bus.unregisterObject(kPath);
        m_service.reset();
    }

    // Each row is a script of words separated by spaces: "hold" and "release" call the blocker,
    // and "wait" runs the event loop until the Inhibit answer is in.
    void holdThenRelease_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("calls");

        const QString inhibit = QStringLiteral("Inhibit Vesperon ") + kReason;
        QTest::newRow("hold, answered, release") << "hold wait release" << QStringList{inhibit, "UnInhibit 42"};
        // Neither the second hold nor the second release may reach the bus, so the calls are the
        // same as in the row above.
        QTest::newRow("hold twice holds once")
            << "hold hold wait release release" << QStringList{inhibit, "UnInhibit 42"};
        // The cookie comes after the release: the inhibition ends when it does.
        QTest::newRow("release before the answer") << "hold release wait" << QStringList{inhibit, "UnInhibit 42"};
        // The one row that ends while inhibited. The second hold must ask afresh instead of
        // reusing cookie 42, which was already given back.
        QTest::newRow("hold again after release")
            << "hold wait release hold wait" << QStringList{inhibit, "UnInhibit 42", inhibit};
        QTest::newRow("release without hold") << "release" << QStringList{};
    }

    void holdThenRelease()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, calls);

        ScreenSaverBlocker blocker;
        // No events are processed between "hold" and "release" here, so in "hold release wait" the
        // release comes while the answer is still outstanding.
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("hold"))
                blocker.hold(kReason);
            else if (step == QLatin1String("release"))
                blocker.release();
            else
                QTRY_VERIFY(!blocker.isWaitingForReply());
        }
        // Retried because a call sent by release() may reach the fake only after the event loop
        // has run.
        QTRY_COMPARE(m_service->calls, calls);
        // True only for a script whose last hold was answered and not released.
        QCOMPARE(blocker.isInhibiting(), steps.endsWith(QLatin1String("hold wait")));
    }

    void missingServiceIsLoggedNotFatal()
    {
        QDBusConnection::sessionBus().unregisterService(kService);
        // This also demands the warning: QtTest fails the test if an announced message never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("screen saver not inhibited")));
        ScreenSaverBlocker blocker;
        blocker.hold(kReason);
        QTRY_VERIFY(!blocker.isWaitingForReply());
        // Still wanted, not in force; releasing asks nothing of the bus.
        QVERIFY(blocker.isHeld());
        // isHeld tells what the caller wants and isInhibiting what the service has granted; after
        // a failed call the two differ.
        QVERIFY(!blocker.isInhibiting());
        blocker.release();
        QVERIFY(!blocker.isHeld());
        QVERIFY(m_service->calls.isEmpty());
    }

private:
    std::unique_ptr<FakeScreenSaver> m_service;
};

VESPERON_TEST_WITH_PRIVATE_BUS(tst_DisplaySleepBlocker)

#include "tst_DisplaySleepBlocker.moc"
