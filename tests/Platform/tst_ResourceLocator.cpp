// Finding the files that ship with the program: the first folder that has the
// file wins, a folder of that name is no file, and the current folder is never searched.
#include <Platform/Desktop/ResourceLocator.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

void put(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{}");
}

} // namespace

class tst_ResourceLocator : public QObject {
    Q_OBJECT

private slots:
    void theFirstFolderWithTheFileWins()
    {
        QTemporaryDir dir;
        const QString installed = dir.filePath(u"installed"_s);
        const QString built = dir.filePath(u"built"_s);
        // Only the second folder holds the file, and the first doesn't exist yet, so the search
        // has to pass over a missing folder.
        put(built + u"/Bible/krv.json"_s);
        const ResourceLocator locator({installed, built});
        QCOMPARE(locator.find(u"Bible"_s, u"krv.json"_s), QFileInfo(built + u"/Bible/krv.json"_s).absoluteFilePath());
        // The same locator must now answer with the installed copy, so an earlier result must not
        // be remembered.
        put(installed + u"/Bible/krv.json"_s);
        QCOMPARE(locator.find(u"Bible"_s, u"krv.json"_s),
                 QFileInfo(installed + u"/Bible/krv.json"_s).absoluteFilePath());
        QCOMPARE(locator.find(u"Bible"_s, u"other.json"_s), std::nullopt);
    }

    void aFolderOfThatNameIsNoFile()
    {
        QTemporaryDir dir;
        // mkpath turns the last part into a folder too, so krv.json exists here but is not a
        // regular file.
        QVERIFY(QDir().mkpath(dir.filePath(u"Bible/krv.json"_s)));
        QCOMPARE(ResourceLocator({dir.path()}).find(u"Bible"_s, u"krv.json"_s), std::nullopt);
    }

    void theCurrentFolderIsNeverSearched()
    {
        QTemporaryDir dir;
        put(dir.filePath(u"Bible/krv.json"_s));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Each of these names the current folder or nothing at all: "Bible/.." leads back to where
        // it started. None may remain among the locator's folders.
        const ResourceLocator relative({u"."_s, QString(), u"Bible/.."_s});
        const ResourceLocator standard = ResourceLocator::standard();
        const std::optional<QString> found = standard.find(u"Bible"_s, u"krv.json"_s);
        // Restored before the checks below, because a failing check leaves the test at once and
        // later tests would start in a removed folder.
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(relative.folders().isEmpty());
        QCOMPARE(relative.find(u"Bible"_s, u"krv.json"_s), std::nullopt);
        // A copy found in a standard folder is fine; only one from the temporary folder would show
        // that the current folder was searched.
        QVERIFY(!found || !found->startsWith(dir.path()));
        for (const QString& folder : standard.folders())
            QVERIFY2(QDir::isAbsolutePath(folder) && folder != dir.path(), qPrintable(folder));
    }

    void theStandardFoldersAreBesideTheProgramThenTheBuildTree()
    {
        const QStringList folders = ResourceLocator::standard().folders();
        // A wrong size ends the test here, which keeps the indexing below within range.
        QCOMPARE(folders.size(), 2);
        // cleanPath folds the "..", so a program in /usr/bin expects /usr/share/vesperon.
        QCOMPARE(folders[0], QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../share/vesperon"_s));
        QVERIFY(folders[1].endsWith(u"/share/vesperon"_s));
    }
};

QTEST_GUILESS_MAIN(tst_ResourceLocator)
#include "tst_ResourceLocator.moc"
