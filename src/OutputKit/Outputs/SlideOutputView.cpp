#include "SlideOutputView.h"

#include "CursorConcealer.h"
#include <OutputKit/Media/FrameRelay.h>
#include <OutputKit/Media/MediaLayers.h>
#include <OutputKit/Media/MediaPlayback.h>
#include "OpacityFade.h"
#include <OutputKit/OutputLog.h>
#include "PictureItem.h"
#include <OutputKit/Media/SeamlessLoop.h>
#include <OutputKit/Capture/WindowCaptureFeed.h>

#include <RenderKit/Outputs/OutputEscapeButton.h>
#include <RenderKit/Outputs/ProgramRenderer.h>
#include <RenderKit/Slides/SlideRenderer.h>

#include <QDateTime>
#include <QMediaPlayer>
#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace vesperon {

SlideOutputView::SlideOutputView(const SlideTheme& theme, QQuickItem* parent) : QQuickItem(parent), m_theme(theme)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setUpItems();
    setSize(QSizeF(1920, 1080));
    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, &SlideOutputView::clockTick);
    m_mediaHoldTimer.setSingleShot(true);
    m_mediaHoldTimer.setInterval(1000);
    connect(&m_mediaHoldTimer, &QTimer::timeout, this, &SlideOutputView::releaseMedia);
    connect(&ProgramRenderer::shared(), &ProgramRenderer::audienceSizeChanged, this,
            &SlideOutputView::audienceSizeChanged);
}

SlideOutputView::~SlideOutputView()
{
    // The renderer hears of this view's end from QObject's destructor and tells
    // every view of the new audience size then, this one included: it must no
    // longer listen by the time it is only a QObject.
    disconnect(&ProgramRenderer::shared(), nullptr, this, nullptr);
    if (m_mediaSource.relay)
        m_mediaSource.relay->removeListener(this);
    if (m_captureFeed)
        m_captureFeed->unsubscribe(this);
    if (m_concealsPointer && m_displayID)
        CursorConcealer::shared().show(*m_displayID);
}

void SlideOutputView::setUpItems()
{
    // The black behind everything: what shows where nothing else draws.
    auto* backdrop = new PictureItem(this);
    backdrop->setFillColor(Qt::black);
    backdrop->setObjectName(QStringLiteral("backdrop"));

    m_background = std::make_unique<MediaLayers>(MediaLayers::Role::background, *this);
    m_foreground = std::make_unique<MediaLayers>(MediaLayers::Role::foreground, *this);
    for (MediaLayers* pair : {m_background.get(), m_foreground.get()}) {
        connect(pair, &MediaLayers::endedRequestingBlack, this, [this] {
            if (onMediaEndedRequestingBlack)
                onMediaEndedRequestingBlack();
        });
        connect(pair, &MediaLayers::refused, this, [this](const QString& message) {
            if (onMediaRefused)
                onMediaRefused(message);
        });
        connect(pair, &MediaLayers::changed, this, &SlideOutputView::mediaStateChanged);
        // A player may come or go without an apply (a rebuild once the view
        // has its size): whoever relays this view's frames must hear of it
        // then, not at the next state.
        connect(pair, &MediaLayers::changed, this, &SlideOutputView::announceFrameSource);
    }

    m_captureItem = new PictureItem(this);
    m_captureItem->setFit(MediaCue::Fit::fit);
    m_captureItem->setFillColor(Qt::black);
    m_captureItem->setOpacity(0);
    m_captureFade = std::make_unique<OpacityFade>(m_captureItem);

    for (int index = 0; index < 2; ++index) {
        m_contentItems[index] = new PictureItem(this);
        m_contentItems[index]->setOpacity(0);
        m_contentFades[index] = std::make_unique<OpacityFade>(m_contentItems[index]);
    }
    m_noticeItem = new PictureItem(this);
    m_captionItem = new PictureItem(this);
    m_clockItem = new PictureItem(this);
    m_logoItem = new PictureItem(this);
    m_logoItem->setFit(MediaCue::Fit::fit);
    m_logoItem->setOpacity(0);
    m_logoFade = std::make_unique<OpacityFade>(m_logoItem);
    m_coverItem = new PictureItem(this);
    m_coverItem->setFit(MediaCue::Fit::fit);
    m_coverItem->setFillColor(Qt::black);
    m_coverItem->setVisible(false);

    m_escapeButton = new OutputEscapeButton(this);
    m_escapeItem = new PictureItem(this);
    m_escapeItem->setVisible(false);
    connect(m_escapeButton, &OutputEscapeButton::changed, this, &SlideOutputView::drawEscapeButton);
}

