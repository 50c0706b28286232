/*
 * Turns the grid's inputs into plain values: sections, column layout, cell flags, drop positions
 * and header texts. Whether the running order or the open song is shown is decided in one place,
 * and the section list, the focused song and the header rule all ask there, so they cannot
 * disagree. Nothing is kept between calls, so a result holds just as long as its inputs do; the
 * list of playlist songs also depends on the files present at that moment.
 */
#include "SlideGridRules.h"

#include "GroupStyle.h"

#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vesperon::SlideGridRules {

SlideGroupPtr documentGroup(const SongPtr& song, const SlideGroupPtr& group)
{
    if (!song || !group)
        return nullptr;
    // The whole list is searched for the same object first, so an earlier group that merely shares
    // the uuid cannot win over it.
    for (const SlideGroupPtr& own : song->groups)
        if (own == group)
            return own;
    for (const SlideGroupPtr& own : song->groups)
        if (own->uuid == group->uuid)
            return own;
    return nullptr;
}

ColumnLayout columnLayout(double areaWidth, double cellWidth)
{
    const double available = areaWidth - 2 * sideMargin;
    // Without usable width the division below makes no sense, so the result is one column of at
    // least 1 point.
    if (available <= 0 || cellWidth <= 0)
        return {1, cellWidth <= 1 ? 1.0 : std::floor(cellWidth)};
    // n cells need n widths but only n - 1 gaps; adding one gap to the area lets each cell count
    // as width plus gap. Area 1000 and cell 220: (952 + 14) / 234 gives 4 columns.
    const int fitting = int(std::floor((available + gap) / (cellWidth + gap)));
    const int columns = fitting > 1 ? fitting : 1;
    const double filling = (available - gap * (columns - 1)) / columns;
    // Continuing the example, (952 - 42) / 4 = 227.5 becomes 227; rounding down keeps the row from
    // overflowing. The cap shows with few columns: area 448 fits one cell, which stops at 308
    // instead of 400. In a very narrow area the single cell shrinks below the chosen width.
    return {columns, std::max(1.0, std::floor(std::min(1.4 * cellWidth, filling)))};
}

bool showsRunningOrderGrid(const GridInputs& inputs)
{
    return inputs.showsRunningOrder && !inputs.browseSections.isEmpty();
}

QList<GridSection> gridSections(const GridInputs& inputs)
{
    QList<GridSection> sections;
    if (showsRunningOrderGrid(inputs)) {
        sections.reserve(inputs.browseSections.size());
        for (const BrowseSection& browse : inputs.browseSections)
            sections.append({browse.id, browse.songIndex, browse.songTitle, browse.songKey, browse.startsSong,
                             browse.group, browse.documentSize, browse.entries});
        return sections;
    }
    // Browse sections bring their own document size; the open song's sections share this one, 1920
    // × 1080 when no song is open.
    const QSizeF size = inputs.openSongSize.value_or(QSizeF(1920, 1080));
    sections.reserve(inputs.slideSections.size());
    for (const SlideSection& section : inputs.slideSections)
        sections.append(
            {section.id, std::nullopt, std::nullopt, std::nullopt, false, section.group, size, section.entries});
    return sections;
}

QString entryID(const GridSection& section, const SectionEntry& entry)
{
    // The index separates cells within a section, and the uuid gives a cell a new identity when
    // another slide takes that index.
    return section.id + QLatin1Char('#') + QString::number(entry.index) + QLatin1Char('#') +
           (entry.slide ? entry.slide->uuid : QString());
}

std::optional<int> focusedSongKey(const GridInputs& inputs)
{
    return showsRunningOrderGrid(inputs) ? inputs.browseSongIndex : std::nullopt;
}

bool isOwnSong(std::optional<int> songIndex, std::optional<int> browseSongIndex)
{
    return !songIndex || songIndex == browseSongIndex;
}

bool isAfterOpenSong(const GridInputs& inputs, std::optional<int> songIndex)
{
    // A section without a song position counts as -1, which is below any real position and so
    // never after the open song.
    return showsRunningOrderGrid(inputs) && inputs.browseSongIndex && *inputs.browseSongIndex < songIndex.value_or(-1);
}

bool showsSectionHeaders(const GridInputs& inputs, bool openSongShowsGroupHeaders)
{
    return showsRunningOrderGrid(inputs) || openSongShowsGroupHeaders;
}

QStringList groupIDs(const QList<SlideSection>& sections, bool hasArrangement)
{
    QStringList ids;
    if (hasArrangement)
        return ids;
    for (const SlideSection& section : sections)
        if (section.group)
            ids.append(section.group->uuid);
    return ids;
}

