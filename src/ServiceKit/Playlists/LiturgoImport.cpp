#include "LiturgoImport.h"

#include <SongKit/Authoring/SongFileName.h>
#include <SongKit/Model/SongCodec.h>

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStringMatcher>
#include <QUuid>

#include <algorithm>

namespace vesperon::LiturgoImport {

namespace {

bool sameItemsButIDs(const QList<PlaylistStore::Item>& a, const QList<PlaylistStore::Item>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.kind == y.kind && x.path == y.path && x.title == y.title && x.note == y.note;
    });
}

} // namespace

bool Result::operator==(const Result& other) const
{
    return name == other.name && missing == other.missing && sameItemsButIDs(items, other.items);
}

QString keepLettersAndDigits(const QString& text)
{
    const qsizetype size = text.size();
    QString kept(size, Qt::Uninitialized);
    QChar* out = kept.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // By code point: a letter outside the first plane is one pair of surrogates.
        const bool pair = i + 1 < size && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            out[length++] = text[i];
            if (pair)
                out[length++] = text[i + 1];
            break;
        default:
            break;
        }
        if (pair)
            ++i;
    }
    kept.truncate(length);
    return kept;
}

namespace {

// The title key of a title already in NFC.
QString keyOfComposed(QString text)
{
    // \s and \d over all of Unicode, as the service's titles may use any digits and spaces.
    static const QRegularExpression hymnNumber(QStringLiteral("^\\s*\\d+\\s*(장|번|\\.)?\\s*"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Most titles have no number in front: the expression is run only for those that may.
    if (!text.isEmpty() && (text.front().isSpace() || text.front().isDigit() || text.front().isSurrogate()))
        text.remove(hymnNumber);
    // Letters stay letters in lower case and nothing else is kept, so filtering
    // first gives the same key, and lower-casing a title with no capitals (a
    // Korean one) copies nothing.
    return keepLettersAndDigits(text).toLower();
}

} // namespace

QString titleKey(const QString& title)
{
    return keyOfComposed(title.normalized(QString::NormalizationForm_C));
}

QString note(const Liturgo::Item& item, const Liturgo::Song& song)
{
    QStringList parts;
    const std::optional<QString> key = item.key ? item.key : song.key;
    if (key && !key->isEmpty())
        parts.append(QStringLiteral("키 ") + *key);
    if (item.leader && !item.leader->isEmpty())
        parts.append(QStringLiteral("인도 ") + *item.leader);
    if (song.arrangement && !song.arrangement->isEmpty())
        parts.append(song.arrangement->join(QStringLiteral(" → ")));
    if (item.note && !item.note->isEmpty())
        parts.append(*item.note);
    return parts.join(QStringLiteral(" · "));
}

QString playlistName(const Liturgo::Service& service, const QTimeZone& zone)
{
    const QDate local = service.startsAt.toTimeZone(zone).date();
    return service.name + QStringLiteral(" %1/%2").arg(local.month()).arg(local.day());
}

QString missingSongPath(const QString& songsFolder, const QString& title)
{
    const QString name = SongFileName::fileName(SongFileName::baseName(title), 1, SongCodec::fileExtension());
    return QDir(songsFolder).filePath(name);
}

namespace {

// The key table with a search for the keys that contain a key or lie inside
// it. Every key is only letters, marks and numbers, so a NUL between keys in
// one text keeps a match inside one key; a key inside a short key is one of
// its substrings, looked up in the table instead of searched for. Records are
// named by their index in the library.
class KeyTable {
public:
    static constexpr qsizetype none = -1;

    explicit KeyTable(qsizetype size) { m_byKey.reserve(size); }

    // Called in reverse library order: a later call for the same key is an
    // earlier record, which wins.
    void add(QString key, qsizetype record) { m_byKey.insert(std::move(key), record); }

    // After the last add: the text the containment search runs over.
    void seal()
    {
        m_starts.reserve(m_byKey.size());
        m_records.reserve(m_byKey.size());
        for (auto entry = m_byKey.cbegin(); entry != m_byKey.cend(); ++entry) {
            if (entry.key().isEmpty())
                continue;
            m_starts.append(m_all.size());
            m_records.append(entry.value());
            m_all += entry.key();
            m_all += QChar(0);
        }
    }

    qsizetype exact(const QString& key) const { return m_byKey.value(key, none); }

    // The one record whose key contains `key` or is contained in it; none with none or several.
    qsizetype onlyRelated(const QString& key) const
    {
        qsizetype only = none;
        const auto take = [&only](qsizetype record) {
            if (only != none && only != record)
                return false;
            only = record;
            return true;
        };
        for (qsizetype from = 0; from < key.size(); ++from)
            for (qsizetype length = 1; from + length <= key.size(); ++length) {
                if (from == 0 && length == key.size())
                    continue; // the key itself: an exact entry, already looked up
                if (const qsizetype record = m_byKey.value(key.mid(from, length), none);
                    record != none && !take(record))
                    return none;
            }
        const QStringMatcher matcher(key);
        for (qsizetype at = matcher.indexIn(m_all); at >= 0;) {
            const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), at);
            const qsizetype index = (next - m_starts.begin()) - 1;
            if (!take(m_records[index]))
                return none;
            // On to the next key: one key counts once however often it holds the text.
            const qsizetype end = next == m_starts.end() ? m_all.size() : *next;
            at = matcher.indexIn(m_all, end);
        }
        return only;
    }

private:
    QHash<QString, qsizetype> m_byKey;
    QString m_all;
    QList<qsizetype> m_starts;
    QList<qsizetype> m_records;
};

} // namespace

