/*
 * Turns the list of displays and the current role assignments into menu rows, and carries out a
 * chosen row on the live controller. roleRows fixes the role, display and action in each row when
 * it builds it, and perform acts on those stored values without looking at the assignments again.
 * Rows therefore have to be rebuilt after an assignment changes. perform does not test isEnabled
 * either, so the caller must keep disabled rows from being chosen.
 */
#include "OutputMenuRows.h"

#include <LiveKit/LiveController.h>

#include <cmath>

namespace vesperon::OutputMenuRows {
namespace {

std::optional<quint32> screenOf(OutputRole role, const Assignments& assignments)
{
    switch (role) {
    case OutputRole::audience:
        return assignments.activeScreenID;
    case OutputRole::stage:
        return assignments.stageScreenID;
    case OutputRole::broadcast:
        return assignments.broadcastScreenID;
    }
    return std::nullopt;
}

bool servesAnotherRole(OutputRole role, quint32 displayID, const Assignments& assignments)
{
    // Comparing an optional with a plain number is false when the optional is empty, so an
    // unassigned role does not claim a display, not even one with the ID 0.
    for (OutputRole other : {OutputRole::audience, OutputRole::stage, OutputRole::broadcast})
        if (other != role && screenOf(other, assignments) == displayID)
            return true;
    return false;
}

QString wholePoints(double points)
{
    // Truncated, as the display's size is shown without its fraction.
    return QString::number(static_cast<qint64>(std::trunc(points)));
}

} // namespace

QString outputScreenLabel(const QString& name, const QSizeF& size)
{
    return name + QStringLiteral(" — ") + wholePoints(size.width()) + QStringLiteral("×") + wholePoints(size.height());
}

bool showsNoExternalDisplay(const QList<AvailableScreen>& screens)
{
    return screens.size() < 2;
}

QString noExternalDisplayText()
{
    return QStringLiteral("외부 디스플레이가 없습니다");
}

QString sectionTitle(OutputRole role)
{
    switch (role) {
    case OutputRole::audience:
        return QStringLiteral("회중 화면");
    case OutputRole::stage:
        return QStringLiteral("스테이지 모니터");
    case OutputRole::broadcast:
        return QStringLiteral("방송 (자막만)");
    }
    return {};
}

QList<RoleRow> roleRows(OutputRole role, const QList<AvailableScreen>& screens, const Assignments& assignments)
{
    QList<RoleRow> rows;
    const std::optional<quint32> current = screenOf(role, assignments);
    for (const AvailableScreen& screen : screens) {
        RoleRow row;
        row.role = role;
        row.displayID = screen.id;
        row.title = outputScreenLabel(screen.name, screen.size);
        row.isChecked = current == screen.id;
        // With the audience on display 1 and the stage on display 2, the audience section has row
        // 1 checked and enabled, and row 2 disabled because the stage holds it.
        row.isEnabled = !servesAnotherRole(role, screen.id, assignments);
        // Choosing the checked row switches the role off; choosing another enabled row starts the
        // role on that display.
        row.action = row.isChecked ? Action::stop : Action::start;
        rows << row;
    }
    return rows;
}

void perform(const RoleRow& row, LiveController& live)
{
    // Stopping goes by role alone; the row's display matters only for a start.
    switch (row.role) {
    case OutputRole::audience:
        row.action == Action::stop ? live.stopAudienceOutput() : live.startAudienceOutput(row.displayID);
        return;
    case OutputRole::stage:
        row.action == Action::stop ? live.stopStageOutput() : live.startStageOutput(row.displayID);
        return;
    case OutputRole::broadcast:
        row.action == Action::stop ? live.stopBroadcastOutput() : live.startBroadcastOutput(row.displayID);
        return;
    }
}

} // namespace vesperon::OutputMenuRows
