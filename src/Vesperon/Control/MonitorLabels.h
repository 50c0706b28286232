#pragma once

#include <QColor>
#include <QLabel>

namespace vesperon {

// The small text styles the monitor column and the output bar share.
namespace MonitorLabels {

enum class Size { headline, caption, caption2, callout };

QLabel* label(const QString& text, Size size, QWidget* parent, const QString& objectName = {});
void setColor(QLabel* label, const QColor& color);
void setBold(QLabel* label, QFont::Weight weight);
QColor orange();
QColor red();
QColor green();
QColor tertiary();

} // namespace MonitorLabels
} // namespace vesperon
