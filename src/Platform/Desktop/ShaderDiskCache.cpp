/*
 * Probes the shader cache folder and, when it fails the test, switches the disk caches off through
 * the process environment and a Qt attribute. applyAtStartUp() drives the rest: cacheFolder()
 * picks the path, inspect() measures it, and reasonToDisable() turns the result into a reason or
 * none.
 */
#include "ShaderDiskCache.h"

#include <Platform/Log/Log.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace vesperon::ShaderDiskCache {

std::optional<QString> reasonToDisable(const FolderState& state)
{
    // Tested first: a folder that could not be made also carries 0 free bytes and would be
    // reported as full.
    if (!state.writable)
        return QStringLiteral("the cache folder cannot be written");
    // Exactly 256 MiB passes; one byte less is reported as 255 MiB.
    if (state.freeBytes < minimumFreeBytes)
        return QStringLiteral("only %1 MiB free for the cache").arg(state.freeBytes / (1024 * 1024));
    return std::nullopt;
}

QString cacheFolder()
{
    const QString mesa = qEnvironmentVariable("MESA_SHADER_CACHE_DIR");
    if (!mesa.isEmpty())
        return mesa;
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::homePath() + QStringLiteral("/.cache");
}

FolderState inspect(const QString& folder)
{
    FolderState state;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return state;
    // A file made and written, not only the folder's mode: a read-only file
    // system or a disk without a free block refuses even the owner (and root).
    QTemporaryFile probe(folder + QStringLiteral("/.vesperon-cache-probe-XXXXXX"));
    // Without flush() the bytes could still sit in Qt's buffer and a full disk go unnoticed.
    state.writable = probe.open() && probe.write(QByteArray(4096, '\0')) == 4096 && probe.flush();
    QStorageInfo storage(folder);
    // bytesAvailable() is -1 for an invalid storage, which as quint64 would pass for vast space.
    state.freeBytes = storage.isValid() && !storage.isReadOnly() ? quint64(storage.bytesAvailable()) : 0;
    return state;
}

bool applyAtStartUp()
{
    // A variable already set, even to an empty value, is left alone and no folder is probed.
    if (qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE"))
        return qEnvironmentVariable("MESA_SHADER_CACHE_DISABLE") == QLatin1String("true");
    const QString folder = cacheFolder();
    const std::optional<QString> reason = reasonToDisable(inspect(folder));
    if (!reason)
        return false;
    qCWarning(lcPlatform) << "shader disk caches off for this run:" << *reason << "in" << folder;
    // Mesa 22 reads the first name, older versions the second.
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    qputenv("MESA_GLSL_CACHE_DISABLE", "true");
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    return true;
}

} // namespace vesperon::ShaderDiskCache
