/*
 * Sorts media items by name, size, date or playing time. sorted() wraps each item in an entry
 * holding its position, its sort values and a ready-made collation key, sorts the entries with
 * precedes(), then picks the items by position. precedes() settles the mode's own rule first and
 * breaks ties by name and position. The name collator is kept per thread, so sorts on different
 * threads share no state.
 */
#include "MediaSort.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace vesperon {

namespace MediaSorts {

QString label(MediaSort sort)
{
    return table.label(sort);
}

} // namespace MediaSorts

namespace {

// One collator per thread: a collator is not meant to be shared between
// threads, and making one per comparison costs more than the comparison.
const QCollator& nameCollator()
{
    // Built on the first call in each thread; a default locale set later does not reach a collator
    // already made.
    thread_local const QCollator collator = [] {
        // The C locale's collator has no numeric mode.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::Korean, QLocale::SouthKorea);
        QCollator made(locale);
        // Digit runs compare as numbers, so "track2" comes before "track10".
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

int sign(int value)
{
    // Reduces any result to -1, 0 or 1: for 7 it is 1 - 0, for -7 it is 0 - 1.
    return (value > 0) - (value < 0);
}

} // namespace

int compare(const MediaSortKey& a, const MediaSortKey& b, MediaSort by)
{
    switch (by) {
    case MediaSort::name:
        return sign(nameCollator().compare(a.name, b.name));
    case MediaSort::size:
        // Compared rather than subtracted, since the difference of two 64-bit sizes may not fit in
        // an int.
        return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
    case MediaSort::modified:
        return a.modified == b.modified ? 0 : (a.modified < b.modified ? -1 : 1);
    case MediaSort::custom:
    case MediaSort::duration:
        return 0;
    }
    return 0;
}

namespace MediaSorting {

Entry entry(int position, const MediaItem& item, const QHash<QString, double>& durations)
{
    std::optional<double> duration;
    // An empty hash spares making the cache key, which is the case in every mode but duration.
    if (!durations.isEmpty())
        if (const auto found = durations.constFind(item.cacheKey()); found != durations.cend())
            duration = *found;
    return Entry{position, MediaSortKey{item.name, item.fileSize, item.modifiedAt, duration},
                 nameCollator().sortKey(item.name)};
}

bool precedes(MediaSort sort, bool descending, const Entry& a, const Entry& b)
{
    if (sort == MediaSort::duration) {
        const auto& da = a.key.duration;
        const auto& db = b.key.duration;
        // These two tests ignore `descending`, which keeps unknown durations last: 30, none, 200
        // becomes 200, 30, none when descending. Two unknown or two equal durations go on to the
        // tie-break.
        if (da && !db)
            return true;
        if (!da && db)
            return false;
        if (da && db && *da != *db)
            return descending ? *da > *db : *da < *db;
    } else if (sort == MediaSort::name) {
        // The cached collation keys give the same order as compare() by name.
        if (const int r = sign(a.nameKey.compare(b.nameKey)); r != 0)
            return descending ? r > 0 : r < 0;
    } else if (const int r = compare(a.key, b.key, sort); r != 0) {
        return descending ? r > 0 : r < 0;
    }
    // The tie-break is never flipped, so equal keys list the same way both ways.
    if (const int names = sign(a.nameKey.compare(b.nameKey)); names != 0)
        return names < 0;
    // Positions differ between the entries of one list, so two distinct entries never compare as
    // equal.
    return a.position < b.position;
}

QList<MediaItem> sorted(MediaSort sort, const QList<MediaItem>& items, bool descending,
                        const QHash<QString, double>& durations)
{
    if (sort == MediaSort::custom)
        return items;
    const QHash<QString, double> none;
    // Bound by reference, so the hash is not copied; `none` has to live as long as `known` does.
    const QHash<QString, double>& known = sort == MediaSort::duration ? durations : none;
    std::vector<Entry> entries;
    entries.reserve(std::size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        entries.push_back(entry(int(i), items.at(i), known));
    std::sort(entries.begin(), entries.end(),
              [sort, descending](const Entry& a, const Entry& b) { return precedes(sort, descending, a, b); });
    QList<MediaItem> result;
    result.reserve(items.size());
    // The items themselves stay put during the sort and are copied once here, in the final order.
    for (const Entry& e : entries)
        result.append(items.at(e.position));
    return result;
}

} // namespace MediaSorting
} // namespace vesperon
