// A short load run against the real server: 32 phones polling for a few
// seconds, while the main thread answers them. Counts failures only; the
// timings are bench_PhoneRemoteLoad's.
#include "PollingPhones.h"

#include <LiveKit/LiveFixtures.h>

#include <RemoteKit/PhoneRemote.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class TestPhoneRemoteLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void thirtyTwoPhonesWithoutFailure()
    {
        LiveRig rig(100);
        PhoneRemote remote;
        RemoteServerOptions options;
        options.address = QHostAddress::LocalHost;
        remote.setServerOptions(options);
        remote.start(*rig.live, {0});
        QTRY_VERIFY(remote.isOn());
        HTTPRequest login;
        login.method = QStringLiteral("POST");
        login.path = QStringLiteral("/api/login");
        login.version = QStringLiteral("HTTP/1.1");
        login.body = "{\"pin\":\"" + remote.pin().toUtf8() + "\"}";
        const QString token =
            QJsonDocument::fromJson(remote.route(login, QStringLiteral("127.0.0.1"), remote.now()).body)
                .object()
                .value(QStringLiteral("token"))
                .toString();
        QVERIFY(!token.isEmpty());

        PollingPhones phones(*remote.port(), token, 32, std::chrono::seconds(3));
        phones.start();
        // Meanwhile the operator steps through the song.
        int steps = 0;
        while (!phones.finished()) {
            QTest::qWait(50);
            if (++steps % 10 == 0)
                rig.live->advance();
        }
        const PollingPhones::Result result = phones.join();
        QVERIFY(result.requests >= 32 * 5);
        QCOMPARE(result.failures, 0);
        QCOMPARE(remote.connectedCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPhoneRemoteLoad)
#include "tst_PhoneRemoteLoad.moc"
