/*
 * Builds every control once in the constructor and then runs a loop between the widgets and the
 * live controller. A control's handler hands its value to the controller, the controller's change
 * signals call refresh, and refresh copies the readings back into the widgets. The signal blockers
 * in refresh keep that copying from being taken for input. The note about a passed time stands
 * outside the loop: the answer to a start sets or clears it, and an edit of the mode or the time
 * clears it.
 */
#include "PreServicePanel.h"

#include <LiveKit/LiveController.h>
#include <RenderKit/Clock/ClockState.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vesperon {

namespace {

// Shared by the stop reason, the passed-time note and the last minute of the countdown.
const QColor kOrange(255, 149, 0);
const QColor kGreen(52, 199, 89);

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// The caller fills in the text and the colour. The scale works on a point size, so the inherited
// font must be sized in points; Qt reports -1 for one sized in pixels.
QLabel* note(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// Replaces the label's whole style sheet, so a label coloured here can carry no other rules of its
// own.
void colour(QLabel* label, const std::optional<QColor>& color)
{
    // kOrange becomes "color: #ff9500;". Without a colour the sheet is emptied first, because a
    // colour in it would win over the palette role set below.
    label->setStyleSheet(color ? QStringLiteral("color: %1;").arg(color->name()) : QString());
    if (!color)
        label->setForegroundRole(QPalette::PlaceholderText);
}

// Figures of equal width: Noto Sans CJK's figures already are; Qt 6.4 has
// no way to ask a font for them.
QFont tabular(QFont font)
{
    return font;
}

} // namespace

// Handlers are connected while the widgets are being built, so a setter that emits has to run
// before its connection or under a blocker.
PreServicePanel::PreServicePanel(LiveController& live, QWidget* parent) : QWidget(parent), m_live(live)
{
    setObjectName(QStringLiteral("preServicePanel"));
    setFixedWidth(280);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(12);

    // MARK: loop
    auto* loop = new QVBoxLayout;
    loop->setSpacing(8);
    loop->addWidget(heading(QStringLiteral("광고 반복"), this));
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("loopInterval"));
    // Stays ahead of the connection below: a new spin box holds 0, so this call raises it to 5 and
    // emits valueChanged, which would otherwise overwrite the controller's interval with 5.
    m_interval->setRange(5, 60);
    m_interval->setSuffix(QStringLiteral("초마다 다음 슬라이드"));
    m_interval->setFont(tabular(m_interval->font()));
    connect(m_interval, &QSpinBox::valueChanged, this,
            [this](int seconds) { m_live.setAnnouncementLoopInterval(seconds); });
    loop->addWidget(m_interval);
    auto* loopRow = new QHBoxLayout;
    // The stop button and the seconds label take turns with the start button in this row; refresh
    // shows one side or the other.
    m_loopStop = new QPushButton(QStringLiteral("멈춤"), this);
    m_loopStop->setObjectName(QStringLiteral("loopStop"));
    connect(m_loopStop, &QPushButton::clicked, this, [this] { m_live.stopAnnouncementLoop(std::nullopt); });
    m_toNext = new QLabel(this);
    m_toNext->setObjectName(QStringLiteral("secondsToNext"));
    m_toNext->setFont(tabular(m_toNext->font()));
    m_toNext->setStyleSheet(QStringLiteral("color: %1;").arg(kGreen.name()));
    m_loopStart = new QPushButton(QStringLiteral("시작"), this);
    m_loopStart->setObjectName(QStringLiteral("loopStart"));
    connect(m_loopStart, &QPushButton::clicked, this, [this] { m_live.startAnnouncementLoop(); });
    loopRow->addWidget(m_loopStop);
    loopRow->addWidget(m_toNext);
    loopRow->addWidget(m_loopStart);
    loopRow->addStretch(1);
    loop->addLayout(loopRow);
    m_loopNote = note(this, QStringLiteral("loopNote"));
    loop->addWidget(m_loopNote);
    stack->addLayout(loop);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    stack->addWidget(divider);

    // MARK: countdown
    auto* countdown = new QVBoxLayout;
    countdown->setSpacing(8);
    countdown->addWidget(heading(QStringLiteral("예배 시작 카운트다운"), this));

