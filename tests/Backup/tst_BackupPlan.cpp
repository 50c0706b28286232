// The backup plan's triggers as stored under "backupPlan", and the default plan.
#include <Backup/BackupPlan.h>
#include <Backup/BackupService.h>

#include <Platform/Settings.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;

using Triggers = QSet<BackupPlan::Trigger>;
Q_DECLARE_METATYPE(std::optional<Triggers>)

class tst_BackupPlan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Backup"));
    }
    void init() { QSettings().clear(); }

    void readsTheStoredTriggers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<Triggers>>("triggers");
        using T = BackupPlan::Trigger;
        QTest::newRow("both") << QByteArray("{\"triggers\":[\"onSongSave\",\"onQuit\"],\"parts\":[]}")
                              << std::optional<Triggers>(Triggers{T::onQuit, T::onSongSave});
        QTest::newRow("none") << QByteArray("{\"triggers\":[]}") << std::optional<Triggers>(Triggers{});
        QTest::newRow("unknown trigger") << QByteArray("{\"triggers\":[\"onLaunch\"]}") << std::optional<Triggers>();
        QTest::newRow("no triggers key") << QByteArray("{\"parts\":[]}") << std::optional<Triggers>();
        QTest::newRow("not JSON") << QByteArray("plan") << std::optional<Triggers>();
        QTest::newRow("trigger not text") << QByteArray("{\"triggers\":[\"onQuit\",1]}") << std::optional<Triggers>();
        QTest::newRow("triggers not a list") << QByteArray("{\"triggers\":\"onQuit\"}") << std::optional<Triggers>();
        QTest::newRow("a list at the top") << QByteArray("[\"onQuit\"]") << std::optional<Triggers>();
        QTest::newRow("repeated key, the last counts") << QByteArray("{\"triggers\":[],\"triggers\":[\"onQuit\"]}")
                                                       << std::optional<Triggers>(Triggers{T::onQuit});
    }

    void readsTheStoredTriggers()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<Triggers>, triggers);
        const std::optional<BackupPlan> plan = BackupPlan::fromJson(json);
        QCOMPARE(plan.has_value(), triggers.has_value());
        if (plan)
            QCOMPARE(plan->triggers, *triggers);
    }

    void theDefaultPlanBacksUpOnQuit()
    {
        QCOMPARE(BackupPlan::stored().triggers, Triggers{BackupPlan::Trigger::onQuit});
        QVERIFY(Settings::set(QStringLiteral("backupPlan"), QByteArray("broken")));
        QCOMPARE(BackupPlan::stored().triggers, Triggers{BackupPlan::Trigger::onQuit});
    }

    void aRunNeedsTheTriggerAndASignedInAccount()
    {
        BackupService service;
        int runs = 0;
        service.runner = [&](std::function<void()> finished) {
            ++runs;
            finished();
        };
        bool finished = false;
        service.runIfTriggered(BackupPlan::Trigger::onQuit, [&] { finished = true; });
        QTRY_VERIFY(finished);
        QCOMPARE(runs, 0);

        service.accountLookup = [] { return std::optional<QString>(QStringLiteral("church@example.org")); };
        QSignalSpy connection(&service, &BackupService::connectionChanged);
        bool refreshed = false;
        service.refreshConnection([&] { refreshed = true; });
        QTRY_VERIFY(refreshed);
        QVERIFY(service.isConnected());
        QCOMPARE(connection.count(), 1);

        finished = false;
        service.runIfTriggered(BackupPlan::Trigger::onQuit, [&] { finished = true; });
        QVERIFY(finished);
        QCOMPARE(runs, 1);
        finished = false;
        service.runIfTriggered(BackupPlan::Trigger::onSongSave, [&] { finished = true; });
        QTRY_VERIFY(finished);
        QCOMPARE(runs, 1);
    }
};

QTEST_GUILESS_MAIN(tst_BackupPlan)
#include "tst_BackupPlan.moc"
