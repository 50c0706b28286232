/*
 * Converts a tab to its caption and to its media shelf, and a shelf back to its tab. The two
 * switches mirror each other, so a tab sent through both comes back unchanged.
 */
#include "MediaBinTab.h"

namespace vesperon::MediaBinTabs {

QString label(MediaBinTab tab)
{
    return table.label(tab);
}

MediaShelf shelf(MediaBinTab tab)
{
    switch (tab) {
    case MediaBinTab::background:
        return MediaShelf::background;
    case MediaBinTab::video:
        return MediaShelf::video;
    case MediaBinTab::image:
        return MediaShelf::image;
    case MediaBinTab::audio:
        return MediaShelf::audio;
    }
    // Reached only by a value outside the four tabs, which then counts as background.
    return MediaShelf::background;
}

MediaBinTab tab(MediaShelf shelf)
{
    switch (shelf) {
    case MediaShelf::background:
        return MediaBinTab::background;
    case MediaShelf::video:
        return MediaBinTab::video;
    case MediaShelf::image:
        return MediaBinTab::image;
    case MediaShelf::audio:
        return MediaBinTab::audio;
    }
    return MediaBinTab::background;
}

} // namespace vesperon::MediaBinTabs
