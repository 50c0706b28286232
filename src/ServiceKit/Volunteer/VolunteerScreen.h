#pragma once

#include <ServiceKit/Playlists/PlaylistStore.h>

#include <RenderKit/Outputs/OutputState.h>

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

class LiveController;

// The rules of the volunteer screen, apart from its widgets: which slide
// counts as next and what the next monitor shows, the badge beside the title,
// what each slide card and playlist row shows. Pure functions of the live
// controller's state; main thread, like the controller they read.
namespace VolunteerScreen {

enum class BadgeColor { orange, red, yellow };
struct Badge {
    QString text;
    BadgeColor color = BadgeColor::orange;
    bool operator==(const Badge&) const = default;
};

struct SlideCard {
    int number = 0;
    QString groupName;
    QColor groupColor;
    // The slide's text as shown: at most four lines; empty for a slide without text.
    QString text;
    bool isLive = false;
    bool isNext = false;
    bool operator==(const SlideCard&) const = default;
};

struct EntryRow {
    int number = 0;
    bool isSong = true;
    QString title;
    bool isCurrent = false;
    // Drawn dimmed and takes no clicks.
    bool isMissing = false;
    bool operator==(const EntryRow&) const = default;
};

// Preview/program: the staged slide. Direct: the one after the live slide,
// the first with nothing live; none after the last.
std::optional<int> nextIndex(const LiveController& live);
// The picture of the next monitor.
OutputState nextState(const LiveController& live);
// Lock before black before cleared; none otherwise.
std::optional<Badge> statusBadge(const LiveController& live);
std::optional<Badge> statusBadge(bool isOutputLocked, bool isBlack, bool isCleared);

// The card of the open slide at `index` (which must be valid).
SlideCard card(const LiveController& live, int index, std::optional<int> next);
QList<SlideCard> cards(const LiveController& live);

// The rows of a playlist's entries; `exists` tells whether a file is there.
QList<EntryRow> entryRows(const QList<PlaylistStore::Item>& items, const LiveController& live,
                          const std::function<bool(const QString& path)>& exists);

// The title above the screen: the open song's title, else "곡을 고르세요".
QString title(const LiveController& live);

inline constexpr int maxCardLines = 4;

} // namespace VolunteerScreen
} // namespace vesperon
