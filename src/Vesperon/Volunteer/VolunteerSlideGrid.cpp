/*
 * Lays slide cards out in a grid, paints them and turns a click back into a card index. The layout
 * follows from the widget's width alone: columnsFor() and cardWidthFor() settle it, and cardRect()
 * gives the rectangles that painting, clicks and the scrolling in VolunteerView share, so what is
 * drawn and what is hit stay the same. Since the height depends on the width and the number of
 * cards, setCards() and resizeEvent() notify the layout when it may have changed.
 */
#include "VolunteerSlideGrid.h"

#include "VolunteerColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vesperon {

namespace {
constexpr int kMargin = 14;
constexpr int kGap = 12;
constexpr int kMinCardWidth = 250;
constexpr int kCardHeight = 138;
constexpr int kPadding = 12;

QFont sized(int pixels, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}
} // namespace

VolunteerSlideGrid::VolunteerSlideGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("volunteerSlideGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The scroll area that resizes the grid goes by this flag of the size policy when it decides
    // to ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Runs on each refresh of the view, so an equal list costs no repaint. Other contents only
// repaint; another number of cards can change the rows and with them the height, so the layout is
// asked again as well.
void VolunteerSlideGrid::setCards(QList<VolunteerScreen::SlideCard> cards)
{
    if (cards == m_cards)
        return;
    const bool countChanged = cards.size() != m_cards.size();
    m_cards = std::move(cards);
    if (countChanged)
        updateGeometry();
    update();
}

// The last column needs no gap after it, so one gap is added to the room and each column then
// costs 250 + 12. A width of 800 gives 784 / 262 = 2 columns, 802 gives 786 / 262 = 3. At least 1
// is returned, which the divisions by the result rely on.
int VolunteerSlideGrid::columnsFor(int width) const
{
    return std::max(1, (width - 2 * kMargin + kGap) / (kMinCardWidth + kGap));
}

// Shares out what margins and gaps leave: 800 wide with 2 columns gives (772 - 12) / 2 = 380. In a
// widget too narrow for one full card the single column shrinks below the minimum width, but not
// below 1.
int VolunteerSlideGrid::cardWidthFor(int width) const
{
    const int columns = columnsFor(width);
    return std::max(1, (width - 2 * kMargin - kGap * (columns - 1)) / columns);
}

int VolunteerSlideGrid::columnCount() const
{
    return columnsFor(width());
}

int VolunteerSlideGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Rounds up: 7 cards in 2 columns make (7 + 1) / 2 = 4 rows, so the height is 28 + 4 * 138 + 3
    // * 12 = 616. No cards make 0 rows and leave the two margins.
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    return 2 * kMargin + rows * kCardHeight + std::max(0, rows - 1) * kGap;
}

QSize VolunteerSlideGrid::sizeHint() const
{
    // The hint is one column at its minimum width.
    return QSize(2 * kMargin + kMinCardWidth, heightForWidth(2 * kMargin + kMinCardWidth));
}

QRect VolunteerSlideGrid::cardRect(int index) const
{
    if (index < 0 || index >= m_cards.size())
        return {};
    const int columns = columnCount();
    const int cardWidth = cardWidthFor(width());
    // The grid is centred when the columns leave room over.
    const int used = columns * cardWidth + (columns - 1) * kGap;
    const int left = (width() - used) / 2;
    // Cards fill row by row: in 3 columns, index 4 is row 1, column 1, so its top is 14 + 150 =
    // 164.
    const int row = index / columns;
    const int column = index % columns;
    return QRect(left + column * (cardWidth + kGap), kMargin + row * (kCardHeight + kGap), cardWidth, kCardHeight);
}

void VolunteerSlideGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void VolunteerSlideGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    const QFont header = sized(14, QFont::DemiBold);
    const QFont mark = sized(13, QFont::Black);
    const QFont body = sized(20, QFont::DemiBold);
    for (int i = 0; i < m_cards.size(); ++i) {
        const QRect rect = cardRect(i);
        if (!rect.intersects(exposed))
            continue;
        const VolunteerScreen::SlideCard& card = m_cards.at(i);
        QColor fill = VolunteerColors::panel();
        QColor border = VolunteerColors::line();
        qreal borderWidth = 1;
        // A card that is both live and next is shown as live, here and in the mark below.
        if (card.isLive) {
            fill = VolunteerColors::red();
            fill.setAlphaF(0.22f);
            border = VolunteerColors::red();
            borderWidth = 4;
        } else if (card.isNext) {
            border = VolunteerColors::green();
            borderWidth = 4;
        }
        QPainterPath shape;
        // The pen is centred on the path, so the path is pulled in by half its width; a 4-pixel
        // border then stays inside the card's rectangle.
        shape.addRoundedRect(
            QRectF(rect).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), 12, 12);
        // The live fill is translucent, so the panel colour goes underneath first.
        painter.fillPath(shape, VolunteerColors::panel());
        painter.fillPath(shape, fill);
        painter.setPen(QPen(border, borderWidth));
        painter.drawPath(shape);

        const QRect inner = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        // Header: group colour bar, number and group name, then the mark.
        QPainterPath bar;
        bar.addRoundedRect(QRectF(inner.left(), inner.top(), 5, 16), 2, 2);
        painter.fillPath(bar, card.groupColor.isValid() ? card.groupColor : VolunteerColors::line());
        QString markText;
        QColor markColor;
        if (card.isLive) {
            markText = QStringLiteral("지금");
            markColor = VolunteerColors::red();
        } else if (card.isNext) {
            markText = QStringLiteral("다음");
            markColor = VolunteerColors::green();
        }
        int markWidth = 0;
        if (!markText.isEmpty()) {
            painter.setFont(mark);
            markWidth = painter.fontMetrics().horizontalAdvance(markText) + 16;
            const QRectF capsule(inner.right() - markWidth, inner.top(), markWidth, 19);
            QPainterPath pill;
            pill.addRoundedRect(capsule, 9.5, 9.5);
            painter.fillPath(pill, markColor);
            painter.setPen(Qt::black);
            painter.drawText(capsule, Qt::AlignCenter, markText);
        }
        painter.setFont(header);
        painter.setPen(VolunteerColors::dimText());
        const QString title = card.groupName.isEmpty()
                                  ? QString::number(card.number)
                                  : QString::number(card.number) + QStringLiteral("  ") + card.groupName;
        // The title gives way to the mark: a card 380 wide has 356 inside, and a mark of 50 leaves
        // 356 - 13 - 50 - 4 = 289 before the text is elided.
        const QRect titleRect(inner.left() + 13, inner.top(), inner.width() - 13 - markWidth - 4, 19);
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(title, Qt::ElideRight, titleRect.width()));

        painter.setFont(body);
        // 114 - 27 = 87 pixels remain below the header; drawText() clips longer text to them.
        const QRect textRect(inner.left(), inner.top() + 27, inner.width(), inner.height() - 27);
        if (card.text.isEmpty()) {
            painter.setPen(VolunteerColors::dimText());
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("(빈 화면)"));
        } else {
            painter.setPen(Qt::white);
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, card.text);
        }
    }
}

void VolunteerSlideGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Gaps and margins belong to no card, so a release there does nothing. The loop ends right
    // after onTap, whose handler may replace m_cards through setCards().
    for (int i = 0; i < m_cards.size(); ++i) {
        if (cardRect(i).contains(event->position().toPoint())) {
            if (onTap)
                onTap(i);
            return;
        }
    }
}

} // namespace vesperon

#include "moc_VolunteerSlideGrid.cpp"
