// The user's private runtime folder: $XDG_RUNTIME_DIR only when it is a real
// folder of the user's, closed to everybody else; otherwise a folder of the
// program's own, made private, where another user's folder or a planted link
// is refused and the next place tried; and none at all, rather than a path
// built on an empty string, when no place will do.
#include <Platform/Desktop/RuntimeFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vesperon;
using Verdict = RuntimeFolder::Verdict;

namespace {

// A uid that is not the test's: "nobody" on Debian.
constexpr quint32 kOtherUser = 65534;

// What stands at a path before the rules look at it.
enum class Setup { nothing, privateFolder, openFolder, groupFolder, file, linkToPrivateFolder, otherUsersFolder };

quint32 ownUser()
{
    return quint32(::geteuid());
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool isLink(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Makes what the setup names at `path`; false when this test cannot (another
// owner needs root).
bool prepare(Setup setup, const QString& path, const QString& scratch)
{
    const QByteArray name = QFile::encodeName(path);
    switch (setup) {
    case Setup::nothing:
        return true;
    case Setup::privateFolder:
        return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 0700) == 0;
    case Setup::openFolder:
        return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 0755) == 0;
    case Setup::groupFolder:
        return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 0750) == 0;
    case Setup::file: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }
    case Setup::linkToPrivateFolder: {
        // A link planted to a folder that would itself pass every rule.
        const QString target = QDir(scratch).filePath(QStringLiteral("link-target-%1").arg(QFileInfo(path).fileName()));
        return prepare(Setup::privateFolder, target, scratch) && QFile::link(target, path);
    }
    case Setup::otherUsersFolder:
        return ownUser() == 0 && prepare(Setup::privateFolder, path, scratch) &&
               ::chown(name.constData(), kOtherUser, kOtherUser) == 0;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(vesperon::RuntimeFolder::Verdict)

class tst_RuntimeFolder : public QObject {
    Q_OBJECT

private slots:
    void rules_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("a private folder of the user's") << Setup::privateFolder << Verdict::usable;
        QTest::newRow("nothing there") << Setup::nothing << Verdict::missing;
        QTest::newRow("a file") << Setup::file << Verdict::notAFolder;
        QTest::newRow("a link to a private folder") << Setup::linkToPrivateFolder << Verdict::symbolicLink;
        QTest::newRow("another user's folder") << Setup::otherUsersFolder << Verdict::otherOwner;
        QTest::newRow("open to everybody (0755)") << Setup::openFolder << Verdict::notPrivate;
        QTest::newRow("open to the group (0750)") << Setup::groupFolder << Verdict::notPrivate;
    }

    void rules()
    {
        QFETCH(Setup, setup);
        QFETCH(Verdict, verdict);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString path = scratch.filePath(QStringLiteral("runtime"));
        if (!prepare(setup, path, scratch.path()))
            QSKIP("making a folder of another user needs root");
        const mode_t before = modeOf(path);
        QCOMPARE(RuntimeFolder::check(path, ownUser()), verdict);
        // Judging changes nothing, least of all a folder's mode.
        QCOMPARE(modeOf(path), before);
    }

    void emptyOrRelativeNamesNoFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("relative") << QStringLiteral("runtime");
        QTest::newRow("relative with dots") << QStringLiteral("../runtime");
    }

    void emptyOrRelativeNamesNoFolder()
    {
        QFETCH(QString, path);
        QCOMPARE(RuntimeFolder::check(path, ownUser()), Verdict::notAbsolute);
        RuntimeFolder::Candidates candidates;
        candidates.ownerID = ownUser();
        candidates.runtimeDirectory = path;
        candidates.madeWhenMissing = {path};
        QStringList refused;
        QCOMPARE(RuntimeFolder::find(candidates, &refused), std::nullopt);
        QCOMPARE(refused.size(), 2);
    }

