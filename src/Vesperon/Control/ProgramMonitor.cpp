/*
 * Shows the program side of the control window along two separate paths. Controller signals lead
 * to refreshLabels and refreshLook, which read the texts, bars, theme and crossfade again;
 * pictures come through the controller's subscription to showState, which hands them to the pane.
 * The constructor's order matters: the widgets exist before the first refresh, and the mirror has
 * its look, media source and any earlier picture before the first state reaches it. The outputs
 * are optional, and without them the mirror is given no frame relay.
 */
#include "ProgramMonitor.h"

#include "MonitorLabels.h"
#include "OutputMonitoring.h"
#include "OutputPane.h"

#include <LiveKit/LiveController.h>
#include <OutputKit/Media/FrameRelay.h>
#include <ServiceKit/Control/MonitorRules.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesperon {

using MonitorLabels::Size;

ProgramMonitor::ProgramMonitor(LiveController& live, OutputMonitoring* outputs, QWidget* parent)
    : QWidget(parent), m_live(live), m_outputs(outputs)
{
    setObjectName(QStringLiteral("programMonitor"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    auto* header = new QHBoxLayout;
    m_title = MonitorLabels::label({}, Size::headline, this, QStringLiteral("programTitle"));
    m_status = MonitorLabels::label({}, Size::caption, this, QStringLiteral("programStatus"));
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_status);
    stack->addLayout(header);

    // What the outputs could not show of the picture on air (a slide too
    // large to hand over): said until a picture reaches them whole again.
    m_refusal = MonitorLabels::label({}, Size::caption, this, QStringLiteral("pictureRefusal"));
    m_refusal->setWordWrap(true);
    MonitorLabels::setColor(m_refusal, MonitorLabels::orange());
    m_refusal->hide();
    stack->addWidget(m_refusal);

    m_outdatedBar = new QWidget(this);
    m_outdatedBar->setObjectName(QStringLiteral("outdatedSlideBar"));
    m_outdatedBar->setAutoFillBackground(true);
    {
        QPalette palette = m_outdatedBar->palette();
        QColor fill = MonitorLabels::orange();
        // A faint tint, so that the orange label on the bar stays readable against it.
        fill.setAlphaF(0.12);
        palette.setColor(QPalette::Window, fill);
        m_outdatedBar->setPalette(palette);
        auto* row = new QHBoxLayout(m_outdatedBar);
        row->setContentsMargins(8, 5, 8, 5);
        row->setSpacing(6);
        QLabel* edited = MonitorLabels::label(QStringLiteral("편집됨"), Size::caption, m_outdatedBar);
        MonitorLabels::setColor(edited, MonitorLabels::orange());
        MonitorLabels::setBold(edited, QFont::Medium);
        QLabel* note = MonitorLabels::label(QStringLiteral("화면은 보낸 그대로입니다"), Size::caption, m_outdatedBar);
        auto* resend = new QPushButton(QStringLiteral("다시 보내기"), m_outdatedBar);
        resend->setObjectName(QStringLiteral("resendButton"));
        // The keyboard stays with whatever had it, so sending again does not move the operator's
        // focus.
        resend->setFocusPolicy(Qt::NoFocus);
        connect(resend, &QPushButton::clicked, this, &ProgramMonitor::resendLiveSlide);
        row->addWidget(edited);
        row->addWidget(note);
        row->addStretch(1);
        row->addWidget(resend);
    }
    stack->addWidget(m_outdatedBar);

    // The badge and the web-page note sit on the pane's edges: the pane is a
    // native window, which no sibling widget can be drawn over.
    auto* overlays = new QHBoxLayout;
    m_lockBadge = MonitorLabels::label(QStringLiteral("송출 잠김"), Size::caption2, this, QStringLiteral("lockBadge"));
    MonitorLabels::setBold(m_lockBadge, QFont::Bold);
    m_lockBadge->setStyleSheet(QStringLiteral("QLabel { color: black; background: %1; border-radius: 7px;"
                                              " padding: 3px 6px; }")
                                   .arg(MonitorLabels::orange().name()));
    m_webPage = MonitorLabels::label({}, Size::caption, this, QStringLiteral("programWebPage"));
    overlays->addWidget(m_lockBadge);
    overlays->addStretch(1);
    overlays->addWidget(m_webPage);
    overlays->addStretch(1);
    stack->addLayout(overlays);

    m_pane = new OutputPane(this);
    m_pane->setObjectName(QStringLiteral("programPane"));
    stack->addWidget(m_pane);

    for (auto signal :
         {&LiveController::stateChanged, &LiveController::lockChanged, &LiveController::outputModeChanged,
          &LiveController::onAirChanged, &LiveController::webPageChanged, &LiveController::openSongChanged})
        connect(&m_live, signal, this, &ProgramMonitor::refreshLabels);
    // The lists in these loops need signals of a single member pointer type; a signal with another
    // signature has to be connected on its own.
    connect(&m_live, &LiveController::rolesChanged, this, &ProgramMonitor::refreshLabels);
    for (auto signal : {&LiveController::transitionChanged, &LiveController::templateChanged})
        connect(&m_live, signal, this, &ProgramMonitor::refreshLook);
    refreshLabels();
    // Comes before the first showState, so the first picture is already drawn with the current
    // template.
    refreshLook();
    // The mirror shows the audience view's decoded frames rather than decoding
    // again; the relay has followed the audience's player by the time a
    // subscriber hears of a new state, as the outputs are told first.
    m_pane->mirror().setMediaSource(false, m_outputs ? m_outputs->frameRelay() : nullptr);
    // The audience's own picture, fitted: no second drawing of each slide.
    m_pane->mirror().view().setShowsAudiencePicture(true);
    if (m_outputs) {
        // The size is handed over as a function because it changes with the pane. It reaches
        // through this object, which is why this object is also given as the owner that limits its
        // use.
        m_outputs->addStillViewer(this, [this] { return m_pane->mirror().stillPixelSize(); });
        // After a restart the projector may still show the earlier run's
        // picture: the mirror shows that, not this run's empty one.
        const auto showEarlierPicture = [this] {
            // The outputs are held by a QPointer and checked again on each call, as they are not
            // owned here. A null image is passed on like a picture, so the same function serves
            // when the earlier picture appears and when it is gone.
            m_pane->mirror().view().setCoverPicture(m_outputs ? m_outputs->earlierPicture() : QImage());
        };
        connect(m_outputs, &OutputMonitoring::earlierPictureChanged, this, showEarlierPicture);
        // The signal tells of changes; a picture that is already there has to be fetched once.
        showEarlierPicture();
    }
    // The picture already on air appears without a crossfade, as nothing has changed on the
    // outputs; later ones come through the subscription with their own animated flag. published()
    // must hold a state by now, since it is dereferenced.
    showState(*m_live.published(), false);
    m_live.subscribe(
        this, [this](const std::shared_ptr<const OutputState>& state, bool animated) { showState(*state, animated); });
}

void ProgramMonitor::resendLiveSlide()
{
    // With no live slide there is no index and the call does nothing, so it can be made at any
    // time.
    if (const std::optional<int> index = m_live.liveIndex())
        m_live.goLive(*index);
}

void ProgramMonitor::refreshLabels()
{
    m_title->setText(MonitorRules::programTitle(m_live.outputMode()));
    const MonitorRules::ProgramStatus status = MonitorRules::programStatus(m_live.state(), m_live.isOutputLocked());
    m_status->setText(MonitorRules::programStatusText(status));
    m_status->setVisible(status != MonitorRules::ProgramStatus::none);
    // Both branches set colour and weight, because a label keeps its last style: without the
    // second branch the text would stay orange and bold after unlocking.
    if (status == MonitorRules::ProgramStatus::locked) {
        MonitorLabels::setColor(m_status, MonitorLabels::orange());
        MonitorLabels::setBold(m_status, QFont::DemiBold);
    } else {
        MonitorLabels::setColor(m_status, MonitorLabels::red());
        MonitorLabels::setBold(m_status, QFont::Normal);
    }
    m_refusal->setText(m_live.pictureRefusal());
    // An empty refusal hides the line, so it takes no room in the column while there is nothing to
    // say.
    m_refusal->setVisible(!m_live.pictureRefusal().isEmpty());
    m_outdatedBar->setVisible(m_live.liveSlideIsOutdated());
    m_lockBadge->setVisible(m_live.isOutputLocked());
    // Whether there is a badge and what it says come from one optional: no value clears the text
    // and hides the label, so an old message cannot linger.
    const std::optional<QString> webPage = MonitorRules::webPageBadgeText(
        m_live.webPageLive(), m_live.isCleared(), m_live.isBlack(), m_live.activeScreenID(), m_live.webPageFailure());
    m_webPage->setText(webPage.value_or(QString()));
    m_webPage->setVisible(webPage.has_value());
}

void ProgramMonitor::refreshLook()
{
    // Built the same way as in PreviewMonitor::refresh; change the two together, or the preview
    // will no longer look like what goes on air.
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = m_live.textTemplate();
    m_pane->mirror().setTheme(theme);
    // Dividing by 10.0 keeps the fraction: 7 tenths give 0.7, where a whole-number division would
    // give 0 and no crossfade.
    m_pane->mirror().setCrossfadeDuration(m_live.crossfadeTenths() / 10.0);
}

void ProgramMonitor::showState(const OutputState& state, bool animated)
{
    // The frame's brightness follows isBlack alone: a black output dims it, and nothing else in
    // the state does.
    m_pane->setFrame({MonitorLabels::red(), !state.isBlack});
    m_pane->apply(state, animated);
}

} // namespace vesperon

#include "moc_ProgramMonitor.cpp"
