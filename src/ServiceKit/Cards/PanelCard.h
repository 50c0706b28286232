#pragma once

#include <Platform/Settings/Settings.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesperon {

// The cards of the control window's right column, in their default order.
enum class PanelCard { music, clock, status, message, captions };

// What decides whether an unpinned card shows, gathered from the live side on
// every redraw.
struct PanelActivity {
    bool statusAlert = false;
    bool messageShown = false;
    bool captionsRunning = false;
    bool clockShown = false;
    bool preServiceRunning = false;

    bool operator==(const PanelActivity&) const = default;
};

// The card column's rules and its stored settings (CardKeys.h: the order, the
// pinned cards and one expanded flag per card). Pure functions apart from the
// settings, which are read and written on the main thread. A change reads back
// at once and reaches the disk later, off the main thread; one that cannot be
// stored is taken back and `notStored` runs (Settings::setDeferred).
namespace PanelCards {

const QList<PanelCard>& allCases();
// "music", "clock", …: the id and the stored word.
QString id(PanelCard card);
// Exact match of one of the five ids only.
std::optional<PanelCard> fromId(const QString& id);
QString title(PanelCard card);
QString symbol(PanelCard card);
// The name of the card's expanded flag in the settings.
QString expandedKey(PanelCard card);
bool defaultExpanded(PanelCard card);

// The stored order: known ids once each in their stored order, then the
// missing cards in the default order; always all five.
QList<PanelCard> order(const QString& stored);
QStringList ids(const QList<PanelCard>& cards);
// Pinned cards show; music always shows; the others while their feature is active.
bool isVisible(PanelCard card, const QSet<QString>& pinned, const PanelActivity& activity);

// The pinned ids, unknown ones included (they are written back unchanged).
QSet<QString> pinnedSet(const QString& stored);
// The stored text after pinning or unpinning `card`: sorted, comma-joined.
QString pinnedText(const QString& stored, PanelCard card, bool on);

// The stored settings.
QString storedOrder();
void storeOrder(const QStringList& ids, QObject* context = nullptr, Settings::NotStored notStored = {});
QString storedPinned();
void setPinned(PanelCard card, bool on, QObject* context = nullptr, Settings::NotStored notStored = {});
bool isPinned(PanelCard card);
bool isExpanded(PanelCard card);
void setExpanded(PanelCard card, bool expanded, QObject* context = nullptr, Settings::NotStored notStored = {});

} // namespace PanelCards
} // namespace vesperon
