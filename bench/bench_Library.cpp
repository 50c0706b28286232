// The song library's hot paths: a keystroke in the search field over 100,000
// songs with about 1 KB of lyrics each (p99 per keystroke as a counter, and
// the search index's memory), reading an index of 10,000 records, a warm start
// and a cold scan of 10,000 song files, and the GUI thread's share of
// publishing 10,000 items.

#include "BenchMain.h"

#include <ServiceKit/Library/LibraryIndex.h>
#include <ServiceKit/Library/LibrarySearchIndex.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Text/HangulSearch.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdint>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// Generates an artificial song library and measures how long searching, indexing, scanning and
// publishing it take. Sequence draws words for the records held in memory and for the song files
// in a temporary folder. The 100,000 records, their search index and the folder are function-local
// statics, built on first use and shared between benchmarks, so each benchmark fetches them before
// its timed loop. The search benchmarks call LibrarySearchIndex directly, while the store
// benchmarks go through LibraryStore and run the event loop until the answer shows.
const bool setUp = bench::use(bench::ApplicationKind::core);

// A fixed linear congruential generator: the same library on every run.
class Sequence {
public:
    std::uint32_t next()
    {
        // Unsigned overflow wraps modulo 2^32, which the generator relies on. The low bits of such
        // a sequence repeat quickly (the lowest two every four steps), so the shift drops eight of
        // them; otherwise next() % 4 would just cycle.
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // The list must not be empty, as its size is the divisor. The reference returned points into
    // the list.
    const QString& pick(const QStringList& list) { return list.at(qsizetype(next() % std::uint32_t(list.size()))); }

private:
    // Each new Sequence starts from this same state, so two calls of records() with the same count
    // give equal lists.
    std::uint32_t m_state = 36u;
};

const QStringList& words()
{
    static const QStringList list{
        u"주"_s,     u"예수"_s,       u"나의"_s,   u"하나님"_s,   u"은혜"_s,    u"거룩하신"_s, u"영혼이"_s,
        u"십자가"_s, u"빛"_s,         u"되신"_s,   u"우리"_s,     u"감사해"_s,  u"사랑의"_s,   u"찬양하라"_s,
        u"주님의"_s, u"예배"_s,       u"따스한"_s, u"평안을"_s,   u"어린양"_s,  u"새"_s,       u"노래로"_s,
        u"높은"_s,   u"이름"_s,       u"영광의"_s, u"꽃들도"_s,   u"세상"_s,    u"아버지"_s,   u"성령이여"_s,
        u"소망"_s,   u"기뻐하리라"_s, u"영원히"_s, u"임하소서"_s, u"부르신"_s,  u"오직"_s,     u"빛나는"_s,
        u"날"_s,     u"위하여"_s,     u"다시"_s,   u"일어나"_s,   u"함께"_s,    u"Amazing"_s,  u"grace"_s,
        u"Holy"_s,   u"Spirit"_s,     u"King"_s,   u"glory"_s,    u"forever"_s,
    };
    return list;
}

// About 1 KB of lyrics in UTF-8, in lines of four to seven words.
QString lyrics(Sequence& random)
{
    QString text;
    // Counts UTF-8 bytes, not QString characters: "은혜" is two characters but six bytes, and adds
    // seven with its space. The limit is tested between lines, so the last line is finished even
    // when it passes 1,024.
    int bytes = 0;
    while (bytes < 1024) {
        // The word count is drawn once, into n; a draw in the loop condition would change the
        // limit at each word.
        for (int w = 0, n = 4 + int(random.next() % 4); w < n; ++w) {
            const QString& word = random.pick(words());
            text += word + u' ';
            bytes += int(word.toUtf8().size()) + 1;
        }
        text += u'\n';
    }
    return text;
}

LibraryItemInfo record(int i, Sequence& random)
{
    // The index keeps titles, and the paths made from them, distinct. The 47 words give just 2,209
    // pairs, too few for 10,000 records, and BM_LoadIndex10k expects as many entries back as it
    // saved.
    const QString title = random.pick(words()) + u' ' + random.pick(words()) + u' ' + QString::number(i);
    const QString text = lyrics(random);
    LibraryItemInfo info(u"/songs/"_s + title + u".vesperon"_s,
                         QUrl::fromLocalFile(u"/songs/"_s + title + u".vesperon"_s), title);
    info.slideCount = 6;
    info.searchText = text + u'\n' + title;
    // The keys are prepared from the title twice, an empty line and then the lyrics, a different
    // layout from searchText, which has the lyrics first and the title last.
    const HangulSearch::Prepared keys = HangulSearch::prepared(title + u'\n' + title + u"\n\n"_s + text);
    info.normalizedSearch = keys.normalized;
    info.searchInitials = keys.initials;
    info.modified = 787654321.5 + i;
    info.size = 2048 + i;
    return info;
}

QList<LibraryItemInfo> records(int count)
{
    // One generator runs through the whole list, so a shorter list equals the start of a longer
    // one: records(10'000) matches the first 10,000 of hundredThousand().
    Sequence random;
    QList<LibraryItemInfo> infos;
    infos.reserve(count);
    for (int i = 0; i < count; ++i)
        infos.append(record(i, random));
    return infos;
}

const QList<LibraryItemInfo>& hundredThousand()
{
    static const QList<LibraryItemInfo> infos = records(100'000);
    return infos;
}

const LibrarySearchIndex& searchIndex()
{
    // The records finish construction before the index does, so at exit the index is destroyed
    // first.
    static const LibrarySearchIndex index(hundredThousand());
    return index;
}

// Types the text one character at a time, narrowing as the song list does;
// each keystroke timed on its own.
void typeEachKeystroke(benchmark::State& state, const QString& typed)
{
    // Fetched before the loop, so that building the index on first use is not timed.
    const LibrarySearchIndex& index = searchIndex();
    std::vector<double> keystrokeMs;
    std::size_t lastCount = 0;
    for (auto _ : state) {
        // Starts empty in each iteration, so the first character searches the whole index and
        // later ones can narrow.
        std::optional<LibrarySearchIndex::Result> previous;
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            const auto start = std::chrono::steady_clock::now();
            const std::optional<HangulSearch::Query> query = HangulSearch::Query::make(typed.left(length));
            // Each text extends the one before, which is what allows the previous result to be
            // handed in. The search returns before its result replaces previous. When no query can
            // be made, previous stays as it was and the keystroke is still timed.
            if (query)
                previous = index.search(*query, previous ? &*previous : nullptr);
            keystrokeMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(previous);
        }
        lastCount = previous ? previous->positions.size() : 0;
    }
    std::sort(keystrokeMs.begin(), keystrokeMs.end());
    // Takes the sample at 99% of the last position, rounded down: with 4 samples, 3 × 0.99 = 2.97
    // gives position 2. The samples must be sorted, and typed must not be empty, or there would be
    // none to read.
    state.counters["p99_keystroke_ms"] = keystrokeMs.at(std::size_t(double(keystrokeMs.size() - 1) * 0.99));
    state.counters["max_keystroke_ms"] = keystrokeMs.back();
    state.counters["matches"] = double(lastCount);
    state.counters["index_MB"] = double(index.memoryBytes()) / (1024.0 * 1024.0);
}

void BM_KeystrokeInitials(benchmark::State& state)
{
    typeEachKeystroke(state, u"ㄴㅇㄷㅇ"_s);
}
BENCHMARK(BM_KeystrokeInitials)->Unit(benchmark::kMillisecond);

void BM_KeystrokeText(benchmark::State& state)
{
    typeEachKeystroke(state, u"나의 영혼이 찬양하라"_s);
}
BENCHMARK(BM_KeystrokeText)->Unit(benchmark::kMillisecond);

void BM_BuildSearchIndex10k(benchmark::State& state)
{
    const QList<LibraryItemInfo> infos = records(10'000);
    // The temporary index is destroyed at the end of the statement, so the time covers freeing it
    // as well as building it.
    for (auto _ : state)
        benchmark::DoNotOptimize(LibrarySearchIndex(infos));
}
BENCHMARK(BM_BuildSearchIndex10k)->Unit(benchmark::kMillisecond);

void BM_BuildSearchIndex100k(benchmark::State& state)
{
    const QList<LibraryItemInfo>& infos = hundredThousand();
    for (auto _ : state)
        benchmark::DoNotOptimize(LibrarySearchIndex(infos));
}
// Fixes the run at a single build instead of letting the library choose the number of iterations.
BENCHMARK(BM_BuildSearchIndex100k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadIndex10k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"library-index-v2.json"_s);
    const QList<LibraryItemInfo> infos = records(10'000);
    LibraryIndex::save(path, infos);
    for (auto _ : state) {
        const QHash<QString, LibraryItemInfo> loaded = LibraryIndex::load(path);
        // Entries that share a key would collapse in the hash, so the size shows both a failed
        // read and a clash.
        if (loaded.size() != infos.size())
            state.SkipWithError("index not read back whole");
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadIndex10k)->Unit(benchmark::kMillisecond);

// 10,000 small native song files, written once.
struct SongFolder {
    // Must stay the first member: the two paths below are initialised from it, in order of
    // declaration. The index lies beside the song folder, not inside it, so a scan of the folder
    // does not meet it.
    QTemporaryDir dir;
    QString folder = dir.filePath(u"곡"_s);
    QString index = dir.filePath(u"library-index-v2.json"_s);

    SongFolder()
    {
        QDir().mkpath(folder);
        Sequence random;
        // The cold scan checks for this same number of songs; change both together.
        for (int i = 0; i < 10'000; ++i) {
            const QString path = QDir(folder).filePath(u"곡 %1.vesperon"_s.arg(i));
            QList<SlidePtr> slides;
            for (int s = 0; s < 3; ++s) {
                QString line = random.pick(words()) + u' ' + random.pick(words()) + u' ' + random.pick(words());
                auto text = std::make_shared<TextElement>(u"T%1"_s.arg(s), RVRect3D{}, VerticalAlignment::middle, 1,
                                                          false, false, std::nullopt, std::nullopt,
                                                          QList<StyledRun>{StyledRun{line, TextStyle{}}});
                slides.append(std::make_shared<Slide>(u"S%1"_s.arg(s), QString(), QString(), QString(), true,
                                                      RVColor::black, std::nullopt, QList<SlideElement>{text}));
            }
            auto group = std::make_shared<SlideGroup>(u"G"_s, u"1절"_s, RVColor::clear, slides);
            auto song = std::make_shared<Song>(u"U%1"_s.arg(i), QString(), std::nullopt, std::nullopt,
                                               QSizeF(1920, 1080), CCLIInfo{}, QList<SlideGroupPtr>{group},
                                               QList<SongArrangement>{}, QUrl::fromLocalFile(path));
            song->write(QUrl::fromLocalFile(path));
        }
    }
};

SongFolder& songFolder()
{
    static SongFolder folder;
    return folder;
}

void BM_ColdScan10kOnTwoThreads(benchmark::State& state)
{
    SongFolder& songs = songFolder();
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    for (auto _ : state) {
        // Passes no known items, where the warm start passes the loaded index. Cold refers to the
        // index alone: the page cache is not emptied.
        const QList<LibraryItemInfo> infos = LibraryIndex::scan(songs.folder, {}, pool);
        if (infos.size() != 10'000)
            state.SkipWithError("not every song was read");
        LibraryIndex::save(songs.index, infos);
    }
}
BENCHMARK(BM_ColdScan10kOnTwoThreads)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WarmStart10k(benchmark::State& state)
{
    SongFolder& songs = songFolder();
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    // Writes a fresh index here, so the benchmark does not depend on the cold scan having run
    // first. This scan does not use the counting indexer, so its reads stay out of the check
    // below.
    LibraryIndex::save(songs.index, LibraryIndex::scan(songs.folder, {}, pool));
    pool.setMaxThreadCount(QThread::idealThreadCount());
    // Atomic because the scan may call the indexer from several pool threads at once.
    std::atomic<int> reads{0};
    const LibraryIndex::Indexer counting = [&reads](const QUrl& url) {
        ++reads;
        return LibraryIndex::indexFile(url);
    };
    for (auto _ : state) {
        const QList<LibraryItemInfo> infos =
            LibraryIndex::scan(songs.folder, LibraryIndex::load(songs.index), pool, counting);
        benchmark::DoNotOptimize(infos);
    }
    // One read means the index failed to vouch for an unchanged file, and the time would no longer
    // be that of a warm start.
    if (reads.load() != 0)
        state.SkipWithError("a warm start read a song");
}
BENCHMARK(BM_WarmStart10k)->Unit(benchmark::kMillisecond);

// The GUI thread's share of a rescan: swapping in the items, derived lists
// and search index that the scan's worker prepared (not timed here), and
// refiltering; alternating between two listings so that every item is new.
void BM_Publish10k(benchmark::State& state)
{
    const QList<LibraryItemInfo> first = records(10'000);
    QList<LibraryItemInfo> second = first;
    // Changing the items detaches this list from first, which keeps its sizes.
    for (LibraryItemInfo& info : second)
        info.size += 1;
    const auto firstIndex = std::make_shared<const LibrarySearchIndex>(first);
    const auto secondIndex = std::make_shared<const LibrarySearchIndex>(second);
    LibraryStore store(QUrl::fromLocalFile(u"/nonexistent"_s), nullptr, u"/nonexistent/index.json"_s);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        flip = !flip;
        // Prepared anew in each round because it takes the store's current items and generation,
        // which the previous apply may have changed.
        LibraryStore::Prepared prepared = LibraryStore::prepare(flip ? first : second, flip ? firstIndex : secondIndex,
                                                                store.items(), store.itemsGeneration());
        state.ResumeTiming();
        store.apply(std::move(prepared));
    }
    if (store.items().size() != 10'000)
        state.SkipWithError("not every item was published");
}
BENCHMARK(BM_Publish10k)->Unit(benchmark::kMillisecond);

} // namespace

// A keystroke in the song search field as the GUI thread lives it, over
// 100,000 songs: the store's share of the keystroke itself (p99, the number
// the projector waits for) and, apart, the GUI thread's share of taking in
// the answer once it is there. Broad queries, whose answers hold most of the
// library, cost the most.
void storeKeystrokes(benchmark::State& state, const QStringList& typed)
{
    const QList<LibraryItemInfo>& infos = hundredThousand();
    const auto index = std::make_shared<const LibrarySearchIndex>(infos);
    LibraryStore store(QUrl::fromLocalFile(u"/nonexistent"_s), nullptr, u"/nonexistent/index.json"_s);
    store.apply(infos, index);
    // What each query answers, worked out beforehand so that the wait below
    // knows when the store shows it.
    std::vector<qsizetype> expected;
    for (const QString& text : typed) {
        const std::optional<HangulSearch::Query> query = HangulSearch::Query::make(text);
        // Searched without a previous result. Text that makes no query is expected to show the
        // whole library.
        expected.push_back(query ? qsizetype(index->search(*query).positions.size()) : infos.size());
    }
    std::vector<double> keystrokeMs;
    std::vector<double> answerMs;
    for (auto _ : state) {
        for (std::size_t i = 0; i < std::size_t(typed.size()); ++i) {
            const auto start = std::chrono::steady_clock::now();
            store.setSearchQuery(typed.at(qsizetype(i)));
            keystrokeMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Both conditions are needed: the size alone could match the list still showing from
            // the query before. The wait counts towards the iteration's time, so the keystroke's
            // own cost is in the counters.
            while (store.isFiltering() || store.filteredItems().size() != expected.at(i)) {
                if (std::chrono::steady_clock::now() > deadline) {
                    state.SkipWithError("the answer never came");
                    return;
                }
                const auto turn = std::chrono::steady_clock::now();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                // Records the turn of the event loop that ends the filtering, not the turns spent
                // waiting for it. If setSearchQuery finishes at once there is no such turn, so
                // answerMs can stay empty.
                if (!store.isFiltering())
                    answerMs.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - turn).count());
            }
        }
        // Back to the whole list, untimed, so that every round types afresh.
        state.PauseTiming();
        store.setSearchQuery(QString());
        while (store.isFiltering() || store.filteredItems().size() != infos.size())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
    // Takes the samples by value, so sorting leaves the caller's vector alone, and gives 0 when
    // there are none.
    const auto p99 = [](std::vector<double> values) {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        return values.at(std::size_t(double(values.size() - 1) * 0.99));
    };
    state.counters["gui_keystroke_p99_ms"] = p99(keystrokeMs);
    state.counters["gui_keystroke_max_ms"] = *std::max_element(keystrokeMs.begin(), keystrokeMs.end());
    state.counters["gui_answer_p99_ms"] = p99(answerMs);
}

void BM_StoreKeystrokeBroad(benchmark::State& state)
{
    // None of these extends the one before, so each asks for a new answer rather than a narrower
    // one.
    storeKeystrokes(state, {u"ㅇ"_s, u"주"_s, u"나"_s, u"e"_s});
}
BENCHMARK(BM_StoreKeystrokeBroad)->Unit(benchmark::kMillisecond);

void BM_StoreKeystrokeTyping(benchmark::State& state)
{
    // Each text extends the last, including a step that adds just a space.
    storeKeystrokes(state, {u"나"_s, u"나의"_s, u"나의 "_s, u"나의 영"_s, u"나의 영혼"_s});
}
BENCHMARK(BM_StoreKeystrokeTyping)->Unit(benchmark::kMillisecond);
