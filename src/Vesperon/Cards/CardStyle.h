#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace vesperon::CardStyle {

// The marks the cards and tiles share: on air red (orange on the notice),
// waiting for TAKE green, warnings orange.
QColor orange();
QColor red();
QColor green();
QColor primaryText();
QColor secondaryText();
QColor tertiaryText();

enum class Font { headline, callout, caption, caption2 };
// A label in one of the named text sizes, coloured.
QLabel* label(const QString& text, Font font, const QColor& colour, QWidget* parent = nullptr);
void setColour(QLabel* label, const QColor& colour);
void setFont(QWidget* widget, Font font, bool semibold = false);
// "TAKE 대기" on a pale green capsule.
QLabel* stagedBadge(QWidget* parent = nullptr);

} // namespace vesperon::CardStyle
