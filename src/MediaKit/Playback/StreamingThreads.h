#pragma once

typedef struct _GstElement GstElement;

namespace vesperon {

// The priority of GStreamer's streaming threads, which decode every video the
// program plays: those of the outputs run like the GUI thread, those of
// background work (thumbnails, posters) below it.
//
// Why not simply lower the thread that starts a background player: GStreamer
// runs its streaming tasks on GLib's shared thread pool, whose threads are
// kept when a task ends and serve any later pipeline. Every thread that pool
// starts copies the scheduling of the thread that first made a pool in the
// process; when that was a lowered thread, every later output's decoding ran
// lowered too, and a busy machine got 16 of 30 frames a second to the
// projector. So the shared pool is made on the GUI thread before anything
// else can, and background pipelines run their tasks on threads of their own
// that lower themselves and end with their task, never on shared ones.
namespace StreamingThreads {

// GUI thread, before any other thread starts a player; later calls, from any
// thread, do nothing.
void prepare();

// Any thread, for an element that has just been put into its pipeline (also
// from inside a bin's lock: it takes none of the objects' own): every
// streaming task that pipeline starts from now on runs on a lowered thread of
// its own (ThreadPriority). Threads those tasks start (the decoders' own)
// inherit it.
void lowerPipelineOf(GstElement* element);

} // namespace StreamingThreads
} // namespace vesperon
