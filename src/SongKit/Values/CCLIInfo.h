#pragma once

#include <QString>

#include <optional>

namespace vesperon {

// Credit and licensing data of a song. An empty string counts as present.
struct CCLIInfo {
    std::optional<QString> songTitle;
    std::optional<QString> author;
    std::optional<QString> artistCredits;
    std::optional<QString> publisher;
    std::optional<QString> copyrightYear;
    std::optional<QString> songNumber;
    bool shouldDisplay = false;

    bool operator==(const CCLIInfo&) const = default;

    // True when all six strings are absent; shouldDisplay is not looked at.
    bool isEmpty() const
    {
        return !songTitle && !author && !artistCredits && !publisher && !copyrightYear && !songNumber;
    }
};

} // namespace vesperon
