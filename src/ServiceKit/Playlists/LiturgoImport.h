#pragma once

#include <ServiceKit/Playlists/Liturgo.h>
#include <ServiceKit/Playlists/PlaylistStore.h>

#include <SongKit/Model/LibraryItemInfo.h>

#include <QList>
#include <QString>
#include <QTimeZone>

#include <memory>

namespace vesperon {

// One upcoming service turned into playlist entries of the song library: each
// song element is found by its title, tolerating a hymn number in front,
// case, spacing and punctuation, and a title that is only part of the other;
// a song that is not found points at a file of its title in the songs folder.
// Pure functions; any thread.
namespace LiturgoImport {

struct Result {
    QString name;
    QList<PlaylistStore::Item> items;
    QStringList missing;
    // Entry ids are new each time: results are equal when all else is.
    bool operator==(const Result& other) const;
};

// The library's titles prepared for matching: built once per library change
// (the costly part, about linear in the library), then shared by every match
// until the library changes. Immutable; copies share the tables.
class LibraryTitles {
public:
    explicit LibraryTitles(const QList<LibraryItemInfo>& library);

    // The record a service's song title names: the first record of the same
    // title, else of the same title key, else the only one whose key contains
    // it or lies inside it; none when none or several do.
    const LibraryItemInfo* find(const QString& title) const;

private:
    struct Tables;
    std::shared_ptr<const Tables> m_tables;
};

Result make(const Liturgo::Service& service, const LibraryTitles& titles, const QString& songsFolder,
            const QTimeZone& zone);
// For one match; a caller matching again before the library changes keeps a LibraryTitles.
Result make(const Liturgo::Service& service, const QList<LibraryItemInfo>& library, const QString& songsFolder,
            const QTimeZone& zone);

// The comparison key of a title: NFC, without a leading hymn or list number
// ("12장 ", "3. "), lower case, letters, marks and numbers only.
QString titleKey(const QString& title);
QString keepLettersAndDigits(const QString& text);
// "키 …", "인도 …", the arrangement and the element's own note, joined by " · ".
QString note(const Liturgo::Item& item, const Liturgo::Song& song);
// The service's name and the month/day of its start in `zone`.
QString playlistName(const Liturgo::Service& service, const QTimeZone& zone);
// The entry path of a song the library lacks: always one file in the folder,
// however the title is written.
QString missingSongPath(const QString& songsFolder, const QString& title);

} // namespace LiturgoImport
} // namespace vesperon