bool canReorderGroups(const QStringList& ids)
{
    // A set counts a repeated uuid once, so several runs of a single group do not make reordering
    // possible.
    return QSet<QString>(ids.begin(), ids.end()).size() > 1;
}

double groupSpacing(const QStringList& ids, const QHash<QString, QRectF>& frames)
{
    // Blocks without a frame are skipped, so the two compared may not be neighbours. A first block
    // ending at 300 and a second starting at 318 give 18.
    QList<QRectF> measured;
    for (const QString& id : ids) {
        const auto found = frames.constFind(id);
        if (found != frames.constEnd())
            measured.append(*found);
    }
    if (measured.size() < 2)
        return 24;
    return std::max(0.0, measured.at(1).top() - measured.at(0).bottom());
}

int groupDropDestination(int oldPosition, int k)
{
    // Moving group 1 to position 3 passes 4, because taking the group out shifts what lies below
    // it up by one; moving group 3 to position 1 passes 1.
    return oldPosition < k ? k + 1 : k;
}

CellFlags cellFlags(const CellInputs& in)
{
    if (!in.isOwnSong)
        return {};
    CellFlags flags;
    // An absent index equals no number, so without a live slide no cell is marked; the staged and
    // drop target tests work the same way.
    flags.isLive = in.liveIndex == in.index;
    flags.isStaged = in.previewProgram && in.previewIndex == in.index;
    flags.isSelected = in.selection.contains(in.index);
    flags.isDropTarget = in.dropTarget == in.index;
    flags.isLanded = in.landed.contains(in.index);
    return flags;
}

int groupStartIndex(const QSet<int>& selection, std::optional<int> previewIndex, std::optional<int> liveIndex)
{
    // The set is unordered, so the first selected slide has to be searched for.
    if (!selection.isEmpty())
        return *std::min_element(selection.begin(), selection.end());
    if (previewIndex)
        return *previewIndex;
    return liveIndex.value_or(0);
}

int editCurrentSlide(std::optional<int> liveIndex, std::optional<int> previewIndex)
{
    if (liveIndex)
        return *liveIndex;
    return previewIndex.value_or(0);
}

double clampedCellWidth(double cellWidth)
{
    // NaN would pass through the clamp unchanged, and an infinite width falls back to the default
    // as well, not to a limit.
    if (!std::isfinite(cellWidth))
        return defaultCellWidth;
    return std::clamp(cellWidth, minimumCellWidth, maximumCellWidth);
}

double adjustedCellWidth(double cellWidth, CellWidthKey key)
{
    switch (key) {
    case CellWidthKey::larger:
        // The limits can cut a step short: 400 goes to 420, and one step smaller is then 380, not
        // 400.
        return clampedCellWidth(cellWidth + cellWidthStep);
    case CellWidthKey::smaller:
        return clampedCellWidth(cellWidth - cellWidthStep);
    case CellWidthKey::reset:
        break;
    }
    return defaultCellWidth;
}

QString slideCountText(int count)
{
    return QString::number(count) + QStringLiteral("장");
}

QString selectionText(int count)
{
    return QString::number(count) + QStringLiteral("장 선택됨");
}

QString resizeSummary(const BulkResizeResult& result)
{
    if (result.failed.isEmpty())
        return QString::number(result.changed.size()) + QStringLiteral("곡을 바꿨습니다. ") +
               QString::number(result.skipped) + QStringLiteral("곡은 이미 그 비율입니다.");
    QStringList names;
    // At most three names are listed, while the count covers all failures: five failures show the
    // number 5 and three names.
    for (const BulkResizeResult::Failure& failure : result.failed.mid(0, 3))
        names.append(failure.name);
    return QString::number(result.changed.size()) + QStringLiteral("곡을 바꿨고 ") +
           QString::number(result.failed.size()) + QStringLiteral("곡은 실패했습니다: ") +
           names.join(QStringLiteral(", "));
}

QString resizeSummaryTitle()
{
    // The summary reports a finished resize, not a failed import.
    return QStringLiteral("라이브러리 비율 변경");
}

QList<PlaylistStore::Item> existingSongItems(const PlaylistStore::Playlist& playlist)
{
    QList<PlaylistStore::Item> items;
    // An item whose file is missing shifts the positions of those after it, so a position is valid
    // only against a list built from the same files.
    for (const PlaylistStore::Item& item : playlist.items)
        if (item.kind == PlaylistStore::Item::Kind::song && QFileInfo(item.path).isFile())
            items.append(item);
    return items;
}

QString sectionTitle(const SlideSection& section)
{
    QList<int> indices;
    indices.reserve(section.entries.size());
    for (const SectionEntry& entry : section.entries)
        indices.append(entry.index);
    return GroupStyle::title(section.group ? section.group->name : QString(), indices);
}

} // namespace vesperon::SlideGridRules
