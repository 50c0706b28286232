/*
 * Shows the operator the medium on air and passes their controls on to playback. State is read in
 * refresh(), which takes the cue, times and refusal from the live controller and the mute and
 * volume from the callbacks given to setPlayback. It runs whenever the controller reports a
 * transport or on-air change. Control goes the other way through those callbacks, except that
 * ending or clearing a medium calls the controller directly. Because refresh() moves the same
 * sliders the operator drags, m_refreshing keeps its own changes from going back out as commands.
 * A second, smaller widget names the medium on air and offers to clear the background layer.
 */
#include "MediaTransportBar.h"

#include "MonitorLabels.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Control/TransportText.h>
#include <Vesperon/Widgets/ProgramIcons.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesperon {
namespace {

using MonitorLabels::Size;

// The scrub bar moves in hundredths of a second.
constexpr int scrubSteps = 100;
// Volume runs from 0 to 1 in the callbacks and in whole thousandths on the slider, so 0.5 is
// position 500.
constexpr int volumeSteps = 1000;

QToolButton* toolButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    // A click leaves the keyboard focus where it was, so using the transport does not pull the
    // operator out of a text field. The sliders and push buttons here do the same.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A plain QWidget paints no background by itself; with auto-fill on, Qt fills it with the
// palette's Window colour, here a faint tint of the tertiary label colour.
void fillBox(QWidget* box)
{
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    QColor fill = MonitorLabels::tertiary();
    fill.setAlphaF(0.16);
    palette.setColor(QPalette::Window, fill);
    box->setPalette(palette);
}

} // namespace

MediaTransportBar::MediaTransportBar(LiveController& live, QWidget* parent) : QWidget(parent), m_live(live)
{
    setObjectName(QStringLiteral("mediaTransport"));
    fillBox(this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(7);

    auto* title = new QHBoxLayout;
    title->addWidget(MonitorLabels::label(QStringLiteral("영상"), Size::headline, this));
    title->addStretch(1);
    m_endLabel = MonitorLabels::label({}, Size::caption2, this, QStringLiteral("transportEndBehavior"));
    title->addWidget(m_endLabel);
    stack->addLayout(title);

    // Why the outputs did not play the medium on air: shown until a medium of another file goes on air.
    m_refusal = MonitorLabels::label({}, Size::caption2, this, QStringLiteral("transportRefusal"));
    m_refusal->setWordWrap(true);
    QPalette warning = m_refusal->palette();
    warning.setColor(QPalette::WindowText, MonitorLabels::orange());
    m_refusal->setPalette(warning);
    m_refusal->hide();
    stack->addWidget(m_refusal);

    auto* time = new QHBoxLayout;
    time->setSpacing(6);
    m_remaining = new QLabel(this);
    m_remaining->setObjectName(QStringLiteral("transportRemaining"));
    QFont big = m_remaining->font();
    big.setPixelSize(26);
    big.setWeight(QFont::DemiBold);
    big.setStyleHint(QFont::Monospace);
    m_remaining->setFont(big);
    time->addWidget(m_remaining, 0, Qt::AlignBaseline);
    time->addWidget(MonitorLabels::label(QStringLiteral("남음"), Size::caption2, this), 0, Qt::AlignBaseline);
    time->addStretch(1);
    m_elapsed = MonitorLabels::label({}, Size::caption2, this, QStringLiteral("transportElapsed"));
    time->addWidget(m_elapsed, 0, Qt::AlignBaseline);
    stack->addLayout(time);

    m_scrub = new QSlider(Qt::Horizontal, this);
    m_scrub->setObjectName(QStringLiteral("transportScrub"));
    m_scrub->setFocusPolicy(Qt::NoFocus);
    // valueChanged also fires when refresh() sets the range or the value. Without the guard, each
    // position update would seek the medium to the place it had just reported. A drag to 1234
    // seeks to 12.34 seconds.
    connect(m_scrub, &QSlider::valueChanged, this, [this](int value) {
        if (m_refreshing || !m_playback.seek)
            return;
        m_playback.seek(double(value) / scrubSteps);
    });
    stack->addWidget(m_scrub);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_restart = toolButton({}, QStringLiteral("transportRestart"), this);
    m_restart->setIcon(ProgramIcons::icon(QStringLiteral("backward.end.fill")));
    connect(m_restart, &QToolButton::clicked, this, [this] {
        if (m_playback.restart)
            m_playback.restart();
    });
    m_playPause = toolButton({}, QStringLiteral("transportPlayPause"), this);
    m_playPause->setMinimumWidth(28);
    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_playback.togglePlayback)
            m_playback.togglePlayback();
    });
    m_mute = toolButton({}, QStringLiteral("transportMute"), this);
    connect(m_mute, &QToolButton::clicked, this, [this] {
        if (m_playback.toggleMute)
            m_playback.toggleMute();
        // The mute state is known only by asking isMuted, so the icon, the tooltip and the volume
        // slider's enabled state are read again right after the toggle.
        refresh();
    });
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("transportVolume"));
    m_volume->setRange(0, volumeSteps);
    m_volume->setMaximumWidth(90);
    m_volume->setFocusPolicy(Qt::NoFocus);
    // The guard also keeps rounding from leaking back: a volume of 0.3337 is shown at 334 and
    // would otherwise be written back as 0.334.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing && m_playback.setVolume)
            m_playback.setVolume(double(value) / volumeSteps);
    });
    buttons->addWidget(m_restart);
    buttons->addWidget(m_playPause);
    buttons->addWidget(m_mute);
    buttons->addWidget(m_volume);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(6);
    m_backgroundLoop =
        MonitorLabels::label(QStringLiteral("반복"), Size::caption, this, QStringLiteral("transportBackgroundLoop"));
    m_backgroundLoop->setToolTip(QStringLiteral("배경은 항상 반복 재생됩니다."));
    m_endMenu = toolButton(QStringLiteral("끝나면"), QStringLiteral("transportEndMenu"), this);
    m_endMenu->setPopupMode(QToolButton::InstantPopup);
    m_fitMenu = toolButton(QStringLiteral("화면"), QStringLiteral("transportFitMenu"), this);
    m_fitMenu->setPopupMode(QToolButton::InstantPopup);
    m_end = new QPushButton(QStringLiteral("종료"), this);
    m_end->setObjectName(QStringLiteral("transportEnd"));
    m_end->setFocusPolicy(Qt::NoFocus);
    // Goes straight to the live controller, so this button depends on a foreground medium and on
    // none of the playback callbacks.
    connect(m_end, &QPushButton::clicked, this,
            [this] { m_live.clearMediaUnlessLocked(LiveController::MediaLayer::foreground); });
    modes->addStretch(1);
    modes->addWidget(m_backgroundLoop);
    modes->addWidget(m_endMenu);
    modes->addWidget(m_fitMenu);
    modes->addStretch(0);
    modes->addWidget(m_end);
    stack->addLayout(modes);

    // The menus hang on the two tool buttons made above, and refresh() touches nearly every
    // control, so both calls have to come after the widgets exist.
    buildMenus();
    connect(&m_live, &LiveController::transportChanged, this, &MediaTransportBar::refresh);
    connect(&m_live, &LiveController::onAirChanged, this, &MediaTransportBar::refresh);
    refresh();
}