    // Holds all that is needed before a start, and m_running all that is needed during a
    // countdown. Each is a widget of its own so that refresh can swap them with one call each. The
    // passed-time note sits in here and therefore disappears with it.
    m_setup = new QWidget(this);
    auto* setup = new QVBoxLayout(m_setup);
    setup->setContentsMargins(0, 0, 0, 0);
    setup->setSpacing(8);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_mode = new QButtonGroup(this);
    m_timeMode = new QPushButton(QStringLiteral("시각"), m_setup);
    m_timeMode->setObjectName(QStringLiteral("timeMode"));
    m_durationMode = new QPushButton(QStringLiteral("시간"), m_setup);
    m_durationMode->setObjectName(QStringLiteral("durationMode"));
    for (QPushButton* segment : {m_timeMode, m_durationMode}) {
        segment->setCheckable(true);
        m_mode->addButton(segment);
        segments->addWidget(segment);
    }
    m_mode->setExclusive(true);
    // Uses clicked, which setChecked does not emit, so refresh can check the mode buttons without
    // blocking their signals. The note is cleared because it spoke of the earlier setting.
    connect(m_timeMode, &QPushButton::clicked, this, [this] {
        m_live.setPreServiceCountdownMode(LiveController::PreServiceCountdownMode::time);
        setTimePassed(false);
    });
    connect(m_durationMode, &QPushButton::clicked, this, [this] {
        m_live.setPreServiceCountdownMode(LiveController::PreServiceCountdownMode::duration);
        setTimePassed(false);
    });
    setup->addLayout(segments);

