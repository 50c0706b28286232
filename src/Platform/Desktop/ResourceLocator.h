#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vesperon {

// Finds the files that ship with the program (the Bible text and the like) in
// an ordered list of absolute folders. standard() looks in share/vesperon
// beside the installed program (<prefix>/bin/../share/vesperon), then in the
// build tree's share/vesperon, where the build copies them; never in the
// current folder, so a file that happens to lie where the program was started
// is never taken for one of its own. Tests give their own folders.
// Plain value; any thread; find() touches the file system.
class ResourceLocator {
public:
    // Relative folders are dropped: they would name the current folder's children.
    explicit ResourceLocator(const QStringList& folders);

    // Needs a QCoreApplication for the program's own folder; without one only
    // the build tree is searched.
    static ResourceLocator standard();

    const QStringList& folders() const { return m_folders; }

    // The absolute path of the regular file `name` in `subfolder` ("Bible") of
    // the first folder that has it; none when no folder has it.
    std::optional<QString> find(const QString& subfolder, const QString& name) const;

private:
    QStringList m_folders;
};

} // namespace vesperon
