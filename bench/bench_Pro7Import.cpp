// Importing ProPresenter 7 presentations: each song of the corpus, read from
// its file and turned into a Song, as the library does for every file it
// indexes. Target: 50 µs or less per file.
#include "BenchMain.h"

#include <SongKit/ProPresenter/Pro7Importer.h>
#include <SongKit/ProPresenter/ProtoMessage.h>
#include <SongKit/Model/Song.h>

#include <Platform/Storage/FileIO.h>

#include <QDir>
#include <QUrl>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

void importFile(benchmark::State& state, const QUrl& url)
{
    for (auto _ : state) {
        SongPtr song = Pro7Importer::song(url);
        benchmark::DoNotOptimize(song);
    }
}

// The same without the file read: the document's own cost.
void importBytes(benchmark::State& state, const QByteArray& bytes, const QUrl& url)
{
    for (auto _ : state) {
        SongPtr song = Pro7Importer::parse(ProtoMessage(bytes), url);
        benchmark::DoNotOptimize(song);
    }
}

} // namespace

// The corpus's files are benchmarks of their own, registered by name.
[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::gui, {}, [] {
    const QDir corpus(QStringLiteral(VESPERON_CORPUS_DIR "/pro7"));
    const QStringList names = corpus.entryList({QStringLiteral("*.pro")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = corpus.filePath(name);
        const QByteArray bytes = FileIO::readAll(path);
        if (bytes.isEmpty())
            continue; // _empty.pro is an error case, not an import
        const QUrl url = QUrl::fromLocalFile(path);
        benchmark::RegisterBenchmark(("Pro7Import/file/" + name).toStdString().c_str(), importFile, url)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Pro7Import/bytes/" + name).toStdString().c_str(), importBytes, bytes, url)
            ->Unit(benchmark::kMicrosecond);
    }
    if (names.isEmpty())
        fprintf(stderr, "no ProPresenter 7 files in %s\n", qPrintable(corpus.path()));
});