    auto* targetRow = new QHBoxLayout;
    m_timeRow = new QWidget(m_setup);
    auto* timeLayout = new QHBoxLayout(m_timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    m_time = new QTimeEdit(m_timeRow);
    m_time->setObjectName(QStringLiteral("targetTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    // The time goes over in two parts, so 10:30 is stored as hour 10 and minute 30. A new time
    // also makes the note about the last attempt out of date.
    connect(m_time, &QTimeEdit::timeChanged, this, [this](const QTime& picked) {
        m_live.setPreServiceTargetHour(picked.hour());
        m_live.setPreServiceTargetMinute(picked.minute());
        setTimePassed(false);
    });
    timeLayout->addWidget(m_time);
    timeLayout->addWidget(new QLabel(QStringLiteral("까지"), m_timeRow));
    m_durationRow = new QWidget(m_setup);
    auto* durationLayout = new QHBoxLayout(m_durationRow);
    durationLayout->setContentsMargins(0, 0, 0, 0);
    m_duration = new QSpinBox(m_durationRow);
    m_duration->setObjectName(QStringLiteral("durationMinutes"));
    // Before the connection for the same reason as the loop interval: the initial 0 is raised to 1
    // here, and that must not reach the controller.
    m_duration->setRange(1, 120);
    m_duration->setSuffix(QStringLiteral("분"));
    m_duration->setFont(tabular(m_duration->font()));
    connect(m_duration, &QSpinBox::valueChanged, this,
            [this](int minutes) { m_live.setPreServiceDurationMinutes(minutes); });
    durationLayout->addWidget(m_duration);
    targetRow->addWidget(m_timeRow);
    targetRow->addWidget(m_durationRow);
    targetRow->addStretch(1);
    auto* countdownStart = new QPushButton(QStringLiteral("시작"), m_setup);
    countdownStart->setObjectName(QStringLiteral("countdownStart"));
    connect(countdownStart, &QPushButton::clicked, this, &PreServicePanel::startCountdown);
    targetRow->addWidget(countdownStart);
    setup->addLayout(targetRow);
    m_passed = note(m_setup, QStringLiteral("timePassedNote"));
    m_passed->setText(QStringLiteral("이미 지난 시각입니다."));
    colour(m_passed, kOrange);
    // Matches m_timePassed, which starts as false; from here on setTimePassed changes the two
    // together.
    m_passed->hide();
    setup->addWidget(m_passed);
    countdown->addWidget(m_setup);

    m_running = new QWidget(this);
    auto* runningRow = new QHBoxLayout(m_running);
    runningRow->setContentsMargins(0, 0, 0, 0);
    m_remaining = new QLabel(m_running);
    m_remaining->setObjectName(QStringLiteral("remainingTime"));
    QFont big = tabular(m_remaining->font());
    big.setPixelSize(28);
    big.setWeight(QFont::DemiBold);
    m_remaining->setFont(big);
    runningRow->addWidget(m_remaining);
    runningRow->addStretch(1);
    auto* countdownStop = new QPushButton(QStringLiteral("멈춤"), m_running);
    countdownStop->setObjectName(QStringLiteral("countdownStop"));
    connect(countdownStop, &QPushButton::clicked, this, [this] { m_live.stopPreServiceCountdown(); });
    runningRow->addWidget(countdownStop);
    countdown->addWidget(m_running);

    m_stopsAtZero = new QCheckBox(QStringLiteral("0이 되면 광고 멈춤"), this);
    m_stopsAtZero->setObjectName(QStringLiteral("stopsLoopAtZero"));
    // Unlike clicked, toggled also fires on setChecked, so refresh has to block this box.
    connect(m_stopsAtZero, &QCheckBox::toggled, this,
            [this](bool stops) { m_live.setStopsAnnouncementLoopAtZero(stops); });
    countdown->addWidget(m_stopsAtZero);
    QLabel* where = note(this, QStringLiteral("countdownNote"));
    where->setText(QStringLiteral("회중 화면과 스테이지에 표시됩니다. 위치·크기는 시계 패널에서."));
    colour(where, std::nullopt);
    countdown->addWidget(where);
    stack->addLayout(countdown);

    // All three signals can share one slot because refresh rereads everything and does not depend
    // on which signal came or in what order.
    connect(&m_live, &LiveController::preServiceChanged, this, &PreServicePanel::refresh);
    // canLoop follows the open song.
    connect(&live, &LiveController::openSongChanged, this, &PreServicePanel::refresh);
    connect(&live, &LiveController::clockChanged, this, &PreServicePanel::refresh);
    // Has to stay last: refresh uses widgets from both sections, and their pointers are null until
    // they are built above.
    refresh();
}

// The controller answers whether the countdown began. A false shows the note, and a true also
// removes one left by an earlier attempt.
void PreServicePanel::startCountdown()
{
    setTimePassed(!m_live.startPreServiceCountdown());
}

void PreServicePanel::setTimePassed(bool passed)
{
    m_timePassed = passed;
    m_passed->setVisible(passed);
}

// Sets each widget outright from the controller's readings, so repeated calls do no harm. It
// leaves m_timePassed alone, which lets the note survive a change signal.
void PreServicePanel::refresh()
{
    // Showing the controller's values is no assignment of them.
    const QSignalBlocker intervalBlock(m_interval);
    // Without this block, setTime below would run the time handler, which stores the shown time as
    // the target and clears the passed-time note.
    const QSignalBlocker timeBlock(m_time);
    const QSignalBlocker durationBlock(m_duration);
    const QSignalBlocker zeroBlock(m_stopsAtZero);

    // The spin box clamps what it is given: a reading of 90 would show as 60, and nothing is
    // written back.
    m_interval->setValue(m_live.announcementLoopInterval());
    const bool looping = m_live.isAnnouncementLooping();
    m_loopStop->setVisible(looping);
    m_toNext->setVisible(looping);
    m_loopStart->setVisible(!looping);
    m_loopStart->setEnabled(m_live.canLoopAnnouncements());
    // If the controller has no figure yet, the full interval stands in: with an interval of 10 the
    // label reads 10 seconds.
    m_toNext->setText(QStringLiteral("다음까지 %1초")
                          .arg(m_live.secondsToNextAnnouncement().value_or(m_live.announcementLoopInterval())));
    // A stop reason takes the place of the usual hint, which otherwise depends on whether the loop
    // can be started.
    if (const std::optional<QString>& reason = m_live.announcementStopReason()) {
        m_loopNote->setText(*reason);
        colour(m_loopNote, kOrange);
    } else {
        m_loopNote->setText(m_live.canLoopAnnouncements()
                                ? QStringLiteral("열린 곡의 슬라이드를 돌려 보여줍니다. 화면을 직접 바꾸면 멈춥니다.")
                                : QStringLiteral("광고 슬라이드가 든 곡을 먼저 여세요."));
        // Also takes back the orange that an earlier stop reason left.
        colour(m_loopNote, std::nullopt);
    }

    // Read once so that the visible half and the figure agree. The test is for a value, not for a
    // number above zero, so a countdown standing at 0 still shows as running.
    const std::optional<int> left = m_live.preServiceCountdownSeconds();
    m_setup->setVisible(!left);
    m_running->setVisible(left.has_value());
    const bool timeMode = m_live.preServiceCountdownMode() == LiveController::PreServiceCountdownMode::time;
    // Both calls are needed, because an exclusive group ignores the unchecking of its checked
    // button. Going from time to duration, the first call does nothing and the second checks the
    // other button, which releases this one.
    m_timeMode->setChecked(timeMode);
    m_durationMode->setChecked(!timeMode);
    m_timeRow->setVisible(timeMode);
    m_durationRow->setVisible(!timeMode);
    const QTime target(m_live.preServiceTargetHour(), m_live.preServiceTargetMinute());
    // An hour and minute that form no valid time, such as 24:00, show the current time instead.
    // This fills the field only; the controller's target stays as it is.
    m_time->setTime(target.isValid() ? target : QTime::currentTime());
    m_duration->setValue(m_live.preServiceDurationMinutes());
    if (left) {
        m_remaining->setText(ClockState::format(*left));
        // 61 is plain and 60 is orange. The plain case clears the sheet directly, since colour()
        // without a colour would dim the figures to the placeholder shade.
        if (*left <= 60)
            colour(m_remaining, kOrange);
        else
            m_remaining->setStyleSheet(QString());
    }
    m_stopsAtZero->setChecked(m_live.stopsAnnouncementLoopAtZero());
}

} // namespace vesperon

#include "moc_PreServicePanel.cpp"
