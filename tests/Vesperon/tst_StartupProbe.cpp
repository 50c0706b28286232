// The start-up measuring hook: with the variable set it records the time of
// the window's first paint; without it the window carries no probe.
#include <Vesperon/StartupProbe.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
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
        const qint64 painted = contents(path).trimmed().toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY(painted >= before);
        QVERIFY(painted <= QDateTime::currentMSecsSinceEpoch());

        // The probe lives as long as the window, as its child.
        QCOMPARE(window.findChildren<StartupProbe*>().size(), 1);
        qunsetenv("VESPERON_STARTUP_PROBE");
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
