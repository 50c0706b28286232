// Every user-defaults key the program declares has a name of its own: two
// features under one name would overwrite each other's stored values.
#include <Backup/BackupKeys.h>
#include <CaptionKit/CaptionKeys.h>
#include <LiveKit/Settings/LiveSettingKeys.h>
#include <LiveKit/PreService/PreServiceKeys.h>
#include <LiveKit/WebPages/WebPageKeys.h>
#include <MediaKit/MediaBin/MediaKeys.h>
#include <Platform/Settings/SettingKey.h>
#include <ServiceKit/Cards/CardKeys.h>
#include <ServiceKit/Settings/GeneralKeys.h>
#include <ServiceKit/Playlists/LiturgoKeys.h>
#include <ServiceKit/MediaBin/MediaBinKeys.h>
#include <ServiceKit/Keys/ShortcutKeys.h>
#include <ServiceKit/Stage/StageLayoutKeys.h>
#include <ServiceKit/Templates/TemplateKeys.h>
#include <ServiceKit/Volunteer/VolunteerKeys.h>
#include <Vesperon/Control/WelcomeKeys.h>
#include <Vesperon/Control/WindowLayoutKeys.h>
#include <Vesperon/Editor/EditorKeys.h>
#include <Vesperon/SlideGrid/SlideGridKeys.h>

#include <QTest>

using namespace vesperon;

// Compares the declared names with one another, without reading or writing a stored value.
class tst_SettingKeyNames : public QObject {
    Q_OBJECT

private slots:
    void everyDeclaredNameIsUnique()
    {
        const QStringList declared = SettingKeys::declared();
        // The loop below passes trivially on an empty list, so this lower bound makes sure there
        // is something to compare.
        QVERIFY(declared.size() > 40);
        QStringList repeated;
        for (const QString& name : declared) {
            QVERIFY2(!name.isEmpty(), "a key without a name");
            // Each repeated name is collected once, however often it occurs, so one failure
            // message lists every clash instead of stopping at the first. A name declared three
            // times still appears a single time.
            if (declared.count(name) > 1 && !repeated.contains(name))
                repeated.append(name);
        }
        QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(u", ")));
    }
};

// Only names are compared, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_SettingKeyNames)
#include "tst_SettingKeyNames.moc"