    // Which candidate is chosen: the runtime directory, the first folder of
    // the program's own, the second, or none (-1).
    void choice_data()
    {
        QTest::addColumn<bool>("runtimeSet");
        QTest::addColumn<Setup>("runtime");
        QTest::addColumn<Setup>("firstOwn");
        QTest::addColumn<Setup>("secondOwn");
        QTest::addColumn<int>("chosen");

        QTest::newRow("a valid runtime directory")
            << true << Setup::privateFolder << Setup::nothing << Setup::nothing << 0;
        QTest::newRow("unset: the first own folder is made")
            << false << Setup::nothing << Setup::nothing << Setup::nothing << 1;
        QTest::newRow("named but missing") << true << Setup::nothing << Setup::nothing << Setup::nothing << 1;
        QTest::newRow("not a folder") << true << Setup::file << Setup::nothing << Setup::nothing << 1;
        QTest::newRow("a link") << true << Setup::linkToPrivateFolder << Setup::nothing << Setup::nothing << 1;
        QTest::newRow("another owner's") << true << Setup::otherUsersFolder << Setup::nothing << Setup::nothing << 1;
        QTest::newRow("open to others") << true << Setup::openFolder << Setup::nothing << Setup::nothing << 1;
        QTest::newRow("own folder made earlier is used again")
            << false << Setup::nothing << Setup::privateFolder << Setup::nothing << 1;
        QTest::newRow("own folder made first by another user")
            << false << Setup::nothing << Setup::otherUsersFolder << Setup::nothing << 2;
        QTest::newRow("own folder is a planted link")
            << false << Setup::nothing << Setup::linkToPrivateFolder << Setup::nothing << 2;
        QTest::newRow("own folder left open to others")
            << false << Setup::nothing << Setup::openFolder << Setup::nothing << 2;
        QTest::newRow("own folder is a file") << false << Setup::nothing << Setup::file << Setup::nothing << 2;
        QTest::newRow("nothing will do") << true << Setup::linkToPrivateFolder << Setup::otherUsersFolder << Setup::file
                                         << -1;
    }

