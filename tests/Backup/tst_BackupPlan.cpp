// The backup plan: its stored form under "backupPlan", the default plan, and
// the files it lists below the data folders.
#include <Backup/BackupPlan.h>

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Settings/Settings.h>
#include <Support/SettingsSandbox.h>
#include <Support/TestFiles.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

using Triggers = QSet<BackupPlan::Trigger>;
using Parts = QSet<BackupPlan::Part>;
// Lets the test table carry these optionals in its columns and hand them to QFETCH. The macro has
// to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(std::optional<Triggers>)
Q_DECLARE_METATYPE(std::optional<Parts>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Keeps the order and any repeats, so the comparisons below check both.
QStringList relativePaths(const QList<BackupFile>& files)
{
    QStringList paths;
    for (const BackupFile& file : files)
        paths << file.relativePath;
    return paths;
}

} // namespace

// Covers the plan as stored text, the walk over real folders that turns it into a file list, and
// the path helpers that list depends on.
class tst_BackupPlan : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // QSettings derives its default location from these two names, so they are set before the
        // tests run.
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Backup"));
    }
    // Runs before each test and each data row. Without it the broken plan stored by the last test
    // could reach other tests through the settings.
    void init() { m_settings.reset(); }

    // An empty optional in both columns means the text is rejected as a whole. That differs from
    // an empty set, which is a valid plan with nothing chosen.
    void readsTheStoredPlan_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<Parts>>("parts");
        QTest::addColumn<std::optional<Triggers>>("triggers");
        using T = BackupPlan::Trigger;
        using P = BackupPlan::Part;
        const auto none = std::optional<Parts>();
        const auto noTriggers = std::optional<Triggers>();
        // The triggers are compared as sets, so their order in the text does not matter.
        QTest::newRow("both triggers")
            << QByteArray("{\"triggers\":[\"onSongSave\",\"onQuit\"],\"parts\":[\"video\"],\"folderName\":\"x\"}")
            << std::optional<Parts>(Parts{P::video}) << std::optional<Triggers>(Triggers{T::onQuit, T::onSongSave});
        // The folder name must be present and be text, but it may be empty.
        QTest::newRow("nothing chosen") << QByteArray("{\"triggers\":[],\"parts\":[],\"folderName\":\"\"}")
                                        << std::optional<Parts>(Parts{}) << std::optional<Triggers>(Triggers{});
        QTest::newRow("a part twice, extra keys")
            << QByteArray("{\"triggers\":[],\"parts\":[\"songs\",\"songs\"],\"folderName\":\"x\",\"more\":1}")
            << std::optional<Parts>(Parts{P::songs}) << std::optional<Triggers>(Triggers{});
        // One unknown entry rejects the whole plan; it is not skipped while the rest is kept.
        QTest::newRow("unknown trigger") << QByteArray(
                                                "{\"triggers\":[\"onLaunch\"],\"parts\":[],\"folderName\":\"x\"}")
                                         << none << noTriggers;
        QTest::newRow("unknown part") << QByteArray("{\"triggers\":[],\"parts\":[\"fonts\"],\"folderName\":\"x\"}")
                                      << none << noTriggers;
        QTest::newRow("no triggers key") << QByteArray("{\"parts\":[],\"folderName\":\"x\"}") << none << noTriggers;
        QTest::newRow("no parts key") << QByteArray("{\"triggers\":[],\"folderName\":\"x\"}") << none << noTriggers;
        QTest::newRow("no folder name") << QByteArray("{\"triggers\":[],\"parts\":[]}") << none << noTriggers;
        QTest::newRow("folder name not text")
            << QByteArray("{\"triggers\":[],\"parts\":[],\"folderName\":1}") << none << noTriggers;
        QTest::newRow("not JSON") << QByteArray("plan") << none << noTriggers;
        QTest::newRow("trigger not text")
            << QByteArray("{\"triggers\":[\"onQuit\",1],\"parts\":[],\"folderName\":\"x\"}") << none << noTriggers;
        QTest::newRow("triggers not a list")
            << QByteArray("{\"triggers\":\"onQuit\",\"parts\":[],\"folderName\":\"x\"}") << none << noTriggers;
        QTest::newRow("a list at the top") << QByteArray("[\"onQuit\"]") << none << noTriggers;
        // The first list is empty and the second holds onQuit. The expected set is the second list
        // alone.
        QTest::newRow("repeated key, the last counts")
            << QByteArray("{\"triggers\":[],\"triggers\":[\"onQuit\"],\"parts\":[],\"folderName\":\"x\"}")
            << std::optional<Parts>(Parts{}) << std::optional<Triggers>(Triggers{T::onQuit});
    }

    void readsTheStoredPlan()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<Parts>, parts);
        QFETCH(std::optional<Triggers>, triggers);
        const std::optional<BackupPlan> plan = BackupPlan::fromJson(json);
        // The triggers column alone says whether a plan is expected, so a row must fill both
        // optionals or neither; the parts are dereferenced below without a check of their own.
        QCOMPARE(plan.has_value(), triggers.has_value());
        if (plan) {
            QCOMPARE(plan->triggers, *triggers);
            QCOMPARE(plan->parts, *parts);
        }
    }

    void theStoredFormReadsBack()
    {
        BackupPlan plan;
        plan.parts = {BackupPlan::Part::audio, BackupPlan::Part::slideImages};
        plan.triggers = {};
        // A null string is stored as empty text and must still compare equal after reading back.
        plan.folderName = QString();
        QCOMPARE(BackupPlan::fromJson(plan.toJson()), std::optional<BackupPlan>(plan));
        // Emptiness depends on the parts alone. With parts but no triggers the plan is not empty;
        // with a trigger but no parts, as a few lines below, it is.
        QVERIFY(plan.triggers.isEmpty() && !plan.isEmpty());
        plan.parts.clear();
        plan.triggers = {BackupPlan::Trigger::onQuit};
        QVERIFY(plan.isEmpty());
        const BackupPlan defaults;
        QCOMPARE(BackupPlan::fromJson(defaults.toJson()), std::optional<BackupPlan>(defaults));
        QCOMPARE(defaults.folderName, QStringLiteral("Vesperon 백업"));
        QCOMPARE(defaults.parts, (Parts{BackupPlan::Part::songs, BackupPlan::Part::settings}));
    }

    // The walk below the songs folder, the media root and the settings folder:
    // hidden entries, links, empty folders, and the order of the whole list.
    void listsThePlansFiles()
    {
        QTemporaryDir media;
        QVERIFY(VesperonStore::setMediaRoot(QUrl::fromLocalFile(media.path())));
        QTemporaryDir settings;
        const QString songs = VesperonStore::songs().toLocalFile();
        // Clears anything already in the songs folder, since the exact lists below allow for
        // nothing but the files made here.
        QVERIFY(QDir(songs).removeRecursively());
        // The hidden file and the file inside the hidden folder are missing from the expected
        // list; the other three must appear.
        for (const QString& name : {QStringLiteral("a b"), QStringLiteral("a/b"), QStringLiteral(".hidden"),
                                    QStringLiteral(".folder/inside"), QStringLiteral("주일/찬양.json")})
            QVERIFY(test::writeFile(songs + QLatin1Char('/') + name));
        // Folders without files add no entry.
        QVERIFY(QDir(songs).mkpath(QStringLiteral("empty/deeper")));
        QVERIFY(test::writeFile(settings.path() + QStringLiteral("/Thumbnails/1.png")));
        QVERIFY(test::writeFile(settings.path() + QStringLiteral("/templates.json")));
        QVERIFY(test::writeFile(media.path() + QStringLiteral("/슬라이드 이미지/주일/1.png")));
        QVERIFY(test::writeFile(media.path() + QStringLiteral("/영상/clip.mp4")));
        // Outside the songs folder but inside the settings folder, so it is expected once under
        // the settings and not through the link made next.
        QVERIFY(test::writeFile(settings.path() + QStringLiteral("/outside.txt")));
        // A link to a file elsewhere is left out; one inside lists its target.
        QVERIFY(QFile::link(settings.path() + QStringLiteral("/outside.txt"), songs + QStringLiteral("/away")));
        // Listed under its target's path, which is why the first path appears twice in the
        // expected list.
        QVERIFY(QFile::link(songs + QStringLiteral("/a b"), songs + QStringLiteral("/주일/again")));
        // A linked folder is not entered.
        QVERIFY(QFile::link(songs + QStringLiteral("/주일"), songs + QStringLiteral("/linked")));

        BackupPlan plan;
        // The default plan takes songs and settings. Within the songs, "a b" precedes "a/b"
        // because a space (0x20) sorts before a slash (0x2F); within the settings, the capital T
        // of Thumbnails sorts before the lowercase names.
        QCOMPARE(relativePaths(plan.files(settings.path())),
                 (QStringList{QStringLiteral("곡/a b"), QStringLiteral("곡/a b"), QStringLiteral("곡/a/b"),
                              QStringLiteral("곡/주일/찬양.json"), QStringLiteral("설정/Thumbnails/1.png"),
                              QStringLiteral("설정/outside.txt"), QStringLiteral("설정/templates.json")}));
        // No audio folder was made, so that part adds nothing and causes no failure.
        plan.parts = {BackupPlan::Part::slideImages, BackupPlan::Part::video, BackupPlan::Part::audio};
        const QList<BackupFile> files = plan.files(settings.path());
        QCOMPARE(relativePaths(files),
                 (QStringList{QStringLiteral("슬라이드 이미지/주일/1.png"), QStringLiteral("영상/clip.mp4")}));
        // The source is the full path on disk, while the relative path starts with the part's
        // folder name.
        QCOMPARE(files.first().source, media.path() + QStringLiteral("/슬라이드 이미지/주일/1.png"));

        // The media root on a disk that is gone lists the songs only.
        plan.parts << BackupPlan::Part::songs;
        QVERIFY(VesperonStore::setMediaRoot(QUrl::fromLocalFile(media.path() + QStringLiteral("/unplugged"))));
        // The four are "a b" twice, "a/b" and the song in the subfolder. The three media parts
        // find no folder below the new root and add nothing, and the settings are not in this
        // plan.
        QCOMPARE(plan.files(settings.path()).size(), 4);
    }

    void relativePathBelowAFolder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("inside") << "f/a/b.txt"
                                << "f" << std::optional<QString>(QStringLiteral("a/b.txt"));
        // A folder is not below itself, so the result is none and not an empty path.
        QTest::newRow("the folder itself") << "f"
                                           << "f" << std::optional<QString>();
        // A bare text comparison would accept "ff/x" because it begins with "f"; the match has to
        // end at a folder boundary.
        QTest::newRow("a sibling sharing a prefix") << "ff/x"
                                                    << "f" << std::optional<QString>();
        // The dots are resolved before comparing, so the result holds the plain path.
        QTest::newRow("dot-dot out and back in") << "f/a/../a/b.txt"
                                                 << "f" << std::optional<QString>(QStringLiteral("a/b.txt"));
        // The file's folder is spelled with two separate letters and the other with the single
        // composed syllable. They count as the same name.
        QTest::newRow("decomposed folder name")
            << QStringLiteral("\u1100\u1161/x") << QStringLiteral("가") << std::optional<QString>(QStringLiteral("x"));
        // The path lies inside the folder, but a file that does not exist gives none.
        QTest::newRow("missing file") << "f/none"
                                      << "f" << std::optional<QString>();
    }

    void relativePathBelowAFolder()
    {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QFETCH(std::optional<QString>, expected);
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("f/a/b.txt"))));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("ff/x"))));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("\u1100\u1161/x"))));
        // On a file system that keeps the two spellings apart this is a second, empty folder
        // beside the one holding x. The expected match then rests on comparing the names in one
        // normal form.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("가")));
        QCOMPARE(BackupPlan::relativePath(dir.filePath(file), dir.filePath(folder)), expected);
    }

    void pathsSortByCodePoints()
    {
        // UTF-16 puts U+FF21 after a surrogate pair; code points put it before.
        QVERIFY(backupPathLess(QStringLiteral("곡/\uFF21"), QStringLiteral("곡/\U0001F600")));
        // The same pair the other way round, so an order that called both less would fail.
        QVERIFY(!backupPathLess(QStringLiteral("곡/\U0001F600"), QStringLiteral("곡/\uFF21")));
        QVERIFY(backupPathLess(QStringLiteral("곡/a b"), QStringLiteral("곡/a/b")));
        // The first syllables are U+C124 and U+C2AC, so the settings come before the slide images.
        QVERIFY(backupPathLess(QStringLiteral("설정/x"), QStringLiteral("슬라이드 이미지/x")));
        // By raw code points U+1100 would sort before U+AC00. The expected false shows that the
        // spellings are brought to one form before they are compared.
        QVERIFY(!backupPathLess(QStringLiteral("\u1100\u1161"), QStringLiteral("가")));
    }

    void theDefaultPlanBacksUpOnQuit()
    {
        // Nothing is stored at this point, because init has just reset the settings.
        QCOMPARE(BackupPlan::stored().triggers, Triggers{BackupPlan::Trigger::onQuit});
        QVERIFY(Settings::set(QStringLiteral("backupPlan"), QByteArray("broken")));
        // Stored text that cannot be read gives the default plan, the same as no stored plan, so a
        // damaged setting still leaves a backup on quitting.
        QCOMPARE(BackupPlan::stored(), BackupPlan{});
        QCOMPARE(BackupPlan::stored().triggers, Triggers{BackupPlan::Trigger::onQuit});
    }
};

QTEST_GUILESS_MAIN(tst_BackupPlan)
#include "tst_BackupPlan.moc"
