// Importing a folder of 1,000 distinct ProPresenter 6 songs from disk, as the
// library does when a church brings its songs over: every file read, parsed,
// its RTF decoded and turned into a Song. Each file is the corpus's 88 KB,
// 28-slide song with its own title, identifiers and lyric words, so no two
// files share bytes in the page cache.
//   warm: the files are in the page cache, as on a rescan;
//   cold: the page cache is dropped for the files before each pass
//         (posix_fadvise DONTNEED), as on the first import after copying.
// Target: about 150 µs per file (the time per iteration divided by 1,000).

#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Song.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using namespace vesperon;

namespace {

constexpr int fileCount = 1'000;

// The corpus song with the index worked into its title, every identifier and
// every slide's first words, so that each file is different text of the same
// shape and size.
QByteArray variant(const QByteArray& song, int index)
{
    const QByteArray tag = QByteArray::number(index, 16).rightJustified(8, '0').toUpper();
    QByteArray out;
    out.reserve(song.size() + song.size() / 8);
    qsizetype from = 0;
    for (;;) {
        // The next identifier or RTF text, whichever comes first.
        const qsizetype upper = song.indexOf("UID=\"", from);
        const qsizetype lower = song.indexOf("uid=\"", from);
        const qsizetype id = upper < 0 ? lower : lower < 0 ? upper : std::min(upper, lower);
        const qsizetype rtf = song.indexOf("RTFData\">", from);
        if (id < 0 && rtf < 0)
            break;
        if (id >= 0 && (rtf < 0 || id < rtf)) {
            const qsizetype value = id + 5;
            out += QByteArrayView(song).sliced(from, value - from);
            out += tag;
            from = std::min(value + 8, song.size());
            continue;
        }
        const qsizetype begin = rtf + 9;
        const qsizetype end = song.indexOf('<', begin);
        out += QByteArrayView(song).sliced(from, begin - from);
        QByteArray text = QByteArray::fromBase64(song.mid(begin, end - begin));
        text.replace("Amazing", "Amazing " + QByteArray::number(index));
        text.replace("grace", "grace " + tag.right(3).toLower());
        out += text.toBase64();
        from = end;
    }
    out += QByteArrayView(song).sliced(from);
    out.replace("CCLISongTitle=\"Amazing Grace\"", "CCLISongTitle=\"Amazing Grace " + QByteArray::number(index) + "\"");
    return out;
}

class Pro6Folder {
public:
    Pro6Folder()
    {
        QFile corpus(QStringLiteral(VESPERON_CORPUS_DIR "/pro6/Amazing Grace.pro6"));
        if (!corpus.open(QIODevice::ReadOnly))
            return;
        const QByteArray song = corpus.readAll();
        for (int i = 0; i < fileCount; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("Song %1.pro6").arg(i, 4, 10, QLatin1Char('0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(variant(song, i)) < 0)
                return;
            m_urls.append(QUrl::fromLocalFile(path));
        }
        // Written pages must be clean before the cache can drop them.
        const int folder = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::syncfs(folder);
            ::close(folder);
        }
    }

    const QList<QUrl>& urls() const { return m_urls; }

    void dropFromPageCache() const
    {
        for (const QUrl& url : m_urls) {
            const QByteArray path = QFile::encodeName(url.toLocalFile());
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }

private:
    QTemporaryDir m_dir;
    QList<QUrl> m_urls;
};

const Pro6Folder& folder()
{
    static const Pro6Folder made;
    return made;
}

enum class Cache { warm, cold };

// One file after another through the loader, as a caller that opens single
// songs does.
void BM_ImportPro6FolderOneByOne(benchmark::State& state, Cache cache)
{
    const QList<QUrl>& urls = folder().urls();
    if (urls.size() != fileCount) {
        state.SkipWithError("the corpus song is not beside the project, or the folder could not be written");
        return;
    }
    for (auto _ : state) {
        if (cache == Cache::cold) {
            state.PauseTiming();
            folder().dropFromPageCache();
            state.ResumeTiming();
        }
        qsizetype slides = 0;
        for (const QUrl& url : urls)
            slides += SongLoader::load(url)->groups.size();
        benchmark::DoNotOptimize(slides);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
    state.SetLabel("1,000 files of 88 KB");
}
BENCHMARK_CAPTURE(BM_ImportPro6FolderOneByOne, warm, Cache::warm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportPro6FolderOneByOne, cold, Cache::cold)->Unit(benchmark::kMillisecond);

} // namespace
