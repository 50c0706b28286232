/*
 * Stacks the operator's monitor blocks top to bottom and decides from the live controller which of
 * them are visible. Controller signals lead to refresh(), which reads the output mode, the next
 * slide and the medium on air again. The next-slide picture is the one asynchronous path: a pool
 * thread draws it, and the result is accepted only while its generation number is still the
 * newest. The transition slider and stepper write to the controller, and refreshTransition()
 * brings its value back to both with their signals blocked.
 */
#include "MonitorColumn.h"

#include "MonitorLabels.h"
#include "PreviewMonitor.h"
#include "ProgramMonitor.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Playback/FutureHandoff.h>
#include <Platform/Processes/ProcessPools.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <ServiceKit/Control/MonitorRules.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>
#include <Vesperon/Widgets/AppPalette.h>

#include <QHBoxLayout>
#include <QImageReader>
#include <QPixmap>
#include <QtConcurrent>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace vesperon {

using MonitorLabels::Size;

namespace {

// The slide as the outputs would draw it, its background picture included;
// a video background is left to the outputs. Any thread.
std::optional<QImage> nextSlidePicture(const Slide& slide, const QSizeF& document, const QSizeF& pixels)
{
    // Stays empty unless a local picture is actually decoded, so a slide without a cue, with a
    // remote one or with an unreadable file is still rendered, just without a background.
    std::optional<QImage> background;
    const std::optional<MediaCue>& cue = slide.backgroundCue();
    if (cue && cue->url.isLocalFile()) {
        QImageReader reader(cue->url.toLocalFile());
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Asks the decoder for the smallest size that still covers the target instead of the full
        // picture. For a 4000x3000 photo and a 100x56 target the scaled size is 100x75: the width
        // fits exactly and the height overshoots, so no edge is left bare. A size the reader
        // cannot tell in advance means decoding at full size.
        if (full.isValid() && !full.isEmpty())
            reader.setScaledSize(full.scaled(pixels.toSize(), Qt::KeepAspectRatioByExpanding));
        const QImage picture = reader.read();
        // A failed read gives a null image; it must not reach the renderer as if it were a
        // background.
        if (!picture.isNull())
            background = picture;
    }
    return SlideRenderer::render(slide, document, pixels, SlideTheme::sanctuary(), background);
}

} // namespace

