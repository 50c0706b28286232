#include "MonitorRules.h"

#include <LiveKit/LiveController.h>
#include <SongKit/Model/Slide.h>

#include <cmath>

namespace vesperon::MonitorRules {

OutputState previewPicture(OutputState preview, const std::optional<ClockState>& stagedClock)
{
    if (!stagedClock)
        return preview;
    preview.clock = *stagedClock;
    if (stagedClock->showsCountdown) {
        preview.slide = nullptr;
        preview.nextSlide = nullptr;
    }
    return preview;
}

OutputState previewPicture(const LiveController& live)
{
    return previewPicture(live.previewState(), live.stagedClock());
}

QString programTitle(LiveController::OutputMode mode)
{
    return mode == LiveController::OutputMode::previewProgram ? QStringLiteral("프로그램") : QStringLiteral("라이브");
}

ProgramStatus programStatus(const OutputState& state, bool isOutputLocked)
{
    if (isOutputLocked)
        return ProgramStatus::locked;
    if (state.slide && !state.isBlack && !state.isCleared)
        return ProgramStatus::onAir;
    return ProgramStatus::none;
}

QString programStatusText(ProgramStatus status)
{
    switch (status) {
    case ProgramStatus::locked:
        return QStringLiteral("잠김");
    case ProgramStatus::onAir:
        return QStringLiteral("송출 중");
    case ProgramStatus::none:
        break;
    }
    return {};
}

std::optional<QString> webPageFailureText(const std::optional<QString>& failure)
{
    if (!failure)
        return std::nullopt;
    return QStringLiteral("웹 페이지를 송출하지 못했습니다: ") + *failure;
}

std::optional<QString> webPageBadgeText(bool webPageLive, bool isCleared, bool isBlack,
                                        std::optional<quint32> activeScreenID, const std::optional<QString>& failure)
{
    if (failure)
        return webPageFailureText(failure);
    if (!webPageLive || isCleared || isBlack)
        return std::nullopt;
    return activeScreenID ? QStringLiteral("웹 페이지 송출 중")
                          : QStringLiteral("웹 페이지 — 회중 화면 송출이 꺼져 있습니다");
}

QString transitionText(int tenths)
{
    if (tenths == 0)
        return QStringLiteral("컷 (0.0초)");
    return QString::asprintf("%.1f", tenths / 10.0) + QStringLiteral("초");
}

int transitionTenthsFromSlider(double value)
{
    return static_cast<int>(std::round(value));
}

QString nextSlideText(const SlidePtr& next)
{
    if (!next)
        return QStringLiteral("—");
    QString text = next->combinedText();
    if (text.size() <= nextSlideTextLimit)
        return text;
    // Never half of a character that takes two code units.
    qsizetype kept = nextSlideTextLimit;
    if (text.at(kept - 1).isHighSurrogate())
        --kept;
    text.truncate(kept);
    return text + QChar(0x2026);
}

bool nextSlideShowsPicture(const SlidePtr& next)
{
    if (!next || !next->combinedText().trimmed().isEmpty())
        return false;
    const std::optional<MediaCue>& cue = next->backgroundCue();
    return !next->pictures().isEmpty() || (cue && !cue->url.path().isEmpty());
}

double aspectRatio(const QSizeF& documentSize)
{
    if (documentSize.width() > 0 && documentSize.height() > 0)
        return documentSize.width() / documentSize.height();
    return 16.0 / 9.0;
}

double borderOpacity(bool isActive)
{
    return isActive ? 0.85 : 0.25;
}

} // namespace vesperon::MonitorRules
