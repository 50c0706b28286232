// Volunteer mode: the PIN rule, and leaving the mode with or without a PIN.
#include <Platform/Settings.h>
#include <ServiceKit/VolunteerMode.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

using namespace vesperon;

class tst_VolunteerMode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("VolunteerMode"));
    }
    void init() { QSettings().clear(); }

    void thePinRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four digits") << QStringLiteral("0427") << true;
        QTest::newRow("three digits") << QStringLiteral("042") << false;
        QTest::newRow("five digits") << QStringLiteral("04271") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("full-width digit") << QStringLiteral("04２7") << false;
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("04٢7") << false;
        QTest::newRow("combining mark") << QStringLiteral("042\u0301") << false;
        QTest::newRow("space") << QStringLiteral("04 7") << false;
    }

    void thePinRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(VolunteerMode::isValidPIN(text), valid);
    }

    void leavingAsksForTheStoredPin_data()
    {
        QTest::addColumn<QString>("storedPin");
        QTest::addColumn<bool>("asksForPin");
        QTest::newRow("no PIN") << QString() << false;
        QTest::newRow("a PIN") << QStringLiteral("1234") << true;
        QTest::newRow("a stored text that is no PIN") << QStringLiteral("12a4") << false;
    }

    void leavingAsksForTheStoredPin()
    {
        QFETCH(QString, storedPin);
        QFETCH(bool, asksForPin);
        if (!storedPin.isEmpty())
            QVERIFY(Settings::set(QStringLiteral("volunteerMode.pin"), storedPin));
        QVERIFY(Settings::set(QStringLiteral("volunteerMode.isOn"), true));
        VolunteerMode mode;
        QVERIFY(mode.isOn());
        mode.requestExit();
        QCOMPARE(mode.isOn(), asksForPin);
        QCOMPARE(mode.isAskingPIN(), asksForPin);
        QCOMPARE(Settings::value(QStringLiteral("volunteerMode.isOn")).toBool(), asksForPin);
        // A stored text that is no PIN is left as it was.
        QCOMPARE(Settings::value(QStringLiteral("volunteerMode.pin")).toString(), storedPin);
    }
};

QTEST_GUILESS_MAIN(tst_VolunteerMode)
#include "tst_VolunteerMode.moc"
