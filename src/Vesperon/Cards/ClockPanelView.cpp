/*
 * Builds the clock card's controls and keeps them in step with the live controller. A control's
 * handler calls the controller, and the change signals come back to refresh(), which writes the
 * shown clock into the widgets with their signals blocked, so drawing never counts as an edit. The
 * switches and clock edits also call refresh() themselves, which puts a control back even if no
 * signal arrives. The timer goes through tick() to showTimes(), which reads the time held in
 * m_now. The constructor must create every widget before its closing refresh(), since refresh()
 * uses them without null tests.
 */
#include "ClockPanelView.h"

#include "CardStyle.h"

#include <LiveKit/LiveController.h>
#include <Vesperon/PreService/PreServicePanel.h>
#include <Vesperon/Widgets/Hairline.h>
#include <Vesperon/Widgets/ProgramIcons.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vesperon {
namespace {

// Each entry supplies a button's text, its object name and the minutes passed to startCountdown(),
// so a new value needs no other change here.
constexpr int presetMinutes[] = {3, 5, 10, 15, 20, 30};
// The size slider works in thousandths of the picture's height.
constexpr int scaleSteps = 1000;

QPushButton* smallButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    CardStyle::setFont(button, CardStyle::Font::caption);
    return button;
}

// The layout is installed on the holder at once, so the holder must not have one yet. Margins are
// zero because the surrounding column already spaces the rows.
QHBoxLayout* row(QWidget* holder, int spacing)
{
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

ClockPanelView::ClockPanelView(LiveController& live, QWidget* parent)
    : QWidget(parent), m_live(live), m_now(live.now()), m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("clockPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(10);

    // Countdown section.
    auto* countdown = new QWidget(this);
    auto* countdownRows = new QVBoxLayout(countdown);
    countdownRows->setContentsMargins(0, 0, 0, 0);
    countdownRows->setSpacing(7);
    auto* header = new QWidget(countdown);
    QHBoxLayout* headerRow = row(header, 6);
    headerRow->addWidget(
        CardStyle::label(QStringLiteral("카운트다운"), CardStyle::Font::headline, CardStyle::primaryText(), header));
    headerRow->addStretch(1);
    m_countdownBadge = CardStyle::stagedBadge(header);
    m_countdownBadge->setObjectName(QStringLiteral("countdownBadge"));
    headerRow->addWidget(m_countdownBadge);
    m_countdownSwitch = new QCheckBox(header);
    m_countdownSwitch->setObjectName(QStringLiteral("countdownSwitch"));
    m_countdownSwitch->setAccessibleName(QStringLiteral("화면에 표시"));
    headerRow->addWidget(m_countdownSwitch);
    countdownRows->addWidget(header);
    // toggled also fires when code changes the box, which is why refresh() blocks it. The refresh
    // here puts the box back if the controller did not accept the change.
    connect(m_countdownSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_live.setShowsCountdown(on);
        refresh();
    });

    m_remainingRow = new QWidget(countdown);
    QHBoxLayout* remainingRow = row(m_remainingRow, 6);
    m_remaining = new QLabel(m_remainingRow);
    m_remaining->setObjectName(QStringLiteral("remaining"));
    QFont big = m_remaining->font();
    big.setPointSizeF(26);
    big.setWeight(QFont::DemiBold);
    big.setStyleHint(QFont::Monospace);
    m_remaining->setFont(big);
    remainingRow->addWidget(m_remaining, 0, Qt::AlignBaseline);
    m_ended = CardStyle::label(QStringLiteral("종료"), CardStyle::Font::caption, CardStyle::orange(), m_remainingRow);
    m_ended->setObjectName(QStringLiteral("ended"));
    remainingRow->addWidget(m_ended, 0, Qt::AlignBaseline);
    remainingRow->addStretch(1);
    countdownRows->addWidget(m_remainingRow);

    m_controlRow = new QWidget(countdown);
    QHBoxLayout* controlRow = row(m_controlRow, 6);
    m_cancel = smallButton(QStringLiteral("대기 취소"), m_controlRow);
    m_cancel->setObjectName(QStringLiteral("cancelStaged"));
    // The staged clock is one whole ClockState, so clearing it asks to drop any staged corner or
    // look along with the countdown.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_live.setStagedClock(std::nullopt); });
    m_pauseResume = new QToolButton(m_controlRow);
    m_pauseResume->setObjectName(QStringLiteral("pauseResume"));
    // The choice is made from the clock on air at the moment of the click, the same field
    // refresh() uses to pick the icon.
    connect(m_pauseResume, &QToolButton::clicked, this, [this] {
        if (m_live.clock().pausedRemaining)
            m_live.resumeCountdown();
        else
            m_live.pauseCountdown();
    });
    m_stop = smallButton(QStringLiteral("정지"), m_controlRow);
    m_stop->setObjectName(QStringLiteral("stopCountdown"));
    connect(m_stop, &QPushButton::clicked, this, [this] { m_live.stopCountdown(); });
    m_zeroMenu = new QToolButton(m_controlRow);
    m_zeroMenu->setObjectName(QStringLiteral("zeroMenu"));
    m_zeroMenu->setAutoRaise(true);
    m_zeroMenu->setPopupMode(QToolButton::InstantPopup);
    CardStyle::setFont(m_zeroMenu, CardStyle::Font::caption2);
    auto* zeroChoices = new QMenu(m_zeroMenu);
    // The behaviour is captured by value, since the action runs long after the loop variable is
    // gone.
    for (ClockState::ZeroBehavior behavior : ZeroBehaviors::allCases())
        zeroChoices->addAction(ZeroBehaviors::label(behavior), this,
                               [this, behavior] { m_live.setCountdownZeroBehavior(behavior); });
    // setMenu() does not take ownership; the menu is freed with the button because the button is
    // its parent.
    m_zeroMenu->setMenu(zeroChoices);
    controlRow->addWidget(m_cancel);
    controlRow->addWidget(m_pauseResume);
    controlRow->addWidget(m_stop);
    controlRow->addStretch(1);
    controlRow->addWidget(m_zeroMenu);
    countdownRows->addWidget(m_controlRow);

    // Three presets to a line: six in one would be wider than the card column.
    m_presetRow = new QWidget(countdown);
    auto* presetGrid = new QGridLayout(m_presetRow);
    presetGrid->setContentsMargins(0, 0, 0, 0);
    presetGrid->setSpacing(5);
    constexpr int presetsPerLine = 3;
    int presetIndex = 0;
    for (int minutes : presetMinutes) {
        QPushButton* preset = smallButton(QString::number(minutes) + QStringLiteral("분"), m_presetRow);
        preset->setObjectName(QStringLiteral("preset%1").arg(minutes));
        connect(preset, &QPushButton::clicked, this, [this, minutes] { m_live.startCountdown(minutes); });
        presetGrid->addWidget(preset, presetIndex / presetsPerLine, presetIndex % presetsPerLine);
        ++presetIndex;
    }
    // The column after the last preset is empty and takes the spare width, so the buttons stay
    // together at the left.
    presetGrid->setColumnStretch(presetsPerLine, 1);
    countdownRows->addWidget(m_presetRow);

    m_countdownCorner = cornerMenu(QStringLiteral("countdownCorner"));
    // activated comes from the user's choice, not from setCurrentIndex(). The index can be looked
    // up in allCases() because cornerMenu() adds its items in that same order.
    connect(m_countdownCorner, &QComboBox::activated, this, [this](int index) {
        const ClockState::Corner corner = Corners::allCases().at(index);
        editClock([corner](ClockState& clock) { clock.countdownCorner = corner; });
    });
    countdownRows->addWidget(m_countdownCorner, 0, Qt::AlignLeft);
    column->addWidget(countdown);
    column->addWidget(new Hairline(Hairline::Orientation::horizontal, this));

    // Clock section.
    auto* clock = new QWidget(this);
    auto* clockRows = new QVBoxLayout(clock);
    clockRows->setContentsMargins(0, 0, 0, 0);
    clockRows->setSpacing(7);
    auto* clockHeader = new QWidget(clock);
    QHBoxLayout* clockHeaderRow = row(clockHeader, 6);
    clockHeaderRow->addWidget(
        CardStyle::label(QStringLiteral("시계"), CardStyle::Font::headline, CardStyle::primaryText(), clockHeader));
    clockHeaderRow->addStretch(1);
    m_clockTime = CardStyle::label(QString(), CardStyle::Font::callout, CardStyle::secondaryText(), clockHeader);
    m_clockTime->setObjectName(QStringLiteral("clockTime"));
    clockHeaderRow->addWidget(m_clockTime);
    clockRows->addWidget(clockHeader);

    auto* showRowHolder = new QWidget(clock);
    QHBoxLayout* showRow = row(showRowHolder, 6);
    m_showsClock = new QCheckBox(QStringLiteral("회중 화면에 시계 표시"), showRowHolder);
    m_showsClock->setObjectName(QStringLiteral("showsClock"));
    CardStyle::setFont(m_showsClock, CardStyle::Font::callout);
    connect(m_showsClock, &QCheckBox::toggled, this, [this](bool on) {
        m_live.setShowsClock(on);
        refresh();
    });
    m_clockBadge = CardStyle::stagedBadge(showRowHolder);
    m_clockBadge->setObjectName(QStringLiteral("clockBadge"));
    showRow->addWidget(m_showsClock);
    showRow->addWidget(m_clockBadge);
    showRow->addStretch(1);
    clockRows->addWidget(showRowHolder);

    // These options share a holder so that refresh() can hide them together while the clock is not
    // shown. The size row below belongs to the section itself and stays visible.
    m_clockOptions = new QWidget(clock);
    auto* optionRows = new QVBoxLayout(m_clockOptions);
    optionRows->setContentsMargins(0, 0, 0, 0);
    optionRows->setSpacing(7);
    auto* formatHolder = new QWidget(m_clockOptions);
    QHBoxLayout* formatRow = row(formatHolder, 10);
    m_uses24Hour = new QCheckBox(QStringLiteral("24시간"), formatHolder);
    m_uses24Hour->setObjectName(QStringLiteral("uses24Hour"));
    m_showsSeconds = new QCheckBox(QStringLiteral("초"), formatHolder);
    m_showsSeconds->setObjectName(QStringLiteral("showsSeconds"));
    for (QCheckBox* box : {m_uses24Hour, m_showsSeconds}) {
        CardStyle::setFont(box, CardStyle::Font::caption);
        formatRow->addWidget(box);
    }
    formatRow->addStretch(1);
    connect(m_uses24Hour, &QCheckBox::toggled, this,
            [this](bool on) { editClock([on](ClockState& clock) { clock.uses24Hour = on; }); });
    connect(m_showsSeconds, &QCheckBox::toggled, this,
            [this](bool on) { editClock([on](ClockState& clock) { clock.showsSeconds = on; }); });
    optionRows->addWidget(formatHolder);
    m_clockCorner = cornerMenu(QStringLiteral("clockCorner"));
    connect(m_clockCorner, &QComboBox::activated, this, [this](int index) {
        const ClockState::Corner corner = Corners::allCases().at(index);
        editClock([corner](ClockState& clock) { clock.clockCorner = corner; });
    });
    optionRows->addWidget(m_clockCorner, 0, Qt::AlignLeft);
    clockRows->addWidget(m_clockOptions);

    auto* sizeHolder = new QWidget(clock);
    QHBoxLayout* sizeRow = row(sizeHolder, 6);
    sizeRow->addWidget(
        CardStyle::label(QStringLiteral("크기"), CardStyle::Font::caption, CardStyle::secondaryText(), sizeHolder));
    m_scale = new QSlider(Qt::Horizontal, sizeHolder);
    m_scale->setObjectName(QStringLiteral("scale"));
    // This gives 40 to 350; rounding keeps a product that lands just under a whole number from
    // losing a step. The range is set before valueChanged is connected, because raising the
    // minimum moves the slider from 0 to 40 and would otherwise write that size into the clock.
    m_scale->setRange(int(std::lround(0.04 * scaleSteps)), int(std::lround(0.35 * scaleSteps)));
    sizeRow->addWidget(m_scale, 1);
    m_scaleText = CardStyle::label(QString(), CardStyle::Font::caption2, CardStyle::secondaryText(), sizeHolder);
    m_scaleText->setObjectName(QStringLiteral("scaleText"));
    // A fixed width keeps the slider from changing length as the text goes from one digit to two.
    m_scaleText->setFixedWidth(36);
    m_scaleText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeRow->addWidget(m_scaleText);
    // The position is turned back into a fraction: 120 becomes 0.12. The division must be in
    // double, as whole numbers would give 0.
    connect(m_scale, &QSlider::valueChanged, this, [this](int value) {
        const double scale = double(value) / scaleSteps;
        editClock([scale](ClockState& clock) { clock.scale = scale; });
    });
    clockRows->addWidget(sizeHolder);
    column->addWidget(clock);
    column->addWidget(new Hairline(Hairline::Orientation::horizontal, this));

    m_preService = new PreServicePanel(live, this);
    // In the card it takes the card's width, whatever width it has on its own.
    m_preService->setMinimumWidth(0);
    m_preService->setMaximumWidth(QWIDGETSIZE_MAX);
    column->addWidget(m_preService);

    // The three signals share one full redraw. The output mode matters because the countdown
    // switch's tooltip depends on it.
    connect(&m_live, &LiveController::clockChanged, this, &ClockPanelView::refresh);
    connect(&m_live, &LiveController::stagingChanged, this, &ClockPanelView::refresh);
    connect(&m_live, &LiveController::outputModeChanged, this, &ClockPanelView::refresh);
    m_tick->setInterval(1000);
    // A coarse timer may be off by about five percent, some 50 ms here, enough for a displayed
    // second to linger or be skipped.
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, [this] { tick(m_live.now()); });
    m_tick->start();
    // Fills the empty labels and sets the first visibility of the rows, so it has to come after
    // everything above.
    refresh();
}

