#pragma once

#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/ProPresenter/XMLElement.h>

#include <QString>

#include <optional>

namespace vesperon {

// The credit attributes of a ProPresenter 6 document's root, read live. Each
// text is none when its attribute is missing or empty.
struct Pro6CCLIInfo {
    XMLElement root;

    std::optional<QString> songTitle() const { return text("CCLISongTitle"); }
    std::optional<QString> author() const { return text("CCLIAuthor"); }
    std::optional<QString> artistCredits() const { return text("CCLIArtistCredits"); }
    std::optional<QString> publisher() const { return text("CCLIPublisher"); }
    std::optional<QString> copyrightYear() const { return text("CCLICopyrightYear"); }
    std::optional<QString> songNumber() const { return text("CCLISongNumber"); }
    // True only for "true".
    bool shouldDisplay() const { return root.boolAttribute("CCLIDisplay").value_or(false); }

    // The song model's record of the same data.
    CCLIInfo info() const
    {
        return CCLIInfo{songTitle(),     author(),     artistCredits(), publisher(),
                        copyrightYear(), songNumber(), shouldDisplay()};
    }

private:
    std::optional<QString> text(const char* name) const
    {
        std::optional<QString> value = root.attribute(name);
        if (value && value->isEmpty())
            return std::nullopt;
        return value;
    }
};

} // namespace vesperon
