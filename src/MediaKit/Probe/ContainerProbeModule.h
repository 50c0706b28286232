#pragma once

#include <MediaKit/FFmpegProbe/FFmpegProbeModule.h>

#include <Platform/Core/Error.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class QLibrary;

namespace vesperon {

// The loadable module through which the media probe reads video and audio
// containers with FFmpeg. FFmpeg's libraries (and the codec libraries they
// pull in) are mapped only when the first container is probed, not at
// start-up. The module is looked for beside the executable, then in the
// program's library folder of an installation (lib/vesperon beside bin);
// never anywhere else, so a program that was moved, or built elsewhere, does
// not load whatever sits at a path written into it. The build puts a copy
// beside every program of the build tree that links the media kit (tests,
// benchmarks, fuzz targets). Loaded once and never unloaded; any thread.
class ContainerProbeModule {
public:
    // The module is missing, cannot be loaded, or comes from another build.
    class Error : public vesperon::Error {
    public:
        explicit Error(QString reason) : m_reason(std::move(reason)) {}
        // The loader's own reason, for the log.
        const QString& reason() const { return m_reason; }
        QString description() const override;

    private:
        QString m_reason;
    };

    // The file name of the module.
    static QString fileName();
    // Where the program looks for it, in order.
    static QStringList searchPaths();

    // The process's module, loaded on the first call; the same object after
    // that. Throws Error, on this and every later call, when it cannot be loaded.
    static std::shared_ptr<const ContainerProbeModule> shared();
    // Loads the first of the paths that exists. Throws Error.
    static std::shared_ptr<const ContainerProbeModule> load(const QStringList& paths);

    ~ContainerProbeModule();
    ContainerProbeModule(const ContainerProbeModule&) = delete;
    ContainerProbeModule& operator=(const ContainerProbeModule&) = delete;

    // The file the module was loaded from.
    const QString& path() const { return m_path; }
    // False when the file is not a regular file holding a container of a
    // format the program plays, or when reading it took longer than timeLimit.
    // Blocks for at most about timeLimit (a disk that stops answering aside).
    bool probeContainer(const QString& path, VesperonContainerFacts& facts, std::chrono::milliseconds timeLimit) const;
    std::optional<double> duration(const QString& path, std::chrono::milliseconds timeLimit) const;

private:
    ContainerProbeModule() = default;

    std::unique_ptr<QLibrary> m_library;
    QString m_path;
    VesperonProbeContainer m_container = nullptr;
    VesperonProbeDuration m_duration = nullptr;
};

} // namespace vesperon
