#include "FileMover.h"

#include <MediaKit/MediaKitLog.h>

#include <Platform/Log/SystemErrorText.h>
#include <Platform/Core/Uuid.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>

namespace vesperon::FileMover {
namespace {

// What a symbolic link says, unresolved.
QString linkText(const QString& path)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(QFile::encodeName(path).toStdString(), error);
    return error ? QString() : QFile::decodeName(QByteArray::fromStdString(target.string()));
}

const QString kSourceRemovalFailed = QStringLiteral("옮긴 뒤 원래 위치의 파일을 지우지 못했습니다");

// Copies one entry; files keep their modification time so that everything
// keyed by it (thumbnails) stays valid after the move.
std::optional<QString> copyEntry(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (info.isSymLink()) {
        // The link as written: a relative link must stay relative, or it would
        // point back into the folder that is removed after the move.
        if (!QFile::link(linkText(from), to))
            return QStringLiteral("링크를 만들지 못했습니다: ") + to;
        return std::nullopt;
    }
    if (info.isDir()) {
        if (!QDir().mkdir(to))
            return QStringLiteral("폴더를 만들지 못했습니다: ") + to;
        const QDir dir(from);
        const auto names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            if (auto failure = copyEntry(dir.filePath(name), to + QLatin1Char('/') + name))
                return failure;
        }
        return std::nullopt;
    }
    // Pipes, sockets and devices are no media; opening a pipe would wait forever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(
            std::filesystem::symlink_status(QFile::encodeName(from).toStdString(), error)))
        return QStringLiteral("복사할 수 없는 종류의 파일입니다: ") + from;
    QFile source(from);
    errno = 0;
    if (!source.copy(to))
        return SystemErrorText::korean(source.error(), errno);
    QFile copy(to);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    return std::nullopt;
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    if (fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!fa.atEnd()) {
        if (fa.read(chunk) != fb.read(chunk))
            return false;
    }
    return fb.atEnd();
}

bool sameTree(const QString& a, const QString& b)
{
    const QFileInfo ia(a);
    const QFileInfo ib(b);
    if (ia.isSymLink() || ib.isSymLink())
        return ia.isSymLink() && ib.isSymLink() && linkText(a) == linkText(b);
    if (ia.isDir() != ib.isDir())
        return false;
    if (!ia.isDir())
        return sameBytes(a, b);
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList namesA = QDir(a).entryList(filter, QDir::Name);
    const QStringList namesB = QDir(b).entryList(filter, QDir::Name);
    if (namesA != namesB)
        return false;
    for (const QString& name : namesA) {
        if (!sameTree(a + QLatin1Char('/') + name, b + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

void removeEntry(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

} // namespace

std::optional<QString> moveItem(const QString& from, const QString& to, Strategy strategy)
{
    const QFileInfo source(from);
    if (!source.exists() && !source.isSymLink())
        return QStringLiteral("파일이 없습니다: ") + from;
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return QStringLiteral("같은 이름이 이미 있음");

    // rename(2) replaces an empty folder or a file silently; the check above
    // keeps that from ever happening to something the operator put there.
    if (strategy == Strategy::renameOrCopy && QDir().rename(from, to))
        return std::nullopt;

    const QFileInfo target(to);
    const QString staging =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".moving-") + newUuidString();
    if (auto failure = copyEntry(from, staging)) {
        removeEntry(staging);
        return failure;
    }
    if (!sameTree(from, staging)) {
        removeEntry(staging);
        return QStringLiteral("복사한 내용이 원본과 다릅니다");
    }
    if (QFileInfo::exists(to) || !QDir().rename(staging, to)) {
        removeEntry(staging);
        return QStringLiteral("같은 이름이 이미 있음");
    }

    const bool removed = (source.isDir() && !source.isSymLink()) ? QDir(from).removeRecursively() : QFile::remove(from);
    if (!removed) {
        // Both copies exist now; nothing is lost, but the operator must know the
        // old place still holds (part of) it.
        qCWarning(lcMediaKit) << "moved" << from << "to" << to << "but could not remove the source";
        return kSourceRemovalFailed;
    }
    return std::nullopt;
}

} // namespace vesperon::FileMover
