#pragma once

#include <LiveKit/Playlists/BrowseSection.h>
#include <LiveKit/SlideGrid/SlideSection.h>
#include <LiveKit/Editor/BulkResize.h>

#include <ServiceKit/Playlists/PlaylistStore.h>
#include <SongKit/Model/SongTypes.h>

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesperon {

// The layout and routing rules of the slide grid that need no widget: how
// many columns fit, which sections the grid shows, whose cell a click acts
// on, which flags a cell is drawn with, and the texts of the header rows.
// Pure; any thread.
namespace SlideGridRules {

// The open song's own group for a group the grid shows: the same object, else
// the same uuid; none when the song has no such group.
SlideGroupPtr documentGroup(const SongPtr& song, const SlideGroupPtr& group);

// The grid's own spacing, in points.
inline constexpr double sideMargin = 24;
inline constexpr double verticalMargin = 14;
inline constexpr double gap = 14;

inline constexpr double defaultCellWidth = 220;
inline constexpr double minimumCellWidth = 120;
inline constexpr double maximumCellWidth = 420;
inline constexpr double cellWidthStep = 40;

struct ColumnLayout {
    int columns = 1;
    double width = 1;
    bool operator==(const ColumnLayout&) const = default;
};

// Columns of the cell width `cellWidth` in an area `areaWidth` wide: another
// column only when a whole cell and its gap fit; cells then grow to fill the
// row, up to 1.4 times the chosen width.
ColumnLayout columnLayout(double areaWidth, double cellWidth);

// One section of the grid: a group run of the open song, or of one song of
// the running order (then with its position, title and key).
struct GridSection {
    QString id;
    std::optional<int> songIndex;
    std::optional<QString> songTitle;
    std::optional<QString> songKey;
    bool startsSong = false;
    SlideGroupPtr group;
    QSizeF documentSize;
    QList<SectionEntry> entries;
    bool operator==(const GridSection&) const = default;
};

struct GridInputs {
    bool showsRunningOrder = false;
    QList<BrowseSection> browseSections;
    QList<SlideSection> slideSections;
    // The open song's authored size; none without an open song.
    std::optional<QSizeF> openSongSize;
    std::optional<int> browseSongIndex;
};

bool showsRunningOrderGrid(const GridInputs& inputs);
QList<GridSection> gridSections(const GridInputs& inputs);
// The identity of a cell; a group an arrangement repeats gives distinct ones.
QString entryID(const GridSection& section, const SectionEntry& entry);
// The song key of the cells marquee selection and file drops work on.
std::optional<int> focusedSongKey(const GridInputs& inputs);

// A section acts on the open song when it has no song position or its
// position is the open song's.
bool isOwnSong(std::optional<int> songIndex, std::optional<int> browseSongIndex);
// A section of a song shown after the open one in the running order.
bool isAfterOpenSong(const GridInputs& inputs, std::optional<int> songIndex);
bool showsSectionHeaders(const GridInputs& inputs, bool openSongShowsGroupHeaders);

// The group uuids of the open song's sections in order; none while an
// arrangement is chosen (groups are then not reordered).
QStringList groupIDs(const QList<SlideSection>& sections, bool hasArrangement);
bool canReorderGroups(const QStringList& ids);
// The gap that restacks dragged group blocks: the space between the first
// two measured blocks, 24 with fewer than two, never negative.
double groupSpacing(const QStringList& ids, const QHash<QString, QRectF>& frames);
// Where a group dragged from `oldPosition` lands in the song, given the new
// order's position `k`: one further down when it moves down, since the move
// itself lowers a downward destination by one.
int groupDropDestination(int oldPosition, int k);

struct CellInputs {
    bool isOwnSong = true;
    int index = 0;
    std::optional<int> liveIndex;
    std::optional<int> previewIndex;
    bool previewProgram = false;
    QSet<int> selection;
    std::optional<int> dropTarget;
    QSet<int> landed;
};

struct CellFlags {
    bool isLive = false;
    bool isStaged = false;
    bool isSelected = false;
    bool isDropTarget = false;
    bool isLanded = false;
    bool operator==(const CellFlags&) const = default;
};

// Other songs' cells show no state of the open song.
CellFlags cellFlags(const CellInputs& inputs);

// The slide a new group starts at: the first selected, else the staged, else
// the live slide, else the first.
int groupStartIndex(const QSet<int>& selection, std::optional<int> previewIndex, std::optional<int> liveIndex);
// The slide the editor opens on: the live one first, then the staged one.
int editCurrentSlide(std::optional<int> liveIndex, std::optional<int> previewIndex);

enum class CellWidthKey { larger, smaller, reset };
double adjustedCellWidth(double cellWidth, CellWidthKey key);
double clampedCellWidth(double cellWidth);

// "12장" for a song's slide count; "3장 선택됨" for a selection.
QString slideCountText(int count);
QString selectionText(int count);
// The library-wide resize's closing summary.
QString resizeSummary(const BulkResizeResult& result);
QString resizeSummaryTitle();

// A playlist's song items whose files exist, in playlist order: the running
// order's song positions index this list. Asks the file system each time.
QList<PlaylistStore::Item> existingSongItems(const PlaylistStore::Playlist& playlist);

// The title of a section in the "그룹으로 이동" menus, by the section's slide indices.
QString sectionTitle(const SlideSection& section);

} // namespace SlideGridRules

} // namespace vesperon