double SlideOutputView::pixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 2.0;
}

int SlideOutputView::fadeMs(bool animated) const
{
    if (!animated || !(m_crossfadeDuration > 0))
        return 0;
    return int(std::lround(m_crossfadeDuration * 1000));
}

VideoLayer::Kind SlideOutputView::videoLayerKind() const
{
    return VideoLayer::kindFor(window());
}

// MARK: - state

void SlideOutputView::apply(const OutputState& state, bool animated)
{
    const OutputState previous = m_state;
    m_state = state;
    // Held for this state's slide picture, or a second if it never shows.
    if (m_holdsMedia && !m_mediaHoldTimer.isActive())
        m_mediaHoldTimer.start();
    // A relay that gained or lost its source since the media was built.
    if (m_builtSource && m_mediaSource.kind == MediaSource::Kind::relayed && isRelaying() != m_wasRelaying)
        rebuildMediaIfNeeded();

    // Black first, so that media built by this state starts held.
    if (state.isBlack != previous.isBlack)
        setBlack(state.isBlack);
    // What the transport asked was for a file this state takes off the air.
    const std::optional<MediaCue> target = state.transportMedia();
    const std::optional<MediaCue> previousTarget = previous.transportMedia();
    if (m_holdsMedia &&
        (target.has_value() != previousTarget.has_value() || (target && target->url != previousTarget->url)))
        forgetHeldTransport();
    if (!m_holdsMedia) {
        if (state.backgroundMedia != previous.backgroundMedia)
            m_background->setCue(state.backgroundMedia);
        if (state.foregroundMedia != previous.foregroundMedia)
            m_foreground->setCue(state.foregroundMedia);
        m_mediaGeneration = m_background->generation() + m_foreground->generation();
    }

    setShowsCapture(state.drawsCapture(), animated);
    updateClock();
    updateNotice();
    updateCaption();
    if (state.isBlack != previous.isBlack || !state.showsSameSlide(previous))
        redrawContent(animated);
    else if (state.nextSlide != previous.nextSlide)
        prewarmNext();
    updateLogo(animated);
    // Nothing to draw first: the media need not wait.
    if (m_holdsMedia && !m_awaitsPicture && !m_presentWatch)
        releaseMedia();
}

void SlideOutputView::holdMediaUntilFirstPicture()
{
    if (m_background->cue() || m_foreground->cue())
        return;
    m_holdsMedia = true;
}

void SlideOutputView::releaseMedia()
{
    if (!m_holdsMedia)
        return;
    m_holdsMedia = false;
    m_mediaHoldTimer.stop();
    disconnect(m_presentWatch);
    m_presentWatch = {};
    m_background->setCue(m_state.backgroundMedia);
    m_foreground->setCue(m_state.foregroundMedia);
    m_mediaGeneration = m_background->generation() + m_foreground->generation();
    if (m_heldMuted)
        setMuted(*m_heldMuted);
    if (m_heldVolume)
        setVolume(*m_heldVolume);
    if (m_heldFit)
        setFit(*m_heldFit);
    if (m_heldSeek)
        seekMedia(*m_heldSeek);
    if (m_heldPaused && *m_heldPaused)
        pauseBackground();
    forgetHeldTransport();
}

void SlideOutputView::forgetHeldTransport()
{
    m_heldMuted.reset();
    m_heldVolume.reset();
    m_heldFit.reset();
    m_heldSeek.reset();
    m_heldPaused.reset();
}

void SlideOutputView::setBlack(bool black)
{
    m_background->setBlack(black);
    m_foreground->setBlack(black);
}

void SlideOutputView::setTheme(const SlideTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    redrawContent(false);
}

