#pragma once

namespace vesperon {

// Keeps every player's decoding to the one local file it was given. GStreamer
// finds a decoder for what a file holds, not for what its name says: a small
// text file named .mp4 that holds an HLS or DASH playlist gets an adaptive
// demuxer, which fetches the playlist's segments from wherever it points, and
// an SDP description gets a demuxer that listens on the network. So no
// element that reaches the network (adaptive demuxers, network sources,
// depayloaders and demuxers of network streams) may be plugged by a decoder
// bin in this process: their ranks drop to none, below what decoder bins
// consider. A file that needs one fails as an unknown format.
//
// Elements made by name (window capture's sources) are not affected.
//
// The same place keeps the automatic sound output (autoaudiosink, which every
// QAudioOutput on its default device uses) from ever trying JACK or OpenAL:
// with no sound server running it would try them in turn, and JACK's library
// kills the process (SIGBUS) when /dev/shm is full. Their ranks drop to none
// as well; a player that finds no other sound output plays without sound.
namespace LocalDecoding {

// Any thread; once per process, before the first player builds its pipeline
// and before the first sound output is attached to a player (PlayerCommands
// and PlayerSource do it for every player); later calls do nothing.
void enforce();

// Whether the element factory of that name may be plugged by a decoder bin
// of this process; false for one that reaches the network and for one that
// does not exist. Any thread; applies enforce() first.
bool mayDecodeWith(const char* factoryName);

} // namespace LocalDecoding
} // namespace vesperon
