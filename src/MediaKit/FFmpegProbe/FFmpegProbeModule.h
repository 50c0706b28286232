#pragma once

// The plain C interface between the media probe and the loadable module that
// reads containers with FFmpeg's libavformat. The module is loaded on the first
// probe of a video or audio file, so the program does not map FFmpeg's codec
// libraries at start-up. Both sides are built from this header; the version
// guards against a module left over from another build.
//
// The files probed come from anywhere (a USB stick, a download), so the module
// treats every one as hostile: it reads only a regular file it opened itself,
// hands FFmpeg no way to open any other file or protocol, accepts only the
// container formats the program plays, and gives up when the time limit
// passes.

extern "C" {

#define VESPERON_FFMPEG_PROBE_VERSION 2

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
// Reads a local regular file (a path in the file system's encoding) for at
// most timeLimitMs milliseconds. 1 when the file opened as a container of a
// playable format within the limit, 0 otherwise; facts are only filled on 1.
typedef int (*VesperonProbeContainer)(const char* path, int timeLimitMs, struct VesperonContainerFacts* facts);
// The playing time in seconds when finite and greater than 0: 1 and seconds
// set; 0 otherwise, also when timeLimitMs passed first. Reads no more of the
// file than the duration needs.
typedef int (*VesperonProbeDuration)(const char* path, int timeLimitMs, double* seconds);

} // extern "C"