void SlideOutputView::setCaptionOutput(CaptionOutput output)
{
    if (output == m_captionOutput)
        return;
    m_captionOutput = output;
    updateCaption();
}

void SlideOutputView::setLogoImage(const QImage& image)
{
    m_logoImage = image;
    m_logoItem->setImage(image);
}

void SlideOutputView::setCrossfadeDuration(double seconds)
{
    m_crossfadeDuration = seconds;
}

void SlideOutputView::setMediaSource(const MediaSource& source)
{
    if (source == m_mediaSource)
        return;
    if (m_mediaSource.relay)
        m_mediaSource.relay->removeListener(this);
    m_mediaSource = source;
    if (source.kind == MediaSource::Kind::relayed && source.relay) {
        const QPointer<SlideOutputView> self(this);
        source.relay->addListener(this, [self] {
            if (self)
                self->rebuildMediaIfNeeded();
        });
    }
    rebuildMediaIfNeeded();
}

bool SlideOutputView::isRelaying() const
{
    return m_mediaSource.kind == MediaSource::Kind::relayed && m_mediaSource.relay && m_mediaSource.relay->hasSource();
}

void SlideOutputView::rebuildMediaIfNeeded()
{
    if (!(width() > 1.0)) {
        m_needsMediaRebuild = true;
        return;
    }
    m_needsMediaRebuild = false;
    const bool relaying = isRelaying();
    // A relayed source without a source decodes.
    const MediaSource::Kind kind = m_mediaSource.kind == MediaSource::Kind::relayed && !relaying
                                       ? MediaSource::Kind::decoding
                                       : m_mediaSource.kind;
    if (m_builtSource && *m_builtSource == kind && relaying == m_wasRelaying)
        return;
    const bool firstBuild = !m_builtSource;
    m_builtSource = kind;
    m_wasRelaying = relaying;
    // The first build comes with the first state.
    if (firstBuild && !m_background->cue() && !m_foreground->cue())
        return;
    m_background->rebuild();
    m_foreground->rebuild();
    m_mediaGeneration = m_background->generation() + m_foreground->generation();
}

// MARK: - slide content

void SlideOutputView::redrawContent(bool animated)
{
    const QSizeF bounds = size();
    if (bounds.width() < 1 || bounds.height() < 1)
        return;
    m_renderedSize = bounds;
    ++m_contentRenderCount;

    const ProgramRenderer::PictureSize own = ownPictureSize();
    if (m_displayID)
        ProgramRenderer::shared().setAudienceSize(this, own);
    const std::optional<ProgramRenderer::PictureSize> audience = ProgramRenderer::shared().audienceSize();
    const bool follows = m_showsAudiencePicture && audience;
    const ProgramRenderer::PictureSize drawn = follows ? *audience : own;
    m_requestedPixels = drawn.pixels;
    m_requestedRatio = drawn.devicePixelRatio;
    // Another display's picture keeps its proportions here.
    for (PictureItem* item : m_contentItems)
        item->setFit(follows ? MediaCue::Fit::fit : MediaCue::Fit::stretch);

    if (!m_state.drawsSlideText()) {
        ProgramRenderer::shared().cancel(this);
        showContent(QImage(), animated);
    } else {
        // The program renderer draws it on its own thread, once for every view
        // that shows the same picture; a picture it holds comes at once.
        m_awaitsPicture = true;
        ProgramRenderer::shared().request(pictureKey(m_state.slide), this,
                                          [this, animated](const QImage& picture) { showContent(picture, animated); });
    }
    prewarmNext();
}

SlidePictureKey SlideOutputView::pictureKey(const std::shared_ptr<const Slide>& slide) const
{
    SlidePictureKey key;
    key.slide = slide;
    key.documentSize = m_state.documentSize;
    key.pixelSize = m_requestedPixels;
    key.devicePixelRatio = m_requestedRatio;
    key.theme = m_theme;
    key.theme.showsBackground = false;
    key.theme.fallbackBackgroundColor = RVColor::clear;
    return key;
}

void SlideOutputView::prewarmNext()
{
    // A view yet to draw does not know its size. The next slide usually goes
    // on air next: its picture is then ready, and the change only hands it over.
    if (m_requestedPixels.isEmpty())
        return;
    ProgramRenderer::shared().prewarm(pictureKey(m_state.nextSlide), this);
}

