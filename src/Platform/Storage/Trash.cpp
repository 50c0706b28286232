#include "Trash.h"

#include <Platform/Log/Log.h>
#include "PathName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesperon {

namespace {

// Enough for any real collision; a trash that has them all is treated as unusable.
constexpr int maximumNameTries = 1000;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The folder with its "files" and "info" folders, made (0700) when missing;
// 0 or the error. A folder that is a symbolic link is refused.
int prepareTrashFolder(const QString& folder, bool makeParents)
{
    if (makeParents) {
        const QString parent = QFileInfo(folder).absolutePath();
        QDir().mkpath(parent);
    }
    for (const QString& path : {folder, folder + QStringLiteral("/files"), folder + QStringLiteral("/info")}) {
        if (::mkdir(encoded(path).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        struct stat info;
        if (::lstat(encoded(path).constData(), &info) != 0)
            return errno;
        if (!S_ISDIR(info.st_mode))
            return S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
    }
    return 0;
}

// The device of the path, or of its nearest existing ancestor.
std::optional<dev_t> deviceOfNearest(QString path)
{
    for (;;) {
        struct stat info;
        if (::stat(encoded(path).constData(), &info) == 0)
            return info.st_dev;
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return std::nullopt;
        path = parent;
    }
}

// The mount point holding a path on the device.
QString topDirectory(const QString& absolutePath, dev_t device)
{
    QString top = QFileInfo(absolutePath).absolutePath();
    for (;;) {
        const QString parent = QFileInfo(top).absolutePath();
        struct stat info;
        if (parent == top || ::stat(encoded(parent).constData(), &info) != 0 || info.st_dev != device)
            return top;
        top = parent;
    }
}

// The trash of another disk: the administrator's shared .Trash (a real folder
// with the sticky bit) with one folder per user, else the user's own .Trash-$uid.
std::optional<QString> topDirectoryTrash(const QString& top, int& error)
{
    const QString uid = QString::number(::getuid());
    const QString shared = top + QStringLiteral("/.Trash");
    struct stat info;
    if (::lstat(encoded(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
        const QString folder = shared + QLatin1Char('/') + uid;
        if (prepareTrashFolder(folder, false) == 0)
            return folder;
    }
    const QString own = top + QStringLiteral("/.Trash-") + uid;
    error = prepareTrashFolder(own, false);
    if (error != 0)
        return std::nullopt;
    if (::lstat(encoded(own).constData(), &info) != 0 || info.st_uid != ::getuid()) {
        error = EACCES;
        return std::nullopt;
    }
    return own;
}

int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

} // namespace

Trash& Trash::system()
{
    static FreedesktopTrash trash;
    return trash;
}

FreedesktopTrash::FreedesktopTrash(QString dataHome) : m_dataHome(std::move(dataHome)) {}

QString FreedesktopTrash::homeTrash() const
{
    QString dataHome = m_dataHome;
    if (dataHome.isEmpty()) {
        dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        // A relative value is invalid and ignored.
        if (!QDir::isAbsolutePath(dataHome))
            dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(dataHome) + QStringLiteral("/Trash");
}

std::optional<int> FreedesktopTrash::moveToTrash(const QString& path)
{
    // The path as given, cleaned and absolute; a link is trashed, not its target.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat target;
    if (path.isEmpty() || ::lstat(encoded(absolute).constData(), &target) != 0)
        return path.isEmpty() ? ENOENT : errno;

    // Which trash: the home trash for the disk of the data folder, the disk's own otherwise.
    const QString home = homeTrash();
    QString folder;
    QByteArray recordedPath;
    const int homeError = prepareTrashFolder(home, true);
    const std::optional<dev_t> homeDevice = deviceOfNearest(home);
    if (homeDevice && *homeDevice == target.st_dev) {
        if (homeError != 0) {
            qCWarning(lcPlatform) << "Trash: the home trash cannot be used:" << home << homeError;
            return homeError;
        }
        folder = home;
        recordedPath = encoded(absolute).toPercentEncoding("/");
    } else {
        const QString top = topDirectory(absolute, target.st_dev);
        int error = 0;
        const std::optional<QString> found = topDirectoryTrash(top, error);
        if (!found) {
            qCWarning(lcPlatform) << "Trash: no trash on the disk of" << absolute << error;
            return error;
        }
        folder = *found;
        // Relative to the disk's top folder, so that the entry survives another mount point.
        recordedPath = encoded(QDir(top).relativeFilePath(absolute)).toPercentEncoding("/");
    }

    // The info entry is made first, exclusively: it reserves the name in the trash.
    const QString fileName = QFileInfo(absolute).fileName();
    const QByteArray entry = "[Trash Info]\nPath=" + recordedPath + "\nDeletionDate=" +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
                             "\n";
    for (int number = 1; number <= maximumNameTries; ++number) {
        const QString name = PathName::numbered(fileName, number);
        const QByteArray infoPath = encoded(folder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        const QByteArray filesPath = encoded(folder + QStringLiteral("/files/") + name);
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        struct stat existing;
        if (::lstat(filesPath.constData(), &existing) == 0) {
            // A file without its info entry holds this name already.
            ::close(fd);
            ::unlink(infoPath.constData());
            continue;
        }
        int error = writeAll(fd, entry);
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::rename(encoded(absolute).constData(), filesPath.constData()) != 0)
            error = errno;
        if (error != 0) {
            ::unlink(infoPath.constData());
            qCWarning(lcPlatform) << "Trash: cannot move" << absolute << "into" << folder << error;
            return error;
        }
        return std::nullopt;
    }
    return EEXIST;
}

} // namespace vesperon
