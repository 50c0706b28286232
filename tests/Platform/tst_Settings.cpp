// The user-defaults wrapper: a change is reported stored only when it is on disk.
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Settings/Settings.h>
#include <Platform/Storage/StoreHealth.h>

#include <Support/FileSizeLimit.h>
#include <Support/SettingsSandbox.h>
#include <Support/WriterHold.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

using namespace vesperon;
using vesperon::test::WriterHold;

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

// Counts the times the settings file is replaced: QSettings writes a new file
// beside it and renames it over the old one.
class FileReplacements {
public:
    explicit FileReplacements(const QString& path) : m_name(QFileInfo(path).fileName().toLocal8Bit())
    {
        m_fd = inotify_init1(IN_NONBLOCK);
        m_watch = inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(), IN_MOVED_TO);
    }
    ~FileReplacements() { ::close(m_fd); }
    bool isActive() const { return m_fd >= 0 && m_watch >= 0; }

    int count()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return m_count;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_watch = -1;
    int m_count = 0;
};

} // namespace

class tst_Settings : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Platform"));
    }

    void init()
    {
        m_settings.reset();
        StoreHealth::shared().reset();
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

    // A deferred change is read at once, by this thread, and is in the file
    // once the writer has run.
    void deferredChangeIsReadAtOnceAndStoredAfterTheWrite_data() { changeIsStored_data(); }

    void deferredChangeIsReadAtOnceAndStoredAfterTheWrite()
    {
        QFETCH(QString, before);
        QFETCH(Change, change);
        QFETCH(QString, after);
        if (!before.isNull())
            QVERIFY(Settings::set(kKey, before));
        int notStored = 0;
        {
            WriterHold hold;
            if (change == Change::set)
                Settings::setDeferred(kKey, after, this, [&notStored] { ++notStored; });
            else
                Settings::removeDeferred(kKey, this, [&notStored] { ++notStored; });

            QCOMPARE(Settings::contains(kKey), !after.isNull());
            QCOMPARE(Settings::value(kKey).toString(), after);
            QCOMPARE(storedOnDisk(kKey), before.isNull() ? QStringLiteral("<absent>") : before);
        }
        Settings::flush();

        QCOMPARE(notStored, 0);
        QCOMPARE(Settings::value(kKey).toString(), after);
        QCOMPARE(storedOnDisk(kKey), after.isNull() ? QStringLiteral("<absent>") : after);
        QVERIFY(StoreHealth::shared().notSaved().isEmpty());
    }

    // Changes asked while the writer is busy land in one write of the file,
    // each key with its latest value; a set() in between wins over a deferred
    // change of its key still waiting.
    void deferredChangesAreWrittenOnceLatestWins()
    {
        QVERIFY(Settings::set(QStringLiteral("seed"), 1));
        FileReplacements replacements(QSettings().fileName());
        QVERIFY(replacements.isActive());
        {
            WriterHold hold;
            for (int i = 0; i < 50; ++i) {
                Settings::setDeferred(QStringLiteral("mediaBinSortDescending"), i % 2 == 0);
                Settings::setDeferred(QStringLiteral("mediaBinSort"), QStringLiteral("sort %1").arg(i));
            }
            Settings::setDeferred(kKey, QStringLiteral("/deferred"));
            QCOMPARE(replacements.count(), 0);
            QVERIFY(Settings::set(kKey, QStringLiteral("/now")));
            QCOMPARE(replacements.count(), 1);
        }
        Settings::flush();

        QCOMPARE(replacements.count(), 2);
        QCOMPARE(storedOnDisk(QStringLiteral("mediaBinSort")), QStringLiteral("sort 49"));
        QCOMPARE(storedOnDisk(QStringLiteral("mediaBinSortDescending")), QStringLiteral("false"));
        QCOMPARE(storedOnDisk(kKey), QStringLiteral("/now"));
        QCOMPARE(Settings::value(kKey).toString(), QStringLiteral("/now"));
    }

    // A deferred change the disk refuses is taken back for this run, named as
    // the settings not being saved, and its asker is told on this thread; one
    // whose asker has gone is still taken back, without a call.
    void deferredChangeThatCannotBeWrittenIsTakenBack_data() { changeIsStored_data(); }

    void deferredChangeThatCannotBeWrittenIsTakenBack()
    {
        QFETCH(QString, before);
        QFETCH(Change, change);
        QFETCH(QString, after);
        if (!before.isNull())
            QVERIFY(Settings::set(kKey, before));
        const QString onDisk = storedOnDisk(kKey);
        int notStored = 0;
        auto gone = std::make_unique<QObject>();
        bool goneCalled = false;
        {
            test::FileSizeLimit noRoom(0);
            QVERIFY(noRoom.isActive());
            {
                WriterHold hold;
                Settings::setDeferred(QStringLiteral("other"), 7, gone.get(), [&goneCalled] { goneCalled = true; });
                gone.reset();
                if (change == Change::set)
                    Settings::setDeferred(kKey, after, this, [&notStored] { ++notStored; });
                else
                    Settings::removeDeferred(kKey, this, [&notStored] { ++notStored; });
                QCOMPARE(Settings::value(kKey).toString(), after);
            }
            Settings::flush();
        }

        QCOMPARE(notStored, 1);
        QVERIFY(!goneCalled);
        QCOMPARE(Settings::contains(kKey), !before.isNull());
        QCOMPARE(Settings::value(kKey).toString(), before);
        QVERIFY(!Settings::contains(QStringLiteral("other")));
        QCOMPARE(storedOnDisk(kKey), onDisk);
        QCOMPARE(StoreHealth::shared().notSaved(), QStringList{QStringLiteral("설정")});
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