ProgramRenderer::PictureSize SlideOutputView::ownPictureSize() const
{
    // Drawn at the window's device pixels, so text stays sharp on HiDPI screens.
    ProgramRenderer::PictureSize own;
    own.devicePixelRatio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSizeF pixels = size() * own.devicePixelRatio;
    own.pixels = QSize(int(std::round(pixels.width())), int(std::round(pixels.height())));
    return own;
}

void SlideOutputView::audienceSizeChanged()
{
    if (!m_showsAudiencePicture || m_renderedSize.isEmpty())
        return;
    const std::optional<ProgramRenderer::PictureSize> audience = ProgramRenderer::shared().audienceSize();
    if (audience && audience->pixels == m_requestedPixels && audience->devicePixelRatio == m_requestedRatio)
        return;
    redrawContent(false);
}

void SlideOutputView::setDisplayID(std::optional<std::uint32_t> display)
{
    if (display == m_displayID)
        return;
    m_displayID = display;
    // A view that has drawn tells its size now; one yet to draw, when it draws.
    if (!display)
        ProgramRenderer::shared().setAudienceSize(this, std::nullopt);
    else if (!m_renderedSize.isEmpty())
        ProgramRenderer::shared().setAudienceSize(this, ownPictureSize());
}

void SlideOutputView::setShowsAudiencePicture(bool shows)
{
    if (shows == m_showsAudiencePicture)
        return;
    m_showsAudiencePicture = shows;
    if (!m_renderedSize.isEmpty())
        redrawContent(false);
}

void SlideOutputView::setCoverPicture(const QImage& picture)
{
    m_coverItem->setImage(picture);
    m_coverItem->setVisible(!picture.isNull());
}

const QImage& SlideOutputView::coverPicture() const
{
    return m_coverItem->image();
}

QImage SlideOutputView::contentPicture() const
{
    return m_contentItems[m_frontContentIndex]->image();
}

void SlideOutputView::showContent(const QImage& picture, bool animated)
{
    const int next = (m_frontContentIndex + 1) % int(m_contentItems.size());
    m_contentItems[next]->setImage(picture);
    const int durationMs = fadeMs(animated);
    m_contentFades[next]->fadeTo(picture.isNull() ? 0 : 1, durationMs);
    m_contentFades[m_frontContentIndex]->fadeTo(0, durationMs);
    m_frontContentIndex = next;
    m_awaitsPicture = false;
    if (m_holdsMedia && m_mediaHoldTimer.isActive() && !m_presentWatch) {
        // Released once the scene graph has taken the picture: the frame that
        // shows it is then drawn without the main thread (or has been drawn),
        // which setting up a player would otherwise hold.
        if (QQuickWindow* shown = window(); shown && shown->isExposed()) {
            m_presentWatch = connect(
                shown, &QQuickWindow::afterSynchronizing, this, [this] { releaseMedia(); }, Qt::QueuedConnection);
            shown->update();
        } else {
            QMetaObject::invokeMethod(this, &SlideOutputView::releaseMedia, Qt::QueuedConnection);
        }
    }
    emit contentRendered();
}

// MARK: - capture

void SlideOutputView::setCaptureFeed(WindowCaptureFeed* feed)
{
    if (feed == m_captureFeed)
        return;
    if (m_captureFeed)
        m_captureFeed->unsubscribe(this);
    m_captureFeed = feed;
    if (m_isShowingCapture && feed)
        feed->subscribe(this, [this](const QImage& frame) { m_captureItem->setImage(frame); });
}

void SlideOutputView::setShowsCapture(bool show, bool animated)
{
    if (show == m_isShowingCapture)
        return;
    m_isShowingCapture = show;
    if (show) {
        if (m_captureFeed)
            m_captureFeed->subscribe(this, [this](const QImage& frame) { m_captureItem->setImage(frame); });
    } else if (m_captureFeed) {
        m_captureFeed->unsubscribe(this);
    }
    m_captureFade->fadeTo(show ? 1 : 0, fadeMs(animated));
}

// MARK: - overlays

