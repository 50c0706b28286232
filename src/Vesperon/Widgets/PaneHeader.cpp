/*
 * Builds a pane's title bar once, in the constructor, as a row of symbol, title and trailing
 * widget above a hairline; painting adds only the background. The title label is also the sole
 * store of the text that title() returns.
 */
#include "PaneHeader.h"

#include "AppPalette.h"
#include "Hairline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vesperon {

PaneHeader::PaneHeader(const QString& title, const QIcon& symbol, QWidget* trailing, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, AppPalette::secondaryText());
    if (!symbol.isNull()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(symbol.pixmap(12, 12));
        row->addWidget(icon);
    }
    m_title = new QLabel(title, this);
    // Keeps a title containing markup characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setPalette(secondary);
    QFont font = m_title->font();
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    m_title->setFont(font);
    row->addWidget(m_title);
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing);
    // Joining the column gives the row its parent widget, so Qt makes the trailing widget a child
    // of the header, which then owns it.
    column->addLayout(row);
    column->addWidget(new Hairline(Hairline::Orientation::horizontal, this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString PaneHeader::title() const
{
    return m_title->text();
}

void PaneHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::cardFill());
}

} // namespace vesperon

#include "moc_PaneHeader.cpp"
