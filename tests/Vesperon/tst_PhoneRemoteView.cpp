/*
 * Checks the phone remote sheet against a real PhoneRemote that listens on the loopback address.
 * The sheet tests build a rig, put a PhoneRemoteView over its remote, drive either the remote or
 * the sheet's own buttons, and read back texts, address lines and the QR image. Starting finishes
 * later in the event loop, so they wait for isOn() before they use the PIN or the port. QR images
 * are decoded by the external program zbarimg, which has to be on the PATH.
 */
#include <LiveKit/LiveFixtures.h>

#include <RemoteKit/PhoneRemote.h>
#include <Vesperon/PhoneRemote/PhoneRemoteView.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Failures come back as marker texts instead of a decoded code, so the caller's QCOMPARE prints
// the cause. A zbarimg that cannot be started also ends in the "did not finish" text.
QString zbarDecode(const QImage& image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(file))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    // --raw leaves out the symbology prefix, so after trimming the final newline the output is the
    // bare text of the code.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<zbarimg did not finish>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// Compares the exact label and returns the first match. The tests also use a null result as proof
// that the sheet no longer offers a button.
QPushButton* button(QWidget& sheet, const QString& text)
{
    for (QPushButton* candidate : sheet.findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The live fixture is declared before the remote, so it is destroyed after the remote that was
// started with it. A sheet declared after the rig goes before both.
struct SheetRig {
    SheetRig()
    {
        RemoteServerOptions options;
        options.address = QHostAddress::LocalHost;
        remote.setServerOptions(options);
        remote.setInterfaceSource([] {
            return QList<PhoneRemote::InterfaceAddress>{{QStringLiteral("wlan0"), QStringLiteral("192.168.0.7")},
                                                        {QStringLiteral("eth0"), QStringLiteral("10.1.2.3")}};
        });
    }
    LiveRig live;
    PhoneRemote remote;
};

} // namespace

class TestPhoneRemoteView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void qrCodeReadsBackAsTheAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("remote") << QStringLiteral("http://192.168.0.7:8080");
        QTest::newRow("stage") << QStringLiteral("http://church-pc.local:8099/stage");
    }

    void qrCodeReadsBackAsTheAddress()
    {
        QFETCH(QString, text);
        const QImage code = PhoneRemoteView::qrCode(text);
        QVERIFY(!code.isNull());
        // Whole modules of 8 pixels, with 4 blank modules on each side.
        QCOMPARE(code.width() % 8, 0);
        // The blank border is 4 * 8 = 32 pixels wide: pixel 31,31 is its last one, and 32,32 is
        // the dark outer corner of the finder pattern.
        QCOMPARE(code.pixelColor(4 * 8 - 1, 4 * 8 - 1), QColor(Qt::white));
        QCOMPARE(code.pixelColor(4 * 8, 4 * 8), QColor(Qt::black));
        QCOMPARE(zbarDecode(code), text);
    }

    void statesFollowTheRemote()
    {
        SheetRig rig;
        PhoneRemoteView sheet(rig.remote, *rig.live.live);
        QCOMPARE(sheet.middleText(), QStringLiteral("꺼져 있음"));
        QVERIFY(button(sheet, QStringLiteral("켜기")));

        button(sheet, QStringLiteral("켜기"))->click();
        // The button asks for 8080…8099; the test goes on with a port the system picks.
        rig.remote.stop();
        rig.remote.start(*rig.live.live, {0});
        // Nothing has run the event loop since start(), so the sheet is still in its waiting state
        // but already offers the off button.
        QCOMPARE(sheet.middleText(), QStringLiteral("…"));
        QVERIFY(button(sheet, QStringLiteral("끄기")));
        QVERIFY(!button(sheet, QStringLiteral("켜기")));
        QTRY_VERIFY(rig.remote.isOn());
        QCOMPARE(sheet.middleText(), rig.remote.pin());
        // port() is an optional; it is read only once isOn() has held.
        const QString port = QString::number(*rig.remote.port());
        QCOMPARE(sheet.addressLines(), QStringList({QStringLiteral("http://10.1.2.3:") + port,
                                                    QStringLiteral("http://192.168.0.7:") + port}));
        QCOMPARE(sheet.qrText(), QStringLiteral("http://10.1.2.3:") + port);
        QCOMPARE(zbarDecode(sheet.qrImage()), sheet.qrText());

        sheet.setPage(PhoneRemoteView::Page::stage);
        QCOMPARE(sheet.addressLines(),
                 QStringList({QStringLiteral("http://10.1.2.3:") + port + QStringLiteral("/stage"),
                              QStringLiteral("http://192.168.0.7:") + port + QStringLiteral("/stage")}));
        QCOMPARE(sheet.qrText(), QStringLiteral("http://10.1.2.3:") + port + QStringLiteral("/stage"));
        QVERIFY(sheet.findChild<QLabel*>(QStringLiteral("phoneRemoteConnected"))->text() ==
                QStringLiteral("연결된 휴대폰 없음"));

        button(sheet, QStringLiteral("끄기"))->click();
        QCOMPARE(sheet.middleText(), QStringLiteral("꺼져 있음"));
    }

    void connectedCountLine()
    {
        SheetRig rig;
        PhoneRemoteView sheet(rig.remote, *rig.live.live);
        rig.remote.start(*rig.live.live, {0});
        QTRY_VERIFY(rig.remote.isOn());
        const QByteArray body = "{\"pin\":\"" + rig.remote.pin().toUtf8() + "\"}";
        HTTPRequest login;
        login.method = QStringLiteral("POST");
        login.path = QStringLiteral("/api/login");
        login.version = QStringLiteral("HTTP/1.1");
        login.body = body;
        // The request goes straight into route(), with no socket, and the label must have changed
        // by the time the call returns.
        QCOMPARE(rig.remote.route(login, QStringLiteral("127.0.0.1"), rig.remote.now()).status, 200);
        QCOMPARE(sheet.findChild<QLabel*>(QStringLiteral("phoneRemoteConnected"))->text(),
                 QStringLiteral("휴대폰 1대 연결됨"));
    }

    void noFreePortAndNoAddress()
    {
        QTcpServer held;
        // Listening without a port number takes a free one. The server must live until the end of
        // the test to keep that port occupied.
        QVERIFY(held.listen(QHostAddress::LocalHost));
        SheetRig rig;
        PhoneRemoteView sheet(rig.remote, *rig.live.live);
        // The held port is the only candidate, so the start has to fail.
        rig.remote.start(*rig.live.live, {held.serverPort()});
        QTRY_COMPARE(sheet.middleText(), QStringLiteral("켤 수 없습니다. 포트 8080–8099가 모두 사용 중입니다."));
        QVERIFY(button(sheet, QStringLiteral("켜기")));

        rig.remote.setInterfaceSource([] { return QList<PhoneRemote::InterfaceAddress>{}; });
        // A failed start needs no stop() before the next one. The empty interface list is set
        // first, so the remote runs but has no address to show.
        rig.remote.start(*rig.live.live, {0});
        QTRY_VERIFY(rig.remote.isOn());
        QCOMPARE(sheet.middleText(), QStringLiteral("Wi-Fi에 연결되어 있지 않습니다"));
    }
};

QTEST_MAIN(TestPhoneRemoteView)
#include "tst_PhoneRemoteView.moc"
