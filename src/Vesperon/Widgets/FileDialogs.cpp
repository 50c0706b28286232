/*
 * Answers the application's requests for files or folders. choose() derives the start folder from
 * the purpose, then gives the completed request to the interceptor if one is set, or else builds a
 * modal QFileDialog from it. Folders are checked on disk at each call, so one that has appeared or
 * gone since the last dialog is noticed.
 */
#include "FileDialogs.h"

#include <MediaKit/MediaBin/VesperonStore.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vesperon::FileDialogs {

namespace {

FileDialogs::Interceptor& interceptor()
{
    static Interceptor shared;
    return shared;
}

QString documents()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// A folder the dialog can open: the wanted one, else its nearest existing parent.
QString existing(QString folder)
{
    // Climbs one level at a time: with only /a present, /a/b/c becomes /a/b and then /a.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        // The root is its own parent, so without this stop a missing root would loop for ever.
        if (parent == folder)
            break;
        folder = parent;
    }
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

} // namespace

QString startFolder(FileDialogPurpose purpose)
{
    switch (purpose) {
    case FileDialogPurpose::openSong:
    case FileDialogPurpose::songsLocation:
        return existing(VesperonStore::songs().toLocalFile());
    case FileDialogPurpose::importSongs: {
        // Where ProPresenter keeps its documents, when this machine has them.
        const QString proPresenter = QDir(documents()).filePath(QStringLiteral("ProPresenter6"));
        return QFileInfo(proPresenter).isDir() ? proPresenter : documents();
    }
    case FileDialogPurpose::importDeck:
    case FileDialogPurpose::lyricsText:
        return documents();
    case FileDialogPurpose::picture:
    case FileDialogPurpose::importMedia:
        return existing(VesperonStore::mediaRoot().toLocalFile());
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return QDir::homePath();
}

QList<QUrl> choose(QWidget* parent, FileDialogRequest request)
{
    // Overwrites whatever folder the caller put in, and comes before the interceptor so that it
    // sees the same folder as a real dialog.
    request.directory = startFolder(request.purpose);
    if (interceptor())
        return interceptor()(request);
    QFileDialog dialog(parent, request.title, request.directory);
    dialog.setFileMode(request.fileMode);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.fileMode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    if (!request.acceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedUrls();
}

void setInterceptor(Interceptor replacement)
{
    interceptor() = std::move(replacement);
}

} // namespace vesperon::FileDialogs
