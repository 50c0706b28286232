// The template menu's rule: the store remembers the choice and the outputs
// draw with what the store holds as active.
#include <LiveKit/LiveFixtures.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <ServiceKit/Templates/TemplateChoice.h>

#include <Support/SettingsSandbox.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

// Checks that TemplateChoice::choose changes the stored active id and the template on the live
// outputs together. One test walks a real store and a live rig through a known id, an unknown id
// and no id, comparing both sides after each call. The settings sandbox is reset first, so an
// earlier choice cannot leak in.
class tst_TemplateChoice : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void theOutputsFollowTheStoresActiveTemplate()
    {
        m_settings.reset();
        QTemporaryDir dir;
        TemplateStore templates(dir.filePath(QStringLiteral("templates.json")));
        templates.load();
        LiveRig rig(1);
        // The folder is new and has no templates.json, so this relies on load() supplying at least
        // two templates by itself.
        const TextTemplate second = templates.templates()[1];

        TemplateChoice::choose(templates, *rig.live, second.id);
        QCOMPARE(templates.activeID(), std::optional<QUuid>(second.id));
        QCOMPARE(rig.live->textTemplate(), std::optional<TextTemplate>(second));

        // An id the store does not hold leaves no template on the outputs.
        TemplateChoice::choose(templates, *rig.live, QUuid::createUuid());
        QCOMPARE(templates.active(), std::nullopt);
        QCOMPARE(rig.live->textTemplate(), std::nullopt);

        TemplateChoice::choose(templates, *rig.live, second.id);
        TemplateChoice::choose(templates, *rig.live, std::nullopt);
        QCOMPARE(templates.activeID(), std::nullopt);
        // The choice is written to the settings with a delay, so it is flushed before a separate
        // QSettings object looks for the key.
        Settings::flush();
        QVERIFY(!QSettings().contains(QStringLiteral("activeTemplateID")));
        QCOMPARE(rig.live->textTemplate(), std::nullopt);
    }
};

QTEST_MAIN(tst_TemplateChoice)
#include "tst_TemplateChoice.moc"
