/*
 * Shows caption words over a plain key colour, with an escape button that can ask for the output
 * to stop. Two word pictures lie on top of each other, and m_front says which of them is current.
 * Changes of text, style, size or window end in redraw(), which paints the words into an image and
 * either swaps it in at once or crossfades to the other picture. The button keeps its own layout,
 * so pointer positions and its frame are shifted between that layout and this view.
 */
#include "BroadcastOutputView.h"

#include <OutputKit/Outputs/OpacityFade.h>
#include <OutputKit/Outputs/PictureItem.h>

#include <RenderKit/Outputs/OutputEscapeButton.h>

#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace vesperon {

BroadcastOutputView::BroadcastOutputView(QQuickItem* parent) : QQuickItem(parent)
{
    // The view paints nothing itself; its child items do. Siblings stack in the order they are
    // created, so the background comes first and the escape button's picture last, on top of the
    // words.
    setFlag(ItemHasContents, false);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);

    m_background = new PictureItem(this);
    m_background->setFillColor(BroadcastStyle::keyColor(m_style.key));
    for (int i = 0; i < 2; ++i) {
        m_words[i] = new PictureItem(this);
        m_words[i]->setOpacity(i == m_front ? 1 : 0);
        m_fades[i] = new OpacityFade(m_words[i]);
    }
    m_escapeItem = new PictureItem(this);
    m_escapeItem->setVisible(false);
    m_escapeButton = new OutputEscapeButton(this);
    connect(m_escapeButton, &OutputEscapeButton::changed, this, &BroadcastOutputView::drawEscapeButton);
}

BroadcastOutputView::~BroadcastOutputView()
{
    // The fades work on the word pictures, so they go while those still exist; child items are
    // deleted later, in the base destructor.
    delete m_fades[0];
    delete m_fades[1];
}

std::optional<CaptionLayout> BroadcastOutputView::layoutText(const QString& text, BroadcastStyle::Position position,
                                                             BroadcastStyle::Size size, double width, double height)
{
    return CaptionLayout::make(text, position, size, width, height);
}

void BroadcastOutputView::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A duration of zero takes the immediate path, even with fading switched on.
    redraw(m_fadesTextChanges && m_crossfadeDuration > 0);
}

void BroadcastOutputView::setStyle(const BroadcastStyle& style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_background->setFillColor(BroadcastStyle::keyColor(style.key));
    // The background colour has already changed at once, so the words change with it and do not
    // fade.
    redraw(false);
}

double BroadcastOutputView::pixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 2.0;
}

QImage BroadcastOutputView::drawWords() const
{
    const double ratio = pixelRatio();
    // An item of 960 × 540 at ratio 2 gets a picture of 1920 × 1080 pixels. The painter is scaled
    // by the same ratio, so the layout keeps working in item units.
    const QSize pixels = (size() * ratio).toSize();
    if (pixels.isEmpty())
        return {};
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const auto layout = layoutText(m_text, m_style.position, m_style.size, width(), height());
    // Without a layout the picture stays transparent, which clears the words on screen.
    if (layout) {
        QPainter painter(&picture);
        painter.scale(ratio, ratio);
        layout->drawText(painter, layout->rectFromTop(height()));
    }
    picture.setDevicePixelRatio(ratio);
    return picture;
}

void BroadcastOutputView::redraw(bool fade)
{
    ++m_drawCount;
    const QImage words = drawWords();
    if (!fade) {
        // Zero-length fades also settle a crossfade that is still under way, so old words cannot
        // linger on the back picture.
        m_fades[1 - m_front]->fadeTo(0, 0);
        m_words[1 - m_front]->setImage({});
        m_words[m_front]->setImage(words);
        m_fades[m_front]->fadeTo(1, 0);
        return;
    }
    // The new words come up on the back picture while the old ones go.
    const int back = 1 - m_front;
    // If a crossfade is still running, the back picture is the one on its way out, and its old
    // words are replaced here.
    m_words[back]->setImage(words);
    // The duration is in seconds: 0.25 becomes 250 ms.
    const int durationMs = int(std::lround(m_crossfadeDuration * 1000));
    m_fades[back]->fadeTo(1, durationMs);
    m_fades[m_front]->fadeTo(0, durationMs);
    // Switched as the fade starts, not when it ends, so a further change already treats the new
    // words as current.
    m_front = back;
}

bool BroadcastOutputView::showsEscapeControl() const
{
    return m_escapeButton->isEnabled();
}

void BroadcastOutputView::setShowsEscapeControl(bool shows)
{
    m_escapeButton->setEnabled(shows);
}

double BroadcastOutputView::plateOffset() const
{
    // The plate's layout puts it 18 points below the top; here it sits 18
    // points above the bottom.
    return height() - 2 * OutputEscapeButton::edgeInset - OutputEscapeButton::plateHeight;
}

// The inverse of the shift in escapeControlFrame(); the two must stay matched, or presses miss the
// plate that is drawn.
QPointF BroadcastOutputView::toPlateLayout(const QPointF& point) const
{
    return point - QPointF(0, plateOffset());
}

QRectF BroadcastOutputView::escapeControlFrame() const
{
    return m_escapeButton->plateFrame().translated(0, plateOffset());
}

void BroadcastOutputView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move leaves the pictures valid, so nothing is drawn again.
    if (newGeometry.size() == oldGeometry.size())
        return;
    for (QQuickItem* layer : {static_cast<QQuickItem*>(m_background), static_cast<QQuickItem*>(m_words[0]),
                              static_cast<QQuickItem*>(m_words[1])})
        layer->setSize(newGeometry.size());
    // The button is laid out before it is drawn, since drawEscapeButton() reads its plate frame.
    m_escapeButton->layout(QRectF(QPointF(0, 0), newGeometry.size()), pixelRatio());
    drawEscapeButton();
    redraw(false);
}

void BroadcastOutputView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Pictures are drawn at the window's pixels; a new window may have others.
    if (change == ItemSceneChange && value.window && !size().isEmpty()) {
        m_escapeButton->layout(QRectF(QPointF(0, 0), size()), pixelRatio());
        drawEscapeButton();
        redraw(false);
    }
}

void BroadcastOutputView::drawEscapeButton()
{
    if (!m_escapeButton->isVisible()) {
        m_escapeItem->setVisible(false);
        return;
    }
    const QRectF shown = escapeControlFrame();
    // Position and size are set again on each drawing because the plate's place depends on the
    // view's height.
    m_escapeItem->setPosition(shown.topLeft());
    m_escapeItem->setSize(shown.size());
    m_escapeItem->setImage(m_escapeButton->picture(pixelRatio()));
    m_escapeItem->setVisible(true);
}

void BroadcastOutputView::hoverMoveEvent(QHoverEvent* event)
{
    if (m_escapeButton->isVisible())
        m_escapeButton->pointerMoved(toPlateLayout(event->position()));
    QQuickItem::hoverMoveEvent(event);
}

void BroadcastOutputView::mousePressEvent(QMouseEvent* event)
{
    if (m_escapeButton->isPress(toPlateLayout(event->position()))) {
        event->accept();
        if (onRequestStop)
            onRequestStop();
        return;
    }
    // Presses outside the plate are left for whatever lies beneath the view.
    event->ignore();
}

} // namespace vesperon

#include "moc_BroadcastOutputView.cpp"
