// The keeper on a real X server whose displays change under it, as when the
// operator's monitor is unplugged or set to a smaller resolution while the
// settings window is open: the window never stays on a display that is gone
// or beyond the edge of one that shrank. The displays are changed with xrandr
// on the test's own X server (three dummy displays side by side).
#include <Support/TestSupport.h>
#include <Vesperon/Widgets/ScreenKeeper.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace vesperon;

namespace {

constexpr int kWaitMs = 20000;

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool xrandr(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "xrandr" << arguments << "failed:" << process.readAllStandardError();
        return false;
    }
    return true;
}

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// The area of some display that holds the whole frame, if one does.
bool wholeOnADisplay(const QRect& frame)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(frame))
            return true;
    }
    return false;
}

} // namespace

class tst_ScreenKeeperOnX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_control;
    ScreenKeeper* m_keeper = nullptr;

    // A window the keeper keeps, such as the settings window, shown at `frame`.
    static std::unique_ptr<QWidget> keptWindowAt(const QRect& frame)
    {
        auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("settings"));
        window->setGeometry(frame);
        window->show();
        return window;
    }

    void placeControlWindow(const QRect& frame)
    {
        m_control->setGeometry(frame);
        QTRY_COMPARE_WITH_TIMEOUT(m_control->frameGeometry(), frame, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            const QByteArray why = "no real X server with three displays: " + qgetenv("VESPERON_REAL_X_UNAVAILABLE");
            if (test::runsInCI())
                QFAIL(why.constData());
            QSKIP(why.constData());
        }
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), 3, kWaitMs);
        m_control = std::make_unique<QWidget>();
        m_control->setObjectName(QStringLiteral("control"));
        m_control->resize(800, 600);
        m_control->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_control.get()));
        m_keeper = ScreenKeeper::install(*m_control);
    }

    void aDisplayThatGoesAway()
    {
        // The operator works on the second display; the settings window is there too.
        placeControlWindow(QRect(1920 + 100, 100, 800, 600));
        const auto settings = keptWindowAt(QRect(1920 + 900, 300, 500, 400));
        QVERIFY(QTest::qWaitForWindowExposed(settings.get()));
        QTRY_COMPARE_WITH_TIMEOUT(settings->frameGeometry(), QRect(1920 + 900, 300, 500, 400), kWaitMs);

        QVERIFY(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--off")}));
        QTRY_VERIFY_WITH_TIMEOUT(!screenNamed(QStringLiteral("DUMMY1")), kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(wholeOnADisplay(settings->frameGeometry()),
                                  qPrintable(text(settings->frameGeometry())), kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(m_keeper->area().contains(settings->frameGeometry()),
                                  qPrintable(text(settings->frameGeometry()) + " in " + text(m_keeper->area())),
                                  kWaitMs);
        QCOMPARE(settings->frameGeometry().size(), QSize(500, 400));

        QVERIFY(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--mode"),
                        QStringLiteral("1920x1080"), QStringLiteral("--pos"), QStringLiteral("1920x0")}));
        QTRY_VERIFY_WITH_TIMEOUT(screenNamed(QStringLiteral("DUMMY1")), kWaitMs);
    }

    void aDisplayThatGetsSmaller()
    {
        placeControlWindow(QRect(100, 100, 800, 600));
        const QRect before(1300, 600, 500, 400);
        const auto settings = keptWindowAt(before);
        QVERIFY(QTest::qWaitForWindowExposed(settings.get()));
        QTRY_COMPARE_WITH_TIMEOUT(settings->frameGeometry(), before, kWaitMs);

        // The server knows the mode; the display is only told it may use it.
        QVERIFY(xrandr({QStringLiteral("--addmode"), QStringLiteral("DUMMY0"), QStringLiteral("1280x720")}));
        QVERIFY(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY0"), QStringLiteral("--mode"),
                        QStringLiteral("1280x720"), QStringLiteral("--pos"), QStringLiteral("0x0")}));
        QScreen* operatorDisplay = screenNamed(QStringLiteral("DUMMY0"));
        QVERIFY(operatorDisplay);
        QTRY_COMPARE_WITH_TIMEOUT(operatorDisplay->geometry(), QRect(0, 0, 1280, 720), kWaitMs);
        // Moved the least it must: against the new right and bottom edges, its size kept.
        QTRY_COMPARE_WITH_TIMEOUT(settings->frameGeometry(), QRect(1280 - 500, 720 - 400, 500, 400), kWaitMs);

        QVERIFY(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY0"), QStringLiteral("--mode"),
                        QStringLiteral("1920x1080"), QStringLiteral("--pos"), QStringLiteral("0x0")}));
        QTRY_COMPARE_WITH_TIMEOUT(operatorDisplay->geometry(), QRect(0, 0, 1920, 1080), kWaitMs);
    }

    void cleanupTestCase() { m_control.reset(); }
};

QTEST_MAIN(tst_ScreenKeeperOnX11)
#include "tst_ScreenKeeperOnX11.moc"
