#pragma once

#include <LiveKit/LiveController.h>

#include <QString>

#include <optional>

namespace vesperon {

// The words of the output bar and when its controls act: the live summary,
// the menu button's title, the lock, black, logo and music labels and the key
// hints. Pure functions; any thread.
namespace OutputBarRules {

// "회중", "스테이지", "방송" in that order: one role other than the audience
// gets "만"; two or more are joined by " + "; otherwise "송출 중".
QString liveSummary(std::optional<quint32> activeScreenID, std::optional<quint32> stageScreenID,
                    std::optional<quint32> broadcastScreenID);

QString menuButtonTitle(bool hasLiveOutput);
QString lockLabel(bool isOutputLocked);
QString lockTooltip();
QString blackLabel(bool isBlack);
QString logoTooltip(bool hasLogoImage);
// "재생할 음악이 없습니다" without a current item, else "음악: " and its name.
QString musicTooltip(const std::optional<QString>& currentItemName);

// The keys that run each action now, by their display names ("Space", "←", "Ctrl+K").
struct HintKeys {
    QString retreat;
    QString advance;
    QString clearText;
};
// The hints say what the keys do: in direct mode the retreat key and → step
// the live slide; in preview/program mode the retreat key sends the slide
// before the live one to air and → takes like the advance key.
QString keyHints(LiveController::OutputMode mode, const HintKeys& keys);
// The preview monitor's reminder of the TAKE key.
QString takeHint(const QString& advanceKey);

enum class Control { check, outputMenu, lock, black, clearText, clearBackground, logo, clearAll, music };
// The lock's tooltip promises that every control changing the picture is
// blocked: black, clear text and clear background are refused by the
// controller, so clear-all and the logo wait for the unlock here.
bool enabledWhileLocked(Control control);

} // namespace OutputBarRules
} // namespace vesperon