struct LibraryTitles::Tables {
    explicit Tables(const QList<LibraryItemInfo>& records) : library(records), keys(records.size())
    {
        // The first record in the library's order wins both tables: they are
        // filled from the end, each insert replacing what a later record put there.
        byTitle.reserve(library.size());
        for (qsizetype index = library.size() - 1; index >= 0; --index) {
            QString title = library[index].title.normalized(QString::NormalizationForm_C);
            keys.add(keyOfComposed(title), index);
            byTitle.insert(std::move(title), index);
        }
        keys.seal();
    }

    QList<LibraryItemInfo> library;
    QHash<QString, qsizetype> byTitle;
    KeyTable keys;
};

LibraryTitles::LibraryTitles(const QList<LibraryItemInfo>& library) : m_tables(std::make_shared<Tables>(library)) {}

const LibraryItemInfo* LibraryTitles::find(const QString& title) const
{
    qsizetype match = m_tables->byTitle.value(title.normalized(QString::NormalizationForm_C), KeyTable::none);
    if (match == KeyTable::none) {
        const QString key = titleKey(title);
        if (!key.isEmpty()) {
            match = m_tables->keys.exact(key);
            if (match == KeyTable::none)
                match = m_tables->keys.onlyRelated(key);
        }
    }
    return match == KeyTable::none ? nullptr : &m_tables->library[match];
}

Result make(const Liturgo::Service& service, const LibraryTitles& titles, const QString& songsFolder,
            const QTimeZone& zone)
{
    QList<Liturgo::Item> elements = service.items;
    std::stable_sort(elements.begin(), elements.end(),
                     [](const Liturgo::Item& a, const Liturgo::Item& b) { return a.position < b.position; });

    Result result;
    result.name = playlistName(service, zone);
    for (const Liturgo::Item& element : elements) {
        if (element.kind != u"song" || !element.song)
            continue;
        const Liturgo::Song& song = *element.song;
        const QString entryNote = note(element, song);
        if (const LibraryItemInfo* match = titles.find(song.title)) {
            result.items.append({QUuid::createUuid(), PlaylistStore::Item::Kind::song, match->url.toLocalFile(),
                                 match->title, entryNote});
        } else {
            result.items.append({QUuid::createUuid(), PlaylistStore::Item::Kind::song,
                                 missingSongPath(songsFolder, song.title), song.title, entryNote});
            result.missing.append(song.title);
        }
    }
    return result;
}

Result make(const Liturgo::Service& service, const QList<LibraryItemInfo>& library, const QString& songsFolder,
            const QTimeZone& zone)
{
    return make(service, LibraryTitles(library), songsFolder, zone);
}

} // namespace vesperon::LiturgoImport
