// Start-up of the program with a library of 3,000 songs: from making the
// application object to the control window shown with the start-up sequence
// run (target: under 1 s), and on to the library's first rescan published.
// The songs are copies of the real song files, in a home of the bench's own.

#include "BenchMain.h"

#include <MediaKit/Probe/MediaProbe.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <Vesperon/Application.h>
#include <Vesperon/Control/ControlWindow.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace vesperon;

namespace {

constexpr int songCount = 3'000;

// Fills the songs folder with copies of the corpus songs under distinct names.
void buildLibrary()
{
    const QString corpus = QStringLiteral(VESPERON_CORPUS_DIR);
    QStringList sources;
    for (const QString& kind : {QStringLiteral("pro6"), QStringLiteral("pro7"), QStringLiteral("pro")})
        for (const QString& name : QDir(corpus + QLatin1Char('/') + kind).entryList(QDir::Files))
            sources << corpus + QLatin1Char('/') + kind + QLatin1Char('/') + name;
    const QString songs = VesperonStore::songs().toLocalFile();
    QDir().mkpath(songs);
    if (sources.isEmpty())
        return;
    for (int i = 0; i < songCount; ++i) {
        const QString source = sources[i % sources.size()];
        const QFileInfo info(source);
        QFile::copy(source,
                    QStringLiteral("%1/%2 %3.%4").arg(songs, info.completeBaseName()).arg(i).arg(info.suffix()));
    }
}

void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_StartUpToControlWindowShown(benchmark::State& state)
{
    for (auto _ : state) {
        Application app;
        ControlWindow& window = app.controlWindow();
        window.show();
        waitUntil([&] { return app.hasStartedUp() && window.isVisible(); });
        state.PauseTiming();
        waitUntil([&] { return app.library().hasPublished(); });
        state.ResumeTiming();
    }
    state.counters["songs"] = songCount;
}
BENCHMARK(BM_StartUpToControlWindowShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartUpToLibraryPublished(benchmark::State& state)
{
    for (auto _ : state) {
        Application app;
        app.controlWindow().show();
        waitUntil([&] { return app.hasStartedUp() && app.library().hasPublished(); });
        state.counters["published"] = double(app.library().items().size());
    }
    state.counters["songs"] = songCount;
}
BENCHMARK(BM_StartUpToLibraryPublished)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::widgets, {}, [] {
    QApplication::setApplicationName(QStringLiteral("Vesperon"));
    QApplication::setOrganizationName(QStringLiteral("Vesperon"));
    QApplication::setQuitOnLastWindowClosed(false);
    MediaProbe::install();
    buildLibrary();
});
