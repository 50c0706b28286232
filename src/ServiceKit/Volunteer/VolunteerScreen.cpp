/*
 * Works out what the volunteer screen displays from the live controller's present state, keeping
 * nothing between calls. nextIndex() decides which slide comes next; cards() marks that card and,
 * in direct mode, nextState() builds its picture from the same index, so the two agree. In
 * preview/program mode the staged index and the preview state take their place. entryRows() and
 * title() follow the open library item instead.
 */
#include "VolunteerScreen.h"

#include <ServiceKit/SlideGrid/GroupStyle.h>

#include <LiveKit/LiveController.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

namespace vesperon::VolunteerScreen {

namespace {

bool samePath(const QString& a, const QString& b)
{
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString firstLines(const QString& text)
{
    // A final line break counts as an empty last line: four lines ending in a break split into
    // five, and the cut drops that break.
    const QStringList lines = text.split(u'\n');
    return lines.size() <= maxCardLines ? text : lines.mid(0, maxCardLines).join(u'\n');
}

} // namespace

std::optional<int> nextIndex(const LiveController& live)
{
    if (live.outputMode() == LiveController::OutputMode::previewProgram)
        return live.previewIndex();
    const int count = int(live.openSlides().size());
    if (const std::optional<int> onAir = live.liveIndex()) {
        const int next = *onAir + 1;
        // With five slides, live index 3 gives 4; live index 4 gives 5, which is out of range, so
        // there is none.
        return next >= 0 && next < count ? std::optional<int>(next) : std::nullopt;
    }
    return count > 0 ? std::optional<int>(0) : std::nullopt;
}

OutputState nextState(const LiveController& live)
{
    if (live.outputMode() == LiveController::OutputMode::previewProgram) {
        OutputState state = live.previewState();
        // A staged clock replaces the preview's own, and a countdown takes the place of both
        // slides.
        if (const std::optional<ClockState>& staged = live.stagedClock()) {
            state.clock = *staged;
            if (staged->showsCountdown) {
                state.slide.reset();
                state.nextSlide.reset();
            }
        }
        return state;
    }
    OutputState state = live.state();
    const std::optional<int> next = nextIndex(live);
    const auto& slides = live.openSlides();
    // Starting from the live state, the slide must be overwritten even when there is no next one;
    // otherwise the slide on air would be shown as next.
    state.slide = next && *next < slides.size()
                      ? (slides.at(*next).slide ? slides.at(*next).slide->snapshot() : nullptr)
                      : nullptr;
    state.nextSlide.reset();
    // Black and cleared describe the present output and must not carry over to the coming slide.
    state.isBlack = false;
    state.isCleared = false;
    // Without a next slide the document size of the live state is kept.
    if (next) {
        if (const SongPtr song = live.openDocument())
            state.documentSize = song->authoredSize;
    }
    return state;
}

std::optional<Badge> statusBadge(bool isOutputLocked, bool isBlack, bool isCleared)
{
    if (isOutputLocked)
        return Badge{QStringLiteral("송출 잠김"), BadgeColor::orange};
    if (isBlack)
        return Badge{QStringLiteral("블랙 중"), BadgeColor::red};
    if (isCleared)
        return Badge{QStringLiteral("자막 내림"), BadgeColor::yellow};
    return std::nullopt;
}

std::optional<Badge> statusBadge(const LiveController& live)
{
    return statusBadge(live.isOutputLocked(), live.isBlack(), live.isCleared());
}

SlideCard card(const LiveController& live, int index, std::optional<int> next)
{
    const LiveController::OpenSlide entry = live.openSlides().at(index);
    SlideCard card;
    card.number = index + 1;
    if (entry.group) {
        card.groupName = entry.group->name;
        card.groupColor = GroupStyle::colors(entry.group->color).fill;
    }
    card.text = entry.slide ? firstLines(entry.slide->combinedText()) : QString();
    // The index alone is not enough: while the live state holds no slide, no card is marked live.
    card.isLive = live.liveIndex() == index && live.state().slide != nullptr;
    // An empty optional equals no index, so without a next slide no card is marked.
    card.isNext = next == index;
    return card;
}

QList<SlideCard> cards(const LiveController& live)
{
    // Worked out once and handed to each card, so all cards are marked from the same answer.
    const std::optional<int> next = nextIndex(live);
    QList<SlideCard> result;
    const int count = int(live.openSlides().size());
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(card(live, i, next));
    return result;
}

QList<EntryRow> entryRows(const QList<PlaylistStore::Item>& items, const LiveController& live,
                          const std::function<bool(const QString& path)>& exists)
{
    const LibraryItemPtr open = live.openItem();
    const QString openPath = open ? open->info.url.toLocalFile() : QString();
    QList<EntryRow> rows;
    rows.reserve(items.size());
    int number = 0;
    for (const PlaylistStore::Item& item : items) {
        EntryRow row;
        // Counts from 1 through every entry, media and missing files included, so the numbers
        // match the playlist's order.
        row.number = ++number;
        row.isSong = item.kind == PlaylistStore::Item::Kind::song;
        row.title = item.title;
        // Only the path is compared, so a song listed twice is current in both rows. A media entry
        // is never current.
        row.isCurrent = row.isSong && open && samePath(openPath, item.path);
        row.isMissing = !exists(item.path);
        rows.append(row);
    }
    return rows;
}

QString title(const LiveController& live)
{
    const LibraryItemPtr open = live.openItem();
    return open ? open->info.title : QStringLiteral("곡을 고르세요");
}

} // namespace vesperon::VolunteerScreen
