// Matching one service order against the song library, as the import sheet
// does once per new answer of the feed: 30 song elements against 10,000
// library titles, none of them found, so every song goes through both tables
// and the containment search (aim ≤ 5 ms). The titles are prepared once per
// library change, measured apart.
#include "BenchMain.h"

#include <ServiceKit/Playlists/LiturgoImport.h>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::core);

QList<LibraryItemInfo> library(int count)
{
    static const QStringList words{QStringLiteral("주님"), QStringLiteral("은혜"),  QStringLiteral("사랑"),
                                   QStringLiteral("영광"), QStringLiteral("찬양"),  QStringLiteral("Grace"),
                                   QStringLiteral("Holy"), QStringLiteral("십자가")};
    QList<LibraryItemInfo> records;
    for (int i = 0; i < count; ++i) {
        // Every tenth title carries a hymn number, as many libraries do.
        QString title = i % 10 == 0 ? QStringLiteral("%1장 ").arg(i % 600) : QString();
        title +=
            words[i % words.size()] + QLatin1Char(' ') + words[(i / 8) % words.size()] + QStringLiteral(" %1").arg(i);
        const QString path = QStringLiteral("/songs/%1.vesperon").arg(title);
        records.append(LibraryItemInfo(path, QUrl::fromLocalFile(path), title));
    }
    return records;
}

Liturgo::Service service(int songs)
{
    Liturgo::Service service{
        QStringLiteral("s"), QStringLiteral("주일 예배"), QDateTime(QDate(2026, 3, 8), QTime(2, 0), Qt::UTC), 0, {}};
    for (int i = 0; i < songs; ++i) {
        Liturgo::Item item;
        item.position = i;
        item.kind = QStringLiteral("song");
        item.title = QStringLiteral("찬양");
        item.key = QStringLiteral("G");
        item.song = Liturgo::Song{QString::number(i), QStringLiteral("%1장 없는 노래 %2").arg(400 + i).arg(i),
                                  std::nullopt, QStringList{QStringLiteral("1절"), QStringLiteral("후렴")}};
        service.items.append(item);
    }
    return service;
}

void BM_LiturgoImportAllMissing(benchmark::State& state)
{
    const QList<LibraryItemInfo> records = library(10000);
    const Liturgo::Service order = service(30);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const LiturgoImport::LibraryTitles titles(records);
    for (auto _ : state) {
        const LiturgoImport::Result result = LiturgoImport::make(order, titles, QStringLiteral("/songs"), zone);
        if (result.missing.size() != 30)
            state.SkipWithError("a song was found");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LiturgoImportAllMissing)->Unit(benchmark::kMillisecond);

void BM_LiturgoLibraryTitles(benchmark::State& state)
{
    const QList<LibraryItemInfo> records = library(10000);
    for (auto _ : state) {
        const LiturgoImport::LibraryTitles titles(records);
        benchmark::DoNotOptimize(titles.find(QStringLiteral("찬양")));
    }
}
BENCHMARK(BM_LiturgoLibraryTitles)->Unit(benchmark::kMillisecond);

} // namespace
