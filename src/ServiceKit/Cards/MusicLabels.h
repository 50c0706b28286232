#pragma once

#include <QString>

namespace vesperon::MusicLabels {

// The volume as a whole percentage, rounded down. The small allowance keeps
// values such as 0.29, whose double lies just below, from showing one less.
QString volumeText(double volume);
// "컷" for no fade, else the seconds with one decimal and "초".
QString fadeText(double seconds);
// "대기열 N곡".
QString queueTitle(int count);

} // namespace vesperon::MusicLabels
