// The playlist store's file work on the main thread: a load that re-points
// every song entry (50 playlists of 40 entries whose files moved to the
// program's own format; aim ≤ 5 ms; the copy and the repaired file are
// written by the background writer, as in the program), and the existing songs of a 60-entry
// playlist, which the running order and the slide grid ask on every refresh
// (warm file-system cache; aim ≤ 1 ms).
#include "BenchMain.h"

#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Storage/FileIO.h>
#include <ServiceKit/Playlists/PlaylistStore.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::core);

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Every entry names "<folder>/곡 n.pro6"; "곡 n.vesperon" lies beside it.
QByteArray playlistsFile(const QString& folder, int playlists, int entries)
{
    QString json = QStringLiteral("[");
    for (int p = 0; p < playlists; ++p) {
        json += QStringLiteral("%1{\"id\":\"%2\",\"name\":\"주일 %3부\",\"items\":[").arg(p ? "," : "", uuid()).arg(p);
        for (int e = 0; e < entries; ++e)
            json += QStringLiteral("%1{\"id\":\"%2\",\"kind\":\"song\",\"path\":\"%3/곡 %4.pro6\",\"title\":\"곡 "
                                   "%4\",\"note\":\"\"}")
                        .arg(e ? "," : "", uuid(), folder)
                        .arg(e);
        json += QStringLiteral("]}");
    }
    return (json + QStringLiteral("]")).toUtf8();
}

void LoadWithRepair(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString songs = dir.filePath(QStringLiteral("songs"));
    QDir().mkpath(songs);
    for (int e = 0; e < 40; ++e)
        FileIO::writeAtomically(QDir(songs).filePath(QStringLiteral("곡 %1.vesperon").arg(e)), "x");
    const QString path = dir.filePath(QStringLiteral("service-playlists.json"));
    const QByteArray bytes = playlistsFile(songs, 50, 40);
    BackgroundWriter writer;
    for (auto _ : state) {
        state.PauseTiming();
        writer.flush();
        FileIO::writeAtomically(path, bytes);
        QFile::remove(path + QStringLiteral(".before-repair"));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl::fromLocalFile(songs));
        store.setWriter(&writer);
        state.ResumeTiming();
        store.load();
        benchmark::DoNotOptimize(store.playlists().size());
    }
    state.SetItemsProcessed(state.iterations() * 50 * 40);
}
BENCHMARK(LoadWithRepair)->Unit(benchmark::kMillisecond);

void ExistingSongItems(benchmark::State& state)
{
    QTemporaryDir dir;
    PlaylistStore::Playlist playlist{QUuid::createUuid(), QStringLiteral("주일"), {}, std::nullopt};
    for (int e = 0; e < 60; ++e) {
        const QString path = dir.filePath(QStringLiteral("찬양 %1.vesperon").arg(e));
        // One in six is gone, as when a song folder was tidied before the service.
        if (e % 6)
            FileIO::writeAtomically(path, "x");
        playlist.items.append({QUuid::createUuid(),
                               e % 5 ? PlaylistStore::Item::Kind::song : PlaylistStore::Item::Kind::media,
                               path,
                               QStringLiteral("찬양 %1").arg(e),
                               {}});
    }
    benchmark::DoNotOptimize(playlist.existingSongItems());
    for (auto _ : state)
        benchmark::DoNotOptimize(playlist.existingSongItems());
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(ExistingSongItems)->Unit(benchmark::kMicrosecond);

} // namespace
