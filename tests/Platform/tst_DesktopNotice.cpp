/*
 * Checks what a desktop notice puts on the session bus and how it ends when nobody takes it. A
 * fake notification service is registered in the test's own process, DesktopNotice::show is
 * called, and its result is compared with what the fake recorded. The service name stays on the
 * bus between tests unless it is released, so each test gives it back at its end.
 */
#include <Platform/Desktop/DesktopNotice.h>
#include <Support/PrivateSessionBus.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTest>

#include <memory>

using namespace vesperon;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service as a start that ends talks to it:
// records what it was asked to show, or refuses as a broken one would.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList shown;
    bool refuses = false;

public slots:
    // The exported slot is matched by its D-Bus signature, so the parameter types and their order
    // must stay those of the Notifications interface.
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        if (refuses) {
            // sendErrorReply answers the call itself and turns off the automatic reply, so the 0
            // returned next is never sent.
            sendErrorReply(QDBusError::Failed, QStringLiteral("no"));
            return 0;
        }
        // One call becomes one line of eight fields joined by "|"; of the actions and hints only
        // the counts are kept.
        shown.append(QStringList{application, QString::number(replaces), icon, summary, body,
                                 QString::number(actions.size()), QString::number(hints.size()),
                                 QString::number(timeout)}
                         .join(QLatin1Char('|')));
        return 7;
    }
};

} // namespace

class tst_DesktopNotice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the test's own session bus is not running");
    }

    void theDesktopShowsTheKoreanReason()
    {
        FakeNotifications service;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object goes up before the name, so whoever finds the service by name also finds the
        // object behind it.
        QVERIFY(bus.registerObject(kPath, &service, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(kService));
        const QString reason =
            QStringLiteral("Vesperon이 응답하지 않습니다. 실행 중인 Vesperon을 끝낸 뒤 다시 시작하세요.");
        QVERIFY(DesktopNotice::show(QStringLiteral("Vesperon을 시작하지 않았습니다"), reason));
        // Read field by field: application, replaces 0 (a new notice), empty icon, summary, body,
        // no actions, no hints, and -1, which leaves the display time to the desktop.
        QCOMPARE(service.shown,
                 QStringList{QStringLiteral("Vesperon|0||Vesperon을 시작하지 않았습니다|") + reason + "|0|0|-1"});
        // The next test begins by expecting that nobody owns this name.
        bus.unregisterService(kService);
        bus.unregisterObject(kPath);
    }

    // Without a service, or with one that refuses, the start still ends: false, never a hang.
    void aDesktopWithoutTheServiceIsNoObstacle()
    {
        QVERIFY(!DesktopNotice::show(QStringLiteral("제목"), QStringLiteral("본문"), 1000));

        FakeNotifications refusing;
        refusing.refuses = true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(kPath, &refusing, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(kService));
        QVERIFY(!DesktopNotice::show(QStringLiteral("제목"), QStringLiteral("본문"), 1000));
        // A refused call returns before the append, so nothing is recorded as shown.
        QVERIFY(refusing.shown.isEmpty());
        bus.unregisterService(kService);
        bus.unregisterObject(kPath);
    }
};

VESPERON_TEST_WITH_PRIVATE_BUS(tst_DesktopNotice)

#include "tst_DesktopNotice.moc"
