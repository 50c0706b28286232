#pragma once

#include <LiveKit/SlideGrid/SlideSection.h>

#include <SongKit/Model/Song.h>

#include <QList>

namespace vesperon {

// How the open song's list of slides is cut into the slide grid's sections.
namespace SlideSections {

// One entry of the list: a slide and the group it is played in.
struct Played {
    SlideGroupPtr group;
    SlidePtr slide;
};

// Runs of consecutive slides of one group, in play order; without an
// arrangement, each group of the song that has no slides gets an empty
// section at its own place among the groups (or at the end).
QList<SlideSection> of(const QList<Played>& slides, const Song* song, bool arranged);

} // namespace SlideSections

} // namespace vesperon