// Runs once. Each action looks up its callback when it is triggered, not when it is built, so a
// later setPlayback takes effect without building the menus again.
void MediaTransportBar::buildMenus()
{
    // QToolButton::setMenu does not take ownership; the button given as parent is what deletes the
    // menu.
    auto* endMenu = new QMenu(m_endMenu);
    for (MediaCue::EndBehavior behavior : TransportText::endBehaviors()) {
        QAction* action = endMenu->addAction(TransportText::endBehaviorLabel(behavior));
        connect(action, &QAction::triggered, this, [this, behavior] {
            if (m_playback.setForegroundEndBehavior)
                m_playback.setForegroundEndBehavior(behavior);
        });
    }
    m_endMenu->setMenu(endMenu);

    auto* fitMenu = new QMenu(m_fitMenu);
    // The checkmarks are worked out each time the menu opens. This also undoes the toggle Qt makes
    // when a checkable action is clicked, in case the fit on air did not follow. setChecked does
    // not emit triggered, so no fit is sent from here.
    connect(fitMenu, &QMenu::aboutToShow, this, [this, fitMenu] {
        // The fit on air carries the checkmark; without a cue that is "전체 보이기".
        const std::optional<MediaCue> cue = m_live.mediaOnAir();
        const MediaCue::Fit current = cue ? cue->fit : MediaCue::Fit::fit;
        for (QAction* action : fitMenu->actions())
            action->setChecked(action->data().toInt() == int(current));
    });
    for (MediaCue::Fit fit : TransportText::fits()) {
        QAction* action = fitMenu->addAction(TransportText::fitLabel(fit));
        action->setCheckable(true);
        action->setData(int(fit));
        connect(action, &QAction::triggered, this, [this, fit] {
            if (m_playback.setFit)
                m_playback.setFit(fit);
        });
    }
    m_fitMenu->setMenu(fitMenu);
}

// Replaces the whole set of callbacks. An empty one is allowed and disables its control, hence the
// refresh.
void MediaTransportBar::setPlayback(Playback playback)
{
    m_playback = std::move(playback);
    refresh();
}

