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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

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
    QByteArray out = song;
    const QByteArray tag = QByteArray::number(index, 16).rightJustified(8, '0').toUpper();
    out.replace("CCLISongTitle=\"Amazing Grace\"", "CCLISongTitle=\"Amazing Grace " + QByteArray::number(index) + "\"");
    static const QRegularExpression ids(QStringLiteral("(UUID|uuid)=\"[0-9A-Fa-f]{8}"));
    QString text = QString::fromUtf8(out);
    text.replace(ids, QStringLiteral("\\1=\"") + QString::fromLatin1(tag));
    out = text.toUtf8();

    static const QRegularExpression rtfData(QStringLiteral("RTFData\">([^<]*)<"));
    QByteArray varied;
    qsizetype from = 0;
    const QString source = QString::fromUtf8(out);
    for (auto it = rtfData.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        varied += source.mid(from, match.capturedStart(1) - from).toUtf8();
        QByteArray rtf = QByteArray::fromBase64(match.captured(1).toLatin1());
        rtf.replace("Amazing", "Amazing " + QByteArray::number(index));
        rtf.replace("grace", "grace " + tag.right(3).toLower());
        varied += rtf.toBase64();
        from = match.capturedEnd(1);
    }
    varied += source.mid(from).toUtf8();
    return varied;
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
            file.flush();
            // Written pages must be clean before the cache can drop them.
            ::fdatasync(file.handle());
            m_urls.append(QUrl::fromLocalFile(path));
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

int main(int argc, char** argv)
{
    // Fonts are looked up through Qt's font database, which needs the GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
