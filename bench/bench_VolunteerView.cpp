// Showing the volunteer screen over a 300-slide song with a 40-entry playlist
// selected: the screen made, laid out and drawn once. Target: at most 100 ms.
#include "BenchMain.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Vesperon/Volunteer/VolunteerView.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include "LiveBenchFixtures.h"

using namespace vesperon;

namespace {

void BM_ShowVolunteerScreen(benchmark::State& state)
{
    auto counting = std::make_unique<bench::CountingOutputs>();
    LiveController live(LiveOutputs::of(std::move(counting)));
    live.open(bench::longSongItem(300));
    live.jumpToSlide(120);
    QTemporaryDir dir;
    PlaylistStore playlists(std::nullopt, QUrl::fromLocalFile(dir.path()));
    const PlaylistStore::Playlist playlist = playlists.create(QStringLiteral("주일 예배"));
    for (int i = 0; i < 40; ++i) {
        // Half the entries exist: the rows test every file as they are drawn.
        const QString path = dir.filePath(QStringLiteral("곡 %1.vesperon").arg(i));
        if (i % 2 == 0) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("{}");
        }
        playlists.append(
            {QUuid::createUuid(), PlaylistStore::Item::Kind::song, path, QStringLiteral("곡 %1").arg(i), {}},
            playlist.id);
    }
    playlists.setSelectedID(playlist.id);
    VolunteerMode volunteer;
    for (auto _ : state) {
        QWidget window;
        window.resize(1500, 900);
        auto* view = new VolunteerView({&volunteer, &live, &playlists, nullptr, nullptr, nullptr}, &window);
        view->resize(window.size());
        window.show();
        // Laid out and drawn: the frame the volunteer sees first.
        const QPixmap picture = view->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
}
BENCHMARK(BM_ShowVolunteerScreen)->Unit(benchmark::kMillisecond);

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::widgets);
