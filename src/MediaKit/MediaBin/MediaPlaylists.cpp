/*
 * Holds the playlists in memory and mirrors them to a JSON array on disk. An edit copies the list,
 * changes the copy, hands it to setPlaylists, which signals only a real difference, and then calls
 * save, which writes the member list; so listeners hear of a change before it is on disk. Loading
 * takes over the whole document or none of it. Paths are stored as they were given and brought to
 * NFC only to compare them.
 */
#include "MediaPlaylists.h"

#include "VesperonStore.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>

#include <QHash>

#include <algorithm>

namespace vesperon {
namespace {

// Unlike MediaPaths::normalized this leaves "." and ".." segments alone, so "/a/../b" and "/b"
// count as two paths here.
QString canonical(const QString& path)
{
    return path.normalized(QString::NormalizationForm_C);
}

// Sorting makes two lists equal when they hold the same paths equally often, whatever their order;
// reorder relies on this.
QStringList canonicalSorted(const QStringList& paths)
{
    QStringList result;
    result.reserve(paths.size());
    for (const QString& path : paths)
        result.append(canonical(path));
    std::sort(result.begin(), result.end());
    return result;
}

// Nothing when the identifier is no UUID text. Throws JsonReader::Failure when a
// member is missing or has the wrong type.
std::optional<MediaPlaylists::Playlist> decodePlaylist(const JsonReader& object)
{
    // Only the bare 36-character form is a UUID text; braces or other spellings are not.
    const QString idText = object.string("id");
    // Read before the id is judged, so a missing name throws even when the id is no UUID.
    const QString name = object.string("name");
    const QUuid uuid = QUuid::fromString(idText);
    // The all-zero UUID is a UUID text too; only text that is no UUID is refused.
    static const QString nilText = QUuid().toString(QUuid::WithoutBraces);
    if (idText.size() != 36 || (uuid.isNull() && idText != nilText))
        return std::nullopt;
    MediaPlaylists::Playlist playlist{uuid, name, {}};
    const std::size_t count = object.array("paths").size();
    for (std::size_t i = 0; i < count; ++i)
        playlist.paths.append(object.stringAt("paths", i));
    return playlist;
}

} // namespace

QString MediaPlaylists::Entry::displayName() const
{
    if (item)
        return item->name;
    // For "/a/b.mp4" the last separator is at 2, so the name starts at 3. Without a separator
    // lastIndexOf gives -1 and the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// m_file is built from m_fileURL, so m_fileURL must stay declared before it in the class.
MediaPlaylists::MediaPlaylists(const std::optional<QUrl>& fileURL, QObject* parent)
    : QObject(parent)
    , m_fileURL(fileURL ? *fileURL : defaultFileURL())
    , m_file(m_fileURL.toLocalFile(), QStringLiteral("미디어 재생목록"))
{
}

QUrl MediaPlaylists::defaultFileURL()
{
    return QUrl::fromLocalFile(VesperonStore::support().toLocalFile() + QStringLiteral("/media-playlists.json"));
}

// The id is not checked against the list; for an unknown one selected() simply finds nothing.
void MediaPlaylists::setSelectedID(const std::optional<QUuid>& id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

void MediaPlaylists::load()
{
    // Taken before the load, which may change the flag, so that the signal goes out only on a
    // change.
    const bool wasUnreadable = m_file.isUnreadable();
    QList<Playlist> decoded;
    const StoreFile::State state = m_file.load([&decoded](const JsonValue& document) {
        if (document.type() != JsonValue::Type::array)
            return false;
        const JsonValue::Array& array = document.array();
        for (std::size_t i = 0; i < array.size(); ++i) {
            auto playlist =
                decodePlaylist(JsonReader(array[i], QLatin1Char('[') + QString::number(i) + QLatin1Char(']')));
            // One bad id refuses the whole document. Skipping just that playlist would drop it
            // from the file at the next save.
            if (!playlist)
                return false;
            decoded.append(*playlist);
        }
        return true;
    });
    if (m_file.isUnreadable() != wasUnreadable)
        emit isUnreadableChanged();
    // After a refusal decoded may still hold the playlists read before the bad one, so it is used
    // only when the state is present. Otherwise the list in memory stays.
    if (state == StoreFile::State::present)
        setPlaylists(decoded);
}

// Hands out a copy, which later edits do not reach.
std::optional<MediaPlaylists::Playlist> MediaPlaylists::selected() const
{
    if (!m_selectedID)
        return std::nullopt;
    for (const Playlist& playlist : m_playlists) {
        if (playlist.id == *m_selectedID)
            return playlist;
    }
    return std::nullopt;
}

MediaPlaylists::Playlist MediaPlaylists::create(const QString& name)
{
    const Playlist playlist{QUuid::createUuid(), name, {}};
    QList<Playlist> playlists = m_playlists;
    playlists.append(playlist);
    setPlaylists(playlists);
    save();
    return playlist;
}

// An unknown id changes and writes nothing. The same name again sends no signal but is still
// saved.
void MediaPlaylists::rename(const QUuid& id, const QString& name)
{
    QList<Playlist> playlists = m_playlists;
    for (Playlist& playlist : playlists) {
        if (playlist.id == id) {
            playlist.name = name;
            setPlaylists(playlists);
            save();
            return;
        }
    }
}

void MediaPlaylists::remove(const QUuid& id)
{
    QList<Playlist> playlists = m_playlists;
    playlists.removeIf([&id](const Playlist& playlist) { return playlist.id == id; });
    // Cleared before the list shrinks, so that listeners of playlistsChanged do not find a
    // selection whose playlist is gone.
    if (m_selectedID == id)
        setSelectedID(std::nullopt);
    setPlaylists(playlists);
    save();
}

void MediaPlaylists::add(const MediaItem& item, const QUuid& playlistID)
{
    QList<Playlist> playlists = m_playlists;
    auto it = std::find_if(playlists.begin(), playlists.end(), [&](const Playlist& p) { return p.id == playlistID; });
    if (it == playlists.end())
        return;
    const QString path = item.url.toLocalFile();
    const QString key = canonical(path);
    // The copied playlist still shares its path list with m_playlists; reading it as const avoids
    // a deep copy when the path turns out to be listed already.
    for (const QString& existing : std::as_const(it->paths)) {
        if (canonical(existing) == key)
            return;
    }
    it->paths.append(path);
    setPlaylists(playlists);
    save();
}

void MediaPlaylists::removePath(const QString& path, const QUuid& playlistID)
{
    QList<Playlist> playlists = m_playlists;
    auto it = std::find_if(playlists.begin(), playlists.end(), [&](const Playlist& p) { return p.id == playlistID; });
    if (it == playlists.end())
        return;
    const QString key = canonical(path);
    // Takes out every stored spelling of the path, not just the first match.
    it->paths.removeIf([&key](const QString& stored) { return canonical(stored) == key; });
    setPlaylists(playlists);
    save();
}

// The target is the position in the finished list: moving 0 to 1 in A, B, C gives B, A, C. A
// target equal to the count is allowed too and means the end.
void MediaPlaylists::move(const QUuid& playlistID, int from, int to)
{
    QList<Playlist> playlists = m_playlists;
    auto it = std::find_if(playlists.begin(), playlists.end(), [&](const Playlist& p) { return p.id == playlistID; });
    if (it == playlists.end())
        return;
    const int count = int(it->paths.size());
    if (from < 0 || from >= count || to < 0 || to > count)
        return;
    const QString path = it->paths.takeAt(from);
    // The list is one shorter after takeAt, so with three paths a target of 3 becomes 2, the last
    // valid place to insert.
    it->paths.insert(std::min(to, count - 1), path);
    setPlaylists(playlists);
    save();
}

// Accepts only a rearrangement of the stored paths. A list with one added, missing or repeated
// differently, such as A, B, B for A, A, B, is ignored, so a caller with an outdated list cannot
// lose entries.
void MediaPlaylists::reorder(const QUuid& playlistID, const QStringList& paths)
{
    QList<Playlist> playlists = m_playlists;
    auto it = std::find_if(playlists.begin(), playlists.end(), [&](const Playlist& p) { return p.id == playlistID; });
    if (it == playlists.end())
        return;
    QStringList stored;
    QStringList given;
    for (const QString& path : it->paths)
        stored << canonical(path);
    for (const QString& path : paths)
        given << canonical(path);
    // The same order, spelled in another Unicode form, is no change.
    if (stored == given || canonicalSorted(it->paths) != canonicalSorted(paths))
        return;
    it->paths = paths;
    setPlaylists(playlists);
    save();
}

QList<MediaPlaylists::Entry> MediaPlaylists::entries(const Playlist& playlist, const QList<MediaItem>& items)
{
    // The pointers lead into the caller's list, which must not change while the lookup is in use.
    // Of two items with canonically equal paths the later one wins.
    QHash<QString, const MediaItem*> lookup;
    for (const MediaItem& item : items)
        lookup.insert(canonical(item.url.toLocalFile()), &item);

    QList<Entry> result;
    result.reserve(playlist.paths.size());
    for (const QString& path : playlist.paths) {
        if (const MediaItem* item = lookup.value(canonical(path)))
            result.append({path, *item});
        else
            result.append({path, MediaItem::make(QUrl::fromLocalFile(path))});
    }
    return result;
}

void MediaPlaylists::setPlaylists(const QList<Playlist>& playlists)
{
    if (playlists == m_playlists)
        return;
    // Assigned before the signal, so that slots reading playlists() see the new list.
    m_playlists = playlists;
    emit playlistsChanged();
}

bool MediaPlaylists::relocate(const MediaRelocation& relocation)
{
    QList<Playlist> relocated = m_playlists;
    bool changed = false;
    for (Playlist& playlist : relocated)
        for (QString& path : playlist.paths)
            if (const std::optional<QString> moved = relocation(path)) {
                path = *moved;
                changed = true;
            }
    if (!changed)
        return true;
    // All playlists are changed in one step, so listeners get one signal and the file is written
    // once, however many paths moved.
    setPlaylists(relocated);
    return save();
}

bool MediaPlaylists::save() const
{
    return m_file.save([this](JsonWriter& out) {
        out.beginArray();
        for (const Playlist& playlist : m_playlists) {
            out.beginObject();
            out.key("id");
            // Written in capitals; decodePlaylist reads either case, as QUuid parses hex digits in
            // both.
            out.value(playlist.id.toString(QUuid::WithoutBraces).toUpper());
            out.key("name");
            out.value(playlist.name);
            out.key("paths");
            out.beginArray();
            for (const QString& path : playlist.paths)
                out.value(path);
            out.endArray();
            out.endObject();
        }
        out.endArray();
    });
}

} // namespace vesperon

#include "moc_MediaPlaylists.cpp"