namespace {

// An overlay with nothing to show is drawn here rather than into a
// transparent picture of the whole output: filling and uploading a frame's
// worth of empty pixels for every hidden overlay of every view held up the
// control window's monitors and cost 8 MB a picture at 1080p.
QImage nothingDrawn()
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    return pixel;
}

} // namespace

void SlideOutputView::updateClock()
{
    const bool changed = m_clock.setState(m_state.isBlack ? ClockState{} : m_state.clock);
    const bool ticks = m_clock.state().needsTicking();
    if (ticks) {
        if (!m_clockTimer.isActive())
            m_clockTimer.start();
    } else {
        m_clockTimer.stop();
    }
    // A clock that does not tick shows the same text at any time: when it has
    // not changed either, asking for the local time (a look at the time zone
    // file every time) at every slide change would find nothing to draw.
    if (!changed && !ticks && !m_clock.needsDisplay())
        return;
    clockTick();
}

void SlideOutputView::clockTick()
{
    const QDateTime now = QDateTime::currentDateTime();
    if (!m_clock.needsRedraw(now))
        return;
    const QSize pixels = (size() * pixelRatio()).toSize();
    if (pixels.width() <= 1 || pixels.height() <= 1)
        return;
    if (ClockOverlay::placements(m_clock.state(), QSizeF(pixels), now).isEmpty()) {
        // Nothing to show: the clock records what it drew, and the item holds no picture.
        QImage none = nothingDrawn();
        QPainter painter(&none);
        m_clock.draw(painter, QSizeF(pixels), now);
        m_clockItem->setImage(QImage());
        ++m_overlayDrawCount;
        return;
    }
    QImage picture = m_clock.picture(pixels, now);
    picture.setDevicePixelRatio(pixelRatio());
    m_clockItem->setImage(picture);
    ++m_overlayDrawCount;
}

void SlideOutputView::updateNotice()
{
    MessageState notice;
    if (m_state.drawsMessage())
        notice = m_state.message;
    m_notice.setState(notice);
    if (!m_notice.needsDisplay())
        return;
    const QSize pixels = (size() * pixelRatio()).toSize();
    if (pixels.width() <= 1 || pixels.height() <= 1)
        return;
    if (!MessageOverlay::layout(m_notice.state(), size())) {
        QImage none = nothingDrawn();
        QPainter painter(&none);
        m_notice.draw(painter, size());
        m_noticeItem->setImage(QImage());
        ++m_overlayDrawCount;
        return;
    }
    // Laid out in points, drawn at device pixels.
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.scale(pixelRatio(), pixelRatio());
        m_notice.draw(painter, size());
    }
    picture.setDevicePixelRatio(pixelRatio());
    m_noticeItem->setImage(picture);
    ++m_overlayDrawCount;
}

void SlideOutputView::updateCaption()
{
    const QString text = CaptionPolicy::shown(m_state, m_captionOutput).text;
    if (m_captionDrawn && text == m_drawnCaption)
        return;
    m_caption.setText(text);
    drawCaption();
}

void SlideOutputView::drawCaption()
{
    const QSize pixels = (size() * pixelRatio()).toSize();
    if (pixels.width() <= 1 || pixels.height() <= 1)
        return;
    QImage picture;
    if (CaptionOverlay::band(m_caption.text(), size())) {
        picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.scale(pixelRatio(), pixelRatio());
            m_caption.draw(painter, size());
        }
        picture.setDevicePixelRatio(pixelRatio());
    }
    m_captionItem->setImage(picture);
    m_drawnCaption = m_caption.text();
    m_captionDrawn = true;
    ++m_overlayDrawCount;
}

void SlideOutputView::updateLogo(bool animated)
{
    const bool shows = m_state.showsLogo && !m_state.isBlack && !m_logoImage.isNull();
    const double target = shows ? 1 : 0;
    if (m_logoFade->targetOpacity() == target && m_logoItem->opacity() == target)
        return;
    m_logoFade->fadeTo(target, fadeMs(animated));
}

// MARK: - geometry

void SlideOutputView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size())
        return;
    layoutItems();
    if (m_needsMediaRebuild && newGeometry.width() > 1.0)
        rebuildMediaIfNeeded();
}

