#pragma once

#include <QString>

#include <optional>

namespace vesperon {

// Moving files to the desktop's trash, where the file manager can put them
// back. Main thread or any other; one call at a time per file.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the file (or folder) at the path into the trash. None when it is
    // there; otherwise the system error (errno) that stopped it, and the file
    // is where it was.
    virtual std::optional<int> moveToTrash(const QString& path) = 0;

    // The desktop's trash: FreedesktopTrash over the user's data folder.
    static Trash& system();
};

// The freedesktop.org trash. A file on the disk of the user's data folder goes
// to the home trash ($XDG_DATA_HOME/Trash); a file on another disk to that
// disk's own trash ($topdir/.Trash/$uid, else $topdir/.Trash-$uid). Each file
// gets an info entry with its original path and the deletion time, written
// before the file is moved, under a name of its own in the trash.
//
// Never anywhere else: when the trash cannot be made or used (Qt 6.4's own
// QFile::moveToTrash then moves the file into "files/" under the working
// folder and reports success), the file stays and the error is returned.
class FreedesktopTrash final : public Trash {
public:
    // dataHome: the folder that holds the home trash; empty for the user's
    // ($XDG_DATA_HOME, else ~/.local/share), read at each call.
    explicit FreedesktopTrash(QString dataHome = {});

    std::optional<int> moveToTrash(const QString& path) override;

    // The home trash folder that a call would use now.
    QString homeTrash() const;

private:
    QString m_dataHome;
};

} // namespace vesperon
