#pragma once

#include <MediaKit/FFmpegProbe/FFmpegProbeModule.h>

#include <Platform/Error.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLibrary;

namespace vesperon {

// The loadable module through which the media probe reads video and audio
// containers with FFmpeg. FFmpeg's libraries (and the codec libraries they
// pull in) are mapped only when the first container is probed, not at
// start-up. The module is looked for beside the executable, then where the
// build put it. Loaded once and never unloaded; any thread.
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
    // False when the file is not a container FFmpeg can open.
    bool probeContainer(const QString& path, VesperonContainerFacts& facts) const;
    std::optional<double> duration(const QString& path) const;

private:
    ContainerProbeModule() = default;

    std::unique_ptr<QLibrary> m_library;
    QString m_path;
    VesperonProbeContainer m_container = nullptr;
    VesperonProbeDuration m_duration = nullptr;
};

} // namespace vesperon
