#include "RuntimeFolder.h"

#include <Platform/Log/Log.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesperon::RuntimeFolder {

namespace {

constexpr char kProgramFolder[] = "vesperon";

// Opened rather than looked up by name: O_NOFOLLOW refuses a link in the
// last place, and what is judged (and made private) is the folder the
// descriptor holds, not whatever the name leads to a moment later.
Verdict inspect(const QString& path, quint32 ownerID, bool makePrivate)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return Verdict::notAbsolute;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
            return Verdict::missing;
        case ELOOP:
            return Verdict::symbolicLink;
        case ENOTDIR: {
            // Depending on the kernel, a link may be refused as not a folder.
            struct stat info {};
            if (::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode))
                return Verdict::symbolicLink;
            return Verdict::notAFolder;
        }
        default:
            return Verdict::unreachable;
        }
    }
    struct stat info {};
    Verdict verdict = Verdict::usable;
    if (::fstat(fd, &info) != 0)
        verdict = Verdict::unreachable;
    else if (!S_ISDIR(info.st_mode))
        verdict = Verdict::notAFolder;
    else if (info.st_uid != ownerID)
        verdict = Verdict::otherOwner;
    else if ((info.st_mode & 07777) != 0700 && !(makePrivate && ::fchmod(fd, 0700) == 0))
        verdict = Verdict::notPrivate;
    ::close(fd);
    return verdict;
}

// Makes the folder (0700) when missing and judges it.
Verdict make(const QString& path, quint32 ownerID)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return Verdict::notAbsolute;
    const QString parent = QFileInfo(path).absolutePath();
    // The parent is an ordinary folder of the user's (the cache folder) or the shared temporary folder.
    if (!QFileInfo::exists(parent))
        QDir().mkpath(parent);
    const bool created = ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
    if (!created && errno != EEXIST)
        return Verdict::unreachable;
    // A folder made just now may have lost bits to the umask; one that was
    // there already must have been made private by its owner.
    return inspect(path, ownerID, created);
}

QString refusal(const QString& path, Verdict verdict)
{
    return QStringLiteral("%1: %2").arg(path.isEmpty() ? QStringLiteral("(empty)") : path, describe(verdict));
}

} // namespace

Verdict check(const QString& path, quint32 ownerID)
{
    return inspect(path, ownerID, false);
}

QString describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::usable:
        return QStringLiteral("usable");
    case Verdict::notAbsolute:
        return QStringLiteral("not an absolute path");
    case Verdict::missing:
        return QStringLiteral("missing");
    case Verdict::unreachable:
        return QStringLiteral("cannot be opened or made");
    case Verdict::notAFolder:
        return QStringLiteral("not a folder");
    case Verdict::symbolicLink:
        return QStringLiteral("a symbolic link");
    case Verdict::otherOwner:
        return QStringLiteral("owned by another user");
    case Verdict::notPrivate:
        return QStringLiteral("open to other users (mode is not 0700)");
    }
    return {};
}

Candidates ofThisProcess()
{
    Candidates candidates;
    candidates.ownerID = quint32(::geteuid());
    candidates.runtimeDirectory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The user's id in the name: users sharing the temporary folder each have
    // their own. Not QDir::tempPath(), which is empty for a TMPDIR that does
    // not exist.
    const QString tmp = qEnvironmentVariable("TMPDIR");
    const QString tmpFolder = !tmp.isEmpty() && QDir::isAbsolutePath(tmp) && QFileInfo(tmp).isDir()
                                  ? QDir::cleanPath(tmp)
                                  : QStringLiteral("/tmp");
    candidates.madeWhenMissing << tmpFolder + QStringLiteral("/vesperon-runtime-%1").arg(candidates.ownerID);
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString cacheFolder =
        !cache.isEmpty() && QDir::isAbsolutePath(cache) ? cache : QDir::homePath() + QStringLiteral("/.cache");
    candidates.madeWhenMissing << cacheFolder + QStringLiteral("/vesperon/runtime");
    return candidates;
}

std::optional<QString> find(const Candidates& candidates, QStringList* refused)
{
    const auto refuse = [refused](const QString& line) {
        if (refused)
            refused->append(line);
    };
    if (candidates.runtimeDirectory.isEmpty()) {
        refuse(QStringLiteral("XDG_RUNTIME_DIR is not set"));
    } else {
        const Verdict verdict = check(candidates.runtimeDirectory, candidates.ownerID);
        if (verdict == Verdict::usable)
            return QDir::cleanPath(candidates.runtimeDirectory);
        refuse(QStringLiteral("XDG_RUNTIME_DIR ") + refusal(candidates.runtimeDirectory, verdict));
    }
    for (const QString& candidate : candidates.madeWhenMissing) {
        const Verdict verdict = make(candidate, candidates.ownerID);
        if (verdict == Verdict::usable)
            return QDir::cleanPath(candidate);
        refuse(refusal(candidate, verdict));
    }
    return std::nullopt;
}

std::optional<QString> path()
{
    QStringList refused;
    const std::optional<QString> found = find(ofThisProcess(), &refused);
    // Asked for by every user of a socket path; said once a run.
    static std::atomic<bool> said{false};
    if ((refused.isEmpty() && found) || said.exchange(true))
        return found;
    if (found)
        qCInfo(lcPlatform).noquote() << "RuntimeFolder: using" << *found
                                     << "; passed over:" << refused.join(QStringLiteral("; "));
    else
        qCCritical(lcPlatform).noquote() << "RuntimeFolder: no private runtime folder for this user:"
                                         << refused.join(QStringLiteral("; "));
    return found;
}

std::optional<QString> programFolder()
{
    const std::optional<QString> runtime = path();
    if (!runtime)
        return std::nullopt;
    const QString folder = *runtime + QLatin1Char('/') + QLatin1String(kProgramFolder);
    // Inside a private folder only this user can have made it: one left
    // with other modes by an earlier run is made private again.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcPlatform) << "RuntimeFolder: cannot make" << folder << ": error" << errno;
        return std::nullopt;
    }
    const Verdict verdict = inspect(folder, quint32(::geteuid()), true);
    if (verdict != Verdict::usable) {
        qCWarning(lcPlatform).noquote() << "RuntimeFolder:" << refusal(folder, verdict);
        return std::nullopt;
    }
    return folder;
}

} // namespace vesperon::RuntimeFolder
