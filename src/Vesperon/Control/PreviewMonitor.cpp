/*
 * Builds a column of header, web page note, preview pane, staged-blank bar and TAKE button, and
 * fills it from the live controller. The buttons just call the controller; its change signals lead
 * back to refresh, which reads everything again. So nothing here has to be kept in step by hand,
 * and a new kind of staged item needs its signal in the constructor and its reading in refresh.
 */
#include "PreviewMonitor.h"

#include "MonitorLabels.h"
#include "OutputPane.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Control/MonitorRules.h>
#include <ServiceKit/Control/OutputBarRules.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

using MonitorLabels::Size;

PreviewMonitor::PreviewMonitor(LiveController& live, QWidget* parent) : QWidget(parent), m_live(live)
{
    setObjectName(QStringLiteral("previewMonitor"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->addWidget(MonitorLabels::label(QStringLiteral("프리뷰"), Size::headline, this));
    header->addStretch(1);
    m_takeHint = MonitorLabels::label({}, Size::caption2, this, QStringLiteral("takeHint"));
    MonitorLabels::setColor(m_takeHint, MonitorLabels::tertiary());
    header->addWidget(m_takeHint);
    stack->addLayout(header);

    m_webPage =
        MonitorLabels::label(QStringLiteral("웹 페이지 대기"), Size::caption, this, QStringLiteral("previewWebPage"));
    m_webPage->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_webPage);

    m_pane = new OutputPane(this);
    m_pane->setObjectName(QStringLiteral("previewPane"));
    stack->addWidget(m_pane);

    m_stagedBlankBar = new QWidget(this);
    m_stagedBlankBar->setObjectName(QStringLiteral("stagedBlankBar"));
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // tint set below would not show.
    m_stagedBlankBar->setAutoFillBackground(true);
    {
        QPalette palette = m_stagedBlankBar->palette();
        QColor fill = palette.color(QPalette::Highlight);
        fill.setAlphaF(0.18);
        palette.setColor(QPalette::Window, fill);
        m_stagedBlankBar->setPalette(palette);
        auto* row = new QHBoxLayout(m_stagedBlankBar);
        row->setContentsMargins(8, 5, 8, 5);
        row->setSpacing(6);
        row->addWidget(MonitorLabels::label(QStringLiteral("빈 화면 대기"), Size::caption, m_stagedBlankBar));
        row->addStretch(1);
        auto* cancel = new QToolButton(m_stagedBlankBar);
        cancel->setObjectName(QStringLiteral("cancelStagedBlank"));
        cancel->setAutoRaise(true);
        cancel->setText(QStringLiteral("×"));
        cancel->setToolTip(QStringLiteral("대기 취소"));
        // A click leaves the keyboard focus where it is, so cancelling does not interrupt typing
        // elsewhere.
        cancel->setFocusPolicy(Qt::NoFocus);
        connect(cancel, &QToolButton::clicked, this, [this] { m_live.cancelStagedBlank(); });
        row->addWidget(cancel);
    }
    stack->addWidget(m_stagedBlankBar);

    m_take = new QPushButton(QStringLiteral("TAKE"), this);
    m_take->setObjectName(QStringLiteral("takeButton"));
    // Taking no focus means that a click here does not end a text edit as a side effect;
    // takeStaged does that itself.
    m_take->setFocusPolicy(Qt::NoFocus);
    QFont font = m_take->font();
    font.setWeight(QFont::DemiBold);
    m_take->setFont(font);
    // The disabled rule repeats the radius and padding, so the button keeps its shape when staging
    // comes and goes and loses just the red fill.
    m_take->setStyleSheet(QStringLiteral("QPushButton:enabled { background: %1; color: white; border-radius: 5px;"
                                         " padding: 5px; } QPushButton:disabled { border-radius: 5px; padding: 5px; }")
                              .arg(MonitorLabels::red().name()));
    connect(m_take, &QPushButton::clicked, this, &PreviewMonitor::takeStaged);
    stack->addWidget(m_take);

    setTakeKeyName(QStringLiteral("Space"));
    // One slot serves these signals: since refresh starts over from the controller each time,
    // neither their order nor repeated signals matter.
    for (auto signal : {&LiveController::stateChanged, &LiveController::stagingChanged, &LiveController::clockChanged,
                        &LiveController::outputModeChanged, &LiveController::templateChanged,
                        &LiveController::openSongChanged, &LiveController::onAirChanged})
        connect(&m_live, signal, this, &PreviewMonitor::refresh);
    // The signals report later changes, so the present state has to be read once here.
    refresh();
}

void PreviewMonitor::setTakeKeyName(const QString& keyName)
{
    m_takeHint->setText(OutputBarRules::takeHint(keyName));
}

void PreviewMonitor::takeStaged()
{
    QWidget* focus = QApplication::focusWidget();
    // Clearing the focus delivers the focus-out event before the call returns, so an editor that
    // commits its text then has done so before the take. With no focus widget the casts give null
    // and the take goes ahead.
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        focus->clearFocus();
    m_live.take();
}

void PreviewMonitor::refresh()
{
    m_webPage->setVisible(m_live.stagedWebPage());
    m_stagedBlankBar->setVisible(m_live.stagedBlank());
    const bool staged = m_live.hasStaged();
    m_take->setEnabled(staged);

    // The theme and the mirror's settings are set before the picture is applied, so that the new
    // picture is drawn with them.
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = m_live.textTemplate();
    OutputMirror& mirror = m_pane->mirror();
    mirror.setTheme(theme);
    // A staged picture replaces the last one at once; the crossfade belongs to the program pane.
    mirror.setCrossfadeDuration(0);
    mirror.setMediaSource(true);
    // The frame is bright exactly while the TAKE button is enabled, as both follow the same
    // reading of hasStaged.
    m_pane->setFrame({MonitorLabels::green(), staged});
    m_pane->apply(MonitorRules::previewPicture(m_live), false);
}

} // namespace vesperon

#include "moc_PreviewMonitor.cpp"
