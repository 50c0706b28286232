#include "FileIO.h"

#include <Platform/Core/Error.h>
#include <Platform/Log/Log.h>
#include <Platform/Log/SystemErrorText.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesperon::FileIO {

namespace {

// The reason of a failed QFile call, in Korean; errno was cleared before the call.
QString failure(const QFile& file)
{
    return SystemErrorText::korean(file.error(), errno);
}

[[noreturn]] void throwOpenFailure(const QString& path, const QFile& file)
{
    const QString systemReason = failure(file);
    // Qt refuses a folder itself, after the system opened it without an error.
    const QString reason = QFileInfo(path).isDir() ? SystemErrorText::korean(EISDIR) : systemReason;
    if (!QFileInfo::exists(path))
        throw FileSystemError(FileSystemError::Kind::noSuchFile, path, reason);
    throw FileSystemError(FileSystemError::Kind::readFailed, path, reason);
}

} // namespace

QByteArray readAll(const QString& path)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throwOpenFailure(path, file);
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(FileSystemError::Kind::readFailed, path, failure(file));
    return bytes;
}

QByteArray readAll(const QString& path, qint64 maximumBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path))
            throw FileSystemError(FileSystemError::Kind::noSuchFile, path, file.errorString());
        throw FileSystemError(FileSystemError::Kind::readFailed, path, file.errorString());
    }
    const auto tooLarge = [&] {
        throw FileSystemError(FileSystemError::Kind::readFailed, path,
                              QStringLiteral("파일이 너무 큽니다 (%1바이트까지 읽습니다)").arg(maximumBytes));
    };
    const qint64 stated = file.size();
    if (stated > maximumBytes)
        tooLarge();
    const auto failed = [&] { throw FileSystemError(FileSystemError::Kind::readFailed, path, file.errorString()); };
    // The stated size is allocated, never the limit. It is not trusted either
    // (a file may grow, or state none): the rest is read in small pieces, and
    // reading stops one byte past the limit.
    QByteArray bytes = file.read(stated);
    if (file.error() != QFileDevice::NoError)
        failed();
    char more[4096];
    while (bytes.size() <= maximumBytes) {
        const qint64 read = file.read(more, qint64(sizeof more));
        if (read < 0)
            failed();
        if (read == 0)
            return bytes;
        bytes.append(more, qsizetype(read));
    }
    tooLarge();
    return {};
}

void readAll(const QString& path, QByteArray& into)
{
    // Unbuffered: the bytes go straight into `into`, not through QFile's buffer.
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throwOpenFailure(path, file);
    errno = 0;
    const auto fail = [&] { throw FileSystemError(FileSystemError::Kind::readFailed, path, failure(file)); };
    into.resize(qsizetype(std::max<qint64>(file.size(), 0)));
    qsizetype total = 0;
    while (total < into.size()) {
        const qint64 read = file.read(into.data() + total, into.size() - total);
        if (read < 0)
            fail();
        if (read == 0)
            break;
        total += qsizetype(read);
    }
    into.resize(total);
    // A file that grew since its size was taken, or that states none, is read to its end.
    char more[4096];
    for (;;) {
        const qint64 read = file.read(more, sizeof more);
        if (read < 0)
            fail();
        if (read == 0)
            break;
        into.append(more, qsizetype(read));
    }
}

namespace {

constexpr char kTemporaryPrefix[] = ".vesperon-";
constexpr char kTemporarySuffix[] = ".tmp";

QString systemReason(int error)
{
    return SystemErrorText::korean(error);
}

thread_local quint64 t_fsyncCalls = 0;
std::atomic<quint64> g_fsyncCalls{0};

int countedFsync(int fd)
{
    ++t_fsyncCalls;
    g_fsyncCalls.fetch_add(1, std::memory_order_relaxed);
    return ::fsync(fd);
}

} // namespace

// Written with the system calls themselves: QSaveFile commits a shortened file
// as a success when the system accepts only part of a write (full disk, file
// size limit), which would replace a good file with half of a new one.
void writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());

    int fd = -1;
    QByteArray tempName;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // A short name of its own: the target's name may already be as long as a
        // name can be, so the temporary file must not be named after it.
        tempName = QFile::encodeName(temporaryPath(target.absolutePath()));
        // O_EXCL: never write into a file someone else put there; 0666 lets the umask decide.
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw FileSystemError(FileSystemError::Kind::writeFailed, path, systemReason(errno));

    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(tempName.constData());
        throw FileSystemError(FileSystemError::Kind::writeFailed, path, systemReason(error));
    };

    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += written;
        left -= written;
    }
    // A replaced file keeps its permissions.
    struct stat existing;
    if (::stat(targetName.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    if (countedFsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        throw FileSystemError(FileSystemError::Kind::writeFailed, path, systemReason(error));
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        throw FileSystemError(FileSystemError::Kind::writeFailed, path, systemReason(error));
    }
}

quint64 fsyncCallsOnThisThread()
{
    return t_fsyncCalls;
}

quint64 fsyncCalls()
{
    return g_fsyncCalls.load(std::memory_order_relaxed);
}

QString temporaryPath(const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kTemporaryPrefix) +
           QString::number(QRandomGenerator::global()->generate64(), 36) + QLatin1String(kTemporarySuffix);
}

bool isTemporaryFileName(const QString& name)
{
    const QLatin1String prefix(kTemporaryPrefix);
    const QLatin1String suffix(kTemporarySuffix);
    return name.size() > prefix.size() + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix);
}

namespace {

// Removes the entries last changed before `olderThan`: those of a write
// still under way in this run (or in another program) are left.
int removeOlder(const QFileInfoList& entries, const QDateTime& olderThan)
{
    int removed = 0;
    for (const QFileInfo& entry : entries) {
        if (entry.lastModified() >= olderThan)
            continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            ++removed;
            qCInfo(lcPlatform) << "stale temporary file removed:" << entry.absoluteFilePath();
        } else {
            qCWarning(lcPlatform) << "stale temporary file not removed:" << entry.absoluteFilePath();
        }
    }
    return removed;
}

} // namespace

int removeStaleTemporaryFiles(const QString& folder, const QDateTime& olderThan)
{
    const QDir dir(folder);
    const QString pattern =
        QString::fromLatin1(kTemporaryPrefix) + QLatin1Char('*') + QString::fromLatin1(kTemporarySuffix);
    // Hidden: the names start with a dot. Only plain files, never a link to one elsewhere.
    return removeOlder(dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::NoSymLinks), olderThan);
}

} // namespace vesperon::FileIO
