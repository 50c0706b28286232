// The settings store: the audio device written on every assignment, the
// theme key dropped at load, and a logo that the store and the screen agree on.
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Settings/SettingsStore.h>

#include <Support/SettingsSandbox.h>

#include <QCoreApplication>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

QString writePNG(const QTemporaryDir& dir, const QString& name, QColor colour)
{
    QImage image(8, 4, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

} // namespace

// Qt Test runs the private slots below as tests. The sandbox member is shared by all of them, so a
// test must not count on settings written by another.
class tst_SettingsStore : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private Q_SLOTS:
    // Qt Test calls this once before the first test. A default-constructed QSettings finds its
    // storage from these two names, so they have to be set before stored values are touched.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("SettingsStore"));
    }

    // Runs before each test function. Tests such as the first-launch one check that keys are
    // absent and would fail on values left by an earlier test.
    void init() { m_settings.reset(); }

    void firstLaunchHasNoDeviceNoLogoAndTheStageTheme()
    {
        SettingsStore store;
        QCOMPARE(store.theme(), SettingsStore::Theme::stage);
        QList<SettingsStore::Theme> applied;
        // The callback is set before load(), which is expected to call it. Collecting the themes
        // in a list lets one comparison check both the value and the number of calls.
        store.applyTheme = [&applied](SettingsStore::Theme theme) { applied.append(theme); };
        store.load();
        // The look is given once, for the stage theme, whatever an older version stored.
        QCOMPARE(applied, QList<SettingsStore::Theme>{SettingsStore::Theme::stage});
        QVERIFY(!store.audioOutputDeviceUID());
        QVERIFY(!store.logoURL());
        QVERIFY(!store.logoImage());
        // Loading defaults must not write them: both keys are still absent after load().
        QVERIFY(!Settings::contains(QStringLiteral("theme")));
        QVERIFY(!Settings::contains(QStringLiteral("audioOutputDeviceUID")));
    }

    void aThemeLeftByAnEarlierVersionIsRemoved()
    {
        // "light" is a name the theme table knows, so the test shows that even a valid stored
        // theme is dropped and not adopted.
        QVERIFY(Settings::set(QStringLiteral("theme"), QStringLiteral("light")));
        SettingsStore store;
        store.load();
        QVERIFY(!Settings::contains(QStringLiteral("theme")));
        QCOMPARE(store.theme(), SettingsStore::Theme::stage);
    }

    void loadsTheStoredDeviceAndLogo()
    {
        QTemporaryDir dir;
        const QString logo = writePNG(dir, QStringLiteral("logo.png"), Qt::red);
        QVERIFY(Settings::set(QStringLiteral("audioOutputDeviceUID"), QStringLiteral("alsa_output.usb")));
        QVERIFY(Settings::set(QStringLiteral("logoPath"), logo));
        SettingsStore store;
        store.load();
        QCOMPARE(store.audioOutputDeviceUID(), std::optional<QString>(QStringLiteral("alsa_output.usb")));
        QCOMPARE(store.logoURL(), std::optional<QUrl>(QUrl::fromLocalFile(logo)));
        QVERIFY(store.logoImage());
        QCOMPARE(store.logoImage()->size(), QSize(8, 4));
    }

    void aStoredLogoThatIsGoneKeepsItsKey()
    {
        // A path that cannot be read gives neither URL nor image, but load() must leave the stored
        // path alone, so the logo can come back on a later load if the file does.
        QVERIFY(Settings::set(QStringLiteral("logoPath"), QStringLiteral("/nowhere/logo.png")));
        SettingsStore store;
        store.load();
        QVERIFY(!store.logoURL());
        QVERIFY(!store.logoImage());
        QCOMPARE(Settings::value(QStringLiteral("logoPath")).toString(), QStringLiteral("/nowhere/logo.png"));
    }

    void choosingAndClearingTheLogo()
    {
        QTemporaryDir dir;
        // The non-ASCII file name checks that the path survives the trip through a file URL into
        // the settings and back.
        const QString logo = writePNG(dir, QStringLiteral("로고.png"), Qt::white);
        SettingsStore store;
        QSignalSpy changed(&store, &SettingsStore::logoChanged);
        // The chooser is a replaceable callback returning an optional URL, so the test needs no
        // file dialog. It captures logo by reference and must not be called after this function
        // ends.
        store.logoChooser = [&] { return std::optional<QUrl>(QUrl::fromLocalFile(logo)); };
        store.chooseLogo();
        QCOMPARE(store.logoURL(), std::optional<QUrl>(QUrl::fromLocalFile(logo)));
        QVERIFY(store.logoImage());
        QCOMPARE(Settings::value(QStringLiteral("logoPath")).toString(), logo);
        QCOMPARE(changed.count(), 1);

        // Clearing goes through the same setter as choosing. With Persist::yes an empty logo
        // removes the key instead of storing an empty path.
        store.setLogo(std::nullopt, SettingsStore::Persist::yes);
        QVERIFY(!store.logoURL());
        QVERIFY(!store.logoImage());
        QVERIFY(!Settings::contains(QStringLiteral("logoPath")));
        QCOMPARE(changed.count(), 2);
    }

    void aChosenFileThatIsNoPictureChangesNothingAndSaysWhy()
    {
        QTemporaryDir dir;
        const QString logo = writePNG(dir, QStringLiteral("good.png"), Qt::blue);
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        {
            // The inner scope destroys the QFile, which flushes and closes it before the store
            // tries to read the picture.
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The name ends in .png and the first four bytes match a PNG signature, but the rest
            // does not, so the file fails only when it is really decoded. The hex escape stops at
            // P, which is no hex digit.
            file.write("\x89PNG not really");
        }
        SettingsStore store;
        store.setLogo(QUrl::fromLocalFile(logo), SettingsStore::Persist::yes);
        // Copies of a QImage that share their data have the same cache key, while a newly decoded
        // picture gets another. An equal key later proves that the shown image was not replaced,
        // even by an identical one.
        const qint64 shownKey = store.logoImage()->cacheKey();
        // The spy is created after the first setLogo(), so the signal of that call is not counted
        // and zero refers to the failed choice alone.
        QSignalSpy changed(&store, &SettingsStore::logoChanged);

        store.logoChooser = [&] { return std::optional<QUrl>(QUrl::fromLocalFile(broken)); };
        store.chooseLogo();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store.logoURL(), std::optional<QUrl>(QUrl::fromLocalFile(logo)));
        QCOMPARE(store.logoImage()->cacheKey(), shownKey);
        QCOMPARE(Settings::value(QStringLiteral("logoPath")).toString(), logo);
        QCOMPARE(store.logoProblem(),
                 std::optional<QString>(
                     QStringLiteral("'broken.png'을(를) 로고 이미지로 읽을 수 없습니다. 로고는 바뀌지 않았습니다")));

        // A good choice afterwards clears the problem.
        store.logoChooser = [&] { return std::optional<QUrl>(QUrl::fromLocalFile(logo)); };
        // This picks the logo already in place, so clearing the problem does not depend on the
        // logo being a different one.
        store.chooseLogo();
        QVERIFY(!store.logoProblem());
    }

    void cancellingTheChooserChangesNothing()
    {
        SettingsStore store;
        QSignalSpy changed(&store, &SettingsStore::logoChanged);
        // An empty optional from the chooser means the user cancelled.
        store.logoChooser = [] { return std::optional<QUrl>(); };
        store.chooseLogo();
        QCOMPARE(changed.count(), 0);
        QVERIFY(!Settings::contains(QStringLiteral("logoPath")));
    }

    void everyDeviceAssignmentIsWritten()
    {
        SettingsStore store;
        QSignalSpy changed(&store, &SettingsStore::audioOutputDeviceUIDChanged);
        store.setAudioOutputDeviceUID(QStringLiteral("hdmi"));
        QCOMPARE(Settings::value(QStringLiteral("audioOutputDeviceUID")).toString(), QStringLiteral("hdmi"));
        // The same value again is written again, though nobody is told of a change.
        QVERIFY(Settings::remove(QStringLiteral("audioOutputDeviceUID")));
        // The key was removed behind the store's back, so finding it again proves a second write.
        // The signal count staying at 1 shows that writing and notifying are decided separately.
        store.setAudioOutputDeviceUID(QStringLiteral("hdmi"));
        QCOMPARE(Settings::value(QStringLiteral("audioOutputDeviceUID")).toString(), QStringLiteral("hdmi"));
        QCOMPARE(changed.count(), 1);
        store.setAudioOutputDeviceUID(std::nullopt);
        QVERIFY(!Settings::contains(QStringLiteral("audioOutputDeviceUID")));
        QCOMPARE(changed.count(), 2);
    }

    void themesReadAndWriteTheirNames()
    {
        for (const QString& name : {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark"),
                                    QStringLiteral("night"), QStringLiteral("stage")})
            QCOMPARE(Themes::table.word(*Themes::table.fromWord(name)), name);
        // Names are matched by exact case: "stage" is found, "Stage" is not.
        QVERIFY(!Themes::table.fromWord(QStringLiteral("Stage")));
    }
};

QTEST_MAIN(tst_SettingsStore)
#include "tst_SettingsStore.moc"
