/*
 * Runs one benchmark program from start to exit: it points the home and XDG variables at a scratch
 * directory, builds the Qt application object that was asked for and passes the command line to
 * Google Benchmark. The request travels through one static record, which use() fills during static
 * initialisation and main() reads later. The order in main() is fixed, because Qt reads its
 * platform variables while the application object is constructed.
 */
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace vesperon::bench {

namespace {

struct Setup {
    ApplicationKind application = ApplicationKind::gui;
    BeforeApplication before;
    AfterApplication after;
};

// The record is built on the first call, so use() may run from an initialiser in another
// translation unit, whatever order the units start in.
Setup& registered()
{
    static Setup setup;
    return setup;
}

} // namespace

bool use(ApplicationKind application, BeforeApplication before, AfterApplication after)
{
    registered() = Setup{application, std::move(before), std::move(after)};
    return true;
}

} // namespace vesperon::bench

int main(int argc, char** argv)
{
    using vesperon::bench::ApplicationKind;
    // Without a call to use() this is the default record: a gui application and two empty hooks.
    const auto& setup = vesperon::bench::registered();

    // Declared before the application object and so destroyed after it: the folder is still there
    // while Qt shuts down.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no temporary folder for the benchmark's home\n");
        return 1;
    }
    const QDir root(scratch.path());
    for (const char* folder : {"home", "data", "config", "cache", "runtime"})
        root.mkpath(QString::fromLatin1(folder));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));

    if (setup.before)
        setup.before(scratch.path());
    // Tested after the hook has run, so a platform set there is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A prefix test, since a platform name may be followed by options after a colon.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QUICK_BACKEND", "software");
    // The render loop stays Qt's choice, as in the program: figures of a loop
    // the program never runs would describe another program.

    std::unique_ptr<QCoreApplication> app;
    switch (setup.application) {
    case ApplicationKind::core:
        app = std::make_unique<QCoreApplication>(argc, argv);
        break;
    case ApplicationKind::gui:
        app = std::make_unique<QGuiApplication>(argc, argv);
        break;
    case ApplicationKind::widgets:
        app = std::make_unique<QApplication>(argc, argv);
        break;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("VesperonBench"));
    if (setup.after)
        setup.after();

    // Initialize() takes the flags it knows out of argv; whatever is left over counts as a mistake
    // and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
