/*
 * Creates labels in four fixed pixel sizes and recolours or reweights them through their own font
 * and palette, so a change stays with that label and its children. The colour functions supply the
 * status tints used with them.
 */
#include "MonitorLabels.h"

#include <Vesperon/Widgets/AppPalette.h>

namespace vesperon::MonitorLabels {

QLabel* label(const QString& text, Size size, QWidget* parent, const QString& objectName)
{
    auto* result = new QLabel(text, parent);
    if (!objectName.isEmpty())
        result->setObjectName(objectName);
    QFont font = result->font();
    // Only the headline sets a weight; the other sizes keep the one the label already has.
    switch (size) {
    case Size::headline:
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        break;
    case Size::caption:
        font.setPixelSize(11);
        break;
    case Size::caption2:
        font.setPixelSize(10);
        break;
    case Size::callout:
        font.setPixelSize(12);
        break;
    }
    result->setFont(font);
    return result;
}

void setColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void setBold(QLabel* label, QFont::Weight weight)
{
    QFont font = label->font();
    // Applies whatever weight is passed, so a caller can also ask for medium.
    font.setWeight(weight);
    label->setFont(font);
}

QColor orange()
{
    return QColor(255, 159, 10);
}

QColor red()
{
    return QColor(255, 69, 58);
}

QColor green()
{
    return QColor(48, 209, 88);
}

QColor tertiary()
{
    // Follows the palette's secondary text at 60 percent opacity.
    QColor color = AppPalette::secondaryText();
    color.setAlphaF(0.6);
    return color;
}

} // namespace vesperon::MonitorLabels
