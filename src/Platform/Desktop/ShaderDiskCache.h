#pragma once

#include <QString>

#include <optional>

namespace vesperon {

// Whether the GL drivers may keep compiled shaders on disk this run. Mesa maps
// its cache files into memory: on a full disk a write into such a mapping ends
// the render thread with SIGBUS in the middle of a service. So when the cache
// folder cannot be written or its file system is nearly full, the program
// starts with Mesa's and Qt's shader disk caches off (shaders are compiled
// again each start, which costs a little start-up time and nothing else).
// Decided once, on the main thread, before the application object exists.
namespace ShaderDiskCache {

// Free space below which the caches stay off.
constexpr quint64 minimumFreeBytes = 256ull * 1024 * 1024;

struct FolderState {
    bool writable = false;
    quint64 freeBytes = 0;
};

// Why the caches must stay off for a folder in this state; none when they may be used.
std::optional<QString> reasonToDisable(const FolderState& state);

// The folder Mesa keeps its cache in: MESA_SHADER_CACHE_DIR, else the user's
// cache folder (XDG_CACHE_HOME, else ~/.cache).
QString cacheFolder();

// Tries the folder: makes it when missing, writes and removes a small file,
// and reads the free space of its file system.
FolderState inspect(const QString& folder);

// Before QApplication: turns both caches off when the cache folder calls for
// it (unless the user already chose through MESA_SHADER_CACHE_DISABLE), and
// logs why. Answers whether they are off.
bool applyAtStartUp();

} // namespace ShaderDiskCache
} // namespace vesperon
