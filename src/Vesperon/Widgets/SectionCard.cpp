/*
 * Builds a header row above one content widget and paints the card behind both. The optional
 * m_expanded is the whole state: without a value the card is fixed and has no toggle button.
 * Clicks on the button or the header end in toggle(), which alone emits expandedChanged(), while
 * setExpanded() changes the state silently. Both, like setContent(), finish in showState(), which
 * brings arrow and content in line with the state.
 */
#include "SectionCard.h"

#include "AppPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {
namespace {

// Starts hidden, because a layout gives a hidden widget neither room nor spacing: an unused slot
// leaves no gap in the header.
QWidget* slot(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    holder->hide();
    return holder;
}

// Deletes whatever the slot held before it adds the new widget, so a caller must not use the
// former one afterwards. Null empties the slot and hides it again.
void fill(QWidget* holder, QWidget* widget)
{
    QLayout* layout = holder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (widget)
        layout->addWidget(widget);
    holder->setVisible(widget != nullptr);
}

} // namespace

SectionCard::SectionCard(const QString& title, const QIcon& symbol, std::optional<bool> expanded, QWidget* parent)
    : QWidget(parent), m_expanded(expanded)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(10, 10, 10, 10);
    m_column->setSpacing(8);

    m_header = new QWidget(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, expanded ? 4 : 0, 0, expanded ? 4 : 0);
    row->setSpacing(6);

    // Tests whether there is a value, not what it is: a card that starts closed, with false, gets
    // its button too.
    if (expanded) {
        // The whole header row flips the card: the chevron button stands for it.
        m_toggle = new QToolButton(m_header);
        m_toggle->setAutoRaise(true);
        m_toggle->setFixedWidth(14);
        m_toggle->setObjectName(QStringLiteral("sectionCardToggle"));
        connect(m_toggle, &QToolButton::clicked, this, &SectionCard::toggle);
        row->addWidget(m_toggle);
    }
    auto* icon = new QLabel(m_header);
    icon->setPixmap(symbol.pixmap(14, 14));
    icon->setVisible(!symbol.isNull());
    row->addWidget(icon);
    m_title = new QLabel(title, m_header);
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    row->addWidget(m_title);
    m_accessorySlot = slot(m_header);
    row->addWidget(m_accessorySlot);
    row->addStretch(1);
    m_trailingSlot = slot(m_header);
    row->addWidget(m_trailingSlot);
    m_column->addWidget(m_header);
    // The whole header row flips a collapsible card; what the trailing
    // widget takes never reaches the row.
    m_header->installEventFilter(this);
    showState();
}

bool SectionCard::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on the title and the symbol arrive here as well, since plain labels leave them to
    // their parent. The toggle button handles its own, so one click never flips the card twice.
    if (watched == m_header && event->type() == QEvent::MouseButtonPress && isCollapsible() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SectionCard::setContent(QWidget* content)
{
    // The card owns its content: replacing it deletes the former widget, which also takes it out
    // of the column.
    if (m_content)
        delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        m_column->addWidget(content);
    }
    // New content follows the present state at once, so it stays hidden in a closed card.
    showState();
}

void SectionCard::setAccessory(QWidget* accessory)
{
    fill(m_accessorySlot, accessory);
}

void SectionCard::setTrailing(QWidget* trailing)
{
    fill(m_trailingSlot, trailing);
}

void SectionCard::setExpanded(bool expanded)
{
    if (!m_expanded || *m_expanded == expanded)
        return;
    m_expanded = expanded;
    showState();
}

QString SectionCard::title() const
{
    return m_title->text();
}

void SectionCard::toggle()
{
    if (!m_expanded)
        return;
    // The star matters: it negates the value held, whereas !m_expanded would only ask whether
    // there is one.
    m_expanded = !*m_expanded;
    showState();
    // Sent last, so a receiver that hands the same value back to setExpanded() finds nothing to
    // change.
    emit expandedChanged(*m_expanded);
}

void SectionCard::showState()
{
    if (m_toggle)
        m_toggle->setArrowType(isExpanded() ? Qt::DownArrow : Qt::RightArrow);
    if (m_content) {
        // Hidden content gives up its room in the column, which leaves the header alone to set the
        // card's height.
        m_content->setVisible(isExpanded());
        m_content->setContentsMargins(0, isCollapsible() ? 2 : 0, 0, 0);
    }
}

void SectionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is stroked inside the card's edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 8, 8);
    painter.fillPath(shape, AppPalette::cardFill());
    // A pen of 1 reaches half a pixel to either side of the path: on a card 200 wide the path runs
    // from 0.5 to 199.5 and the stroke covers 0 to 200 without being clipped.
    painter.setPen(QPen(AppPalette::hairline(), 1));
    painter.drawPath(shape);
}

} // namespace vesperon

#include "moc_SectionCard.cpp"
