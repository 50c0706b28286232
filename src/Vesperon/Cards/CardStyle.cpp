/*
 * Supplies the cards' shared colours, text sizes and ready-made labels. Sizes are scaled from the
 * application font and the text colours come from the palettes, so the cards follow the program's
 * look; the signal colours are fixed.
 */
#include "CardStyle.h"

#include <Vesperon/Widgets/AppPalette.h>

#include <QApplication>
#include <QLabel>
#include <QPalette>

namespace vesperon::CardStyle {

QColor orange()
{
    return QColor(255, 149, 0);
}

QColor red()
{
    return QColor(255, 59, 48);
}

QColor green()
{
    return QColor(52, 199, 89);
}

QColor primaryText()
{
    return QApplication::palette().color(QPalette::WindowText);
}

QColor secondaryText()
{
    return AppPalette::secondaryText();
}

QColor tertiaryText()
{
    // Sets the opacity to 60 percent outright; it does not multiply what the colour had.
    QColor colour = AppPalette::secondaryText();
    colour.setAlphaF(0.6f);
    return colour;
}

// Starts from the application font, not the widget's own, so repeated calls do not shrink the text
// further.
void setFont(QWidget* widget, Font font, bool semibold)
{
    QFont shown = QApplication::font();
    // A font sized in pixels reports -1 points, so 10 stands in. From 10, a headline is 10.5 and a
    // caption 8.5.
    const double base = shown.pointSizeF() > 0 ? shown.pointSizeF() : 10.0;
    switch (font) {
    case Font::headline:
        shown.setPointSizeF(base * 1.05);
        shown.setWeight(QFont::DemiBold);
        break;
    case Font::callout:
        shown.setPointSizeF(base * 0.95);
        break;
    case Font::caption:
        shown.setPointSizeF(base * 0.85);
        break;
    case Font::caption2:
        shown.setPointSizeF(base * 0.8);
        break;
    }
    if (semibold)
        shown.setWeight(QFont::DemiBold);
    widget->setFont(shown);
}

void setColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    // Skips an unchanged colour, as setPalette would make the label update for nothing.
    if (palette.color(QPalette::WindowText) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* label(const QString& text, Font font, const QColor& colour, QWidget* parent)
{
    auto* shown = new QLabel(text, parent);
    setFont(shown, font);
    setColour(shown, colour);
    return shown;
}

QLabel* stagedBadge(QWidget* parent)
{
    auto* badge = new QLabel(QStringLiteral("TAKE 대기"), parent);
    setFont(badge, Font::caption2);
    QFont bold = badge->font();
    bold.setBold(true);
    badge->setFont(bold);
    badge->setContentsMargins(5, 1, 5, 1);
    // The same green as green(), at 56 of 255, about 22 percent.
    badge->setStyleSheet(QStringLiteral("QLabel { background: rgba(52, 199, 89, 56); border-radius: 7px; }"));
    return badge;
}

} // namespace vesperon::CardStyle