MonitorColumn::MonitorColumn(LiveController& live, OutputMonitoring* outputs, QWidget* parent)
    : QWidget(parent), m_live(live)
{
    setObjectName(QStringLiteral("monitorColumn"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(12);

    m_program = new ProgramMonitor(live, outputs, this);
    m_preview = new PreviewMonitor(live, this);
    m_nextPanel = buildNextSlidePanel();
    m_transport = new MediaTransportBar(live, this);
    // The transport drives the outputs through the live controller, which keeps
    // mute and volume on the clip that is seen and heard.
    LiveController* controller = &live;
    // Every member is filled in, so no control stays disabled for want of a command. The closures
    // hold the controller's address, not this column, and the controller must therefore outlive
    // the transport.
    MediaTransportBar::Playback playback;
    playback.seek = [controller](double seconds) { controller->seekMedia(seconds); };
    playback.restart = [controller] { controller->restartMedia(); };
    playback.togglePlayback = [controller] { controller->togglePlayPause(); };
    playback.toggleMute = [controller] { controller->toggleMute(); };
    playback.setVolume = [controller](double volume) { controller->setMediaVolume(volume); };
    playback.setForegroundEndBehavior = [controller](MediaCue::EndBehavior behavior) {
        controller->setForegroundEndBehavior(behavior);
    };
    playback.setFit = [controller](MediaCue::Fit fit) { controller->setMediaFit(fit); };
    playback.isMuted = [controller] { return controller->mediaIsMuted(); };
    playback.volume = [controller] { return controller->mediaVolume(); };
    m_transport->setPlayback(std::move(playback));
    m_waiting = new VideoWaitingRow(live, this);
    stack->addWidget(m_program);
    stack->addWidget(m_preview);
    stack->addWidget(m_nextPanel);
    stack->addWidget(m_transport);
    stack->addWidget(m_waiting);
    // The stretch takes the spare height, which keeps the transition control at the bottom however
    // many blocks above it are hidden.
    stack->addStretch(1);
    stack->addWidget(buildTransitionControl());

    // Any of these changes can alter which blocks belong on screen or what the next slide is, so
    // they all lead to the same full refresh. The transition time has its own path and causes no
    // new slide drawing.
    for (auto signal : {&LiveController::outputModeChanged, &LiveController::onAirChanged,
                        &LiveController::stateChanged, &LiveController::openSongChanged})
        connect(&m_live, signal, this, &MonitorColumn::refresh);
    connect(&m_live, &LiveController::transitionChanged, this, &MonitorColumn::refreshTransition);
    connect(&m_live, &LiveController::rolesChanged, this, &MonitorColumn::refresh);
    // Both calls need the widgets built above. The audience callback is still empty here, so a
    // video already on air shows the waiting row until setHasAudienceView() is called.
    refresh();
    refreshTransition();
}

void MonitorColumn::setHasAudienceView(std::function<bool()> hasAudienceView)
{
    // The callback is kept and asked again on each refresh with a video on air; an empty one
    // counts as no audience view. A change in its answer alone does not redraw the column.
    m_hasAudienceView = std::move(hasAudienceView);
    refresh();
}

QWidget* MonitorColumn::buildNextSlidePanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("nextSlidePanel"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(MonitorLabels::label(QStringLiteral("다음"), Size::headline, panel));
    auto* box = new QScrollArea(panel);
    box->setFixedHeight(72);
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setFocusPolicy(Qt::NoFocus);
    m_nextText = MonitorLabels::label({}, Size::callout, box, QStringLiteral("nextSlideText"));
    m_nextText->setWordWrap(true);
    m_nextText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // These 8 pixel margins are the 16 that showNextPicture() subtracts from the box height of 72;
    // change the three numbers together.
    m_nextText->setContentsMargins(8, 8, 8, 8);
    // Without auto-fill a label does not paint its Window colour, and the translucent fill set
    // below would not show.
    m_nextText->setAutoFillBackground(true);
    QPalette palette = m_nextText->palette();
    QColor fill = MonitorLabels::tertiary();
    fill.setAlphaF(0.2);
    palette.setColor(QPalette::Window, fill);
    m_nextText->setPalette(palette);
    box->setWidget(m_nextText);
    stack->addWidget(box);
    return panel;
}

QWidget* MonitorColumn::buildTransitionControl()
{
    auto* control = new QWidget(this);
    control->setObjectName(QStringLiteral("transitionControl"));
    auto* stack = new QVBoxLayout(control);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(MonitorLabels::label(QStringLiteral("전환 시간"), Size::headline, control));
    header->addStretch(1);
    m_transitionValue = MonitorLabels::label({}, Size::caption, control, QStringLiteral("transitionValue"));
    header->addWidget(m_transitionValue);
    stack->addLayout(header);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_transitionSlider = new QSlider(Qt::Horizontal, control);
    m_transitionSlider->setObjectName(QStringLiteral("transitionSlider"));
    m_transitionSlider->setRange(0, 30);
    m_transitionSlider->setSingleStep(1);
    m_transitionSlider->setFocusPolicy(Qt::NoFocus);
    // The slider position goes through MonitorRules before it reaches the controller, while the
    // stepper below hands over its value as tenths directly.
    connect(m_transitionSlider, &QSlider::valueChanged, this,
            [this](int value) { m_live.setCrossfadeTenths(MonitorRules::transitionTenthsFromSlider(value)); });
    m_transitionStepper = new QSpinBox(control);
    m_transitionStepper->setObjectName(QStringLiteral("transitionStepper"));
    m_transitionStepper->setRange(0, 30);
    m_transitionStepper->setSingleStep(1);
    m_transitionStepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The operator may type a time; while the box has the focus its keys
    // (the arrows among them) are its own, and Escape gives them back to the slides.
    m_transitionStepper->setFocusPolicy(Qt::StrongFocus);
    connect(m_transitionStepper, &QSpinBox::valueChanged, this,
            [this](int value) { m_live.setCrossfadeTenths(value); });
    row->addWidget(m_transitionSlider, 1);
    row->addWidget(m_transitionStepper);
    stack->addLayout(row);
    return control;
}

void MonitorColumn::showNextPicture(const SlidePtr& next)
{
    // Taken before the work starts. If request 7 is still drawing when request 8 is made, the
    // result of 7 no longer matches the counter and is dropped, whichever finishes first.
    const quint64 generation = ++m_nextPictureGeneration;
    const SongPtr song = m_live.openDocument();
    // Without an open song, or with an empty authored size, the slide is laid out on a 1920x1080
    // page, which also keeps the aspect ratio below from being computed on an empty size.
    const QSizeF document = song && !song->authoredSize.isEmpty() ? song->authoredSize : QSizeF(1920, 1080);
    // As high as the box, at the display's pixel density.
    const double height = 72 - 16;
    const double scale = devicePixelRatioF();
    // Physical pixels: a 16:9 page at a height of 56 gives 100x56 at scale 1 and 199x112 at scale
    // 2.
    const QSizeF pixels(std::round(height * MonitorRules::aspectRatio(document) * scale), std::round(height * scale));
    // Drawn off the main thread, like every slide picture during a service.
    const std::shared_ptr<const Slide> slide = next->snapshot();
    auto drawing = QtConcurrent::run(&ProcessPools::background(), [slide, document, pixels]() -> QImage {
        // A slide that could not be rendered travels as a null image, which the completion below
        // recognises.
        return nextSlidePicture(*slide, document, pixels).value_or(QImage());
    });
    whenFinished(this, drawing, [this, generation, scale](const QImage& picture) {
        if (generation != m_nextPictureGeneration)
            return;
        if (picture.isNull()) {
            // Falls back to the wording for no next slide, which also replaces a picture left from
            // an earlier slide.
            m_nextText->setText(MonitorRules::nextSlideText(nullptr));
            return;
        }
        QPixmap shown = QPixmap::fromImage(picture);
        // Uses the scale the picture was drawn for, not the current one, so 199x112 pixels at
        // scale 2 take up about 100x56 on screen.
        shown.setDevicePixelRatio(scale);
        m_nextText->setPixmap(shown);
    });
}

void MonitorColumn::refresh()
{
    const bool previewProgram = m_live.outputMode() == LiveController::OutputMode::previewProgram;
    m_preview->setVisible(previewProgram);
    m_nextPanel->setVisible(!previewProgram);
    const SlidePtr next = m_live.nextSlide();
    if (MonitorRules::nextSlideShowsPicture(next)) {
        showNextPicture(next);
    } else {
        // Makes any drawing still under way outdated; otherwise it would finish later and cover
        // the text set here.
        ++m_nextPictureGeneration;
        m_nextText->setText(MonitorRules::nextSlideText(next));
        MonitorLabels::setColor(m_nextText, next ? AppPalette::secondaryText() : MonitorLabels::tertiary());
    }

    const bool video = m_live.mediaOnAirIsVideo();
    // The callback is asked only while a video is on air. The transport and the waiting row are
    // never visible together, and both are hidden without a video.
    const bool playing = video && m_hasAudienceView && m_hasAudienceView();
    m_transport->setVisible(playing);
    m_waiting->setVisible(video && !playing);
    if (playing)
        m_transport->refresh();
    else if (video)
        m_waiting->refresh();
}

void MonitorColumn::refreshTransition()
{
    const int tenths = m_live.crossfadeTenths();
    m_transitionValue->setText(MonitorRules::transitionText(tenths));
    // Without the blockers, setValue() would send the value straight back to the controller as if
    // the operator had changed it. They also keep clamping local: a value of 45 would put both
    // controls at 30 without writing 30 back.
    const QSignalBlocker sliderBlock(m_transitionSlider);
    const QSignalBlocker stepperBlock(m_transitionStepper);
    m_transitionSlider->setValue(tenths);
    m_transitionStepper->setValue(tenths);
}

} // namespace vesperon

#include "moc_MonitorColumn.cpp"
