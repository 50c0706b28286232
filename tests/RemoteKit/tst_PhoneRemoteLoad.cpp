// A short load run against the real server: 32 phones polling for a few
// seconds, while the main thread answers them. Counts failures only; the
// timings are bench_PhoneRemoteLoad's. Every phone polls at least five
// times, however slowly a loaded machine answers.
#include "PollingPhones.h"

#include <LiveKit/LiveFixtures.h>

#include <RemoteKit/PhoneRemote.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <poll.h>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Clients that hold places without being phones, each on its own thread and
// from one of `addresses` loopback addresses, reconnecting whenever the
// server closes them: holders send one valid GET / and then nothing for 20 s;
// tricklers send a head one byte every half second and never finish it.
class PlaceHolders {
public:
    enum class Kind { holding, trickling };

    PlaceHolders(quint16 port, Kind kind, int count, int addresses)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, port, kind, i, addresses] { hold(port, kind, 100 + i % addresses); });
    }
    ~PlaceHolders()
    {
        m_stopping = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    int connects() const { return m_connects; }

private:
    static int connectFrom(quint16 port, int hostByte)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + quint32(hostByte));
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        return fd;
    }

    void hold(quint16 port, Kind kind, int hostByte)
    {
        const QByteArray page = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
        const QByteArray trickle = "GET / HTTP/1.1\r\nX-Pad: ";
        while (!m_stopping) {
            const int fd = connectFrom(port, hostByte);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            ++m_connects;
            auto lastSent = std::chrono::steady_clock::now() - std::chrono::hours(1);
            qsizetype trickled = 0;
            bool open = true;
            while (open && !m_stopping) {
                const auto now = std::chrono::steady_clock::now();
                const auto every =
                    kind == Kind::holding ? std::chrono::milliseconds(20'000) : std::chrono::milliseconds(500);
                if (now - lastSent >= every) {
                    const QByteArray bytes = kind == Kind::holding
                                                 ? page
                                                 : trickle.mid(trickled, 1) + (trickled >= trickle.size() ? "a" : "");
                    ++trickled;
                    open = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
                    lastSent = now;
                }
                pollfd watch{fd, POLLIN, 0};
                if (open && ::poll(&watch, 1, 50) > 0) {
                    char drain[16384];
                    open = ::recv(fd, drain, sizeof drain, 0) > 0;
                }
            }
            ::close(fd);
            // Back at once (a pause of a few milliseconds spares the machine
            // a spin when no place is to be had).
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::atomic_bool m_stopping = false;
    std::atomic_int m_connects = 0;
    std::vector<std::thread> m_threads;
};

} // namespace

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

        PollingPhones phones(*remote.port(), token, 32, std::chrono::seconds(3), 10, 5);
        phones.start();
        // Meanwhile the operator steps through the song.
        int steps = 0;
        while (!phones.finished()) {
            QTest::qWait(50);
            if (++steps % 10 == 0)
                rig.live->advance();
        }
        const PollingPhones::Result result = phones.join();
        QCOMPARE(result.failures, 0);
        QVERIFY(result.latenciesMs.size() >= 32 * 5);
        QCOMPARE(remote.connectedCount(), 1);
    }

    // 31 clients hold places (one address or several; idle holders or
    // tricklers, all reconnecting when closed), then three phones poll for
    // a few seconds: every poll of every phone is answered.
    void phonesGetPlacesPastHolders_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("addresses");
        QTest::newRow("holders from one address") << int(PlaceHolders::Kind::holding) << 1;
        QTest::newRow("holders from eight addresses") << int(PlaceHolders::Kind::holding) << 8;
        QTest::newRow("tricklers from one address") << int(PlaceHolders::Kind::trickling) << 1;
        QTest::newRow("tricklers from eight addresses") << int(PlaceHolders::Kind::trickling) << 8;
    }

    void phonesGetPlacesPastHolders()
    {
        QFETCH(int, kind);
        QFETCH(int, addresses);
        LiveRig rig(20);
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
            QJsonDocument::fromJson(remote.route(login, QStringLiteral("127.0.0.2"), remote.now()).body)
                .object()
                .value(QStringLiteral("token"))
                .toString();

        PlaceHolders holders(*remote.port(), PlaceHolders::Kind(kind), 31, addresses);
        QTRY_VERIFY_WITH_TIMEOUT(holders.connects() >= 31, 30000);
        // Tricklers stall only after a while; let their heads grow old, with
        // room for a loaded server that reads their first bytes late.
        QTest::qWait(kind == int(PlaceHolders::Kind::trickling) ? options.stalledRequestMs + 2000 : 300);
        PollingPhones phones(*remote.port(), token, 3, std::chrono::seconds(3), 2, 5);
        phones.start();
        while (!phones.finished())
            QTest::qWait(20);
        const PollingPhones::Result result = phones.join();
        QCOMPARE(result.failures, 0);
        QVERIFY(result.latenciesMs.size() >= 3 * 5);
    }
};

QTEST_GUILESS_MAIN(TestPhoneRemoteLoad)
#include "tst_PhoneRemoteLoad.moc"
