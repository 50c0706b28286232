#pragma once

#include <MediaKit/MediaBin/MediaItem.h>
#include <Platform/Core/EnumTable.h>

#include <QCollatorSortKey>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// How the media bin orders the items of a source and tab when it does not
// keep their custom order. Names compare like a Korean file manager lists
// them (digit runs by value, letter case ignored); ties fall back to the name
// and then to the incoming position, in both directions, so the predicate is
// a strict total order and the result does not depend on the algorithm.
// Items whose duration is not known yet go last in both directions.
// Pure; any thread.
enum class MediaSort { custom, name, size, modified, duration };

namespace MediaSorts {
// A word that names no mode reads as custom wherever it is read.
inline constexpr auto table = makeEnumTable<MediaSort>({
    {MediaSort::custom, "custom", "사용자 지정"},
    {MediaSort::name, "name", "이름"},
    {MediaSort::size, "size", "파일 크기"},
    {MediaSort::modified, "modified", "수정한 날짜"},
    {MediaSort::duration, "duration", "길이"},
});
QString label(MediaSort sort);
} // namespace MediaSorts

struct MediaSortKey {
    QString name;
    qint64 size = 0;
    QDateTime modified;
    std::optional<double> duration;
};

// Ascending (< 0), same (0) or descending (> 0); custom and duration compare
// every pair the same (the duration rule lives in precedes()).
int compare(const MediaSortKey& a, const MediaSortKey& b, MediaSort by);

namespace MediaSorting {

// One item as the sort sees it; the collation key of its name is made once
// per sorted list, not once per comparison.
struct Entry {
    int position = 0;
    MediaSortKey key;
    QCollatorSortKey nameKey;
};

Entry entry(int position, const MediaItem& item, const QHash<QString, double>& durations);
bool precedes(MediaSort sort, bool descending, const Entry& a, const Entry& b);
// The items in the mode's order; custom returns them as they are. `durations`
// by MediaItem::cacheKey, read for the duration mode only.
QList<MediaItem> sorted(MediaSort sort, const QList<MediaItem>& items, bool descending,
                        const QHash<QString, double>& durations);

} // namespace MediaSorting
} // namespace vesperon
