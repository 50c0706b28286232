#pragma once

#include <RenderKit/Broadcast/NDIError.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <variant>

namespace vesperon {

// The records the vendor's library takes, laid out as its C interface has
// them (x86-64 and aarch64 Linux share this layout).
namespace NDIRecords {

struct SendCreate {
    const char* name = nullptr;
    const char* groups = nullptr;
    bool clockVideo = true;
    bool clockAudio = false;
};

struct VideoFrame {
    int width = 0;
    int height = 0;
    std::uint32_t fourCC = 0;
    int frameRateNumerator = 0;
    int frameRateDenominator = 0;
    float pictureAspectRatio = 0;
    int frameFormat = 0;
    std::int64_t timecode = 0;
    std::uint8_t* data = nullptr;
    int lineStride = 0;
    const char* metadata = nullptr;
    std::int64_t timestamp = 0;
};

constexpr std::uint32_t fourCC(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
}
constexpr std::uint32_t fourCCBGRA = fourCC('B', 'G', 'R', 'A');
constexpr int frameFormatProgressive = 1;
// The library makes up the timecode itself.
constexpr std::int64_t synthesizedTimecode = INT64_MAX;

} // namespace NDIRecords

// The vendor's NDI library, opened at run time when the operator turns NDI
// on. Once loaded it stays for the life of the process (the vendor's library
// does not like being unloaded); a failed load is not remembered, so the next
// start looks again. Entry points are called only by sender threads.
class NDIRuntime {
public:
    using Initialize = bool (*)();
    using Destroy = void (*)();
    using SendCreate = void* (*)(const NDIRecords::SendCreate*);
    using SendDestroy = void (*)(void*);
    using SendVideo = void (*)(void*, const NDIRecords::VideoFrame*);
    using Connections = int (*)(void*, std::uint32_t timeoutMilliseconds);

    using Result = std::variant<std::shared_ptr<const NDIRuntime>, NDIError>;

    QString path;
    Initialize initialize = nullptr;
    Destroy destroy = nullptr;
    SendCreate sendCreate = nullptr;
    SendDestroy sendDestroy = nullptr;
    SendVideo sendVideo = nullptr;
    // Optional: without it frames go out whether or not anyone watches.
    Connections connections = nullptr;

    // The process's runtime, loaded from the first candidate that exists.
    static Result load();

    // Where the library is looked for, in order: the vendor's runtime folder
    // variables (version 6, then 5; empty values ignored), the usual install
    // places (each as libndi.so, libndi.so.6, libndi.so.5), then the program's
    // own library folder when there is one.
    static QStringList candidatePaths();
    // Only the first existing candidate is tried; none: runtimeMissing.
    static Result loadFirst(const QStringList& candidates);
    // Opens one file. Never remembered; the handle stays open on success.
    static Result open(const QString& path);
};

} // namespace vesperon
