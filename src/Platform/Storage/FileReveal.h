#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace vesperon {

// "파일 관리자에서 보기": shows a file or folder in the desktop's file manager,
// selected in its folder (org.freedesktop.FileManager1 ShowItems on the session
// bus). A desktop without that service gets the item's parent folder opened
// instead. The item itself is never opened: opening a file would run whatever
// program the desktop has for it. Main thread; never waits for the bus.
namespace FileReveal {

enum class Outcome {
    shownByFileManager, // the file manager took the request
    folderOpened,       // no file manager answered; the parent folder was opened
    failed,             // neither: the item has no folder that exists, or nothing opened it
};

// Opens a folder in the desktop's default way; false when nothing did.
using FolderOpener = std::function<bool(const QUrl& folder)>;

// The default opener: QDesktopServices, for folders only.
bool openFolder(const QUrl& folder);

// `done` is called once, on the main thread, when the outcome is known.
void show(const QString& path, std::function<void(Outcome)> done = {}, FolderOpener opener = openFolder);

} // namespace FileReveal
} // namespace vesperon
