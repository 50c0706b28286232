/*
 * Takes the songs one after another through loading, a size check, a backup, the resize and the
 * write, and each way out of that chain books the song under one outcome. Errors are caught inside
 * the song's own turn, so one bad file does not stop the rest. The order matters: the size checks
 * come before the backup, so songs they skip leave no copy behind, and the backup comes before the
 * write.
 */
#include "BulkResize.h"

#include <LiveKit/LiveKitLog.h>

#include <Platform/Core/Error.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongBackup.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Values/SlideResolution.h>

#include <QFileInfo>

#include <cmath>

namespace vesperon::BulkResize {

namespace {

bool isNative(const QUrl& url)
{
    // suffix() gives the text after the last dot, without the dot, so "a.b.XYZ" yields "XYZ";
    // compare() returns 0 for equal.
    return QFileInfo(url.toLocalFile()).suffix().compare(SongCodec::fileExtension(), Qt::CaseInsensitive) == 0;
}

} // namespace

BulkResizeResult run(const QList<QUrl>& urls, int width, int height, const QUrl& backupFolder)
{
    BulkResizeResult result;
    for (const QUrl& url : urls) {
        const QString name = url.fileName();
        SongPtr song;
        try {
            song = SongLoader::load(url);
        } catch (const Error& error) {
            qCDebug(lcLiveKit) << "BulkResize: cannot read" << url << error.what();
        }
        if (!song) {
            result.failed.append({name, QStringLiteral("열 수 없음")});
            continue;
        }
        // A size that is not a finite number is not at the target; the
        // resize refuses it below and the song counts as skipped.
        const QSizeF size = song->authoredSize;
        // Fractions are cut off before comparing: a song of 1920.7 x 1080.2 counts as being at
        // 1920 x 1080.
        if (std::isfinite(size.width()) && std::isfinite(size.height()) && std::trunc(size.width()) == width &&
            std::trunc(size.height()) == height) {
            ++result.skipped;
            continue;
        }
        if (!isNative(url)) {
            const std::optional<QUrl> native = SongLoader::saveURL(*song);
            if (native && QFileInfo::exists(native->toLocalFile())) {
                ++result.skipped;
                continue;
            }
        }
        try {
            SongBackup::backUp(url.toLocalFile(), backupFolder.toLocalFile());
        } catch (const Error& error) {
            // Without a copy of the file as it was, the file is not rewritten.
            qCWarning(lcLiveKit) << "BulkResize: no backup of" << url << error.what();
            result.failed.append({name, error.description()});
            continue;
        }
        // A refusal shows up after the backup was made, so a song skipped here can still have a
        // copy in the folder.
        if (!song->resize(SlideResolution{width, height})) {
            ++result.skipped;
            continue;
        }
        try {
            song->write();
        } catch (const Error& error) {
            result.failed.append({name, error.description()});
            continue;
        }
        result.changed.append(name);
        // A song without a file URL is listed in changed but not in written, so the two lists
        // cannot be paired by index.
        if (song->fileURL)
            result.written.append(*song->fileURL);
    }
    return result;
}

} // namespace vesperon::BulkResize
