#pragma once

#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/ProPresenter/Pro6Values.h>
#include <SongKit/ProPresenter/XMLElement.h>

#include <QString>

#include <array>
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

    // The song model's record of the same data, read in one pass over the attributes.
    CCLIInfo info() const
    {
        const std::array<const char*, 7> raw = root.rawAttributes(
            std::array<const char*, 7>{"CCLISongTitle", "CCLIAuthor", "CCLIArtistCredits", "CCLIPublisher",
                                       "CCLICopyrightYear", "CCLISongNumber", "CCLIDisplay"});
        return CCLIInfo{textFrom(raw[0]),
                        textFrom(raw[1]),
                        textFrom(raw[2]),
                        textFrom(raw[3]),
                        textFrom(raw[4]),
                        textFrom(raw[5]),
                        raw[6] && Pro6Values::parseBool(raw[6]).value_or(false)};
    }

private:
    std::optional<QString> text(const char* name) const { return textFrom(root.rawAttribute(name)); }
    static std::optional<QString> textFrom(const char* raw)
    {
        if (!raw || !*raw)
            return std::nullopt;
        return QString::fromUtf8(raw);
    }
};

} // namespace vesperon
