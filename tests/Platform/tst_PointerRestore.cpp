#include <Platform/Desktop/PointerRestore.h>

#include <QTest>

#include <cstdlib>

using namespace vesperon;

// The restore is the watchdog's last resort: without an X server it must
// return at once and report that nothing was done, never hang or crash.
class TestPointerRestore : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplay_data()
    {
        QTest::addColumn<QByteArray>("display");
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("no such server") << QByteArray(":987");
        QTest::newRow("malformed") << QByteArray("not a display");
    }

    void withoutADisplay()
    {
        QFETCH(QByteArray, display);
        const QByteArray saved = qgetenv("DISPLAY");
        if (display.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display);
        const bool delivered = PointerRestore::restoreDefaultPointer({0x400001, 0x400002});
        if (saved.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", saved);
        QVERIFY(!delivered);
    }

    void nothingToRestore()
    {
        // No window: nothing to ask of any server, so even without one it succeeds.
        const QByteArray saved = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QVERIFY(PointerRestore::restoreDefaultPointer({}));
        if (!saved.isNull())
            qputenv("DISPLAY", saved);
    }
};

QTEST_GUILESS_MAIN(TestPointerRestore)
#include "tst_PointerRestore.moc"
