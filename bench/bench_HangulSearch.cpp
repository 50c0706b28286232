// Filtering a library of 10,000 song titles by one query, as the song library
// does on every keystroke (prepared keys) and as the media bin does (direct
// matching of each raw title).

#include <SongKit/Text/HangulSearch.h>

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// Used both to build the list and to report throughput, so the two stay in step.
constexpr int titleCount = 10'000;

// A fixed linear congruential generator: the same titles on every machine and run.
class Sequence {
public:
    std::uint32_t next()
    {
        // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus.
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, and callers take small
        // remainders, so the lowest eight are dropped.
        return m_state >> 8;
    }
    template <typename List> const auto& pick(const List& list)
    {
        // The list must not be empty, as its size is the divisor. The result refers into the list,
        // which has to outlive its use.
        return list.at(qsizetype(next() % std::uint32_t(list.size())));
    }

private:
    std::uint32_t m_state = 20240601u;
};

// Builds the titles from fixed word lists. Adding a word or one more draw shifts the sequence and
// so changes the titles that follow, and with them the comparison with earlier figures.
QStringList makeTitles()
{
    const QStringList koreanOpenings{
        u"주 예수"_s,    u"나의 하나님"_s, u"은혜"_s,   u"거룩하신"_s, u"내 영혼이"_s, u"십자가"_s,
        u"빛 되신"_s,    u"우리 주"_s,     u"감사해"_s, u"사랑의"_s,   u"찬양하라"_s,  u"주님의"_s,
        u"예배합니다"_s, u"따스한"_s,      u"평안을"_s, u"어린양"_s,   u"새 노래로"_s, u"높은 이름"_s,
        u"쓰임 받는"_s,  u"영광의"_s,      u"꽃들도"_s, u"이 세상"_s,  u"아버지"_s,    u"성령이여"_s,
    };
    const QStringList koreanEndings{
        u"나의 산 소망"_s, u"찬양합니다"_s, u"은혜로다"_s,  u"함께 하시네"_s, u"주를 높이며"_s,
        u"기뻐하리라"_s,   u"영원히"_s,     u"노래하리"_s,  u"임하소서"_s,    u"나를 부르신"_s,
        u"오직 예수"_s,    u"그 이름"_s,    u"빛나는 날"_s, u"날 위하여"_s,   u"다시 일어나"_s,
    };
    const QStringList englishWords{
        u"Amazing"_s, u"Grace"_s,    u"Holy"_s, u"Spirit"_s, u"King"_s,   u"Glory"_s, u"Forever"_s,
        u"Way"_s,     u"Maker"_s,    u"Love"_s, u"Light"_s,  u"Praise"_s, u"Name"_s,  u"Above"_s,
        u"All"_s,     u"Goodness"_s, u"of"_s,   u"God"_s,    u"Build"_s,  u"My"_s,    u"Life"_s,
    };
    // Three of the eight entries are empty, so about three titles in eight stay without a suffix.
    const QStringList suffixes{u""_s, u""_s, u""_s, u" (Live)"_s, u" - 2절"_s, u" [E]"_s, u" (Acoustic)"_s, u" 1"_s};

    Sequence random;
    QStringList titles;
    titles.reserve(titleCount);
    for (int i = 0; i < titleCount; ++i) {
        QString title;
        // Out of ten values, 0 to 6 make a Korean title, 7 and 8 an English one and 9 a mixed one:
        // about 70, 20 and 10 per cent.
        const std::uint32_t kind = random.next() % 10;
        if (kind < 7) { // Korean
            title = random.pick(koreanOpenings) + u' ' + random.pick(koreanEndings);
        } else if (kind < 9) { // English, two to four words
            // The remainder is 0 to 2, hence two to four words; the same word may come up twice.
            const int words = 2 + int(random.next() % 3);
            for (int w = 0; w < words; ++w)
                title += (w ? u" "_s : QString()) + random.pick(englishWords);
        } else { // mixed
            title = random.pick(koreanOpenings) + u' ' + random.pick(englishWords) + u' ' + random.pick(englishWords);
        }
        title += random.pick(suffixes);
        titles.append(title);
    }
    return titles;
}

// Made on the first call and kept, so the benchmarks search the same list.
const QStringList& titles()
{
    static const QStringList list = makeTitles();
    return list;
}

// One key for each title, in the same order. The first caller pays for building them, so it has to
// ask before its timing loop.
const QList<HangulSearch::Prepared>& storedKeys()
{
    static const QList<HangulSearch::Prepared> keys = [] {
        QList<HangulSearch::Prepared> result;
        result.reserve(titles().size());
        for (const QString& title : titles())
            result.append(HangulSearch::prepared(title));
        return result;
    }();
    return keys;
}

const QString& queryText(int index)
{
    // Initials as typed (with a space), full syllables, and Latin letters.
    static const QStringList queries{u"ㅈ ㅇㅅ"_s, u"은혜"_s, u"grace"_s};
    // The index is 0 to 2, the range registered below; a fourth query needs that range widened
    // too.
    return queries.at(index);
}

// For benchmarks whose argument is a query index. Items are titles, so the rate printed is titles
// per second.
void setLabel(benchmark::State& state)
{
    state.SetLabel(queryText(int(state.range(0))).toStdString());
    state.SetItemsProcessed(state.iterations() * titleCount);
}

void BM_PreparedKeys(benchmark::State& state)
{
    const QList<HangulSearch::Prepared>& keys = storedKeys();
    const QString& typed = queryText(int(state.range(0)));
    for (auto _ : state) {
        // Made inside the loop, since each keystroke brings a new query, but once for all 10,000
        // titles. The result is used unchecked, so each query text must be one that make()
        // accepts.
        const std::optional<HangulSearch::Query> query = HangulSearch::Query::make(typed);
        int found = 0;
        for (const HangulSearch::Prepared& key : keys)
            found += query->matches(key.normalized, key.initials);
        // Without this the count would be unused and the compiler could remove the search.
        benchmark::DoNotOptimize(found);
    }
    setLabel(state);
}

void BM_DirectMatching(benchmark::State& state)
{
    const QStringList& list = titles();
    const QString& typed = queryText(int(state.range(0)));
    // Both raw strings go into every call, so nothing worked out for one title is handed on to the
    // next here.
    for (auto _ : state) {
        int found = 0;
        for (const QString& title : list)
            found += HangulSearch::matches(typed, title);
        benchmark::DoNotOptimize(found);
    }
    setLabel(state);
}

// Building the stored keys once per title, as the library index does.
void BM_PrepareKeys(benchmark::State& state)
{
    // Fetched before the loop, so that making the titles is not timed.
    const QStringList& list = titles();
    for (auto _ : state) {
        // Each key is dropped at once, so the figure leaves out the growth of a list that
        // storedKeys() has.
        for (const QString& title : list)
            benchmark::DoNotOptimize(HangulSearch::prepared(title));
    }
    // Set directly, because setLabel() reads an argument and this benchmark is registered without
    // one.
    state.SetItemsProcessed(state.iterations() * titleCount);
}

} // namespace

// Runs once for each query index: 0, 1 and 2.
BENCHMARK(BM_PreparedKeys)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectMatching)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareKeys)->Unit(benchmark::kMicrosecond);