void SlideOutputView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        // A new window or screen may have another pixel ratio: the pictures follow it.
        m_overlaySize = QSizeF();
        layoutItems();
    }
}

void SlideOutputView::layoutItems()
{
    if (!m_escapeButton)
        return;
    const QSizeF bounds = size();
    for (QQuickItem* child : childItems()) {
        if (child != m_escapeItem)
            child->setSize(bounds);
    }
    m_background->setGeometry(bounds);
    m_foreground->setGeometry(bounds);
    m_escapeButton->layout(QRectF(QPointF(0, 0), bounds), pixelRatio());
    drawEscapeButton();

    if (bounds.width() < 1 || bounds.height() < 1)
        return;
    const QSizeF overlayKey = bounds * pixelRatio();
    if (overlayKey != m_overlaySize) {
        m_overlaySize = overlayKey;
        m_notice.setNeedsDisplay();
        m_clock.setNeedsDisplay();
        updateNotice();
        clockTick();
        drawCaption();
    }
    if (bounds != m_renderedSize)
        redrawContent(false);
}

void SlideOutputView::drawEscapeButton()
{
    if (!m_escapeButton->isVisible()) {
        m_escapeItem->setVisible(false);
        return;
    }
    const QRectF plate = m_escapeButton->plateFrame();
    m_escapeItem->setPosition(plate.topLeft());
    m_escapeItem->setSize(plate.size());
    m_escapeItem->setImage(m_escapeButton->picture(pixelRatio()));
    m_escapeItem->setVisible(true);
}

// MARK: - pointer and stop button

bool SlideOutputView::showsEscapeControl() const
{
    return m_escapeButton->isEnabled();
}

double SlideOutputView::escapeControlOpacity() const
{
    return m_escapeButton->isEnabled() ? m_escapeButton->opacity() : 0;
}

void SlideOutputView::setShowsEscapeControl(bool shows)
{
    if (shows == m_escapeButton->isEnabled())
        return;
    m_escapeButton->setEnabled(shows);
    // The operator must be able to reach the button: a pointer hidden over
    // this view comes back as soon as the button is offered.
    if (shows && m_concealsPointer && m_displayID) {
        CursorConcealer::shared().show(*m_displayID);
        m_concealsPointer = false;
    }
}

void SlideOutputView::hoverEnterEvent(QHoverEvent* event)
{
    m_pointerInside = true;
    if (m_displayID && !m_escapeButton->isEnabled() && !m_concealsPointer) {
        CursorConcealer::shared().hide(*m_displayID);
        m_concealsPointer = true;
    }
    m_escapeButton->pointerMoved(event->position());
    event->ignore();
}

void SlideOutputView::hoverMoveEvent(QHoverEvent* event)
{
    if (m_escapeButton->isEnabled())
        m_escapeButton->pointerMoved(event->position());
    event->ignore();
}

void SlideOutputView::hoverLeaveEvent(QHoverEvent* event)
{
    m_pointerInside = false;
    if (m_displayID && m_concealsPointer)
        CursorConcealer::shared().show(*m_displayID);
    m_concealsPointer = false;
    event->ignore();
}

void SlideOutputView::mousePressEvent(QMouseEvent* event)
{
    if (m_escapeButton->isEnabled() && m_escapeButton->isPress(event->position())) {
        event->accept();
        if (onRequestStop)
            onRequestStop();
        return;
    }
    event->ignore();
}

// MARK: - audio

void SlideOutputView::setIsAudioOutput(bool isAudioOutput)
{
    if (isAudioOutput == m_isAudioOutput)
        return;
    m_isAudioOutput = isAudioOutput;
    applyAudioSettings();
}

void SlideOutputView::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    m_audioOutputDeviceUID = uid;
    applyAudioOutputDevice();
}

void SlideOutputView::applyAudioSettings()
{
    m_background->applyAudioSettings();
    m_foreground->applyAudioSettings();
}

void SlideOutputView::applyAudioOutputDevice()
{
    m_background->applyAudioOutputDevice();
    m_foreground->applyAudioOutputDevice();
}

// MARK: - transport

MediaLayers* SlideOutputView::transportLayers() const
{
    return m_foreground->cue() ? m_foreground.get() : m_background.get();
}

