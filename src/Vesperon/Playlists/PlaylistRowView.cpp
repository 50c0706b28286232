/*
 * Lays out one row's labels and icons once, then restyles them as its marks change. The
 * constructor fills in what the entry fixes, such as number, title and kind, and ends in
 * applyMarks; later setMarks stores new marks and calls applyMarks again. Label fonts, colours and
 * visibility are set there, while paintEvent draws the background shapes from the same m_marks.
 * The click catcher lies over the labels and is resized with the row.
 */
#include "PlaylistRowView.h"

#include <Vesperon/Widgets/AppPalette.h>
#include <Vesperon/Widgets/ClickCatcher.h>
#include <Vesperon/Widgets/ProgramIcons.h>
#include <Vesperon/Widgets/StatusSymbol.h>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vesperon {

namespace {

constexpr int captionPx = 12;
constexpr int smallCaptionPx = 11;

void setPixelSize(QLabel* label, int px)
{
    QFont font = label->font();
    font.setPixelSize(px);
    label->setFont(font);
}

void setColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

PlaylistRowView::PlaylistRowView(const PlaylistStore::Item& item, int number, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_number(new QLabel(QString::number(number), this))
    , m_kind(new QLabel(this))
    , m_warning(new StatusSymbol(QStringLiteral("exclamationmark.triangle.fill"), StatusSymbol::orange(), 12, this))
    , m_title(new QLabel(this))
    , m_detail(new QLabel(this))
    , m_catcher(new ClickCatcher(this))
{
    setObjectName(QStringLiteral("playlistRow"));
    // The height stays at the size hint, which the sidebar's heightForRows multiplies by a row
    // count.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    // The outer 8 by 3 belongs to the row's clickable area, so rows touch; the
    // inner 6 by 2 to its tinted shape.
    layout->setContentsMargins(8 + 6, 3 + 2, 8 + 6, 3 + 2);
    layout->setSpacing(8);

    setPixelSize(m_number, captionPx);
    QFont digits = m_number->font();
    digits.setFamily(QStringLiteral("monospace"));
    digits.setPixelSize(captionPx);
    m_number->setFont(digits);
    m_number->setFixedWidth(18);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setColour(m_number, AppPalette::secondaryText().darker(130));
    layout->addWidget(m_number);

    // Both icons share this 14 px holder and applyMarks shows one at a time, so the title keeps
    // its place when the file goes missing.
    auto* icon = new QWidget(this);
    icon->setFixedWidth(14);
    auto* iconStack = new QHBoxLayout(icon);
    iconStack->setContentsMargins(0, 0, 0, 0);
    m_kind->setPixmap(ProgramIcons::icon(item.kind == PlaylistStore::Item::Kind::song
                                             ? QStringLiteral("music.note")
                                             : QStringLiteral("play.rectangle"))
                          .pixmap(12, 12));
    m_kind->setObjectName(QStringLiteral("kindIcon"));
    m_warning->setObjectName(QStringLiteral("missingIcon"));
    iconStack->addWidget(m_kind);
    iconStack->addWidget(m_warning);
    layout->addWidget(icon);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_title->setText(item.title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setMinimumWidth(1);
    // Ignored: a long title is cut off rather than widening the row.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_detail->setObjectName(QStringLiteral("rowDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setPixelSize(m_detail, smallCaptionPx);
    lines->addWidget(m_title);
    lines->addWidget(m_detail);
    layout->addLayout(lines, 1);

    m_catcher->canDrag = [] { return true; };
    // The icon holder was created after the catcher and would otherwise lie above it, keeping
    // presses on the icon from it.
    m_catcher->raise();
    // Called directly: setMarks would return early, as default marks equal the initial ones.
    applyMarks();
}

void PlaylistRowView::setMarks(const Marks& marks)
{
    // The sidebar's markRows sends marks to all rows at once, so those that stay the same skip the
    // restyling and repaint.
    if (marks == m_marks)
        return;
    m_marks = marks;
    applyMarks();
}

void PlaylistRowView::applyMarks()
{
    const Marks& marks = m_marks;
    m_kind->setVisible(!marks.isMissing);
    m_warning->setVisible(marks.isMissing);
    QFont font = m_title->font();
    font.setWeight(marks.isOpen ? QFont::DemiBold : QFont::Normal);
    m_title->setFont(font);
    setColour(m_title, marks.isMissing ? AppPalette::secondaryText() : palette().color(QPalette::WindowText));
    if (marks.isMissing) {
        m_detail->setText(QStringLiteral("파일 없음"));
        setColour(m_detail, StatusSymbol::orange());
    } else {
        m_detail->setText(m_item.note);
        setColour(m_detail, AppPalette::secondaryText());
    }
    // With the file present and no note the line is hidden, not left blank, so the row gets
    // shorter.
    m_detail->setVisible(marks.isMissing || !m_item.note.isEmpty());
    // The shapes are drawn by paintEvent, so a change of marks has to ask for a repaint.
    update();
}

void PlaylistRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_marks.isLanded) {
        painter.setBrush(palette().color(QPalette::Button));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Stays invalid when the row is neither open nor selected, which skips the tint. Open wins
    // over selected.
    QColor tint;
    if (m_marks.isOpen) {
        tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.16f);
    } else if (m_marks.isSelected) {
        tint = palette().color(QPalette::WindowText);
        tint.setAlphaF(0.10f);
    }
    if (tint.isValid()) {
        painter.setBrush(tint);
        // A row of 200 by 40 gets a shape of 184 by 34, starting at (8, 3).
        painter.drawRoundedRect(QRectF(rect()).adjusted(8, 3, -8, -3), 5, 5);
    }
}

void PlaylistRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The catcher is in no layout, so it has to follow the row's size by hand.
    m_catcher->setGeometry(rect());
}

void PlaylistRowView::contextMenuEvent(QContextMenuEvent* event)
{
    if (onMenu)
        onMenu(event->globalPos());
    // Accepted even without onMenu, so the click does not travel on to the parent.
    event->accept();
}

} // namespace vesperon

#include "moc_PlaylistRowView.cpp"
