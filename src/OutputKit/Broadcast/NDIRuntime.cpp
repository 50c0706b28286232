/*
 * Finds the vendor's NDI library, opens it and collects its entry points into a table of function
 * pointers. The load method serves the whole process: under a lock it returns the remembered
 * runtime, or walks the candidate paths and remembers a success. Failures come back as an NDIError
 * in the result variant, so callers must check which alternative they hold.
 */
#include "NDIRuntime.h"

#include <OutputKit/OutputLog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>

namespace vesperon {

namespace {

// Guards loadedRuntime and is held through the whole load, so a second caller waits and then gets
// the first one's runtime.
std::mutex loadLock;
std::shared_ptr<const NDIRuntime> loadedRuntime;

QString candidateIn(const char* variable, const QString& fileName)
{
    // An unset variable reads as empty and yields an empty path, which candidatePaths leaves out.
    const QString folder = qEnvironmentVariable(variable);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(fileName);
}

} // namespace

QStringList NDIRuntime::candidatePaths()
{
    QStringList paths;
    // The vendor's Linux runtime carries its major version in the file name.
    for (const QString& path : {candidateIn("NDI_RUNTIME_DIR_V6", QStringLiteral("libndi.so.6")),
                                candidateIn("NDI_RUNTIME_DIR_V5", QStringLiteral("libndi.so.5"))})
        if (!path.isEmpty())
            paths << path;
    // The runtime packages install only the versioned names; the SDK adds the
    // bare link. The bare name first: it points at what the SDK installed.
    for (const QString& folder :
         {QStringLiteral("/usr/local/lib"), QStringLiteral("/usr/lib/x86_64-linux-gnu"), QStringLiteral("/usr/lib")})
        for (const QString& name :
             {QStringLiteral("libndi.so"), QStringLiteral("libndi.so.6"), QStringLiteral("libndi.so.5")})
            paths << folder + QLatin1Char('/') + name;
    // applicationDirPath needs an application object. With the program in /opt/x/bin the path
    // becomes /opt/x/lib/vesperon/libndi.so.
    if (QCoreApplication::instance()) {
        const QDir privateFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/vesperon"));
        if (privateFolder.exists())
            paths << QDir::cleanPath(privateFolder.filePath(QStringLiteral("libndi.so")));
    }
    return paths;
}

NDIRuntime::Result NDIRuntime::loadFirst(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        // Only absolute paths of regular files: a relative name would let the
        // dynamic loader search places nobody chose.
        const QFileInfo info(candidate);
        // Returns whatever open gives, even an error: a file that exists but cannot be used ends
        // the search.
        if (info.isAbsolute() && info.isFile())
            return open(candidate);
    }
    return NDIError::runtimeMissing();
}

NDIRuntime::Result NDIRuntime::open(const QString& path)
{
    // RTLD_NOW resolves the library's undefined functions here, so an unmet one fails the load
    // rather than a later call. RTLD_LOCAL keeps its symbols from being used to resolve those of
    // libraries loaded afterwards.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, in which case the path serves as the detail.
        const char* reason = dlerror();
        const QString detail = reason ? QString::fromLocal8Bit(reason) : path;
        qCWarning(lcOutputKit) << "NDI runtime could not be opened:" << detail;
        return NDIError::runtimeUnusable(detail);
    }
    auto runtime = std::make_shared<NDIRuntime>();
    runtime->path = path;
    runtime->initialize = reinterpret_cast<Initialize>(dlsym(handle, "NDIlib_initialize"));
    runtime->destroy = reinterpret_cast<Destroy>(dlsym(handle, "NDIlib_destroy"));
    runtime->sendCreate = reinterpret_cast<SendCreate>(dlsym(handle, "NDIlib_send_create"));
    runtime->sendDestroy = reinterpret_cast<SendDestroy>(dlsym(handle, "NDIlib_send_destroy"));
    runtime->sendVideo = reinterpret_cast<SendVideo>(dlsym(handle, "NDIlib_send_send_video_v2"));
    runtime->connections = reinterpret_cast<Connections>(dlsym(handle, "NDIlib_send_get_no_connections"));
    // The connections pointer is left out of this check on purpose, since the sender tests it
    // before use.
    if (!runtime->initialize || !runtime->destroy || !runtime->sendCreate || !runtime->sendDestroy ||
        !runtime->sendVideo) {
        // The handle is closed only on this path; after success the function pointers depend on it
        // staying open.
        dlclose(handle);
        qCWarning(lcOutputKit) << "NDI runtime lacks entry points:" << path;
        return NDIError::runtimeUnusable(path + QStringLiteral(": NDI 함수가 없습니다"));
    }
    qCInfo(lcOutputKit) << "NDI runtime loaded from" << path;
    return std::shared_ptr<const NDIRuntime>(std::move(runtime));
}

NDIRuntime::Result NDIRuntime::load()
{
    const std::lock_guard lock(loadLock);
    if (loadedRuntime)
        return loadedRuntime;
    Result result = loadFirst(candidatePaths());
    if (const auto* runtime = std::get_if<std::shared_ptr<const NDIRuntime>>(&result))
        loadedRuntime = *runtime;
    return result;
}

} // namespace vesperon
