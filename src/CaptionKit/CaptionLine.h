#pragma once

#include <QString>

#include <optional>

namespace vesperon {

// One timed line of a sermon transcript: from the end of the line before it
// (0 for the first) to the arrival of its final result, in seconds since the
// caption run started. The text is normalised and never empty; the
// translation arrives later, if at all. A plain value; any thread.
struct CaptionLine {
    double start = 0;
    double end = 0;
    QString text;
    std::optional<QString> translation;

    bool operator==(const CaptionLine&) const = default;
};

} // namespace vesperon
