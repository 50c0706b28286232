#include <Platform/Desktop/WindowActivation.h>

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTest>

using namespace vesperon;

// The activation request must reach the X server on its own: the window gets
// the focus from the server's answer, with no help from Qt's activation.
class TestWindowActivationOnX11 : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run through CTest, which starts Xvfb)");
    }

    void focusMovesToTheRequestedWindow()
    {
        QRasterWindow first;
        QRasterWindow second;
        first.setGeometry(0, 0, 200, 150);
        second.setGeometry(300, 0, 200, 150);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(QTest::qWaitForWindowExposed(&second));

        QVERIFY(WindowActivation::requestWithoutWaiting(first));
        QTRY_COMPARE(QGuiApplication::focusWindow(), &first);
        QVERIFY(WindowActivation::requestWithoutWaiting(second));
        QTRY_COMPARE(QGuiApplication::focusWindow(), &second);
        QVERIFY(!first.isActive());
    }

    void aWindowNotYetMadeIsLeftAlone()
    {
        QRasterWindow window;
        QVERIFY(!window.handle());
        QVERIFY(!WindowActivation::requestWithoutWaiting(window));
        // Asking did not create the native window behind the caller's back.
        QVERIFY(!window.handle());
    }
};

QTEST_MAIN(TestWindowActivationOnX11)
#include "tst_WindowActivationOnX11.moc"
