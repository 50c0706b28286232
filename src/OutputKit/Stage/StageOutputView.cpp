/*
 * Paints a stage monitor from the last StageFeed: a grid of texts and pictures, with a captured
 * window or relayed video laid over the current-lyric cell while there is no current panel. show()
 * stores the feed, places those two child layers and asks for a repaint if something changed;
 * paint() works from the stored feed and the time. Layers are also placed again on relay notices,
 * resizes and window changes. Text size is found by a search over one layout measured at a
 * reference size, and sizes and finished text images are cached.
 */
#include "StageOutputView.h"

#include <OutputKit/Media/FrameRelay.h>
#include <OutputKit/Outputs/PictureItem.h>
#include <OutputKit/Media/VideoLayer.h>
#include <OutputKit/Capture/WindowCaptureFeed.h>

#include <RenderKit/Outputs/OutputEscapeButton.h>
#include <RenderKit/Slides/TextReach.h>

#include <QDateTime>
#include <QFontMetricsF>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace vesperon {

namespace {

using Kind = StageLayout::Kind;

const QString kFamily = QStringLiteral("Noto Sans CJK KR");
// Qt 6.4 cannot ask a face for tabular figures: a face whose digits are all
// one width keeps the clock from jittering every second.
const QString kTabularFamily = QStringLiteral("Noto Sans Mono CJK KR");
// Used as the line width for text that must not wrap, and as the height when a text's full height
// is wanted.
constexpr double kUnlimited = 1e7;
// Pixel size at which text is measured once; the other sizes are reached by scaling the result.
constexpr double kReferenceSize = 100;
// Width of the red frame around a layer. The layers are child items and cover what paint() draws,
// so they are made smaller by this much to leave the frame visible.
constexpr double kLayerBorder = 4;

const QColor kSystemRed(255, 59, 48);
const QColor kSystemGreen(52, 199, 89);
const QColor kSystemOrange(255, 149, 0);

// How each kind's text is drawn: weight, smallest size, alignment, digits, lines.
StageOutputView::TextStyle styleOf(Kind kind)
{
    switch (kind) {
    case Kind::currentLyric:
        return {QFont::Bold, 24, true, false, false};
    case Kind::nextLyric:
        return {QFont::DemiBold, 18, true, false, false};
    case Kind::clock:
        return {QFont::DemiBold, 20, true, true, true};
    case Kind::countdown:
        return {QFont::Bold, 20, true, true, true};
    case Kind::notes:
        return {QFont::Normal, 14, false, false, false};
    case Kind::message:
        return {QFont::Bold, 20, true, false, false};
    // Gets the default style; paint() draws nothing for this kind.
    case Kind::unsupported:
        break;
    }
    return {};
}

int textFlags(const StageOutputView::TextStyle& style)
{
    // Vertical alignment is always top; drawFittedText() centres by moving the rectangle, so text
    // that is too tall keeps its beginning.
    return (style.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop |
           (style.oneLine ? Qt::TextSingleLine : Qt::TextWordWrap);
}

QString number(double value)
{
    // The shortest form that reads back as the same double, so two different sizes never end up in
    // the same cache key.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QRectF insetCell(const StageLayout::GridFrame& frame, const QRectF& bounds)
{
    const double inset = StageOutputView::cellInset;
    return frame.rect(bounds).adjusted(inset, inset, -inset, -inset);
}

bool isDrawable(const QRectF& cell)
{
    // The cell passed in is already inset, so the grid cell itself must measure more than four
    // insets each way before it is drawn.
    return cell.width() > 2 * StageOutputView::cellInset && cell.height() > 2 * StageOutputView::cellInset;
}

} // namespace

StageOutputView::StageOutputView(WindowCaptureFeed* capture, QQuickItem* parent)
    : QQuickPaintedItem(parent), m_captureFeed(capture), m_escape(std::make_unique<OutputEscapeButton>())
{
    // The layout painted until the first show().
    m_feed.layout = StageLayout::leader();
    setFillColor(Qt::black);
    // Allowed because paint() fills the whole bounds before drawing anything else.
    setOpaquePainting(true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(m_escape.get(), &OutputEscapeButton::changed, this, [this] { update(); });
    // Each tick calls update() and not redraw(), so m_redraws does not count the passing seconds.
    // The timer is started by itemChange(), once there is a window.
    m_clockTimer.setInterval(1000);
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { update(); });

    // Made at once and kept hidden until placeLayers() needs it. The video layer is made later,
    // because its kind depends on the window.
    m_capture = new PictureItem(this);
    m_capture->setFit(MediaCue::Fit::fit);
    m_capture->setFillColor(Qt::black);
    m_capture->setVisible(false);
}

StageOutputView::~StageOutputView()
{
    // With a capture feed, showsCapture is true exactly while this view is subscribed, so it
    // serves as the record of the subscription.
    if (m_captureFeed && m_feed.showsCapture)
        m_captureFeed->unsubscribe(this);
    if (m_relay) {
        // The relay is shared and may live on, while its listener holds this.
        m_relay->removeListener(this);
        if (m_previewSubscribed && m_preview)
            m_relay->unsubscribe(m_preview);
    }
}

void StageOutputView::redraw()
{
    ++m_redraws;
    update();
}

void StageOutputView::show(const StageFeed& feed)
{
    // In the order the stage display takes them: content, clock, capture, layout.
    const bool contentChanged = feed.content() != m_feed.content();
    const bool clockChanged = feed.clock != m_feed.clock;
    const bool captureChanged = feed.showsCapture != m_feed.showsCapture;
    const bool layoutChanged = feed.layout != m_feed.layout;
    const bool wasShowingCapture = m_feed.showsCapture;
    // The comparisons above need the old feed, so none of them may move below this line.
    m_feed = feed;
    if (captureChanged) {
        // Put back to the old value so that setShowsCapture() changes the flag and the
        // subscription together. It does not compare for itself, so it is called only on a real
        // change.
        m_feed.showsCapture = wasShowingCapture;
        setShowsCapture(feed.showsCapture);
    }
    // Kept out of the condition below: inside the || chain it would be skipped whenever the
    // content had changed, and the layers would stay where they were.
    const bool layersChanged = placeLayers();
    // A feed that differs only in videoOnAir causes no redraw; this view takes its video from the
    // relay.
    if (contentChanged || clockChanged || captureChanged || layoutChanged || layersChanged)
        redraw();
}

void StageOutputView::setShowsCapture(bool shows)
{
    m_feed.showsCapture = shows;
    // Without a capture feed the flag still holds, so placeLayers() shows the capture item with no
    // frame in it.
    if (!m_captureFeed)
        return;
    if (shows) {
        // The feed keeps the callback, so it gets a guarded pointer: a frame that comes after the
        // item is gone is dropped.
        const QPointer<PictureItem> target = m_capture;
        m_captureFeed->subscribe(this, [target](const QImage& frame) {
            if (target)
                target->setImage(frame);
        });
    } else {
        m_captureFeed->unsubscribe(this);
        // Drops the last frame, so that the next capture does not begin with an old picture.
        if (m_capture)
            m_capture->setImage(QImage());
    }
}

void StageOutputView::setFrameRelay(const std::shared_ptr<FrameRelay>& relay)
{
    if (relay == m_relay)
        return;
    // Leaves the old relay while m_relay still points to it. Clearing the flag makes placeLayers()
    // subscribe the preview to the new relay if it is to be shown.
    if (m_relay) {
        m_relay->removeListener(this);
        if (m_previewSubscribed && m_preview)
            m_relay->unsubscribe(m_preview);
        m_previewSubscribed = false;
    }
    m_relay = relay;
    if (m_relay)
        m_relay->addListener(this, [this] {
            if (placeLayers())
                redraw();
        });
    if (placeLayers())
        redraw();
}

void StageOutputView::setEscapeButtonEnabled(bool enabled)
{
    m_escape->setEnabled(enabled);
}

bool StageOutputView::escapeButtonEnabled() const
{
    return m_escape->isEnabled();
}

std::optional<QRectF> StageOutputView::hostCell() const
{
    // A current text or picture comes before both layers; they get a place only while the panel is
    // empty.
    if (m_feed.current.kind != StagePanel::Kind::empty)
        return std::nullopt;
    // The first current-lyric widget is the host; a second one in the same layout gets no layer.
    for (const StageLayout::Widget& widget : m_feed.layout.widgets) {
        if (widget.kind() == Kind::currentLyric)
            return insetCell(widget.frame, boundingRect());
    }
    return std::nullopt;
}

// Chooses between capture and video, places the chosen layer in the host cell and keeps the relay
// subscription in step. Returns true only when a layer appears or the last one goes, because then
// the painted frame has to change. Going from capture to video returns false, as both use the same
// rectangle.
bool StageOutputView::placeLayers()
{
    const std::optional<QRectF> host = hostCell();
    const bool showCapture = m_feed.showsCapture && host;
    // Capture wins over video, so at most one of the two layers is visible.
    const bool showPreview = !showCapture && host && m_relay && m_relay->hasSource();
    const bool wasShown = (m_capture && m_capture->isVisible()) || (m_preview && m_preview->isVisible());
    // A host of 400 × 300 leaves 392 × 292 for the layer, with 4 on each side for the frame.
    const QRectF inner = host ? host->adjusted(kLayerBorder, kLayerBorder, -kLayerBorder, -kLayerBorder) : QRectF();

    if (m_capture) {
        m_capture->setVisible(showCapture);
        if (showCapture) {
            m_capture->setPosition(inner.topLeft());
            m_capture->setSize(inner.size());
        }
    }
    // Without a window the kind cannot be chosen, so creation waits; itemChange() calls this again
    // when the window arrives. Once made, the layer is reused.
    if (showPreview && !m_preview && window()) {
        m_preview = VideoLayer::create(VideoLayer::kindFor(window()), this);
        m_preview->setFit(MediaCue::Fit::fit);
    }
    if (m_preview) {
        m_preview->setVisible(showPreview);
        if (showPreview) {
            m_preview->setPosition(inner.topLeft());
            m_preview->setSize(inner.size());
        }
        // Frames are handed over only while they can be seen.
        if (showPreview && !m_previewSubscribed && m_relay) {
            m_relay->subscribe(m_preview.data());
            m_previewSubscribed = true;
        } else if (!showPreview && m_previewSubscribed) {
            if (m_relay)
                m_relay->unsubscribe(m_preview);
            // Otherwise the last frame would still be there when the preview is next shown.
            m_preview->clearRelayedFrame();
            m_previewSubscribed = false;
        }
    }
    const bool shown = (m_capture && m_capture->isVisible()) || (m_preview && m_preview->isVisible());
    return shown != wasShown;
}

std::optional<QRectF> StageOutputView::previewRect() const
{
    if (!m_preview || !m_preview->isVisible())
        return std::nullopt;
    return QRectF(m_preview->position(), m_preview->size());
}

std::optional<QRectF> StageOutputView::captureRect() const
{
    if (!m_capture || !m_capture->isVisible())
        return std::nullopt;
    return QRectF(m_capture->position(), m_capture->size());
}

QColor StageOutputView::countdownColour(const ClockState& clock, const QDateTime& now)
{
    // With 45 s left the text is orange, at 0 or below red; with more than 60 s or no time at all
    // it is white.
    switch (StageFeed::toneOf(clock, now)) {
    case StageFeed::CountdownTone::over:
        return kSystemRed;
    case StageFeed::CountdownTone::warning:
        return kSystemOrange;
    case StageFeed::CountdownTone::normal:
        break;
    }
    return Qt::white;
}

// MARK: fitted text

QFont StageOutputView::fontFor(double size, const TextStyle& style) const
{
    QFont font(style.monospacedDigits ? kTabularFamily : kFamily);
    // Cut down to whole pixels, never rounded up, so 37.9 is drawn at 37 and stays within the size
    // that was found to fit. At least 1, since Qt refuses a pixel size of 0.
    font.setPixelSize(std::max(1, int(size)));
    font.setWeight(style.weight);
    return font;
}

StageTextLayout& StageOutputView::measured(const QString& text, const TextStyle& style)
{
    // Asked again for every size a search tries: the text, which may hold
    // megabytes, is compared only when it is not the very same string.
    const bool sameText = (m_measuredText.constData() == text.constData() && m_measuredText.size() == text.size()) ||
                          m_measuredText == text;
    // Alignment and smallest size are left out, because they do not change where lines break.
    const bool sameStyle = m_measuredStyle.weight == style.weight &&
                           m_measuredStyle.monospacedDigits == style.monospacedDigits &&
                           m_measuredStyle.oneLine == style.oneLine;
    if (!m_measured || !sameText || !sameStyle) {
        // Laid out at the reference size whatever size is being tried, so one layout serves a
        // whole search.
        m_measured = std::make_unique<StageTextLayout>(text, fontFor(kReferenceSize, style), style.oneLine);
        // Holding a copy keeps the shared buffer alive and unchanged, which is why an equal
        // pointer and length prove an equal text above.
        m_measuredText = text;
        m_measuredStyle = style;
    }
    return *m_measured;
}

bool StageOutputView::TextKey::operator==(const TextKey& other) const
{
    // The same string is not compared character by character.
    const bool sameText =
        (text.constData() == other.text.constData() && text.size() == other.text.size()) || text == other.text;
    // The short rest is compared first, so a different cell or style settles it without looking at
    // the text.
    return rest == other.rest && sameText;
}

bool StageOutputView::fits(const QString& text, double size, const QSizeF& cell, const TextStyle& style)
{
    ++m_measurements;
    // Advances grow in proportion to the size: breaking lines at the width
    // scaled down to the reference size gives the lines of the size tried,
    // and no line below the cell's height needs to be known.
    const double scale = size / kReferenceSize;
    // The count is a running total, so the difference around the call is what this call laid out.
    const quint64 before = StageTextLayout::laidOutCharacters();
    // For a cell of 400 × 100 at size 50 the scale is 0.5: lines are broken at 800 and followed
    // down to a height of 200. One-line text gets no real width limit and is judged by its widest
    // line below.
    const StageTextLayout::Lines lines =
        measured(text, style).lines(style.oneLine ? kUnlimited : cell.width() / scale, cell.height() / scale);
    m_laidOutCharacters += StageTextLayout::laidOutCharacters() - before;
    // Incomplete lines mean that text was left over at the cell's height, so the size is too large
    // whatever the measured height says.
    return lines.complete && lines.height * scale <= cell.height() && lines.widest * scale <= cell.width();
}

QString StageOutputView::shownText(const QString& text, double size, const QSizeF& cell, const TextStyle& style)
{
    const double scale = size / kReferenceSize;
    const quint64 before = StageTextLayout::laidOutCharacters();
    const StageTextLayout::Lines lines =
        measured(text, style)
            .lines(style.oneLine ? kUnlimited : cell.width() / scale, TextReach::reach(cell.height()) / scale);
    m_laidOutCharacters += StageTextLayout::laidOutCharacters() - before;
    // Complete text comes back as it is; otherwise it is cut after the characters that were laid
    // out.
    return lines.complete ? text : text.left(lines.length);
}

double StageOutputView::fittedSize(const QString& text, const QSizeF& cell, const TextStyle& style)
{
    // The key holds what can change the size. Centring is missing because it only moves the text.
    const TextKey key{text, number(cell.width()) + u'x' + number(cell.height()) + u'|' +
                                QString::number(int(style.weight)) + u'|' + boolText(style.monospacedDigits) + u'|' +
                                boolText(style.oneLine) + u'|' + number(style.smallestSize)};
    const auto cached = m_fittedSizes.constFind(key);
    if (cached != m_fittedSizes.constEnd())
        return *cached;

    // Starts from the cell's height but never below the smallest size: a cell 10 high with a
    // smallest size of 24 gives 24, and the text is clipped.
    const double largest = std::max(cell.height(), style.smallestSize);
    double size = largest;
    if (!fits(text, largest, cell, style)) {
        // Text that does not fit even at the smallest size is drawn at it, clipped.
        double low = style.smallestSize;
        double high = largest;
        // Twelve halvings narrow a range of 24 to 600 to 576 / 4096, about 0.14 pixels, which is
        // finer than the whole pixels fontFor() uses.
        for (int step = 0; step < 12; ++step) {
            const double middle = (low + high) / 2;
            if (fits(text, middle, cell, style))
                low = middle;
            else
                high = middle;
        }
        // Only low is known to fit, or is the smallest size; middle and high may be too large.
        size = low;
    }
    // The clock brings a new text every second, so the cache needs a limit. Emptying it costs only
    // new searches.
    if (m_fittedSizes.size() >= fittedSizeLimit)
        m_fittedSizes.clear();
    m_fittedSizes.insert(key, size);
    return size;
}

void StageOutputView::drawFittedText(QPainter& painter, const QUuid& widget, const QString& text, const QColor& colour,
                                     const QRectF& cell, const TextStyle& style)
{
    if (text.isEmpty() || cell.width() <= 0 || cell.height() <= 0)
        return;
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Holds all that changes the pixels, colour and device scale included, so a countdown that
    // turns orange is drawn anew. The font size is missing because it follows from the rest.
    const TextKey key{
        text, number(cell.width()) + u'x' + number(cell.height()) + u'|' + QString::number(int(style.weight)) + u'|' +
                  boolText(style.centred) + boolText(style.monospacedDigits) + boolText(style.oneLine) + u'|' +
                  number(style.smallestSize) + u'|' + colour.name(QColor::HexArgb) + u'|' + number(scale)};
    // One image is kept per widget. A widget seen for the first time gets an empty entry here,
    // which the null image test sends on to be drawn.
    DrawnText& drawn = m_drawnTexts[widget];
    if (drawn.key != key || drawn.image.isNull()) {
        const double size = fittedSize(text, cell.size(), style);
        const QFont font = fontFor(size, style);
        // What does not fit at the smallest size is drawn from the top and
        // clipped at the cell: only its beginning is laid out to be drawn.
        const QString shown = shownText(text, size, cell.size(), style);
        const int flags = textFlags(style);
        // Rounded up so that no part of a pixel is lost at the edge: 100.3 at a scale of 1.5 is
        // 150.45 and gives 151.
        const QSize pixels(std::max(1, int(std::ceil(cell.width() * scale))),
                           std::max(1, int(std::ceil(cell.height() * scale))));
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter starts, so that it draws in the cell's units and not in device
        // pixels.
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter ink(&image);
        ink.setRenderHint(QPainter::Antialiasing);
        ink.setRenderHint(QPainter::TextAntialiasing);
        ink.setFont(font);
        ink.setPen(colour);
        double top = 0;
        if (style.centred) {
            const QRectF needed = QFontMetricsF(font).boundingRect(
                QRectF(0, 0, style.oneLine ? kUnlimited : cell.width(), kUnlimited), flags, shown);
            // Text 120 high in a cell of 200 starts at 40. Text taller than the cell would give a
            // negative start; it begins at 0 instead and loses only its end.
            top = std::max(0.0, (cell.height() - needed.height()) / 2);
            m_laidOutCharacters += quint64(shown.size());
        }
        // Clipped at the cell: what does not fit at the smallest size is cut.
        ink.drawText(QRectF(0, top, cell.width(), cell.height()), flags, shown);
        m_laidOutCharacters += quint64(shown.size());
        // Ended before the image is stored, because copying a QImage that is still being painted
        // on copies all its pixels.
        ink.end();
        drawn = {key, image};
    }
    painter.drawImage(cell.topLeft(), drawn.image);
}

void StageOutputView::drawPicture(QPainter& painter, const QImage& image, const QRectF& cell, const QColor& frame)
{
    if (image.isNull())
        return;
    QRectF target = cell;
    if (image.width() > 0 && image.height() > 0 && cell.width() > 0 && cell.height() > 0) {
        // The smaller ratio keeps the whole picture visible: 1920 × 1080 in a cell of 800 × 600
        // becomes 800 × 450, centred with 75 free above and below.
        const double scale = std::min(cell.width() / image.width(), cell.height() / image.height());
        const QSizeF size(image.width() * scale, image.height() * scale);
        target = QRectF(cell.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    // Restored at the end, so the pen, brush and hint set here do not reach the next widget.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.setPen(QPen(frame, 4));
    painter.setBrush(Qt::NoBrush);
    // A pen 4 wide reaches 2 to either side of its line, so moving the line in by 2 keeps the
    // frame inside the picture.
    painter.drawRect(target.adjusted(2, 2, -2, -2));
    painter.restore();
}

// MARK: drawing

void StageOutputView::paint(QPainter* painter)
{
    const QRectF bounds = boundingRect();
    painter->fillRect(bounds, Qt::black);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Read once per paint, so the clock, the countdown and its colour agree on the moment.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    // Texts of widgets that left the layout are not kept.
    for (auto it = m_drawnTexts.begin(); it != m_drawnTexts.end();) {
        const bool present = std::any_of(m_feed.layout.widgets.cbegin(), m_feed.layout.widgets.cend(),
                                         [&](const StageLayout::Widget& w) { return w.id == it.key(); });
        // erase() returns the next entry, which is why the loop header does not advance.
        it = present ? std::next(it) : m_drawnTexts.erase(it);
    }

    if (const std::optional<QRectF> layer = captureRect() ? captureRect() : previewRect()) {
        // Undoes the border taken off in placeLayers(), giving the host cell again.
        const QRectF host = layer->adjusted(-kLayerBorder, -kLayerBorder, kLayerBorder, kLayerBorder);
        painter->setPen(QPen(kSystemRed, kLayerBorder));
        // Half the pen width inwards, so the line fills exactly the strip between the host cell's
        // edge and the layer.
        painter->drawRect(host.adjusted(kLayerBorder / 2, kLayerBorder / 2, -kLayerBorder / 2, -kLayerBorder / 2));
    }

    for (const StageLayout::Widget& widget : m_feed.layout.widgets) {
        const QRectF cell = insetCell(widget.frame, bounds);
        if (!isDrawable(cell))
            continue;
        const Kind kind = widget.kind();
        const TextStyle style = styleOf(kind);
        switch (kind) {
        case Kind::currentLyric:
        case Kind::nextLyric: {
            // An empty panel matches neither case below, so its cell stays black, with room for a
            // layer in the current one.
            const StagePanel& panel = kind == Kind::currentLyric ? m_feed.current : m_feed.next;
            if (panel.kind == StagePanel::Kind::text)
                drawFittedText(*painter, widget.id, panel.text, StageLayoutKinds::textColour(kind), cell, style);
            else if (panel.kind == StagePanel::Kind::picture)
                drawPicture(*painter, panel.picture, cell, kind == Kind::currentLyric ? kSystemRed : kSystemGreen);
            break;
        }
        case Kind::clock:
            drawFittedText(*painter, widget.id, m_feed.clock.stageClockText(now), StageLayoutKinds::textColour(kind),
                           cell, style);
            break;
        case Kind::countdown:
            // When there is no countdown text a dash is drawn, so the widget does not look
            // missing.
            drawFittedText(*painter, widget.id, m_feed.clock.countdownText(now, false).value_or(QStringLiteral("—")),
                           countdownColour(m_feed.clock, now), cell, style);
            break;
        case Kind::notes:
            drawFittedText(*painter, widget.id, m_feed.notes, StageLayoutKinds::textColour(kind), cell, style);
            break;
        case Kind::message:
            drawFittedText(*painter, widget.id, m_feed.message, StageLayoutKinds::textColour(kind), cell, style);
            break;
        case Kind::unsupported:
            break;
        }
    }
    // Drawn last so that it lies over the widgets.
    m_escape->draw(*painter);
}

// MARK: window, geometry and pointer

void StageOutputView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // The clock ticks only while the view is in a window. Placing the layers here also makes the
    // preview that had to wait for one.
    if (value.window) {
        if (!m_clockTimer.isActive())
            m_clockTimer.start();
        if (placeLayers())
            redraw();
    } else {
        m_clockTimer.stop();
    }
}

void StageOutputView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Without a window a ratio of 2 is assumed, as for a high-density screen.
    m_escape->layout(QRectF(QPointF(0, 0), newGeometry.size()), window() ? window()->devicePixelRatio() : 2.0);
    // The host cell is worked out from the item's bounds, so each resize moves and resizes the
    // layers too.
    if (placeLayers())
        redraw();
}

void StageOutputView::hoverMoveEvent(QHoverEvent* event)
{
    m_escape->pointerMoved(event->position());
}

void StageOutputView::mousePressEvent(QMouseEvent* event)
{
    // Only a press on the escape button is taken. Any other is ignored and so goes on to the item
    // underneath.
    if (m_escape->isPress(event->position())) {
        event->accept();
        if (onRequestStop)
            onRequestStop();
        return;
    }
    event->ignore();
}

} // namespace vesperon

#include "moc_StageOutputView.cpp"
