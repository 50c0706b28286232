// The user-defaults wrapper: a change is reported stored only when it is on disk.
#include <Platform/Settings.h>
#include <Platform/StoreHealth.h>

#include <Support/FileSizeLimit.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

using namespace vesperon;

namespace {

const QString kKey = QStringLiteral("quorelMediaRoot");

// What the settings file on disk says, read past the process's shared cache.
QString storedOnDisk(const QString& key)
{
    QFile file(QSettings().fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.toUtf8().size() + 1));
    }
    return QStringLiteral("<absent>");
}

enum class Change { set, remove };

} // namespace

class tst_Settings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Platform"));
    }

    void init()
    {
        QSettings().clear();
        QSettings().sync();
    }

    void changeIsStored_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("after");

        QTest::newRow("new key") << QString() << Change::set << QStringLiteral("/미디어/새 폴더");
        QTest::newRow("changed value") << QStringLiteral("/old") << Change::set << QStringLiteral("/new");
        QTest::newRow("removed key") << QStringLiteral("/old") << Change::remove << QString();
    }

    void changeIsStored()
    {
        QFETCH(QString, before);
        QFETCH(Change, change);
        QFETCH(QString, after);
        if (!before.isNull())
            QVERIFY(Settings::set(kKey, before));

        const bool stored = change == Change::set ? Settings::set(kKey, after) : Settings::remove(kKey);

        QVERIFY(stored);
        QCOMPARE(Settings::contains(kKey), !after.isNull());
        QCOMPARE(Settings::value(kKey).toString(), after);
        QCOMPARE(storedOnDisk(kKey), after.isNull() ? QStringLiteral("<absent>") : after);
    }

    void unwritableSettingsAreReportedAndForgotten_data() { changeIsStored_data(); }

    void unwritableSettingsAreReportedAndForgotten()
    {
        QFETCH(QString, before);
        QFETCH(Change, change);
        QFETCH(QString, after);
        if (!before.isNull())
            QVERIFY(Settings::set(kKey, before));
        const QString onDisk = storedOnDisk(kKey);

        bool stored = true;
        {
            test::FileSizeLimit noRoom(0);
            QVERIFY(noRoom.isActive());
            stored = change == Change::set ? Settings::set(kKey, after) : Settings::remove(kKey);
        }

        QVERIFY(!stored);
        // This run goes on with what the next run will read.
        QCOMPARE(Settings::contains(kKey), !before.isNull());
        QCOMPARE(Settings::value(kKey).toString(), before);
        QCOMPARE(storedOnDisk(kKey), onDisk);
    }

    // A disk that fills up in the middle of the settings file: the system takes
    // the first 4 KiB of a 40 KB file. The change is not stored, it is taken
    // back in this run, and the settings are named as a store not being saved.
    // Both shapes: one value above 16 KiB (QFile writes it past its buffer,
    // where a short write goes unnoticed), and many small ones.
    void aSettingsFileCutShortIsNotStored_data()
    {
        QTest::addColumn<bool>("oneLargeValue");
        QTest::newRow("one value above 16 KiB") << true;
        QTest::newRow("a long list of small values") << false;
    }

    void aSettingsFileCutShortIsNotStored()
    {
        QFETCH(bool, oneLargeValue);
        QSettings big;
        if (oneLargeValue)
            big.setValue(QStringLiteral("logoImage"), QString(40000, QLatin1Char('L')));
        big.beginGroup(QStringLiteral("recent"));
        for (int i = oneLargeValue ? 899 : 0; i < 900; ++i)
            big.setValue(QStringLiteral("file%1").arg(i), QStringLiteral("/home/church/songs/hymn %1.vesperon").arg(i));
        big.endGroup();
        big.sync();
        QCOMPARE(big.status(), QSettings::NoError);
        QVERIFY(QFileInfo(big.fileName()).size() > 38000);
        QVERIFY(Settings::set(kKey, QStringLiteral("/old")));
        StoreHealth::shared().reset();

        bool stored = true;
        {
            test::FileSizeLimit limit(4096);
            QVERIFY(limit.isActive());
            stored = Settings::set(kKey, QStringLiteral("/new"));
        }

        QVERIFY(!stored);
        QCOMPARE(Settings::value(kKey).toString(), QStringLiteral("/old"));
        QCOMPARE(StoreHealth::shared().notSaved(), QStringList{QStringLiteral("설정")});
        StoreHealth::shared().reset();
        // With room again, a change is stored whole.
        QVERIFY(Settings::set(kKey, QStringLiteral("/again")));
        QCOMPARE(storedOnDisk(kKey), QStringLiteral("/again"));
        QCOMPARE(storedOnDisk(QStringLiteral("file899")), QStringLiteral("/home/church/songs/hymn 899.vesperon"));
        QVERIFY(QFileInfo(big.fileName()).size() > 38000);
    }

    // A settings folder that cannot be made (a file stands where it should be).
    void settingsFolderThatCannotBeMade()
    {
        const QString folder = QFileInfo(QSettings().fileName()).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const bool stored = Settings::set(kKey, QStringLiteral("/elsewhere"));

        QFile::remove(folder);
        QVERIFY(!stored);
        QVERIFY(!Settings::contains(kKey));
    }
};

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_Settings.moc"
