#pragma once

#include <LiveKit/LiveController.h>
#include <RenderKit/Clock/ClockState.h>
#include <RenderKit/Outputs/OutputState.h>
#include <SongKit/Model/SongTypes.h>

#include <QSizeF>
#include <QString>

#include <optional>

namespace vesperon {

// What the program and preview monitors show, decided from the live
// controller's values alone, so that every rule can be checked without a
// window. Pure functions; any thread.
namespace MonitorRules {

// The preview pane's picture: the controller's preview with a staged clock
// laid over it; a staged countdown hides the slide text, as the outputs will
// after TAKE.
OutputState previewPicture(OutputState preview, const std::optional<ClockState>& stagedClock);
OutputState previewPicture(const LiveController& live);

// "프로그램" in preview/program mode, "라이브" in direct mode.
QString programTitle(LiveController::OutputMode mode);

enum class ProgramStatus { none, locked, onAir };
ProgramStatus programStatus(const OutputState& state, bool isOutputLocked);
// "잠김", "송출 중" or empty.
QString programStatusText(ProgramStatus status);

// The web-page label over the program pane; none while no page is live or the
// picture is cleared or black. A page the outputs could not show is named
// as failed, with the reason, whatever else is on air.
std::optional<QString> webPageBadgeText(bool webPageLive, bool isCleared, bool isBlack,
                                        std::optional<quint32> activeScreenID,
                                        const std::optional<QString>& failure = std::nullopt);
// "웹 페이지를 송출하지 못했습니다: " and the reason; none without a failure.
std::optional<QString> webPageFailureText(const std::optional<QString>& failure);

// "컷 (0.0초)" for 0, else the seconds with one decimal and "초".
QString transitionText(int tenths);
// A slider value as stored: rounded to whole tenths, halves away from zero.
int transitionTenthsFromSlider(double value);

// The text of the next-slide panel: the slide's text, or "—" without one. A
// text beyond nextSlideTextLimit characters (a book pasted into one slide)
// shows its beginning and "…": the panel shows a few lines, and laying out
// megabytes would hold up the control window for seconds.
constexpr qsizetype nextSlideTextLimit = 2000;
QString nextSlideText(const SlidePtr& next);
// A next slide without words whose content is a picture (a picture element or
// background media): the next monitor shows the picture, since its text would
// be an empty box.
bool nextSlideShowsPicture(const SlidePtr& next);

// Width over height of the picture; 16:9 when either side is not positive.
double aspectRatio(const QSizeF& documentSize);
// The frame's opacity: bright while active, dim otherwise.
double borderOpacity(bool isActive);

} // namespace MonitorRules
} // namespace vesperon
