/*
 * Derives every folder from two base paths: the data root under the system's movies folder and the
 * media root, which is the stored setting or else the data root. Nothing is cached, so a
 * successful setMediaRoot() shows in the very next call of any function here. moveMedia() relies
 * on that: it checks the target, stores it as the new root, moves the entries one by one and lets
 * ensureExists() fill in the folders still absent there.
 */
#include "VesperonStore.h"

#include "FileMover.h"
#include "MediaKeys.h"
#include <MediaKit/MediaKitLog.h>
#include "MediaPaths.h"

#include <Platform/Settings/Settings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vesperon::VesperonStore {
namespace {

const QString kUnwritable = QStringLiteral("쓸 수 없는 위치입니다");
const QString kNameTaken = QStringLiteral("같은 이름이 이미 있음");
const QString kInsideCurrentRoot = QStringLiteral("지금의 미디어 폴더 안으로는 옮길 수 없습니다");
const QString kInsideSongFolders = QStringLiteral("곡 폴더나 백업 폴더 안으로는 옮길 수 없습니다");
const QString kNotStored = QStringLiteral("새 미디어 폴더 위치를 설정에 저장할 수 없습니다");

QString rootPath()
{
    // value(0) yields an empty string when the system names no movies folder, and the home folder
    // then takes its place.
    QString movies = QStandardPaths::standardLocations(QStandardPaths::MoviesLocation).value(0);
    if (movies.isEmpty())
        movies = QDir::homePath();
    return movies + QStringLiteral("/Vesperon 미디어");
}

QString mediaRootPath()
{
    // An empty setting means that no other place was chosen, so the media root follows the data
    // root.
    const QString stored = Settings::get(MediaKeys::mediaRoot);
    if (stored.isEmpty())
        return rootPath();
    return QDir::cleanPath(stored);
}

bool existsAt(const QString& path)
{
    // exists() follows links and is false for a link whose target is gone. The second test makes
    // such a link count as present, because its name is still occupied.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString lastComponent(const QUrl& url)
{
    // Without cleanPath() a trailing slash would give an empty name: "/a/b/" must yield "b".
    return QFileInfo(QDir::cleanPath(url.toLocalFile())).fileName();
}

} // namespace

QUrl support()
{
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vesperon");
    if (!QDir().mkpath(path))
        qCWarning(lcMediaKit) << "support folder could not be made, handed out anyway:" << path;
    return QUrl::fromLocalFile(path);
}

QUrl root()
{
    return QUrl::fromLocalFile(rootPath());
}

QUrl mediaRoot()
{
    return QUrl::fromLocalFile(mediaRootPath());
}

bool setMediaRoot(const QUrl& folder)
{
    // Choosing the data root drops the setting instead of storing its path, so the media root goes
    // back to following the default.
    if (MediaPaths::same(folder.toLocalFile(), rootPath()))
        return Settings::remove(MediaKeys::mediaRoot);
    return Settings::set(MediaKeys::mediaRoot, QDir::cleanPath(QFileInfo(folder.toLocalFile()).absoluteFilePath()));
}

bool usesExternalMedia()
{
    return !MediaPaths::same(mediaRootPath(), rootPath());
}

bool mediaRootIsMissing()
{
    const QString media = mediaRootPath();
    // The data root never counts as missing, because ensureExists() can create it; only a place
    // chosen elsewhere can be absent.
    if (MediaPaths::same(media, rootPath()))
        return false;
    return !existsAt(media);
}

QUrl songs()
{
    return QUrl::fromLocalFile(rootPath() + QStringLiteral("/곡"));
}

QUrl backups()
{
    return QUrl::fromLocalFile(rootPath() + QStringLiteral("/Vesperon 백업"));
}

QUrl slideImages()
{
    return QUrl::fromLocalFile(mediaRootPath() + QStringLiteral("/슬라이드 이미지"));
}

const QStringList& shelfFolderNames()
{
    // These texts and their order match the table in MediaShelf.h. Change both together, or
    // folders would be created and moved under names the shelves do not use.
    static const QStringList names{QStringLiteral("배경"), QStringLiteral("영상"), QStringLiteral("이미지"),
                                   QStringLiteral("음악")};
    return names;
}

bool ensureExists()
{
    QStringList folders{songs().toLocalFile()};
    // A chosen media root that is absent is left alone: mkpath() would create its parents too and
    // put an empty folder where, for instance, an unmounted disk belongs. The songs folder is made
    // regardless.
    if (!mediaRootIsMissing()) {
        const QString media = mediaRootPath();
        folders << slideImages().toLocalFile();
        for (const QString& shelf : shelfFolderNames())
            folders << media + QLatin1Char('/') + shelf;
    }
    for (const QString& folder : folders) {
        if (existsAt(folder))
            continue;
        if (!QDir().mkpath(folder)) {
            qCWarning(lcMediaKit) << "could not create" << folder;
            return false;
        }
    }
    return true;
}

MigrationResult moveMedia(const QUrl& target)
{
    MigrationResult result;
    // Read before setMediaRoot() runs; afterwards mediaRootPath() returns the target and the old
    // place could no longer be found.
    const QString current = mediaRootPath();
    if (target.toLocalFile().isEmpty())
        return result;
    // Normalised forms are for comparing only: the disk is addressed by the path as given.
    const QString targetPath = QDir::cleanPath(QFileInfo(target.toLocalFile()).absoluteFilePath());
    // An empty target or the present root is no failure: the result stays empty with didRun false.
    if (MediaPaths::same(targetPath, current))
        return result;
    // Moving the shelves into a folder below them would move folders into
    // themselves, and a later scan of the root would list every file twice.
    if (MediaPaths::isInside(targetPath, current)) {
        result.failed.append({lastComponent(target), kInsideCurrentRoot});
        return result;
    }
    // Songs and backups stay on the internal disk and are scanned as songs:
    // media moved among them would be listed, backed up and scanned as such.
    for (const QUrl& kept : {songs(), backups()}) {
        const QString keptPath = kept.toLocalFile();
        if (MediaPaths::same(targetPath, keptPath) || MediaPaths::isInside(targetPath, keptPath)) {
            result.failed.append({lastComponent(target), kInsideSongFolders});
            return result;
        }
    }

    const QString probe = targetPath + QStringLiteral("/.quorel-write-test");
    QFile probeFile(probe);
    // The folder has to exist before the test file can be opened in it, so the order of the two
    // conditions matters.
    if (!QDir().mkpath(targetPath) || !probeFile.open(QIODevice::WriteOnly)) {
        result.failed.append({lastComponent(target), kUnwritable});
        return result;
    }
    probeFile.close();
    QFile::remove(probe);

    // The new place is kept before anything moves there.
    if (!setMediaRoot(QUrl::fromLocalFile(targetPath))) {
        result.failed.append({lastComponent(target), kNotStored});
        return result;
    }

    QStringList names = shelfFolderNames();
    // The slide images are not a shelf but move along with them.
    names << QStringLiteral("슬라이드 이미지");
    for (const QString& name : names) {
        const QString source = current + QLatin1Char('/') + name;
        if (!existsAt(source))
            continue;
        // The System filter also lists links whose target is gone, which would otherwise stay
        // behind unreported.
        const QDir sourceDir(source);
        // QDir's Hidden filter is off, so dot files and files the system marks
        // hidden stay behind and are not reported.
        const QStringList entries =
            sourceDir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
        const QString destinationFolder = targetPath + QLatin1Char('/') + name;
        QDir().mkpath(destinationFolder);
        for (const QString& entry : entries) {
            const QString destination = destinationFolder + QLatin1Char('/') + entry;
            // A subfolder whose name is taken is not merged: it stays in the old place as a whole
            // and is reported, and the loop goes on with the next entry.
            if (existsAt(destination)) {
                result.failed.append({entry, kNameTaken});
                continue;
            }
            if (auto failure = FileMover::moveItem(sourceDir.filePath(entry), destination))
                result.failed.append({entry, *failure});
            else
                result.moved.append(entry);
        }
    }

    // Works on the new root, which is already stored, and creates the shelves the old one did not
    // have.
    ensureExists();
    // Says that the root was switched, not that everything moved; failed may still hold entries.
    result.didRun = true;
    return result;
}

} // namespace vesperon::VesperonStore