    void choice()
    {
        QFETCH(bool, runtimeSet);
        QFETCH(Setup, runtime);
        QFETCH(Setup, firstOwn);
        QFETCH(Setup, secondOwn);
        QFETCH(int, chosen);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QStringList paths = {scratch.filePath(QStringLiteral("runtime")),
                                   scratch.filePath(QStringLiteral("tmp/vesperon-runtime")),
                                   scratch.filePath(QStringLiteral("cache/vesperon/runtime"))};
        QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("tmp"))));
        QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("cache/vesperon"))));
        const QList<Setup> setups = {runtime, firstOwn, secondOwn};
        for (int i = 0; i < 3; ++i)
            if (!prepare(setups.at(i), paths.at(i), scratch.path()))
                QSKIP("making a folder of another user needs root");
        QList<mode_t> modes;
        for (const QString& path : paths)
            modes << modeOf(path);

        RuntimeFolder::Candidates candidates;
        candidates.ownerID = ownUser();
        candidates.runtimeDirectory = runtimeSet ? paths.at(0) : QString();
        candidates.madeWhenMissing = paths.mid(1);
        QStringList refused;
        const std::optional<QString> found = RuntimeFolder::find(candidates, &refused);

        if (chosen < 0) {
            QCOMPARE(found, std::nullopt);
            QCOMPARE(refused.size(), 3);
        } else {
            QVERIFY2(found, qPrintable(refused.join(QLatin1Char('\n'))));
            QCOMPARE(*found, paths.at(chosen));
            QCOMPARE(RuntimeFolder::check(*found, ownUser()), Verdict::usable);
            QCOMPARE(refused.size(), chosen);
        }
        // What was refused is left as it was: no link followed, no mode or owner changed.
        for (int i = 0; i < 3; ++i) {
            if (i == chosen || setups.at(i) == Setup::nothing)
                continue;
            QCOMPARE(modeOf(paths.at(i)), modes.at(i));
            QCOMPARE(isLink(paths.at(i)), setups.at(i) == Setup::linkToPrivateFolder);
        }
        // The runtime directory is never made, and nothing after the chosen candidate is.
        if (runtime == Setup::nothing)
            QVERIFY(!QFileInfo::exists(paths.at(0)));
        for (int i = qMax(chosen + 1, 1); chosen >= 0 && i < 3; ++i)
            if (setups.at(i) == Setup::nothing)
                QVERIFY(!QFileInfo::exists(paths.at(i)));
    }

    // A folder of the program's own is private even when the umask would leave it open.
    void aMadeFolderIsPrivateWhateverTheUmask()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        RuntimeFolder::Candidates candidates;
        candidates.ownerID = ownUser();
        candidates.madeWhenMissing = {scratch.filePath(QStringLiteral("own"))};
        const mode_t saved = ::umask(0);
        const std::optional<QString> found = RuntimeFolder::find(candidates);
        ::umask(saved);
        QVERIFY(found);
        QCOMPARE(modeOf(*found), mode_t(0700));
    }

    // The candidates of this process: the runtime directory as the
    // environment names it, then folders named with the user's id under the
    // temporary folder and under the cache folder.
    void candidatesOfThisProcess()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QByteArray tmp = qgetenv("TMPDIR");
        const QByteArray cache = qgetenv("XDG_CACHE_HOME");
        const QString tmpFolder = scratch.filePath(QStringLiteral("tmp"));
        qputenv("TMPDIR", QFile::encodeName(tmpFolder));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
        // A TMPDIR that does not exist counts as none: the shared /tmp.
        const RuntimeFolder::Candidates withoutTmp = RuntimeFolder::ofThisProcess();
        QVERIFY(QDir().mkpath(tmpFolder));
        const RuntimeFolder::Candidates candidates = RuntimeFolder::ofThisProcess();
        qputenv("TMPDIR", tmp);
        qputenv("XDG_CACHE_HOME", cache);
        QCOMPARE(candidates.ownerID, ownUser());
        QCOMPARE(candidates.runtimeDirectory, qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QCOMPARE(candidates.madeWhenMissing,
                 QStringList({scratch.filePath(QStringLiteral("tmp/vesperon-runtime-%1").arg(ownUser())),
                              scratch.filePath(QStringLiteral("cache/vesperon/runtime"))}));
        QCOMPARE(withoutTmp.madeWhenMissing.value(0), QStringLiteral("/tmp/vesperon-runtime-%1").arg(ownUser()));
    }

    // The program's folder inside the runtime folder: made private, and
    // refused when something other than a folder of the user's stands there.
    void programFolder_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("usable");
        QTest::newRow("made when missing") << Setup::nothing << true;
        QTest::newRow("kept") << Setup::privateFolder << true;
        QTest::newRow("made private again") << Setup::openFolder << true;
        QTest::newRow("a file") << Setup::file << false;
        QTest::newRow("a link") << Setup::linkToPrivateFolder << false;
        QTest::newRow("another user's") << Setup::otherUsersFolder << false;
    }

    void programFolder()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, usable);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString runtime = scratch.filePath(QStringLiteral("runtime"));
        QVERIFY(prepare(Setup::privateFolder, runtime, scratch.path()));
        const QString program = runtime + QStringLiteral("/vesperon");
        if (!prepare(setup, program, scratch.path()))
            QSKIP("making a folder of another user needs root");
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const std::optional<QString> found = RuntimeFolder::programFolder();
        qputenv("XDG_RUNTIME_DIR", saved);
        if (usable) {
            QCOMPARE(found, std::optional<QString>(program));
            QCOMPARE(modeOf(program), mode_t(0700));
        } else {
            QCOMPARE(found, std::nullopt);
            QCOMPARE(isLink(program), setup == Setup::linkToPrivateFolder);
        }
    }
};

QTEST_GUILESS_MAIN(tst_RuntimeFolder)
#include "tst_RuntimeFolder.moc"
