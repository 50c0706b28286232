/*
 * Paints the stage monitor and decides when it has to be painted again. The setters and a
 * one-second timer store new values and call redraw(), which counts the request and schedules it;
 * paint() later works from those stored values. Positions and font sizes derive from a grid of 12
 * columns and 8 rows laid over the item. The escape button is an object of its own: this view
 * passes it the geometry and the pointer position, asks it whether a press is its own, and lets it
 * draw itself.
 */
#include "StageOutputView.h"

#include <RenderKit/OutputEscapeButton.h>

#include <QDateTime>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>

namespace vesperon {

namespace {

constexpr int kColumns = 12;
constexpr int kRows = 8;

// A span of cells in item coordinates. On a 1920 x 1080 item one cell is 160 x 135, so column 8,
// row 5, 4 wide and 3 high gives x 1280, y 675, 640 x 405.
QRectF cell(const QRectF& bounds, int column, int row, int width, int height)
{
    const double w = bounds.width() / kColumns;
    const double h = bounds.height() / kRows;
    return QRectF(bounds.x() + column * w, bounds.y() + row * h, width * w, height * h);
}

// The largest font (of a few steps) at which the text fits the box, wrapped.
QFont fittedFont(const QString& text, const QRectF& box, double startSize)
{
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setWeight(QFont::DemiBold);
    // Each step is 15 percent smaller: from 100 the sizes tried are 100, 85, 72 (72.25 cut to an
    // int) and so on. A start below 12 skips the loop.
    for (double size = startSize; size >= 12; size *= 0.85) {
        font.setPixelSize(int(size));
        const QRectF needed = QFontMetricsF(font).boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, text);
        if (needed.width() <= box.width() && needed.height() <= box.height())
            return font;
    }
    // No step fitted: 12 is the floor, even if the text is still larger than the box.
    font.setPixelSize(12);
    return font;
}

void drawPanel(QPainter& painter, const StagePanel& panel, const QRectF& box, double startSize, const QColor& color)
{
    switch (panel.kind) {
    case StagePanel::Kind::empty:
        return;
    case StagePanel::Kind::text:
        painter.setPen(color);
        painter.setFont(fittedFont(panel.text, box, startSize));
        painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, panel.text);
        return;
    case StagePanel::Kind::picture: {
        // Fits the picture inside the box with its proportions kept, then centres it: 640 x 360 in
        // a box of 1872 x 639 becomes 1136 x 639, with equal margins left and right.
        const QSizeF size = QSizeF(panel.picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, panel.picture);
        return;
    }
    }
}

} // namespace

StageOutputView::StageOutputView(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_escape(std::make_unique<OutputEscapeButton>())
{
    setFillColor(Qt::black);
    // Opaque painting skips blending with what lies behind; the black fill covers the areas that
    // paint() leaves untouched.
    setOpaquePainting(true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Calls update() and not redraw(), so changes of the button do not count in redrawCount().
    connect(m_escape.get(), &OutputEscapeButton::changed, this, [this] { update(); });
    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, &StageOutputView::tick);
    m_clockTimer.start();
    // Set before the first tick, so that the first paint has a text and the tick has something to
    // compare with.
    m_shownClockText = clockText();
}

StageOutputView::~StageOutputView() = default;

void StageOutputView::redraw()
{
    ++m_redraws;
    update();
}

void StageOutputView::setContent(const StageContent& content)
{
    // Pictures compare by cache key: a copy sharing the same image data is equal, a separately
    // made image with the same pixels is not.
    if (content == m_content)
        return;
    m_content = content;
    redraw();
}

void StageOutputView::setClock(const ClockState& clock)
{
    if (clock == m_clock)
        return;
    m_clock = clock;
    // Taken now, as paint() shows the stored text; otherwise the new clock could wait up to a
    // second for the next tick.
    m_shownClockText = clockText();
    redraw();
}

void StageOutputView::setShowsCapture(bool shows)
{
    if (shows == m_showsCapture)
        return;
    m_showsCapture = shows;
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

QString StageOutputView::clockText() const
{
    return m_clock.stageClockText(QDateTime::currentDateTime());
}

void StageOutputView::tick()
{
    // Only a new text is drawn.
    const QString text = clockText();
    if (text == m_shownClockText)
        return;
    m_shownClockText = text;
    redraw();
}

void StageOutputView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The button is laid out in item coordinates, from 0,0, the same ones the pointer events use.
    // Until the item is in a window, a pixel ratio of 2.0 is assumed.
    m_escape->layout(QRectF(QPointF(0, 0), newGeometry.size()), window() ? window()->devicePixelRatio() : 2.0);
}

void StageOutputView::hoverMoveEvent(QHoverEvent* event)
{
    m_escape->pointerMoved(event->position());
}

void StageOutputView::mousePressEvent(QMouseEvent* event)
{
    // A press is taken only on the button and with a handler set; any other is ignored, so that Qt
    // can offer it to items beneath.
    if (m_escape->isPress(event->position()) && onRequestStop) {
        event->accept();
        onRequestStop();
        return;
    }
    event->ignore();
}

void StageOutputView::paint(QPainter* painter)
{
    const QRectF bounds = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const double rowHeight = bounds.height() / kRows;

    // The inner margins of 12 on either side of the row 5 border add up to 24, the same as the
    // outer margins.
    const QRectF current = cell(bounds, 0, 0, 12, 5).adjusted(24, 24, -24, -12);
    drawPanel(*painter, m_content.current, current, rowHeight * 1.2, Qt::white);
    drawPanel(*painter, m_content.next, cell(bounds, 0, 5, 8, 3).adjusted(24, 12, -12, -24), rowHeight * 0.8,
              QColor(170, 170, 170));

    QFont clockFont(QStringLiteral("Noto Sans CJK KR"));
    clockFont.setWeight(QFont::Bold);
    clockFont.setPixelSize(int(rowHeight * 1.1));
    painter->setFont(clockFont);
    painter->setPen(QColor(255, 214, 10));
    // The stored text, not a fresh one, so that tick() compares with what is really on the screen.
    painter->drawText(cell(bounds, 8, 5, 4, 3), Qt::AlignCenter, m_shownClockText);

    // Drawn after the panels, so the band covers the top row of the current panel while there is a
    // message.
    if (!m_content.message.isEmpty()) {
        const QRectF band(bounds.x(), bounds.y(), bounds.width(), rowHeight);
        painter->fillRect(band, QColor(200, 30, 30));
        painter->setPen(Qt::white);
        painter->setFont(fittedFont(m_content.message, band.adjusted(24, 4, -24, -4), rowHeight * 0.6));
        painter->drawText(band.adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, m_content.message);
    }
    // Last, so that neither the panels nor the band cover the button.
    m_escape->draw(*painter);
}

} // namespace vesperon

#include "moc_StageOutputView.cpp"
