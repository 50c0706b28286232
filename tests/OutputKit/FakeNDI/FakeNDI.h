#pragma once

// What the stand-in NDI library saw, read by the tests through
// fakeNDI_snapshot. Plain C data: the library and the tests share no code.

#include <cstdint>

extern "C" {

struct FakeNDISnapshot {
    int initializeCalls;
    int destroyCalls;
    int sendCreateCalls;
    int sendDestroyCalls;
    int connectionQueries;
    long long framesSent;
    // Instances alive at once, and the most ever alive at once.
    int liveInstances;
    int mostLiveInstances;
    // Names offered to send_create, in order, separated by '\n' (UTF-8).
    char namesTried[512];
    // The settings and frame last seen.
    int clockVideo;
    int clockAudio;
    int groupsWasNull;
    int width;
    int height;
    std::uint32_t fourCC;
    int frameRateNumerator;
    int frameRateDenominator;
    float pictureAspectRatio;
    int frameFormat;
    long long timecode;
    int lineStride;
    int metadataWasNull;
    long long timestamp;
    // Sum of the alpha bytes of the last frame, and its distinct buffers seen.
    unsigned long long alphaSum;
    int distinctBuffers;
};

typedef void (*FakeNDIReset)();
typedef void (*FakeNDISetInitializeResult)(int result);
// How many of the next send_create calls return null.
typedef void (*FakeNDISetRefusals)(int count);
typedef void (*FakeNDISetConnections)(int count);
typedef void (*FakeNDITakeSnapshot)(FakeNDISnapshot* out);
}
