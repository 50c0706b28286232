#pragma once

#include <SongKit/Text/TextStyle.h>

#include <QString>

namespace vesperon {

// A run of text in one style.
struct StyledRun {
    QString text;
    TextStyle style;

    bool operator==(const StyledRun&) const = default;
};

} // namespace vesperon
