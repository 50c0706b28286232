/*
 * Chooses the Korean labels, tooltips and key hints of the output controls from state the caller
 * passes in, and decides which controls stay usable under the output lock. Each function works
 * from its arguments alone and keeps nothing between calls, so the caller has to ask again
 * whenever the screens, the lock, the mode or the keys change.
 */
#include "OutputBarRules.h"

#include <QStringList>

namespace vesperon::OutputBarRules {

QString liveSummary(std::optional<quint32> activeScreenID, std::optional<quint32> stageScreenID,
                    std::optional<quint32> broadcastScreenID)
{
    QStringList roles;
    if (activeScreenID)
        roles << QStringLiteral("회중");
    if (stageScreenID)
        roles << QStringLiteral("스테이지");
    if (broadcastScreenID)
        roles << QStringLiteral("방송");
    // The suffix marks an output the audience does not see: a stage screen alone gives "스테이지만",
    // while an audience screen alone falls through to the last return.
    if (roles.size() == 1 && !activeScreenID)
        return roles.first() + QStringLiteral("만");
    if (roles.size() >= 2)
        return roles.join(QStringLiteral(" + "));
    return QStringLiteral("송출 중");
}

QString menuButtonTitle(bool hasLiveOutput)
{
    return hasLiveOutput ? QStringLiteral("송출") : QStringLiteral("송출 시작");
}

QString lockLabel(bool isOutputLocked)
{
    return isOutputLocked ? QStringLiteral("잠금 해제") : QStringLiteral("송출 잠금");
}

QString lockTooltip()
{
    return QStringLiteral("잠그면 화면을 바꾸는 조작이 모두 막힙니다. 편집·저장·음악은 그대로 됩니다.");
}

QString blackLabel(bool isBlack)
{
    return isBlack ? QStringLiteral("블랙 해제") : QStringLiteral("블랙");
}

QString logoTooltip(bool hasLogoImage)
{
    return hasLogoImage ? QStringLiteral("로고 표시") : QStringLiteral("설정에서 로고 이미지를 먼저 지정하세요");
}

QString musicTooltip(const std::optional<QString>& currentItemName)
{
    return currentItemName ? QStringLiteral("음악: ") + *currentItemName : QStringLiteral("재생할 음악이 없습니다");
}

QString keyHints(LiveController::OutputMode mode, const HintKeys& keys)
{
    if (mode == LiveController::OutputMode::previewProgram) {
        // The retreat key puts the slide before the live one on air at once
        // (it stages only while nothing is live); → takes like the advance key.
        const QString take = keys.advance == QStringLiteral("→") ? keys.advance : keys.advance + QStringLiteral("/→");
        // The three texts go into one arg() call, which fills the places in a single pass, so a
        // "%" inside a key name is not taken for a place marker.
        return QStringLiteral("%1 이전 슬라이드 송출 · %2 TAKE · %3 자막 지우기")
            .arg(keys.retreat, take, keys.clearText);
    }
    return QStringLiteral("%1/→ 이동 · %2 다음 · %3 자막 지우기").arg(keys.retreat, keys.advance, keys.clearText);
}

QString takeHint(const QString& advanceKey)
{
    return advanceKey + QStringLiteral(" = TAKE");
}

bool enabledWhileLocked(Control control)
{
    // Names the exceptions, so a control added to the enum counts as enabled during the lock until
    // it is listed here.
    return control != Control::logo && control != Control::clearAll;
}

} // namespace vesperon::OutputBarRules
