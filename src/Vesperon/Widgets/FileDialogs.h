#pragma once

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace vesperon {

// What a file dialog of the application is for; it decides the folder the
// dialog opens in.
enum class FileDialogPurpose {
    openSong,      // a song file to open: the song library
    importSongs,   // song files from elsewhere: ProPresenter's documents folder, else Documents
    importDeck,    // a Keynote, PowerPoint or PDF deck: Documents
    lyricsText,    // a text file of lyrics: Documents
    songsLocation, // the song library's folder itself: the song library
    picture,       // a picture for a slide or the logo: the media folder
    importMedia,   // videos, pictures and music to copy into the store: the media folder
};

struct FileDialogRequest {
    FileDialogPurpose purpose = FileDialogPurpose::openSong;
    QString title;
    QStringList nameFilters;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    QString acceptLabel; // empty: the dialog's own
    QString directory;   // filled by choose() from the purpose
};

// Every file dialog the application opens goes through choose(): it starts in
// the folder that fits what is being chosen (never the folder the program was
// started from), and tests may stand in for the dialog to see what it would
// have been asked. Main thread.
namespace FileDialogs {

// The folder a dialog for `purpose` opens in, as a local path.
QString startFolder(FileDialogPurpose purpose);

// Shows the dialog modally; the chosen files or folder, empty when cancelled.
QList<QUrl> choose(QWidget* parent, FileDialogRequest request);

// Answers in place of every dialog while set (an empty function shows real
// dialogs again). For tests.
using Interceptor = std::function<QList<QUrl>(const FileDialogRequest&)>;
void setInterceptor(Interceptor interceptor);

} // namespace FileDialogs

} // namespace vesperon