void SlideOutputView::pauseBackground()
{
    if (m_holdsMedia)
        m_heldPaused = true;
    m_background->pause();
    m_foreground->pause();
}

void SlideOutputView::resumeBackground()
{
    if (m_state.isBlack)
        return;
    if (m_holdsMedia)
        m_heldPaused = false;
    m_background->resume();
    m_foreground->resume();
}

void SlideOutputView::restartMedia()
{
    // A player built later starts from the beginning, and plays.
    m_heldSeek.reset();
    m_heldPaused.reset();
    if (MediaPlayback* target = transportLayers()->playback())
        target->restart();
}

void SlideOutputView::seekMedia(double seconds)
{
    if (m_holdsMedia) {
        m_heldSeek = seconds;
        return;
    }
    if (MediaPlayback* target = transportLayers()->playback())
        target->seek(seconds);
}

void SlideOutputView::setMuted(bool muted)
{
    if (m_holdsMedia) {
        m_heldMuted = muted;
        return;
    }
    transportLayers()->setMuted(muted);
}

void SlideOutputView::setVolume(double volume)
{
    if (m_holdsMedia) {
        m_heldVolume = volume;
        return;
    }
    transportLayers()->setVolume(volume);
}

void SlideOutputView::setFit(MediaCue::Fit fit)
{
    if (m_holdsMedia) {
        m_heldFit = fit;
        return;
    }
    transportLayers()->setFit(fit);
}

std::optional<SlideOutputView::PlaybackPosition> SlideOutputView::playbackPosition() const
{
    const MediaPlayback* target = transportLayers()->playback();
    if (!target)
        return std::nullopt;
    const qint64 durationMs = target->player()->duration();
    if (durationMs <= 0 || target->player()->source().isEmpty())
        return std::nullopt;
    // Where the operator asked for, while the player is still loading.
    return PlaybackPosition{target->positionMs() / 1000.0, durationMs / 1000.0};
}

bool SlideOutputView::isMediaPlaying() const
{
    const MediaPlayback* target = transportLayers()->playback();
    return target && target->isPlaying();
}

std::optional<SlideOutputView::AudioState> SlideOutputView::audioState() const
{
    const MediaPlayback* target = transportLayers()->playback();
    if (!target)
        return std::nullopt;
    return AudioState{target->isMuted(), target->volume(), m_isAudioOutput};
}

bool SlideOutputView::hasPlayableMedia() const
{
    const std::optional<MediaCue> cue = currentMediaCue();
    return cue && cue->kind != MediaCue::Kind::image;
}

std::optional<MediaCue> SlideOutputView::currentMediaCue() const
{
    return m_foreground->cue() ? m_foreground->cue() : m_background->cue();
}

QMediaPlayer* SlideOutputView::frameSourcePlayer() const
{
    if (MediaPlayback* foreground = m_foreground->playback())
        return foreground->player();
    return m_background->framePlayer();
}

void SlideOutputView::announceFrameSource()
{
    QMediaPlayer* const player = frameSourcePlayer();
    // A player deleted since reads as none here, so a new one at its address still counts as new.
    if (player == m_announcedFrameSource.data())
        return;
    m_announcedFrameSource = player;
    if (onFrameSourceChanged)
        onFrameSourceChanged();
}

SeamlessLoop* SlideOutputView::seamlessLoop() const
{
    return m_background->loop();
}

std::optional<MediaCue> SlideOutputView::currentCue() const
{
    return m_background->cue();
}

std::optional<MediaCue> SlideOutputView::foregroundCue() const
{
    return m_foreground->cue();
}

int SlideOutputView::playerCount() const
{
    return m_background->playerCount() + m_foreground->playerCount();
}

void SlideOutputView::teardown()
{
    if (m_holdsMedia)
        releaseMedia();
    m_background->stop();
    // Forgotten with its players, so that showing the view again builds the background anew.
    m_background->setCue(std::nullopt);
    m_state.backgroundMedia.reset();
    if (m_captureFeed)
        m_captureFeed->unsubscribe(this);
    m_isShowingCapture = false;
}

} // namespace vesperon

#include "moc_SlideOutputView.cpp"
