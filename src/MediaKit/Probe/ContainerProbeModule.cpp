/*
 * Finds the FFmpeg probe library on disk, maps it and calls its C functions through pointers
 * looked up by name. shared() runs load() over searchPaths() once per process and keeps either the
 * module or the error. load() hands out a module only after the file, its three symbols and its
 * version have checked out, so probeContainer() and duration() call their pointers without testing
 * them.
 */
#include "ContainerProbeModule.h"

#include <MediaKit/MediaKitLog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <limits>
#include <mutex>

namespace vesperon {

QString ContainerProbeModule::Error::description() const
{
    return QStringLiteral("동영상과 소리 파일의 정보를 읽는 모듈을 불러오지 못했습니다: ") + m_reason;
}

QString ContainerProbeModule::fileName()
{
    return QStringLiteral(VESPERON_FFMPEG_PROBE_FILE_NAME);
}

QStringList ContainerProbeModule::searchPaths()
{
    // Without an application object the program's folder is unknown: nothing
    // is loaded rather than a guess.
    if (!QCoreApplication::instance())
        return {};
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder + QLatin1Char('/') + fileName(),
            QDir::cleanPath(programFolder + QStringLiteral("/../" VESPERON_INSTALL_LIBDIR "/vesperon/") + fileName())};
}

std::shared_ptr<const ContainerProbeModule> ContainerProbeModule::shared()
{
    static std::once_flag once;
    static std::shared_ptr<const ContainerProbeModule> module;
    static std::optional<Error> failure;
    // The lambda catches the load error itself: an exception leaving call_once would leave the
    // flag unset, and the next caller would search and log again. Once call_once returns, either
    // module or failure is written and stays as it is, so both are read below without a lock.
    std::call_once(once, [] {
        try {
            module = load(searchPaths());
            qCInfo(lcMediaKit) << "media probe: FFmpeg module loaded from" << module->path();
        } catch (const Error& error) {
            qCWarning(lcMediaKit) << "media probe: FFmpeg module not loaded, videos and audio read as unreadable:"
                                  << error.reason();
            failure = error;
        }
    });
    if (failure)
        throw *failure;
    return module;
}

std::shared_ptr<const ContainerProbeModule> ContainerProbeModule::load(const QStringList& paths)
{
    QString path;
    // The first existing file decides. If it then fails to load or has another version, load()
    // throws and the later paths are not tried.
    for (const QString& candidate : paths) {
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        throw Error(QStringLiteral("%1 not found in %2").arg(fileName(), paths.join(QStringLiteral(", "))));

    std::shared_ptr<ContainerProbeModule> module(new ContainerProbeModule);
    module->m_library = std::make_unique<QLibrary>(path);
    if (!module->m_library->load())
        throw Error(module->m_library->errorString());
    const auto version = reinterpret_cast<VesperonProbeVersion>(module->m_library->resolve("vesperon_probe_version"));
    module->m_container =
        reinterpret_cast<VesperonProbeContainer>(module->m_library->resolve("vesperon_probe_container"));
    module->m_duration = reinterpret_cast<VesperonProbeDuration>(module->m_library->resolve("vesperon_probe_duration"));
    if (!version || !module->m_container || !module->m_duration)
        throw Error(path + QStringLiteral(": not the media probe module"));
    // The symbols are cast from untyped addresses, so a changed signature would go unnoticed
    // there; this number is compared before any probe function is called.
    if (version() != VESPERON_FFMPEG_PROBE_VERSION)
        throw Error(
            path +
            QStringLiteral(": module of version %1, %2 expected").arg(version()).arg(VESPERON_FFMPEG_PROBE_VERSION));
    module->m_path = path;
    return module;
}

// FFmpeg's libraries stay mapped for the life of the process: nothing
// unloads the module, as a thread may still be inside it.
ContainerProbeModule::~ContainerProbeModule() = default;

namespace {

int milliseconds(std::chrono::milliseconds limit)
{
    // Clamped in the duration's own wide type before narrowing: -5 ms becomes 0, and 3,000,000,000
    // ms becomes 2,147,483,647 instead of wrapping.
    return int(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, std::numeric_limits<int>::max()));
}

} // namespace

bool ContainerProbeModule::probeContainer(const QString& path, VesperonContainerFacts& facts,
                                          std::chrono::milliseconds timeLimit) const
{
    // The encoded path is a temporary that lives until the call returns, so the pointer is valid
    // only during it.
    return m_container(QFile::encodeName(path).constData(), milliseconds(timeLimit), &facts) != 0;
}

std::optional<double> ContainerProbeModule::duration(const QString& path, std::chrono::milliseconds timeLimit) const
{
    double seconds = 0;
    if (m_duration(QFile::encodeName(path).constData(), milliseconds(timeLimit), &seconds) == 0)
        return std::nullopt;
    return seconds;
}

} // namespace vesperon
