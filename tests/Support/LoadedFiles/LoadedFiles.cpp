// Preloaded into the test programs (and everything they start) when the
// package guard asks for it (scripts/check-packages.sh): records which files
// of the system each process really uses, so that every package they come
// from can be checked against scripts/deps.sh.
//
// - At exit, the process's memory map: every shared library, Qt plugin and
//   GStreamer plugin it loaded.
// - While it runs, every file it opens in a QML import folder: a QML module
//   may consist of files that are read but never mapped (its qmldir, its .qml
//   files), and a missing one breaks every component that imports it.
//
// Nothing here may allocate or lock: open() is also called between fork() and
// exec(), where another thread may hold the allocator's lock.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

int g_openedFiles = -1;
char g_folder[4096];

bool isQmlModuleFile(const char* path)
{
    return path && path[0] == '/' && strstr(path, "/qml/") != nullptr;
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The list of opened files is made by the first file worth listing, so that
// the many processes that open none leave no empty list behind.
int openedFiles()
{
    int fd = __atomic_load_n(&g_openedFiles, __ATOMIC_ACQUIRE);
    if (fd >= 0 || !*g_folder)
        return fd;
    char name[4096 + 128];
    snprintf(name, sizeof name, "%s/%s.%d.opened", g_folder, program_invocation_short_name, int(getpid()));
    fd = next<int (*)(const char*, int, ...)>("open")(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    int expected = -1;
    if (fd >= 0 &&
        !__atomic_compare_exchange_n(&g_openedFiles, &expected, fd, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        close(fd);
        fd = expected;
    }
    return fd;
}

void record(const char* path)
{
    if (!*g_folder || !isQmlModuleFile(path))
        return;
    const int saved = errno;
    const int list = openedFiles();
    errno = saved;
    if (list < 0)
        return;
    // One system call per line: lines of threads writing at once stay whole.
    iovec line[2] = {{const_cast<char*>(path), strlen(path)}, {const_cast<char*>("\n"), 1}};
    [[maybe_unused]] ssize_t written = writev(list, line, 2);
    errno = saved;
}

bool takesMode(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

__attribute__((constructor)) void startRecording()
{
    const char* folder = getenv("VESPERON_LOADED_FILES_DIR");
    if (!folder || !*folder || strlen(folder) > sizeof g_folder - 64)
        return;
    strcpy(g_folder, folder);
}

__attribute__((destructor)) void writeMemoryMap()
{
    if (!*g_folder)
        return;
    char name[4096 + 128];
    snprintf(name, sizeof name, "%s/%s.%d.maps", g_folder, program_invocation_short_name, int(getpid()));
    auto realOpen = next<int (*)(const char*, int, ...)>("open");
    const int from = realOpen("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    const int to = realOpen(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buffer[65536];
    ssize_t got = 0;
    while (from >= 0 && to >= 0 && (got = read(from, buffer, sizeof buffer)) > 0)
        if (write(to, buffer, size_t(got)) != got)
            break;
    if (from >= 0)
        close(from);
    if (to >= 0)
        close(to);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    static int (*real)(const char*, int, ...) = nullptr;
    if (!real)
        real = next<int (*)(const char*, int, ...)>("open");
    const int fd = real(path, flags, mode);
    if (fd >= 0)
        record(path);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    static int (*real)(const char*, int, ...) = nullptr;
    if (!real)
        real = next<int (*)(const char*, int, ...)>("open64");
    const int fd = real(path, flags, mode);
    if (fd >= 0)
        record(path);
    return fd;
}

int openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    static int (*real)(int, const char*, int, ...) = nullptr;
    if (!real)
        real = next<int (*)(int, const char*, int, ...)>("openat");
    const int fd = real(folder, path, flags, mode);
    if (fd >= 0)
        record(path);
    return fd;
}

int openat64(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (takesMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    static int (*real)(int, const char*, int, ...) = nullptr;
    if (!real)
        real = next<int (*)(int, const char*, int, ...)>("openat64");
    const int fd = real(folder, path, flags, mode);
    if (fd >= 0)
        record(path);
    return fd;
}

} // extern "C"
