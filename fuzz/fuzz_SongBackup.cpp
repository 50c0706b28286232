// The song backup folder's index file, as found on disk. Whatever the index
// says, a backup lands inside the folder with the file's bytes, is found
// again on the next call, and is not copied twice.
#include "FuzzSupport.h"

#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <SongKit/Model/SongBackup.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace vesperon;

namespace {
QTemporaryDir* scratch;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    scratch = new QTemporaryDir;
    QDir().mkpath(scratch->filePath(QStringLiteral("songs")));
    FileIO::writeAtomically(scratch->filePath(QStringLiteral("songs/Hymn.vesperon")), "{\"formatVersion\":1}");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = scratch->filePath(QStringLiteral("backups"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    FileIO::writeAtomically(folder + QLatin1Char('/') + SongBackup::indexFileName(), fuzz::bytes(data, size));

    const QString song = scratch->filePath(QStringLiteral("songs/Hymn.vesperon"));
    SongBackup::Outcome first;
    if (!fuzz::attempt<FileSystemError>([&] { first = SongBackup::backUp(song, folder); }))
        return 0;
    fuzz::check(QFileInfo(first.backupPath).absolutePath() == QDir(folder).absolutePath(),
                "a backup outside its folder");
    fuzz::check(first.copied, "an empty folder already held a backup");
    fuzz::check(FileIO::readAll(first.backupPath) == FileIO::readAll(song), "a backup with other bytes");
    const SongBackup::Outcome second = SongBackup::backUp(song, folder);
    fuzz::check(!second.copied && second.backupPath == first.backupPath, "a file was backed up twice");
    return 0;
}
