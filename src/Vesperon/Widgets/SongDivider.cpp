/*
 * Lays out a title label and a thin line in one row, with the font and colours settled once in the
 * constructor; the title is afterwards read back from the label itself.
 */
#include "SongDivider.h"

#include "AppPalette.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vesperon {

SongDivider::SongDivider(const QString& title, bool isOpen, QWidget* parent) : QWidget(parent), m_isOpen(isOpen)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(8);
    m_title = new QLabel(title, this);
    // Keeps a title that contains markup characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(false);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    m_title->setFont(font);
    const QColor primary = palette().color(QPalette::WindowText);
    QPalette colours = m_title->palette();
    colours.setColor(QPalette::WindowText, isOpen ? primary : AppPalette::secondaryText());
    m_title->setPalette(colours);
    row->addWidget(m_title);

    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A plain child widget does not paint its background unless told to; the faint Window colour
    // set below is what makes the line visible.
    rule->setAutoFillBackground(true);
    QColor faint = primary;
    faint.setAlphaF(0.2f);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, faint);
    rule->setPalette(rulePalette);
    // The only stretch in the row, so the line takes the width the title leaves.
    row->addWidget(rule, 1);
}

QString SongDivider::title() const
{
    return m_title->text();
}

} // namespace vesperon

#include "moc_SongDivider.cpp"
