// A stand-in for the vendor's NDI library: the entry points the program
// loads, each recording what it was given, plus controls for the tests.
// Built three times: complete, without the optional connection count, and
// without a required entry point.

#include "FakeNDI.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

// The caller's memory is read through this declaration, so the order and types of the members must
// match what the program passes to send_create.
struct SendCreate {
    const char* name;
    const char* groups;
    bool clockVideo;
    bool clockAudio;
};

// Bound to the caller's layout in the same way: a member added, dropped or resized here would
// shift every later one.
struct VideoFrame {
    int width;
    int height;
    std::uint32_t fourCC;
    int frameRateNumerator;
    int frameRateDenominator;
    float pictureAspectRatio;
    int frameFormat;
    long long timecode;
    std::uint8_t* data;
    int lineStride;
    const char* metadata;
    long long timestamp;
};

// Guards the variables below, so a snapshot can be taken while another thread is sending. Only the
// address of instanceTag is used, which needs no guard.
std::mutex lock;
FakeNDISnapshot state{};
std::string names;
// Addresses only, never read through. Three frames alternating between two buffers give a count of
// 2.
std::set<const void*> buffers;
int initializeResult = 1;
int refusals = 0;
int connections = 1;
// Its address is the non-null handle every successful create returns, so instances cannot be told
// apart by handle.
int instanceTag = 0;

} // namespace

extern "C" {

__attribute__((visibility("default"))) void fakeNDI_reset()
{
    const std::lock_guard guard(lock);
    // Reset only when no instance is alive: liveInstances goes back to 0, and a later destroy
    // would take it to -1.
    state = FakeNDISnapshot{};
    names.clear();
    buffers.clear();
    initializeResult = 1;
    refusals = 0;
    connections = 1;
}

__attribute__((visibility("default"))) void fakeNDI_setInitializeResult(int result)
{
    const std::lock_guard guard(lock);
    initializeResult = result;
}

__attribute__((visibility("default"))) void fakeNDI_setRefusals(int count)
{
    const std::lock_guard guard(lock);
    refusals = count;
}

__attribute__((visibility("default"))) void fakeNDI_setConnections(int count)
{
    const std::lock_guard guard(lock);
    connections = count;
}

__attribute__((visibility("default"))) void fakeNDI_snapshot(FakeNDISnapshot* out)
{
    const std::lock_guard guard(lock);
    *out = state;
    // The names and the buffer count live outside state and are filled in here. strncpy writes no
    // terminator when the text is too long, hence the next line; at most 511 bytes are kept.
    std::strncpy(out->namesTried, names.c_str(), sizeof out->namesTried - 1);
    out->namesTried[sizeof out->namesTried - 1] = '\0';
    out->distinctBuffers = int(buffers.size());
}

__attribute__((visibility("default"))) bool NDIlib_initialize()
{
    const std::lock_guard guard(lock);
    ++state.initializeCalls;
    return initializeResult != 0;
}

__attribute__((visibility("default"))) void NDIlib_destroy()
{
    const std::lock_guard guard(lock);
    ++state.destroyCalls;
}

__attribute__((visibility("default"))) void* NDIlib_send_create(const SendCreate* settings)
{
    const std::lock_guard guard(lock);
    ++state.sendCreateCalls;
    names += settings->name;
    names += '\n';
    state.clockVideo = settings->clockVideo;
    state.clockAudio = settings->clockAudio;
    state.groupsWasNull = settings->groups == nullptr;
    // A refused call has already been counted and its name and settings recorded, but it adds no
    // live instance. With refusals at 2, two calls return null and the third succeeds.
    if (refusals > 0) {
        --refusals;
        return nullptr;
    }
    ++state.liveInstances;
    if (state.liveInstances > state.mostLiveInstances)
        state.mostLiveInstances = state.liveInstances;
    return &instanceTag;
}

__attribute__((visibility("default"))) void NDIlib_send_destroy(void*)
{
    const std::lock_guard guard(lock);
    ++state.sendDestroyCalls;
    --state.liveInstances;
}

#ifndef FAKE_NDI_WITHOUT_SEND_VIDEO
__attribute__((visibility("default"))) void NDIlib_send_send_video_v2(void*, const VideoFrame* frame)
{
    // Summed before the lock is taken, since only the caller's frame is read; a large frame then
    // does not hold up a snapshot. An opaque frame of 2 × 1 gives 510.
    unsigned long long alpha = 0;
    for (int y = 0; y < frame->height; ++y) {
        // The stride is in bytes and may exceed width × 4, so each row is found from it.
        const std::uint8_t* row = frame->data + std::size_t(y) * std::size_t(frame->lineStride);
        for (int x = 0; x < frame->width; ++x)
            alpha += row[x * 4 + 3];
    }
    const std::lock_guard guard(lock);
    ++state.framesSent;
    state.width = frame->width;
    state.height = frame->height;
    state.fourCC = frame->fourCC;
    state.frameRateNumerator = frame->frameRateNumerator;
    state.frameRateDenominator = frame->frameRateDenominator;
    state.pictureAspectRatio = frame->pictureAspectRatio;
    state.frameFormat = frame->frameFormat;
    state.timecode = frame->timecode;
    state.lineStride = frame->lineStride;
    state.metadataWasNull = frame->metadata == nullptr;
    state.timestamp = frame->timestamp;
    state.alphaSum = alpha;
    buffers.insert(frame->data);
}
#endif

#ifndef FAKE_NDI_WITHOUT_CONNECTIONS
__attribute__((visibility("default"))) int NDIlib_send_get_no_connections(void*, std::uint32_t)
{
    const std::lock_guard guard(lock);
    ++state.connectionQueries;
    return connections;
}
#endif
}
