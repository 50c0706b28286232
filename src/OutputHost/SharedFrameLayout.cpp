/*
 * Applies the rules for the frame object's name, its reserved bytes, and the size and pixel format
 * of its frames. makeName and the name pattern must agree, because isValidName, pidOfName and
 * removeStale all parse names through that pattern. removeStale lists candidates in the shared
 * memory folder, takes the pid out of each name and unlinks the objects whose process no longer
 * exists.
 */
#include "SharedFrameLayout.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcSharedFrames, "vesperon.outputhost.frames")

namespace vesperon::SharedFrameLayout {

namespace {

const QString namePrefix = QStringLiteral("vesperon-frames-");

const QRegularExpression& namePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^/vesperon-frames-([0-9]{1,10})-([0-9]{1,10})-[0-9a-f]{16}$"));
    return pattern;
}

bool processExists(qint64 pid)
{
    // Zero and negative pids would address process groups; signal 0 below delivers nothing and
    // only tests for the process.
    if (pid <= 0)
        return false;
    // EPERM: it exists but belongs to someone else, so the name is not ours to end.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QSize scaledSize(QSize frameSize)
{
    if (frameSize.isEmpty())
        return {};
    if (frameSize.width() <= maxFrameWidth && frameSize.height() <= maxFrameHeight)
        return frameSize;
    // 1920 × 1080 becomes 640 × 360, while 10000 × 10 scales to 640 × 0 and is raised to 640 × 1
    // below.
    QSize size = frameSize.scaled(maxFrameWidth, maxFrameHeight, Qt::KeepAspectRatio);
    // A sliver of a frame still gets a pixel.
    return size.expandedTo(QSize(1, 1));
}

bool isAcceptedFormat(quint32 format)
{
    switch (QImage::Format(format)) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

QString makeName(uint uid, qint64 pid)
{
    const quint64 random = QRandomGenerator::system()->generate64();
    return QStringLiteral("/%1%2-%3-%4").arg(namePrefix).arg(uid).arg(pid).arg(random, 16, 16, QLatin1Char('0'));
}

bool isValidName(const QString& name, uint uid)
{
    const QRegularExpressionMatch match = namePattern().match(name);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    // Ten digits can exceed 32 bits, so the comparison is made in 64: 4294967297 does not wrap
    // round to match uid 1.
    const qulonglong nameUid = match.captured(1).toULongLong(&ok);
    return ok && nameUid == uid;
}

std::optional<qint64> pidOfName(const QString& name, uint uid)
{
    if (!isValidName(name, uid))
        return std::nullopt;
    bool ok = false;
    const qint64 pid = namePattern().match(name).captured(2).toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid;
}

int reserve(int descriptor, quint64 bytes)
{
    // A larger value would not survive the cast to off_t below.
    if (bytes > quint64(std::numeric_limits<off_t>::max()))
        return EFBIG;
    // Unlike most calls, posix_fallocate returns its error instead of setting errno.
    int error = 0;
    do {
        error = ::posix_fallocate(descriptor, 0, off_t(bytes));
    } while (error == EINTR);
    return error;
}

int removeStale(uint uid)
{
    // Linux keeps POSIX shared memory objects as files of one tmpfs folder.
    const QDir folder(QStringLiteral("/dev/shm"));
    // The wildcard only narrows the listing; pidOfName still checks the full pattern, including
    // the leading slash a folder entry lacks.
    const QStringList entries =
        folder.entryList({namePrefix + QString::number(uid) + QStringLiteral("-*")}, QDir::Files | QDir::System);
    int removed = 0;
    for (const QString& entry : entries) {
        const QString name = QLatin1Char('/') + entry;
        const std::optional<qint64> pid = pidOfName(name, uid);
        if (!pid || processExists(*pid))
            continue;
        struct stat status {};
        const QByteArray path = folder.filePath(entry).toLocal8Bit();
        // lstat does not follow a symbolic link, so a link by that name fails the regular file
        // test and stays.
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != uid)
            continue;
        if (::shm_unlink(name.toLocal8Bit().constData()) == 0) {
            qCInfo(lcSharedFrames) << "removed the frame object of a host that is gone:" << name;
            ++removed;
        }
    }
    return removed;
}

} // namespace vesperon::SharedFrameLayout
