/*
 * Walks folders and turns their files into a sorted list of media items. scanFolders sends all its
 * folders through one Walk, which filters and collects, then takes the items out and sorts them;
 * storeSubfolders uses a Walk of its own just for the excluded folders. Exclusion is decided on
 * normalised paths, but duplicates are recognised by exact path.
 */
#include "MediaScanner.h"

#include "MediaPaths.h"
#include "VesperonStore.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace vesperon::MediaScanner {
namespace {

// Hidden entries are left out by not asking for them.
constexpr auto kListing = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;

// The state of one scan. The root and the excluded folders are normalised once at the start; the
// set of seen files spans all folders walked, so overlapping folders do not list a file twice.
class Walk {
public:
    explicit Walk(const ScanContext& context) : m_root(MediaPaths::normalized(context.mediaRoot))
    {
        for (const QString& folder : context.excludedFolders)
            m_excluded.insert(MediaPaths::normalized(folder));
    }

    bool isExcluded(const QString& normalizedPath) const { return m_excluded.contains(normalizedPath); }

    // Neither walkTree nor listFolder tests the folder it starts from, so a scan started in or
    // below an excluded folder is stopped here, file by file. The separator check keeps
    // "/m/songs2/a.mp4" from counting as below "/m/songs".
    bool isScannable(const QString& normalizedPath) const
    {
        for (const QString& folder : m_excluded) {
            if (normalizedPath.size() > folder.size() && normalizedPath.startsWith(folder) &&
                normalizedPath.at(folder.size()) == QLatin1Char('/'))
                return false;
        }
        return true;
    }

    bool isRecursive(const QString& folder) const
    {
        return MediaPaths::same(folder, m_root) || MediaPaths::isInside(folder, m_root);
    }

    void add(const QFileInfo& info, const QString& normalizedPath)
    {
        // Seen by its exact path: on Linux two names that differ only in
        // Hangul composition are two files, and both belong in the library.
        const QString id = QDir::cleanPath(info.absoluteFilePath());
        if (!isScannable(normalizedPath) || m_seen.contains(id))
            return;
        auto item = MediaItem::make(QUrl::fromLocalFile(info.filePath()), info);
        if (!item)
            return;
        m_seen.insert(id);
        m_items.append(std::move(*item));
    }

    void walkTree(const QString& folder)
    {
        // Read in name order, so that items which sort as equal later keep a steady order.
        const QFileInfoList entries = QDir(folder).entryInfoList(kListing, QDir::Name);
        for (const QFileInfo& info : entries) {
            const QString normalizedPath = MediaPaths::normalized(info.filePath());
            if (info.isDir()) {
                // Links to folders are not followed: they could lead in a circle.
                if (info.isSymLink() || isExcluded(normalizedPath))
                    continue;
                walkTree(info.filePath());
                continue;
            }
            // A link to a file is no folder and gets here, so linked files are listed.
            add(info, normalizedPath);
        }
    }

    void listFolder(const QString& folder)
    {
        const QFileInfoList entries = QDir(folder).entryInfoList(kListing, QDir::Name);
        for (const QFileInfo& info : entries) {
            if (!info.isDir())
                add(info, MediaPaths::normalized(info.filePath()));
        }
    }

    void collectFolders(const QString& folder, int limit, QList<QUrl>& into) const
    {
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& info : entries) {
            // The limit counts the whole list across the recursion, and the walk goes deep first:
            // with a limit of 3, a folder A holding A1 and A2 uses it up before its neighbour B is
            // reached.
            if (into.size() >= limit)
                return;
            if (info.isSymLink() || isExcluded(MediaPaths::normalized(info.filePath())))
                continue;
            into.append(QUrl::fromLocalFile(info.filePath()));
            collectFolders(info.filePath(), limit, into);
        }
    }

    // Empties the walk, so call it once, after the last folder.
    QList<MediaItem> takeItems() { return std::move(m_items); }

private:
    QString m_root;
    QSet<QString> m_excluded;
    QSet<QString> m_seen;
    QList<MediaItem> m_items;
};

} // namespace

// Reads the store's folders, so it belongs before the walks and not inside them; they work from
// the copied paths alone.
ScanContext currentContext()
{
    return {VesperonStore::mediaRoot().toLocalFile(),
            {VesperonStore::songs().toLocalFile(), VesperonStore::slideImages().toLocalFile(),
             VesperonStore::backups().toLocalFile()}};
}

QList<MediaItem> scanFolders(const QList<QUrl>& folders, const ScanContext& context)
{
    Walk walk(context);
    for (const QUrl& url : folders) {
        const QString folder = url.toLocalFile();
        // A URL that is no local file gives an empty path, which QDir would take for the current
        // directory.
        if (folder.isEmpty())
            continue;
        if (walk.isRecursive(folder))
            walk.walkTree(folder);
        else
            walk.listFolder(folder);
    }
    QList<MediaItem> items = walk.takeItems();
    sortByName(items);
    return items;
}

QList<QUrl> storeSubfolders(int limit, const ScanContext& context)
{
    QList<QUrl> folders;
    if (limit > 0)
        Walk(context).collectFolders(context.mediaRoot, limit, folders);
    return folders;
}

void sortByName(QList<MediaItem>& items)
{
    // The C locale's collator is a plain byte compare that ignores numeric mode;
    // the program speaks Korean, so that is the order to fall back to.
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::Korean, QLocale::SouthKorea) : system);
    // Compares digits by value, so "clip 2" comes before "clip 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // One sort key per name, so the sort compares prepared keys, not strings.
    QList<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.append({collator.sortKey(items[i].name), i});
    // Names with equal keys, such as "Intro" and "intro", keep the order in which the walk found
    // them.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    QList<MediaItem> sorted;
    sorted.reserve(items.size());
    for (const auto& key : std::as_const(keys))
        sorted.append(std::move(items[key.second]));
    items = std::move(sorted);
}

} // namespace vesperon::MediaScanner
