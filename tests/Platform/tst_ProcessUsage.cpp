/*
 * Checks how a process's CPU time and resident memory, and the machine's thermal state, are read
 * from text files laid out as in /proc and sysfs. The parsing tests write small files into a fresh
 * temporary folder, pass those paths to the reader and compare the result, so they don't depend on
 * the machine's own sensors or load. One test reads the live process instead and can therefore
 * check only bounds. The data-driven tests take their rows from the function of the same name
 * ending in _data, which Qt Test runs first.
 */
#include <Platform/Processes/ProcessUsage.h>
#include <Platform/Processes/ThermalState.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vesperon;

// Lets the enum travel through the QVariant-based test columns; it has to stand outside any
// namespace and before the first use as a column type.
Q_DECLARE_METATYPE(vesperon::ThermalState)

namespace {

// A failed QVERIFY here marks the test as failed but returns only from this helper, so the calling
// test still runs on.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// "zone:temp:type=trip,type=trip;zone:…" in millidegrees, as sysfs writes them.
void makeZones(const QString& root, const QString& layout)
{
    // For example "0:86000:passive=85000,critical=105000" gives thermal_zone0 with temp 86000,
    // trip point 0 passive at 85000 and trip point 1 critical at 105000.
    for (const QString& zone : layout.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = zone.split(':');
        const QString folder = root + "/thermal_zone" + parts[0];
        QDir().mkpath(folder);
        // A dash leaves the temp file out, which stands for a sensor that can't be read.
        if (parts[1] != "-")
            write(folder + "/temp", parts[1].toUtf8() + "\n");
        // value(2) gives an empty string for a zone without a third part, such as "0:99000", where
        // parts[2] would be out of range.
        const QStringList trips = parts.value(2).split(',', Qt::SkipEmptyParts);
        for (int i = 0; i < trips.size(); ++i) {
            const QStringList trip = trips[i].split('=');
            write(folder + QStringLiteral("/trip_point_%1_type").arg(i), trip[0].toUtf8() + "\n");
            write(folder + QStringLiteral("/trip_point_%1_temp").arg(i), trip[1].toUtf8() + "\n");
        }
    }
}

} // namespace

class TestProcessUsage : public QObject {
    Q_OBJECT

private slots:
    void readsStatFiles()
    {
        QTemporaryDir dir;
        // The times in stat count clock ticks, so they are built from this system's rate: at 100
        // ticks a second, 300 user and 50 system ticks make 3.5 seconds.
        const long ticks = sysconf(_SC_CLK_TCK);
        const long page = sysconf(_SC_PAGESIZE);
        // The command name holds a space and a parenthesis, as a thread name may.
        write(dir.filePath("stat"), QByteArray("4242 (vesperon (x) 1) S 1 4242 4242 0 -1 4194560 100 0 0 0 ") +
                                        QByteArray::number(3 * ticks) + ' ' + QByteArray::number(ticks / 2) +
                                        " 0 0 20 0 8 0 12345 0 0\n");
        write(dir.filePath("statm"), "50000 1000 300 10 0 4000 0\n");
        const std::optional<ProcessUsage::Reading> reading =
            ProcessUsage::read(dir.filePath("stat"), dir.filePath("statm"));
        QVERIFY(reading);
        QCOMPARE(reading->cpuSeconds, 3.5);
        // The second number of statm counts resident pages, not bytes: with 4096-byte pages, 1000
        // pages are 4096000 bytes.
        QCOMPARE(reading->residentBytes, std::uint64_t(1000) * page);
    }

    void unreadableStatFiles_data()
    {
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<QByteArray>("statm");
        QTest::newRow("missing") << QByteArray() << QByteArray();
        QTest::newRow("no name") << QByteArray("4242 S 1 2 3 4 5 6 7 8 9 10 11 12 13") << QByteArray("1 2 3");
        QTest::newRow("short") << QByteArray("4242 (x) S 1 2 3") << QByteArray("1 2 3");
        QTest::newRow("not numbers") << QByteArray("1 (x) S 1 1 1 0 -1 0 0 0 0 0 a b 0 0") << QByteArray("1 2 3");
        // The stat line is valid here, so the refusal can come only from statm lacking its second
        // number.
        QTest::newRow("statm short") << QByteArray("1 (x) S 1 1 1 0 -1 0 0 0 0 0 5 5 0 0") << QByteArray("7");
    }

    void unreadableStatFiles()
    {
        QFETCH(QByteArray, stat);
        QFETCH(QByteArray, statm);
        QTemporaryDir dir;
        // An empty column means the file is never created, so the "missing" row tests absent
        // files, not empty ones.
        if (!stat.isEmpty())
            write(dir.filePath("stat"), stat);
        if (!statm.isEmpty())
            write(dir.filePath("statm"), statm);
        QVERIFY(!ProcessUsage::read(dir.filePath("stat"), dir.filePath("statm")));
    }

    void ownProcess()
    {
        const std::optional<ProcessUsage::Reading> reading = ProcessUsage::read();
        QVERIFY(reading);
        QVERIFY(reading->residentBytes > 0);
        QVERIFY(reading->cpuSeconds >= 0);
        QVERIFY(ProcessUsage::installedMemoryBytes() > reading->residentBytes);
        QVERIFY(ProcessUsage::activeProcessorCount() >= 1);
    }

    void thermalZones_data()
    {
        QTest::addColumn<QString>("zones");
        QTest::addColumn<ThermalState>("expected");
        QTest::newRow("no zones") << "" << ThermalState::nominal;
        QTest::newRow("cool") << "0:45000:passive=85000,hot=95000,critical=105000" << ThermalState::nominal;
        QTest::newRow("passive reached") << "0:86000:passive=85000,critical=105000" << ThermalState::fair;
        QTest::newRow("hot reached") << "0:96000:passive=85000,hot=95000,critical=105000" << ThermalState::serious;
        // The reading equals the trip point exactly: reaching it is enough, it need not be
        // exceeded.
        QTest::newRow("critical reached") << "0:105000:hot=95000,critical=105000" << ThermalState::critical;
        QTest::newRow("worst zone counts") << "0:40000:passive=85000;1:97000:hot=95000" << ThermalState::serious;
        QTest::newRow("active trips only") << "0:70000:active=50000" << ThermalState::nominal;
        // A trip point at 0 is ignored; compared as it stands, any reading above zero would count
        // as critical.
        QTest::newRow("disabled trip") << "0:70000:critical=0" << ThermalState::nominal;
        QTest::newRow("unreadable sensor") << "0:-:critical=1000" << ThermalState::nominal;
        QTest::newRow("zone without trips") << "0:99000" << ThermalState::nominal;
    }

    void thermalZones()
    {
        QFETCH(QString, zones);
        QFETCH(ThermalState, expected);
        QTemporaryDir dir;
        makeZones(dir.path(), zones);
        QCOMPARE(ThermalStates::read(dir.path()), expected);
    }
};

QTEST_GUILESS_MAIN(TestProcessUsage)
#include "tst_ProcessUsage.moc"