// Fills the menu in allCases() order, which both the activated handlers and refresh() rely on to
// turn an index into a corner and back. The menu starts as a child of the panel and moves to the
// holder of the layout it is added to.
QComboBox* ClockPanelView::cornerMenu(const QString& name)
{
    auto* menu = new QComboBox(this);
    menu->setObjectName(name);
    CardStyle::setFont(menu, CardStyle::Font::caption);
    for (ClockState::Corner corner : Corners::allCases())
        menu->addItem(Corners::label(corner));
    return menu;
}

// Hands out a reference, not a copy, so read it at once and do not keep it across a call that may
// change the clock or the staging.
const ClockState& ClockPanelView::shownClock() const
{
    const std::optional<ClockState>& staged = m_live.stagedClock();
    return staged ? *staged : m_live.clock();
}

// Leaves it to the controller to apply the edit, so the panel does not choose between the staged
// clock and the one on air. The edit should set just its own field, as the rest of the state
// passes through it unchanged.
void ClockPanelView::editClock(const std::function<void(ClockState&)>& edit)
{
    m_live.editClock(edit);
    refresh();
}

// Leaves switches and row visibility alone; those change in refresh().
void ClockPanelView::tick(const QDateTime& now)
{
    m_now = now;
    showTimes();
}

// Works from m_now, which both callers set first, so the two times on the card belong to the same
// moment.
void ClockPanelView::showTimes()
{
    const ClockState& shown = shownClock();
    // Without a remaining time the label keeps its old text, which is not seen because refresh()
    // hides its row.
    const std::optional<double> left = shown.remaining(m_now);
    if (left) {
        // A countdown past its end is held at zero: with -3.2 seconds left the label formats 0,
        // turns orange and shows the ended mark. At exactly 60 seconds it is already orange, at 61
        // it is not.
        m_remaining->setText(ClockState::format(std::max(*left, 0.0)));
        CardStyle::setColour(m_remaining, *left <= 60 ? CardStyle::orange() : CardStyle::primaryText());
        m_ended->setVisible(*left <= 0);
    }
    // When clockText() gives no value, the header still shows the current time in the chosen 12 or
    // 24 hour form.
    m_clockTime->setText(shown.clockText(m_now).value_or(ClockState::timeText(m_now, shown.uses24Hour, true)));
}

