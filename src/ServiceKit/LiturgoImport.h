#pragma once

#include <ServiceKit/Liturgo.h>
#include <ServiceKit/PlaylistStore.h>

#include <SongKit/Model/LibraryItemInfo.h>

#include <QList>
#include <QString>
#include <QTimeZone>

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
