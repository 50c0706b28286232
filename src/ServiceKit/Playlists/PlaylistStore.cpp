/*
 * Holds the service playlists in memory and mirrors them to one JSON file. Edits share one path:
 * copy the list, change the copy, hand it to setPlaylists, which signals a real difference, then
 * call save. Loading decodes the file strictly, re-points song paths whose files have moved, and
 * settles the selection. A file that could not be read blocks saving until a later load succeeds
 * or finds no file. With a background writer set, saves and the copy made before a repair both go
 * through it, otherwise they run at once on the caller's thread.
 */
#include "PlaylistStore.h"

#include <ServiceKit/ServiceKitLog.h>

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Core/EnumTable.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Storage/PathName.h>
#include <Platform/Storage/StoreFile.h>
#include <Platform/Storage/StoredField.h>
#include <SongKit/Model/SongCodec.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>

namespace vesperon {
namespace {

// Used in both directions, for decoding and encoding, so these words are part of the file format:
// changing one makes stored playlists that use it fail to decode.
constexpr auto kinds = makeEnumTable<PlaylistStore::Item::Kind>({
    {PlaylistStore::Item::Kind::song, "song"},
    {PlaylistStore::Item::Kind::media, "media"},
});

// The stored form only: 8-4-4-4-12 hexadecimal digits, no braces.
QUuid uuidOf(const JsonReader& reader, std::string_view key)
{
    const QString text = reader.string(key);
    // Checked by hand because QUuid::fromString also takes other spellings and answers a null id,
    // not an error, for bad text.
    bool wellFormed = text.size() == 36;
    for (qsizetype i = 0; wellFormed && i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // toLatin1 gives 0 for a character outside Latin-1, which is no hex digit. The cast
        // matters because isxdigit is undefined for negative values.
        wellFormed = hyphen ? c == QLatin1Char('-') : std::isxdigit(static_cast<unsigned char>(c.toLatin1())) != 0;
    }
    if (!wellFormed)
        JsonReader::fail(reader.pathOf(key), QStringLiteral("UUID가 아닙니다"));
    return QUuid::fromString(text);
}

// Writes upper case, while uuidOf accepts either case, so ids survive a round trip whichever way
// they were typed.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// An item's texts, ascending by key and all after "id" and "kind", as the
// writer wants them.
using ItemText = StoredField<PlaylistStore::Item, QString>;
// Read by decodeItem and written by encode, so a text added here is stored and loaded without
// touching either. A new key must sort after "kind", since encode writes this table last in the
// item.
constexpr ItemText kItemTexts[] = {
    {"note", &PlaylistStore::Item::note},
    {"path", &PlaylistStore::Item::path},
    {"title", &PlaylistStore::Item::title},
};

PlaylistStore::Item decodeItem(const JsonReader& reader)
{
    PlaylistStore::Item item;
    item.id = uuidOf(reader, "id");
    const std::optional<PlaylistStore::Item::Kind> kind = kinds.fromWord(reader.string("kind"));
    // The kind is dereferenced next, so an unknown word has to end the decoding here.
    if (!kind)
        JsonReader::fail(reader.pathOf("kind"), QStringLiteral("알 수 없는 종류입니다"));
    item.kind = *kind;
    for (const ItemText& text : kItemTexts)
        item.*text.member = reader.string(text.key);
    return item;
}

// Builds a complete list or fails as a whole: one bad entry rejects the document, so a partly read
// list never reaches the store.
QList<PlaylistStore::Playlist> decode(const JsonValue& document)
{
    if (document.type() != JsonValue::Type::array)
        JsonReader::fail(QString(), QStringLiteral("목록이 아닙니다"));
    QList<PlaylistStore::Playlist> playlists;
    const JsonValue::Array& array = document.array();
    for (std::size_t i = 0; i < array.size(); ++i) {
        // The index becomes the root of the paths in error texts, so a fault in the third playlist
        // is reported under "[2]".
        const JsonReader reader(array[i], QStringLiteral("[%1]").arg(i));
        PlaylistStore::Playlist playlist;
        playlist.id = uuidOf(reader, "id");
        playlist.name = reader.string("name");
        const std::size_t count = reader.array("items").size();
        for (std::size_t n = 0; n < count; ++n)
            playlist.items.append(decodeItem(reader.objectAt("items", n)));
        // Present only in playlists that came from an import; upsertImported finds its playlist
        // again by it.
        playlist.liturgoServiceID = reader.optionalString("liturgoServiceID");
        playlists.append(playlist);
    }
    return playlists;
}

// Keys in ascending order, as the writer wants them; their order carries no meaning.
void encode(JsonWriter& writer, const QList<PlaylistStore::Playlist>& playlists)
{
    writer.setSlash(JsonWriter::Slash::escaped);
    writer.beginArray();
    for (const PlaylistStore::Playlist& playlist : playlists) {
        writer.beginObject();
        writer.key("id");
        writer.value(uuidText(playlist.id));
        writer.key("items");
        writer.beginArray();
        for (const PlaylistStore::Item& item : playlist.items) {
            writer.beginObject();
            writer.key("id");
            writer.value(uuidText(item.id));
            writer.key("kind");
            writer.value(kinds.word(item.kind));
            for (const ItemText& text : kItemTexts) {
                writer.key(text.key);
                writer.value(item.*text.member);
            }
            writer.endObject();
        }
        writer.endArray();
        // Left out when unset, not written as null or empty text. It stands between "items" and
        // "name" to keep the keys ascending.
        if (playlist.liturgoServiceID) {
            writer.key("liturgoServiceID");
            writer.value(*playlist.liturgoServiceID);
        }
        writer.key("name");
        writer.value(playlist.name);
        writer.endObject();
    }
    writer.endArray();
}

} // namespace

// Keeps the playlist's order and drops media entries as well as songs whose file is not there.
QList<PlaylistStore::Item> PlaylistStore::Playlist::existingSongItems() const
{
    QList<Item> songs;
    for (const Item& item : items)
        if (item.kind == Item::Kind::song && fileExists(item.path))
            songs.append(item);
    return songs;
}

// The file object is built from m_fileURL, so that member has to be initialised, and therefore
// declared, before m_file. Nothing is read here; the list stays empty until load.
PlaylistStore::PlaylistStore(const std::optional<QUrl>& fileURL, QUrl songsFolder, QObject* parent)
    : QObject(parent)
    , m_fileURL(fileURL ? *fileURL : defaultFileURL())
    , m_songsFolder(std::move(songsFolder))
    , m_file(std::make_unique<StoreFile>(m_fileURL.toLocalFile(), QStringLiteral("플레이리스트")))
{
}

// Defined where StoreFile is a complete type, which destroying m_file needs.
PlaylistStore::~PlaylistStore() = default;

QUrl PlaylistStore::defaultFileURL()
{
    const QString support = VesperonStore::support().toLocalFile();
    // A folder that cannot be made shows up as a failed save.
    QDir().mkpath(support);
    return QUrl::fromLocalFile(QDir(support).filePath(QStringLiteral("service-playlists.json")));
}

QString PlaylistStore::kindWord(Item::Kind kind)
{
    return kinds.word(kind);
}

// The id is not checked against the list. One that names no playlist is kept, and selectedPlaylist
// then answers nothing.
void PlaylistStore::setSelectedID(const std::optional<QUuid>& id)
{
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

// Returns a copy, so changing the result does not change the store; edits go through the methods
// that take an id.
std::optional<PlaylistStore::Playlist> PlaylistStore::selectedPlaylist() const
{
    if (!m_selectedID)
        return std::nullopt;
    for (const Playlist& playlist : m_playlists)
        if (playlist.id == *m_selectedID)
            return playlist;
    return std::nullopt;
}

void PlaylistStore::setPlaylists(const QList<Playlist>& playlists)
{
    // An edit that leaves the list equal, such as renaming to the same name, signals nothing,
    // though its caller still goes on to save.
    if (playlists == m_playlists)
        return;
    m_playlists = playlists;
    emit playlistsChanged();
}

void PlaylistStore::setUnreadable(bool unreadable)
{
    if (unreadable == m_unreadable)
        return;
    m_unreadable = unreadable;
    emit unreadableChanged();
}

// When the file is missing or unreadable, the playlists and selection in memory stay as they are.
// Only the unreadable case blocks saving; a missing file leaves it open, so the next save can
// create it.
void PlaylistStore::load()
{
    QList<Playlist> decoded;
    // decode returns its list only at the end, so a failure midway leaves this one empty, not half
    // filled.
    const StoreFile::State state = m_file->load([&decoded](const JsonValue& document) {
        decoded = decode(document);
        return true;
    });
    if (state == StoreFile::State::missing) {
        setUnreadable(false);
        return;
    }
    if (state == StoreFile::State::unreadable) {
        setUnreadable(true);
        return;
    }
    setUnreadable(false);
    bool changed = false;
    const QList<Playlist> repaired = repairPaths(decoded, &changed);
    // The order matters: the copy must be requested before save, or it would hold the repaired
    // file, and the list must be set before save, which writes m_playlists.
    if (changed) {
        backUpBeforeRepair();
        setPlaylists(repaired);
        save();
    } else {
        setPlaylists(repaired);
    }
    // A reload keeps the selection if its playlist is still there; otherwise the first playlist is
    // selected, or none when the list is empty.
    const bool kept = m_selectedID && std::any_of(m_playlists.cbegin(), m_playlists.cend(),
                                                  [this](const Playlist& p) { return p.id == *m_selectedID; });
    if (!kept)
        setSelectedID(m_playlists.isEmpty() ? std::nullopt : std::optional<QUuid>(m_playlists.first().id));
}

void PlaylistStore::save()
{
    // An unreadable file is left alone; StoreFile has already told the operator.
    if (m_unreadable)
        return;
    // The lambda owns its own list, because a background write may encode it after further edits.
    // The copy is cheap: QList shares its data until one side changes.
    const QList<Playlist> playlists = m_playlists;
    const auto encodeAll = [playlists](JsonWriter& writer) { encode(writer, playlists); };
    if (!m_writer) {
        setSaveFailed(!m_file->save(encodeAll));
        return;
    }
    // The failure flag changes only when the write reports back, so right after save returns it
    // may still describe an earlier one.
    m_file->saveInBackground(*m_writer, encodeAll, this, [this](bool saved) { setSaveFailed(!saved); });
}

// Logs and signals on a change of state only: a run of failed saves gives one warning, and the
// next success signals recovery.
void PlaylistStore::setSaveFailed(bool failed)
{
    if (failed == m_lastSaveFailed)
        return;
    m_lastSaveFailed = failed;
    if (failed)
        qCWarning(lcServiceKit) << "playlists" << m_fileURL.toLocalFile() << "not saved";
    emit saveFailedChanged();
}

void PlaylistStore::backUpBeforeRepair() const
{
    const QString path = m_fileURL.toLocalFile();
    // Captures the path by value, so the job needs nothing of the store when it runs on the
    // writer. A failed copy is only logged and does not stop the repair.
    const auto copyOnce = [path]() -> std::optional<QString> {
        const QString copy = path + QStringLiteral(".before-repair");
        // Made once: later repairs keep the copy of the file as it was before the first.
        if (QFileInfo::exists(copy))
            return std::nullopt;
        if (!QFile::copy(path, copy))
            qCWarning(lcServiceKit) << "playlists: no copy before repair at" << copy;
        return std::nullopt;
    };
    // In turn with the saves, so the copy is taken before the repaired file replaces the old.
    if (m_writer)
        m_writer->run(copyOnce);
    else
        copyOnce();
}

// The pointer leads into the caller's list and is valid only until that list is resized or goes
// away. Looping by non-const reference detaches the copy from m_playlists, so writing through the
// pointer leaves the store unchanged until setPlaylists compares the two.
PlaylistStore::Playlist* PlaylistStore::find(const QUuid& playlistID, QList<Playlist>& playlists) const
{
    for (Playlist& playlist : playlists)
        if (playlist.id == playlistID)
            return &playlist;
    return nullptr;
}

PlaylistStore::Playlist PlaylistStore::create(const QString& name)
{
    const Playlist playlist{QUuid::createUuid(), name, {}, std::nullopt};
    QList<Playlist> next = m_playlists;
    next.append(playlist);
    setPlaylists(next);
    // Selected after the list is set, so a slot on the selection signal can already find the new
    // playlist.
    setSelectedID(playlist.id);
    save();
    return playlist;
}

void PlaylistStore::rename(const QUuid& playlistID, const QString& name)
{
    QList<Playlist> next = m_playlists;
    Playlist* playlist = find(playlistID, next);
    if (!playlist)
        return;
    playlist->name = name;
    setPlaylists(next);
    save();
}

// No neighbour is selected in place of a deleted playlist. While playlistsChanged is being handled
// the selection may still name the deleted one, and selectedPlaylist answers nothing.
void PlaylistStore::deletePlaylist(const QUuid& playlistID)
{
    QList<Playlist> next = m_playlists;
    next.removeIf([&playlistID](const Playlist& p) { return p.id == playlistID; });
    setPlaylists(next);
    if (m_selectedID == playlistID)
        setSelectedID(std::nullopt);
    save();
}

void PlaylistStore::append(const Item& item, const QUuid& playlistID)
{
    QList<Playlist> next = m_playlists;
    Playlist* playlist = find(playlistID, next);
    if (!playlist)
        return;
    playlist->items.append(item);
    setPlaylists(next);
    save();
}

void PlaylistStore::removeItem(const QUuid& itemID, const QUuid& playlistID)
{
    removeItems({itemID}, playlistID);
}

void PlaylistStore::removeItems(const QSet<QUuid>& itemIDs, const QUuid& playlistID)
{
    QList<Playlist> next = m_playlists;
    Playlist* playlist = find(playlistID, next);
    if (!playlist)
        return;
    // Ids that are not in this playlist are ignored, so a selection holding stale ids can be
    // passed as it is.
    playlist->items.removeIf([&itemIDs](const Item& item) { return itemIDs.contains(item.id); });
    setPlaylists(next);
    save();
}

// The destination is a gap between rows, counted before the item is taken out: 0 is before the
// first row, the row count is after the last. Returns false, with nothing saved, for an unknown
// playlist or item and for a move that goes nowhere.
bool PlaylistStore::moveItem(const QUuid& itemID, const QUuid& playlistID, int destination)
{
    QList<Playlist> next = m_playlists;
    Playlist* playlist = find(playlistID, next);
    if (!playlist || playlist->items.isEmpty())
        return false;
    QList<Item>& items = playlist->items;
    const auto at = std::find_if(items.cbegin(), items.cend(), [&itemID](const Item& i) { return i.id == itemID; });
    if (at == items.cend())
        return false;
    const qsizetype from = at - items.cbegin();
    // The gaps just before and just after a row both leave it where it is.
    if (destination == from || destination == from + 1)
        return false;
    const Item moving = items.takeAt(from);
    // Taking the item out shifts later gaps down by one. In A B C D, moving A to gap 3 leaves B C
    // D and inserts at 2, giving B C A D. The size is already the reduced one, so a destination
    // past the end appends, and a negative one goes to the front.
    const qsizetype target = std::clamp<qsizetype>(from < destination ? destination - 1 : destination, 0, items.size());
    items.insert(target, moving);
    setPlaylists(next);
    save();
    return true;
}

// Importing a service again updates its playlist in place: the playlist id survives, while the
// name and entries come from the import. Old entries that the import no longer has are dropped.
PlaylistStore::Playlist PlaylistStore::upsertImported(const QString& serviceID, const QString& name,
                                                      const QList<Item>& items)
{
    QList<Playlist> next = m_playlists;
    Playlist* existing = nullptr;
    for (Playlist& playlist : next)
        if (playlist.liturgoServiceID && sameText(*playlist.liturgoServiceID, serviceID)) {
            existing = &playlist;
            break;
        }
    Playlist result;
    if (existing) {
        existing->name = name;
        QList<Item> old = existing->items;
        // Each old entry lends its id once. If a path stood twice and now comes three times, the
        // first two take the old ids in order and the third keeps its new one, so ids stay
        // distinct.
        QList<bool> lent(old.size(), false);
        QList<Item> fresh;
        for (Item item : items) {
            for (qsizetype i = 0; i < old.size(); ++i) {
                if (lent.at(i) || !sameText(old.at(i).path, item.path))
                    continue;
                lent[i] = true;
                item.id = old.at(i).id;
                // A note from the import wins; an empty one does not wipe out the note already
                // stored.
                if (item.note.isEmpty())
                    item.note = old.at(i).note;
                break;
            }
            fresh.append(item);
        }
        existing->items = fresh;
        result = *existing;
    } else {
        result = Playlist{QUuid::createUuid(), name, items, serviceID};
        next.append(result);
    }
    setPlaylists(next);
    setSelectedID(result.id);
    save();
    return result;
}

// Works on a copy and touches only song entries whose path no longer leads to a file. A song that
// cannot be found anywhere keeps its stored path.
QList<PlaylistStore::Playlist> PlaylistStore::repairPaths(const QList<Playlist>& playlists, bool* changed) const
{
    QList<Playlist> repaired = playlists;
    bool any = false;
    const QString songsFolder = m_songsFolder.toLocalFile();
    // One look at the disk per distinct path in this pass: a song sung in
    // every service's playlist is asked about once.
    QHash<QString, std::optional<QString>> looked;
    const auto lookUp = [&looked](const QString& path) {
        auto at = looked.constFind(path);
        if (at == looked.cend())
            at = looked.insert(path, existingForm(path));
        // Returned by value, as a later insert may rehash the table and invalidate the iterator.
        return *at;
    };
    // And one decision per distinct stored path: the same song in fifty
    // playlists is re-pointed once.
    QHash<QString, std::optional<QString>> decided;
    const auto newPath = [&](const QString& path) -> std::optional<QString> {
        // A file found under either normal form counts as present, and the stored spelling is then
        // left alone.
        if (lookUp(path))
            return std::nullopt;
        const QFileInfo old(path);
        // Tries the same stem with the current song extension, which finds a song that was
        // converted to another format beside the old file.
        const QString name = PathName::stem(old.fileName()) + QLatin1Char('.') + SongCodec::fileExtension();
        QStringList candidates{old.dir().filePath(name)};
        // Only paths from the old folder layout are looked for in the songs folder. Elsewhere, a
        // file of the same name there could be a different song.
        if (!songsFolder.isEmpty() && isLegacySongPath(path))
            candidates.append(QDir(songsFolder).filePath(name));
        for (const QString& candidate : candidates)
            if (std::optional<QString> found = lookUp(candidate))
                return found;
        return std::nullopt;
    };
    for (Playlist& playlist : repaired) {
        for (Item& item : playlist.items) {
            if (item.kind != Item::Kind::song)
                continue;
            auto at = decided.constFind(item.path);
            if (at == decided.cend())
                at = decided.insert(item.path, newPath(item.path));
            if (*at) {
                item.path = **at;
                any = true;
            }
        }
    }
    if (changed)
        *changed = any;
    return repaired;
}

// Judges by the text of the path alone, without the disk: the file must lie directly in the inner
// folder, and that directly in the outer one. Composing both names first lets decomposed Hangul
// match the literals.
bool PlaylistStore::isLegacySongPath(const QString& path)
{
    const QDir folder = QFileInfo(path).dir();
    const QString inner = folder.dirName().normalized(QString::NormalizationForm_C);
    const QString outer = QFileInfo(folder.path()).dir().dirName().normalized(QString::NormalizationForm_C);
    return inner == QStringLiteral("곡") && outer == QStringLiteral("Tollmarin 미디어");
}

// Answers with the spelling that exists on disk, trying the stored one first, then composed, then
// decomposed. Callers that need a usable path must take the result, not their argument.
std::optional<QString> PlaylistStore::existingForm(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Linux names are bytes: a name written in decomposed Hangul (as copied
    // from a Mac) differs from its composed form until both are tried.
    if (QFileInfo::exists(path))
        return path;
    // Each other form is asked only when it differs: most paths have one form.
    for (const QString& form :
         {path.normalized(QString::NormalizationForm_C), path.normalized(QString::NormalizationForm_D)})
        if (form != path && QFileInfo::exists(form))
            return form;
    return std::nullopt;
}

// Equal up to Unicode composition; case and spacing still count. Plain equality goes first, so
// identical texts are never normalized.
bool PlaylistStore::sameText(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace vesperon

#include "moc_PlaylistStore.cpp"