void MediaTransportBar::refresh()
{
    // Must be cleared again on every way out: an early return below would leave both sliders
    // moving without effect.
    m_refreshing = true;
    const std::optional<MediaCue> cue = m_live.mediaOnAir();
    const double duration = m_live.mediaDuration();
    const double current = m_live.mediaCurrentTime();

    m_endLabel->setText(cue ? TransportText::endBehaviorLabel(cue->endBehavior) : QString());
    m_refusal->setText(m_live.mediaRefusal());
    m_refusal->setVisible(!m_live.mediaRefusal().isEmpty());
    m_remaining->setText(TransportText::remainingText(duration, current));
    QPalette palette = m_remaining->palette();
    // The normal colour is set explicitly as well, taken from the bar's own palette, so the orange
    // goes away once the remaining time is no longer urgent.
    palette.setColor(QPalette::WindowText, TransportText::remainingIsUrgent(duration, current)
                                               ? MonitorLabels::orange()
                                               : this->palette().color(QPalette::WindowText));
    m_remaining->setPalette(palette);
    m_elapsed->setText(TransportText::elapsedText(current));

    // The range comes before the value, since a slider clamps to its current range and a longer
    // medium would be cut off at the old end.
    m_scrub->setRange(0, int(std::lround(TransportText::scrubMaximum(duration) * scrubSteps)));
    // Rounded, not truncated: 0.29 times 100 falls just under 29 in floating point and would
    // become 28. With 0.0 as the first argument, std::max turns a NaN time into 0 as well as a
    // negative one.
    m_scrub->setValue(int(std::lround(std::max(0.0, current) * scrubSteps)));
    m_scrub->setEnabled(TransportText::scrubEnabled(duration) && bool(m_playback.seek));

    m_restart->setEnabled(bool(m_playback.restart));
    m_playPause->setIcon(
        ProgramIcons::icon(m_live.isMediaPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    m_playPause->setEnabled(bool(m_playback.togglePlayback));
    // With no way to ask, the sound counts as muted, which also disables the volume slider below.
    const bool muted = m_playback.isMuted ? m_playback.isMuted() : true;
    m_mute->setIcon(
        ProgramIcons::icon(muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill")));
    m_mute->setToolTip(TransportText::muteTooltip(muted));
    m_mute->setEnabled(bool(m_playback.toggleMute));
    m_volume->setValue(int(std::lround((m_playback.volume ? m_playback.volume() : 1.0) * volumeSteps)));
    m_volume->setEnabled(!muted && bool(m_playback.setVolume));

    // The loop label stands in for the end menu whenever no foreground medium is set, even with
    // nothing on air.
    const bool foreground = m_live.foregroundMedia().has_value();
    m_backgroundLoop->setVisible(!foreground);
    m_endMenu->setVisible(foreground);
    m_endMenu->setEnabled(bool(m_playback.setForegroundEndBehavior));
    m_fitMenu->setEnabled(bool(m_playback.setFit));
    m_end->setEnabled(foreground);
    m_refreshing = false;
}

VideoWaitingRow::VideoWaitingRow(LiveController& live, QWidget* parent) : QWidget(parent), m_live(live)
{
    setObjectName(QStringLiteral("videoWaitingRow"));
    fillBox(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_name = MonitorLabels::label({}, Size::caption, this, QStringLiteral("videoWaitingName"));
    // The weight is set before the first refresh(), which measures the name in this font to
    // shorten it.
    MonitorLabels::setBold(m_name, QFont::Medium);
    lines->addWidget(m_name);
    lines->addWidget(MonitorLabels::label(QStringLiteral("송출을 시작하면 재생됩니다"), Size::caption2, this));
    row->addLayout(lines);
    row->addStretch(1);
    auto* clear = new QPushButton(QStringLiteral("배경 지우기"), this);
    clear->setObjectName(QStringLiteral("videoWaitingClear"));
    clear->setFocusPolicy(Qt::NoFocus);
    connect(clear, &QPushButton::clicked, this,
            [this] { m_live.clearMediaUnlessLocked(LiveController::MediaLayer::background); });
    row->addWidget(clear);
    connect(&m_live, &LiveController::onAirChanged, this, &VideoWaitingRow::refresh);
    refresh();
}

void VideoWaitingRow::refresh()
{
    const QString name = TransportText::fileName(m_live.mediaOnAir());
    // Cut in the middle to 220 pixels, so the start of the name and its extension stay readable;
    // the tooltip holds the full name.
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, 220));
    m_name->setToolTip(name);
}

} // namespace vesperon

#include "moc_MediaTransportBar.cpp"