// Redraws every control from the controller's state. One edit can run it twice, by signal and by
// direct call; that does no harm, because it sends nothing back.
void ClockPanelView::refresh()
{
    const ClockState& shown = shownClock();
    const ClockState& onAir = m_live.clock();
    const std::optional<ClockState>& staged = m_live.stagedClock();
    const bool stagedCountdown = staged && staged->showsCountdown;
    const bool preview = m_live.outputMode() == LiveController::OutputMode::previewProgram;
    m_now = m_live.now();

    m_countdownBadge->setVisible(stagedCountdown);
    {
        // Without the blocker, setChecked() would emit toggled, whose handler calls the controller
        // and then this method again.
        const QSignalBlocker blocker(m_countdownSwitch);
        m_countdownSwitch->setChecked(shown.showsCountdown);
    }
    m_countdownSwitch->setToolTip(preview ? QStringLiteral("프리뷰에 대기시킵니다. TAKE로 내보냅니다")
                                          : QStringLiteral("회중이 보는 화면에 표시"));
    // The presets and the running controls exclude each other: a remaining time hides the presets,
    // and its absence brings them back.
    const bool hasRemaining = shown.remaining(m_now).has_value();
    m_remainingRow->setVisible(hasRemaining);
    m_controlRow->setVisible(hasRemaining);
    m_presetRow->setVisible(!hasRemaining);
    // While a countdown is staged it can just be cancelled. Pause and stop are hidden then, as the
    // pause button reads the clock on air and not the staged one.
    m_cancel->setVisible(stagedCountdown);
    m_pauseResume->setVisible(!stagedCountdown);
    m_stop->setVisible(!stagedCountdown);
    const QString pauseSymbol = onAir.pausedRemaining ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    m_pauseResume->setIcon(ProgramIcons::icon(pauseSymbol));
    // An icon does not give back the name it was made from, so the name is kept beside it.
    m_pauseResume->setProperty("symbol", pauseSymbol);
    m_zeroMenu->setText(QStringLiteral("0에서: ") + ZeroBehaviors::label(shown.zeroBehavior));
    {
        const QSignalBlocker blocker(m_countdownCorner);
        m_countdownCorner->setCurrentIndex(int(Corners::allCases().indexOf(shown.countdownCorner)));
    }

    {
        const QSignalBlocker blocker(m_showsClock);
        m_showsClock->setChecked(shown.showsClock);
    }
    // Unlike the countdown's badge, this one also asks that the clock on air is hidden, so staging
    // a new look for a clock already showing does not raise it.
    m_clockBadge->setVisible(staged && staged->showsClock && !onAir.showsClock);
    m_clockOptions->setVisible(shown.showsClock);
    {
        // All four blockers last to the closing brace. Without them a half-filled set of controls
        // would be written back, and the slider would round the stored size: 0.1234 becomes step
        // 123 and would return as 0.123.
        const QSignalBlocker blocker24(m_uses24Hour);
        const QSignalBlocker blockerSeconds(m_showsSeconds);
        const QSignalBlocker blockerCorner(m_clockCorner);
        const QSignalBlocker blockerScale(m_scale);
        m_uses24Hour->setChecked(shown.uses24Hour);
        m_showsSeconds->setChecked(shown.showsSeconds);
        m_clockCorner->setCurrentIndex(int(Corners::allCases().indexOf(shown.clockCorner)));
        m_scale->setValue(int(std::lround(shown.scale * scaleSteps)));
    }
    // The text comes from the clock and not from the slider, so a size outside the slider's range
    // still reads correctly: 0.5 shows 50% while the slider stops at 350.
    m_scaleText->setText(QString::asprintf("%.0f%%", shown.scale * 100));
    showTimes();
}

} // namespace vesperon

#include "moc_ClockPanelView.cpp"
