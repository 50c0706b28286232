// A full scan of a media root of 10,000 files, as every rescan of the media
// library runs it: walking the shelves and their subfolders, reading each
// file's attributes, leaving out hidden, excluded and unsupported files, and
// sorting by name as a file browser does.

#include "BenchMain.h"

#include <MediaKit/MediaBin/MediaScanner.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vesperon;

namespace {

constexpr int fileCount = 10'000;

// Shelves with nested event folders, Korean and Latin names with numbers, and
// a share of files the scan must leave out.
void buildMediaRoot(const QString& root)
{
    const QStringList shelves{"배경", "영상", "이미지", "음악"};
    const QStringList extensions{"mp4", "mov", "jpg", "png", "mp3", "txt"};
    const QStringList stems{"찬양 배경", "Intro", "예배 영상", "사진", "Worship Loop"};
    for (const QString& excluded : {QStringLiteral("곡"), QStringLiteral("슬라이드 이미지")})
        QDir().mkpath(root + "/" + excluded);
    for (int i = 0; i < fileCount; ++i) {
        QString folder = root + "/" + shelves[i % shelves.size()];
        if (i % 3 == 0)
            folder += QString("/행사 %1").arg(i % 40);
        if (i % 9 == 0)
            folder += QString("/%1월").arg(i % 12 + 1);
        QString name = QString("%1 %2.%3").arg(stems[i % stems.size()]).arg(i).arg(extensions[i % extensions.size()]);
        if (i % 50 == 0)
            name.prepend('.');
        if (i % 100 == 1)
            folder = root + "/곡";
        QDir().mkpath(folder);
        QFile file(folder + "/" + name);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
    }
}

void BM_ScanMediaRoot(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/Vesperon 미디어";
    buildMediaRoot(root);
    const MediaScanner::ScanContext context{root, {root + "/곡", root + "/슬라이드 이미지", root + "/Vesperon 백업"}};
    const QList<QUrl> folders{QUrl::fromLocalFile(root)};
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<MediaItem> items = MediaScanner::scanFolders(folders, context);
        found = items.size();
        benchmark::DoNotOptimize(items.constData());
    }
    state.counters["items"] = double(found);
}
BENCHMARK(BM_ScanMediaRoot)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::core);
