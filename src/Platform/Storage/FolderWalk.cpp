/*
 * Walks a folder tree depth first and passes each visible regular file, or link to one, to a
 * callback. files() opens the root and hands the descriptor to walk(), which calls itself with a
 * new descriptor for each subfolder. A folder's descriptor stays open while those below it are
 * walked, so nesting depth decides how many are open at once.
 */
#include "FolderWalk.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace vesperon::FolderWalk {

namespace {

// closedir() also closes the descriptor that fdopendir() took over.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

QDateTime modifiedOf(const struct stat& st)
{
    // Whole milliseconds, the rest cut off: 1 s and 234,567,890 ns give 1234.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Takes ownership of `fd`, an open folder.
void walk(int fd, const QString& path, const QString& relative, const std::function<void(const File&)>& visit)
{
    Dir dir(fdopendir(fd));
    if (!dir) {
        // When fdopendir() fails, the descriptor still belongs to this function.
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir.get())) {
        // Hidden entries, "." and ".." all begin with a dot.
        if (entry->d_name[0] == '.')
            continue;
        unsigned char type = entry->d_type;
        struct stat st {};
        // Some file systems do not report a type, so it is looked up without following links;
        // otherwise a linked folder would pass for a real one and be entered.
        if (type == DT_UNKNOWN) {
            if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode)   ? DT_DIR
                   : S_ISLNK(st.st_mode) ? DT_LNK
                   : S_ISREG(st.st_mode) ? DT_REG
                                         : DT_UNKNOWN;
        }
        const QString name = QFile::decodeName(entry->d_name);
        const QString below = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        if (type == DT_DIR) {
            // O_NOFOLLOW makes the open fail if the folder was replaced by a link after it was
            // listed.
            const int child = openat(dirfd(dir.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                walk(child, path + QLatin1Char('/') + name, below, visit);
            continue;
        }
        if (type != DT_REG && type != DT_LNK)
            continue;
        // A link counts as a file only when it leads to one.
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        visit(File{path + QLatin1Char('/') + name, below, type == DT_LNK, qint64(st.st_size), modifiedOf(st)});
    }
}

} // namespace

bool files(const QString& root, const std::function<void(const File&)>& visit)
{
    const int fd = open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QString path = root;
    // Trailing slashes would double the separator in reported paths: "/music//" becomes "/music".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    walk(fd, path, QString(), visit);
    return true;
}

} // namespace vesperon::FolderWalk
