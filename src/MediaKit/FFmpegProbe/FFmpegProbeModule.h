#pragma once

// The plain C interface between the media probe and the loadable module that
// reads containers with FFmpeg's libavformat. The module is loaded on the first
// probe of a video or audio file, so the program does not map FFmpeg's codec
// libraries at start-up. Both sides are built from this header; the version
// guards against a module left over from another build.

extern "C" {

#define VESPERON_FFMPEG_PROBE_VERSION 1

// What a container's headers (and first packets) say. A field whose `has`
// flag is 0 was not stated.
struct VesperonContainerFacts {
    int hasDuration;
    double durationSeconds;
    int hasPixelSize;
    int width;
    int height;
    // Clockwise: 0, 90, 180 or 270.
    int rotationDegrees;
    int hasFrameRate;
    double frameRate;
    // The video codec's four-character code, first character in the lowest
    // byte; 0 when there is none.
    unsigned fourCharacterCode;
};

// VESPERON_FFMPEG_PROBE_VERSION of the module's own build.
typedef int (*VesperonProbeVersion)(void);
// Reads a local file (a path in the file system's encoding). 1 when the file
// opened as a container, 0 otherwise; facts are only filled on 1.
typedef int (*VesperonProbeContainer)(const char* path, struct VesperonContainerFacts* facts);
// The playing time in seconds when finite and greater than 0: 1 and seconds
// set; 0 otherwise. Reads no more of the file than the duration needs.
typedef int (*VesperonProbeDuration)(const char* path, double* seconds);

} // extern "C"
