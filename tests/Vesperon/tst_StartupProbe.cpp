// The start-up measuring hook: with the variable set it records the time of
// the window's first paint; without it the window carries no probe.
#include <Vesperon/StartupProbe.h>

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

using namespace vesperon;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_StartupProbe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordsTheFirstPaint()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("probe"));
        qputenv("VESPERON_STARTUP_PROBE", path.toLocal8Bit());
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QWidget window;
        window.resize(200, 100);
        StartupProbe::watch(window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!contents(path).isEmpty(), 20000);
        bool ok = false;
        const qint64 painted = contents(path).split('\n').first().toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY(painted >= before);
        QVERIFY(painted <= QDateTime::currentMSecsSinceEpoch());

        // The probe lives as long as the window, as its child.
        QCOMPARE(window.findChildren<StartupProbe*>().size(), 1);
        qunsetenv("VESPERON_STARTUP_PROBE");
    }

    // Start-up runs right after the first paint: a main thread held there shows
    // as a stall in the probe's second line.
    void recordsTheLongestStallAfterThePaint()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("probe"));
        qputenv("VESPERON_STARTUP_PROBE", path.toLocal8Bit());
        const auto unset = qScopeGuard([] { qunsetenv("VESPERON_STARTUP_PROBE"); });
        QWidget window;
        window.resize(200, 100);
        StartupProbe::watch(window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!contents(path).isEmpty(), 20000);
        QTimer::singleShot(100, [] { QThread::msleep(300); });
        QTRY_VERIFY_WITH_TIMEOUT(contents(path).contains("stall "), 20000);
        const QList<QByteArray> lines = contents(path).trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        bool ok = false;
        const qint64 stall = lines.last().mid(6).toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY2(stall >= 280 && stall < 5000, qPrintable(QString::number(stall)));
    }

    void installsNothingWithoutTheVariable()
    {
        qunsetenv("VESPERON_STARTUP_PROBE");
        QWidget window;
        StartupProbe::watch(window);
        QVERIFY(window.findChildren<StartupProbe*>().isEmpty());
    }
};

QTEST_MAIN(tst_StartupProbe)
#include "tst_StartupProbe.moc"
