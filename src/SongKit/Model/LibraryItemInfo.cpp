/*
 * Compares index records with each other and with the file on disk. The listing comparison leaves
 * out date and size, while isCurrent() looks at nothing else, taking a fresh stamp() on each call.
 * Dates are seconds counted from 2001, so both conversions subtract the same epoch offset.
 */
#include "LibraryItemInfo.h"

#include <QFile>

#include <cmath>
#include <sys/stat.h>

namespace vesperon {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since the Unix epoch.
constexpr double referenceEpochSeconds = 978307200.0;

} // namespace

bool LibraryItemInfo::sameListing(const LibraryItemInfo& other) const
{
    return id == other.id && url == other.url && title == other.title && documentTitle == other.documentTitle &&
           category == other.category && slideCount == other.slideCount && searchText == other.searchText &&
           imageSlideCount == other.imageSlideCount && hasPresentImages == other.hasPresentImages &&
           normalizedSearch == other.normalizedSearch && searchInitials == other.searchInitials;
}

// Order counts: the same records in a different order are a different listing.
bool LibraryItemInfo::sameListing(const QList<LibraryItemInfo>& a, const QList<LibraryItemInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a.at(i).sameListing(b.at(i)))
            return false;
    return true;
}

bool LibraryItemInfo::hasNoSlideText() const
{
    const QString& shown = documentTitle ? *documentTitle : title;
    // For the title "Abc" the text must be a line feed plus "Abc", 4 = 3 + 1 characters. The size
    // test also guarantees the one character that sliced(1) skips.
    return searchText.size() == shown.size() + 1 && searchText.startsWith(u'\n') &&
           QStringView(searchText).sliced(1) == shown;
}

double LibraryItemInfo::secondsSinceReference(const QDateTime& date)
{
    // For example, 978307201500 ms gives 1.5.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - referenceEpochSeconds;
}

std::optional<LibraryItemInfo::Stamp> LibraryItemInfo::stamp(const QString& path)
{
    // stat() rather than QFileInfo: the date keeps its nanoseconds, so a record
    // written and read back compares as the file does.
    struct stat attributes {};
    if (::stat(QFile::encodeName(path).constData(), &attributes) != 0)
        return std::nullopt;
    return Stamp{double(attributes.st_mtim.tv_sec) - referenceEpochSeconds + double(attributes.st_mtim.tv_nsec) / 1e9,
                 qint64(attributes.st_size)};
}

bool LibraryItemInfo::isCurrent(const QString& path) const
{
    const std::optional<Stamp> now = stamp(path);
    // The size must match exactly, but dates may differ by a fraction: 10.2 and 10.9 match, 10.0
    // and 11.0 do not.
    return now && now->size == size && std::fabs(now->modified - modified) < 1.0;
}

} // namespace vesperon
