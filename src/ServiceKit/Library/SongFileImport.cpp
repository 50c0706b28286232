#include "SongFileImport.h"

#include <SongKit/Authoring/DeckImporter.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>

#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Log/SystemErrorText.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>

namespace vesperon::SongFileImport {

namespace {

// Held from the choice of a free name until something exists under it, so
// that two imports running at once never pick the same name.
QMutex& namingLock()
{
    static QMutex lock;
    return lock;
}

bool taken(const QString& path)
{
    // A dangling symbolic link is a taken name too.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

QString numbered(const QString& folder, const QString& base, const QString& extension, int counter)
{
    QString name = base;
    if (counter > 1)
        name += u' ' + QString::number(counter);
    if (!extension.isEmpty())
        name += u'.' + extension;
    return QDir(folder).filePath(name);
}

QString firstFree(const QString& folder, const QString& base, const QString& extension, const QString& firstName)
{
    QString candidate = QDir(folder).filePath(firstName);
    for (int counter = 2; taken(candidate); ++counter)
        candidate = numbered(folder, base, extension, counter);
    return candidate;
}

} // namespace

QString baseName(const QUrl& url)
{
    return QFileInfo(url.toLocalFile()).completeBaseName();
}

QString safeBase(const QString& base)
{
    if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral(".."))
        return QStringLiteral("이름 없는 덱");
    return base;
}

QString uniqueCopyPath(const QString& folder, const QString& fileName)
{
    const QFileInfo name(fileName);
    return firstFree(folder, name.completeBaseName(), name.suffix(), fileName);
}

CopyOutcome copyIntoFolder(const QUrl& source, const QString& folder, NameClash clash)
{
    const QString fileName = QFileInfo(source.toLocalFile()).fileName();
    QMutexLocker locker(&namingLock());
    QString destination = QDir(folder).filePath(fileName);
    if (taken(destination)) {
        if (clash == NameClash::skip)
            return {CopyOutcome::Kind::nameTaken, destination, {}};
        destination = uniqueCopyPath(folder, fileName);
    }
    QFile file(source.toLocalFile());
    errno = 0;
    // QFile::copy never replaces an existing file.
    if (QFileInfo(source.toLocalFile()).isDir() || !file.copy(destination)) {
        const int error = QFileInfo(source.toLocalFile()).isDir() ? EISDIR : errno;
        return {CopyOutcome::Kind::failed, {}, SystemErrorText::korean(file.error(), error)};
    }
    return {CopyOutcome::Kind::copied, destination, {}};
}

QString makeWorkFolder(const QString& root, const QString& base)
{
    const QString name = safeBase(base);
    errno = 0;
    if (!QDir().mkpath(root))
        throw FileSystemError(FileSystemError::Kind::writeFailed, root,
                              SystemErrorText::korean(errno ? errno : EACCES));
    QDir parent(root);
    for (int counter = 1;; ++counter) {
        const QString candidate = numbered(root, name, {}, counter);
        if (taken(candidate))
            continue;
        // mkdir is the test and the claim at once: of two conversions racing
        // for one name, only one gets it.
        errno = 0;
        if (parent.mkdir(QFileInfo(candidate).fileName()))
            return candidate;
        if (!taken(candidate))
            throw FileSystemError(FileSystemError::Kind::writeFailed, candidate,
                                  SystemErrorText::korean(errno ? errno : EACCES));
    }
}

Conversion convertDeck(const QUrl& source, const QString& songsFolder, const QString& slideImagesRoot,
                       const DeckConverter& converter, std::stop_token stop)
{
    const QString base = safeBase(baseName(source));
    Conversion conversion;
    QString imageFolder;
    try {
        // A folder of images is used where it lies; only a deck gets pages drawn.
        if (!DeckImporter::isSlideImageFolder(source))
            imageFolder = makeWorkFolder(slideImagesRoot, base);
        const DeckImporter::Result result = DeckImporter::importDeck(source, imageFolder, 1920, converter, stop);
        const QByteArray bytes = result.song->encoded();
        {
            QMutexLocker locker(&namingLock());
            const QString extension = SongCodec::fileExtension();
            const QString destination = firstFree(songsFolder, base, extension, base + u'.' + extension);
            FileIO::writeAtomically(destination, bytes);
            conversion.songPath = destination;
        }
        conversion.text =
            base + QStringLiteral(": ") + QString::number(result.pageCount) + QStringLiteral("장 가져왔습니다");
    } catch (const DeckImporter::Cancelled& cancelled) {
        conversion.failed = true;
        conversion.cancelled = true;
        conversion.text = base + QStringLiteral(" 가져오기 실패 — ") + cancelled.description();
    } catch (const Error& error) {
        conversion.failed = true;
        conversion.text = base + QStringLiteral(" 가져오기 실패 — ") + error.description();
    }
    // The work folder was made for this conversion alone: a failed one
    // leaves neither it nor a page drawn into it among the slide images.
    if (conversion.failed && !imageFolder.isEmpty())
        QDir(imageFolder).removeRecursively();
    return conversion;
}

} // namespace vesperon::SongFileImport
