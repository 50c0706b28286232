#pragma once

#include "PanelCard.h"

#include <Platform/Settings/SettingKey.h>

#include <QString>

// The right card column's user defaults.
namespace vesperon::CardKeys {

// The cards' ids in the operator's order, comma-joined.
inline const SettingKey<QString> order("rightColumnOrder", QString());
// The pinned cards' ids, sorted and comma-joined.
inline const SettingKey<QString> pinned("pinnedCards", QString());

// Whether a card shows its contents or only its title.
inline const SettingKey<bool> musicExpanded("showsMusicSection", true);
inline const SettingKey<bool> clockExpanded("showsClockSection", true);
inline const SettingKey<bool> statusExpanded("showsStatusSection", false);
inline const SettingKey<bool> messageExpanded("showsMessageSection", false);
inline const SettingKey<bool> captionsExpanded("showsCaptionSection", false);

inline const SettingKey<bool>& expanded(PanelCard card)
{
    switch (card) {
    case PanelCard::music:
        return musicExpanded;
    case PanelCard::clock:
        return clockExpanded;
    case PanelCard::status:
        return statusExpanded;
    case PanelCard::message:
        return messageExpanded;
    case PanelCard::captions:
        break;
    }
    return captionsExpanded;
}

} // namespace vesperon::CardKeys
