#pragma once

#include <LiveKit/Outputs/OutputConfiguration.h>

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vesperon {

class LiveController;

// The rows of the output menu, built from the display list and the role
// assignments: which display carries the checkmark under each role, which rows
// are disabled, and what choosing a row does. Pure functions, except perform,
// which runs a chosen row on the roles; main thread for that one.
namespace OutputMenuRows {

struct Assignments {
    std::optional<quint32> activeScreenID;
    std::optional<quint32> stageScreenID;
    std::optional<quint32> broadcastScreenID;
};

enum class Action { start, stop };

struct RoleRow {
    OutputRole role = OutputRole::audience;
    quint32 displayID = 0;
    QString title;
    bool isChecked = false;
    bool isEnabled = true;
    Action action = Action::start;
    bool operator==(const RoleRow&) const = default;
};

// "name — 1920×1080", whole points with the fraction dropped.
QString outputScreenLabel(const QString& name, const QSizeF& size);
// The note above the sections while there is no display besides the one in use.
bool showsNoExternalDisplay(const QList<AvailableScreen>& screens);
QString noExternalDisplayText();
QString sectionTitle(OutputRole role);
// One row per display, in list order.
QList<RoleRow> roleRows(OutputRole role, const QList<AvailableScreen>& screens, const Assignments& assignments);

// Runs the row: stops the role, or starts it on the row's display.
void perform(const RoleRow& row, LiveController& live);

} // namespace OutputMenuRows
} // namespace vesperon
