/*
 * Checks which Host values RemoteHostCheck accepts and which Origin values it takes for the
 * server's own. The checker gets its knowledge from two callables, one for the names and addresses
 * on a sheet and one for the machine's addresses, so the tests can feed it fixed lists or change a
 * list under it. The two tables run row by row through hosts() and origins(). Two further tests
 * use this machine's real host name and real waiting time, because they concern what the checker
 * finds out by itself and when it reads again.
 */
#include <RemoteKit/RemoteHostCheck.h>

#include <QHostInfo>
#include <QTest>

using namespace vesperon;

namespace {

QList<QHostAddress> machineAddresses()
{
    return {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("::1")),
            QHostAddress(QStringLiteral("192.168.0.5")), QHostAddress(QStringLiteral("fe80::1%eth0"))};
}

QStringList sheet()
{
    return {QStringLiteral("10.0.0.2"), QStringLiteral("church-pc.local"), QStringLiteral("church-pc")};
}

} // namespace

class TestRemoteHostCheck : public QObject {
    Q_OBJECT

private slots:
    void hosts_data()
    {
        QTest::addColumn<std::optional<QString>>("host");
        QTest::addColumn<bool>("accepted");
        // The host is an optional so that a request without a Host header (nullopt) and one with
        // an empty value stay two separate rows; both are refused.
        const auto row = [](const char* name, const std::optional<QString>& host, bool accepted) {
            QTest::newRow(name) << host << accepted;
        };
        row("address with port", QStringLiteral("192.168.0.5:8080"), true);
        row("address without port", QStringLiteral("192.168.0.5"), true);
        row("loopback", QStringLiteral("127.0.0.1:8081"), true);
        row("IPv6 loopback", QStringLiteral("[::1]:8080"), true);
        row("IPv6 without port", QStringLiteral("[::1]"), true);
        // The list holds fe80::1%eth0, while a Host value comes without the zone and here in
        // capitals, so comparing the plain texts would refuse it.
        row("link-local, zone dropped", QStringLiteral("[FE80::1]:8080"), true);
        row("IPv4-mapped", QStringLiteral("[::ffff:192.168.0.5]:8080"), true);
        row("address the sheet shows", QStringLiteral("10.0.0.2:8080"), true);
        row("localhost", QStringLiteral("localhost"), true);
        row("localhost in capitals", QStringLiteral("LocalHost:8080"), true);
        row("localhost with final dot", QStringLiteral("localhost.:8080"), true);
        row(".local name", QStringLiteral("church-pc.local:8080"), true);
        row("shown name in capitals", QStringLiteral("Church-PC:8080"), true);
        // Nothing after the colon still counts as no port, unlike "80a" and 99999 below, the
        // latter being above the largest port, 65535.
        row("empty port", QStringLiteral("192.168.0.5:"), true);

        row("missing", std::nullopt, false);
        row("empty", QString(), false);
        row("another site", QStringLiteral("evil.example:8080"), false);
        // Starts with a name from the sheet but goes on after it; a comparison of beginnings would
        // let it through.
        row("rebound name", QStringLiteral("church-pc.local.evil.example:8080"), false);
        row("localhost as a subdomain", QStringLiteral("localhost.evil.example"), false);
        row("another address", QStringLiteral("192.168.0.6:8080"), false);
        row("documentation address", QStringLiteral("203.0.113.7"), false);
        // The machine has this address, but without brackets its colons cannot be told from the
        // one before a port.
        row("IPv6 without brackets", QStringLiteral("::1"), false);
        row("IPv4 in brackets", QStringLiteral("[127.0.0.1]"), false);
        row("name in brackets", QStringLiteral("[localhost]"), false);
        row("unclosed bracket", QStringLiteral("[::1"), false);
        row("text after bracket", QStringLiteral("[::1]x"), false);
        row("port with letters", QStringLiteral("192.168.0.5:80a"), false);
        row("port too large", QStringLiteral("192.168.0.5:99999"), false);
        row("two ports", QStringLiteral("localhost:8080:1"), false);
        row("only a port", QStringLiteral(":8080"), false);
    }

    void hosts()
    {
        QFETCH(std::optional<QString>, host);
        QFETCH(bool, accepted);
        RemoteHostCheck check(sheet, machineAddresses);
        QCOMPARE(check.accepts(host), accepted);
    }

    void machineNameAndItsLocalName()
    {
        const QString machine = QHostInfo::localHostName();
        if (machine.isEmpty())
            QSKIP("this machine has no host name");
        // With {} in place of the sheet, a name can't be accepted for being shown there.
        RemoteHostCheck check({}, machineAddresses);
        QVERIFY(check.accepts(machine + QStringLiteral(":8080")));
        QVERIFY(check.accepts(machine.toUpper() + QStringLiteral(".local:8080")));
        QVERIFY(!check.accepts(machine + QStringLiteral(".evil.example:8080")));
    }

    // A new lease gives the machine another address: it is taken once the
    // known ones are a second old, without reading the list on every miss.
    void addressesReadAgainWhenTheyMayHaveChanged()
    {
        QList<QHostAddress> addresses{QHostAddress(QStringLiteral("192.168.0.5"))};
        int reads = 0;
        // Captures by reference: assigning `addresses` below changes what the next read returns,
        // and `reads` tells whether there was one.
        RemoteHostCheck check({}, [&] {
            ++reads;
            return addresses;
        });
        QVERIFY(check.accepts(QStringLiteral("192.168.0.5:8080")));
        addresses = {QHostAddress(QStringLiteral("192.168.0.9"))};
        // The new address is refused twice because the list read before is still less than a
        // second old; neither miss causes a second read.
        QVERIFY(!check.accepts(QStringLiteral("192.168.0.9:8080")));
        QVERIFY(!check.accepts(QStringLiteral("192.168.0.9:8080")));
        QCOMPARE(reads, 1);
        // Just over the second after which a miss may read the list again.
        QTest::qWait(1100);
        QVERIFY(check.accepts(QStringLiteral("192.168.0.9:8080")));
        QCOMPARE(reads, 2);
    }

    void origins_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("own");
        QTest::newRow("same") << "http://192.168.0.5:8080"
                              << "192.168.0.5:8080" << true;
        QTest::newRow("letter case") << "HTTP://Church-PC.local:8080"
                                     << "church-pc.local:8080" << true;
        QTest::newRow("IPv6") << "http://[::1]:8080"
                              << "[::1]:8080" << true;
        // Host and port agree here; the scheme alone makes it a foreign origin.
        QTest::newRow("https") << "https://192.168.0.5:8080"
                               << "192.168.0.5:8080" << false;
        QTest::newRow("other port") << "http://192.168.0.5:8081"
                                    << "192.168.0.5:8080" << false;
        QTest::newRow("other site") << "http://evil.example"
                                    << "192.168.0.5:8080" << false;
        QTest::newRow("opaque") << "null"
                                << "192.168.0.5:8080" << false;
        // An origin ends after the host and port, so even a lone final slash makes it something
        // else.
        QTest::newRow("with a path") << "http://192.168.0.5:8080/"
                                     << "192.168.0.5:8080" << false;
    }

    void origins()
    {
        QFETCH(QString, origin);
        QFETCH(QString, host);
        QFETCH(bool, own);
        QCOMPARE(RemoteHostCheck::isOwnOrigin(origin, host), own);
    }
};

QTEST_GUILESS_MAIN(TestRemoteHostCheck)
#include "tst_RemoteHostCheck.moc"
