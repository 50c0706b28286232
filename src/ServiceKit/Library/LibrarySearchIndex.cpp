#include "LibrarySearchIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesperon {

namespace {

constexpr qsizetype maximumGram = 3;

std::uint64_t gram(const char16_t* units, qsizetype length)
{
    std::uint64_t packed = std::uint64_t(length) << 48;
    for (qsizetype i = 0; i < length; ++i)
        packed |= std::uint64_t(units[i]) << (16 * (2 - i));
    return packed;
}

// Calls visit with every gram of the text, repeats included.
template <typename Visit> void forEachGram(const QString& text, Visit&& visit)
{
    const char16_t* units = QStringView(text).utf16();
    const qsizetype size = text.size();
    for (qsizetype start = 0; start < size; ++start)
        for (qsizetype length = 1; length <= maximumGram && start + length <= size; ++length)
            visit(gram(units + start, length));
}

// Gram -> its counts while an index is built. Open addressing over one flat
// array: a node-based map spent most of a large build allocating nodes and
// chasing pointers, for hundreds of millions of look-ups.
class GramTable {
public:
    struct Entry {
        std::uint64_t gram = 0;       // 0 marks a free entry: a gram always holds its length
        std::uint32_t count = 0;      // records holding the gram
        std::uint32_t lastRecord = 0; // one past the last record counted, so that each counts once
        std::uint32_t offset = 0;     // its bit set's number, or its list's start, once counted
        bool isDense = false;
    };

    GramTable() : m_entries(std::size_t(1) << 16), m_shift(64 - 16) {}

    std::size_t size() const { return m_size; }
    const std::vector<Entry>& entries() const { return m_entries; }

    Entry& insert(std::uint64_t gram)
    {
        if (2 * (m_size + 1) > m_entries.size())
            grow();
        Entry& entry = probe(gram);
        if (!entry.gram) {
            entry.gram = gram;
            ++m_size;
        }
        return entry;
    }

    // An entry inserted before.
    Entry& at(std::uint64_t gram) { return probe(gram); }

private:
    Entry& probe(std::uint64_t gram)
    {
        // The product's high bits depend on every unit of the gram; its low
        // bits only on the last unit.
        const std::size_t mask = m_entries.size() - 1;
        for (std::size_t i = std::size_t((gram * 0x9E3779B97F4A7C15ull) >> m_shift);; i = (i + 1) & mask) {
            Entry& entry = m_entries[i];
            if (entry.gram == gram || !entry.gram)
                return entry;
        }
    }

    void grow()
    {
        std::vector<Entry> old(m_entries.size() * 2);
        old.swap(m_entries);
        --m_shift;
        for (const Entry& entry : old)
            if (entry.gram)
                probe(entry.gram) = entry;
    }

    std::vector<Entry> m_entries;
    int m_shift; // 64 less the bits of a place
    std::size_t m_size = 0;
};

// Keeps the items of `candidates` that are also in the sorted `members`.
void keepSorted(std::vector<std::uint32_t>& candidates, const std::uint32_t* members, std::size_t count)
{
    const std::uint32_t* const end = members + count;
    std::size_t kept = 0;
    for (const std::uint32_t position : candidates) {
        // Both ascending: each search starts where the last one ended.
        members = std::lower_bound(members, end, position);
        if (members == end)
            break;
        if (*members == position)
            candidates[kept++] = position;
    }
    candidates.resize(kept);
}

// Each record's key is a block of its own somewhere in memory: the ones to be
// read next are asked for early, so that their reads overlap.
constexpr std::size_t prefetchDistance = 8;

void prefetch(const QChar* units)
{
    __builtin_prefetch(units);
    __builtin_prefetch(units + 32);
}

// Where the needle first occurs in the haystack at or after `from`, or -1.
// Most candidates of a short query hold its units everywhere, so finding one
// unit and comparing there stops every few units; eight places are instead
// tested at once for the needle's first and last units, which seldom agree
// by chance, and only those places are compared in full.
qsizetype firstAt(QStringView haystack, QStringView needle, qsizetype from)
{
    const char16_t* text = haystack.utf16();
    const char16_t* units = needle.utf16();
    const qsizetype length = needle.size();
    const qsizetype lastStart = haystack.size() - length;
    const std::size_t bytes = std::size_t(length) * sizeof(char16_t);
    qsizetype at = from;
#ifdef __SSE2__
    if (length >= 2) {
        const __m128i first = _mm_set1_epi16(short(units[0]));
        const __m128i last = _mm_set1_epi16(short(units[length - 1]));
        for (; at + 7 <= lastStart; at += 8) {
            const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + length - 1));
            // Two bits per place that holds both.
            auto places =
                unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, last))));
            for (; places; places &= places - 1, places &= places - 1) {
                const qsizetype start = at + std::countr_zero(places) / 2;
                if (std::memcmp(text + start, units, bytes) == 0)
                    return start;
            }
        }
    }
#endif
    for (; at <= lastStart; ++at)
        if (std::memcmp(text + at, units, bytes) == 0)
            return at;
    return -1;
}

} // namespace

LibrarySearchIndex::LibrarySearchIndex(const QList<LibraryItemInfo>& infos)
    : m_wordsPerSet(std::uint32_t((infos.size() + 63) / 64))
{
    // The two keys share nothing, so each is built on its own thread.
    std::thread initials([this, &infos] { build(m_initials, infos, &LibraryItemInfo::searchInitials); });
    build(m_text, infos, &LibraryItemInfo::normalizedSearch);
    initials.join();
}

void LibrarySearchIndex::build(Key& key, const QList<LibraryItemInfo>& infos, QString LibraryItemInfo::*field) const
{
    key.keys.reserve(std::size_t(infos.size()));
    // Composed as the query's matching composes them: a plain substring test
    // then answers as the canonical one.
    for (const LibraryItemInfo& info : infos)
        key.keys.push_back(HangulSearch::composed(info.*field));

    // Two passes over the grams, counting then placing, so that no gram's
    // postings ever grow by reallocation and the peak stays near the result.
    GramTable table;
    for (std::uint32_t position = 0; position < key.keys.size(); ++position)
        forEachGram(key.keys[position], [&table, position](std::uint64_t g) {
            GramTable::Entry& entry = table.insert(g);
            if (entry.lastRecord != position + 1) {
                entry.lastRecord = position + 1;
                ++entry.count;
            }
        });

    key.grams.reserve(table.size());
    for (const GramTable::Entry& entry : table.entries())
        if (entry.gram)
            key.grams.push_back(Postings{entry.gram, 0, entry.count});
    std::sort(key.grams.begin(), key.grams.end(), [](const Postings& a, const Postings& b) { return a.gram < b.gram; });
    std::size_t words = 0;
    std::size_t positions = 0;
    for (std::uint32_t i = 0; i < key.grams.size(); ++i) {
        Postings& postings = key.grams[i];
        GramTable::Entry& entry = table.at(postings.gram);
        entry.lastRecord = 0;
        entry.count = 0; // from here on: the positions placed so far
        if (isDense(postings)) {
            postings.offset = std::uint32_t(words);
            entry.offset = std::uint32_t(words / m_wordsPerSet); // which bit set
            entry.isDense = true;
            words += m_wordsPerSet;
        } else {
            postings.offset = std::uint32_t(positions);
            entry.offset = std::uint32_t(positions);
            positions += postings.count;
        }
    }
    key.words.assign(words, 0);
    key.positions.resize(positions);

    // The bit sets' words for 64 records at a time are gathered in one small
    // array and written out once: setting each bit in place touched a line of
    // a different large set for every gram of every record.
    std::vector<std::uint64_t> block(words / std::max<std::uint32_t>(m_wordsPerSet, 1), 0);
    std::vector<std::uint32_t> touched;
    const auto flush = [&](std::uint32_t word) {
        for (const std::uint32_t set : touched) {
            key.words[std::size_t(set) * m_wordsPerSet + word] = block[set];
            block[set] = 0;
        }
        touched.clear();
    };
    for (std::uint32_t position = 0; position < key.keys.size(); ++position) {
        forEachGram(key.keys[position], [&](std::uint64_t g) {
            GramTable::Entry& entry = table.at(g);
            if (entry.lastRecord == position + 1)
                return;
            entry.lastRecord = position + 1;
            if (entry.isDense) {
                const std::uint32_t set = entry.offset;
                if (!block[set])
                    touched.push_back(set);
                block[set] |= std::uint64_t(1) << (position % 64);
            } else {
                key.positions[entry.offset + entry.count++] = position; // records in ascending order
            }
        });
        if (position % 64 == 63 || position + 1 == key.keys.size())
            flush(position / 64);
    }
}

const LibrarySearchIndex::Postings* LibrarySearchIndex::find(const Key& key, std::uint64_t gram) const
{
    const auto found = std::lower_bound(key.grams.begin(), key.grams.end(), gram,
                                        [](const Postings& postings, std::uint64_t g) { return postings.gram < g; });
    return found != key.grams.end() && found->gram == gram ? &*found : nullptr;
}

std::vector<std::uint32_t> LibrarySearchIndex::positionsOf(const Key& key, const Postings& postings) const
{
    if (!isDense(postings)) {
        const auto first = key.positions.begin() + postings.offset;
        return std::vector<std::uint32_t>(first, first + postings.count);
    }
    std::vector<std::uint32_t> positions;
    positions.reserve(postings.count);
    for (std::uint32_t w = 0; w < m_wordsPerSet; ++w)
        for (std::uint64_t bits = key.words[postings.offset + w]; bits; bits &= bits - 1)
            positions.push_back(w * 64 + std::uint32_t(std::countr_zero(bits)));
    return positions;
}

template <typename Candidate>
void LibrarySearchIndex::keepHeld(const Key& key, const Postings& postings, std::vector<Candidate>& candidates) const
{
    if (!isDense(postings)) {
        const std::uint32_t* members = key.positions.data() + postings.offset;
        const std::uint32_t* const end = members + postings.count;
        std::size_t kept = 0;
        for (const Candidate& candidate : candidates) {
            // Both ascending: each search starts where the last one ended.
            members = std::lower_bound(members, end, positionOf(candidate));
            if (members == end)
                break;
            if (*members == positionOf(candidate))
                candidates[kept++] = candidate;
        }
        candidates.resize(kept);
        return;
    }
    const std::uint64_t* words = key.words.data() + postings.offset;
    std::erase_if(candidates, [words](const Candidate& candidate) {
        const std::uint32_t position = positionOf(candidate);
        return !((words[position / 64] >> (position % 64)) & 1);
    });
}

LibrarySearchIndex::Result LibrarySearchIndex::search(const HangulSearch::Query& query, const Result* previous) const
{
    const Key& key = query.isInitials ? m_initials : m_text;
    const QString text = HangulSearch::composed(query.text);
    const bool sameKind = previous && previous->query.isInitials == query.isInitials;
    const QString before = sameKind ? HangulSearch::composed(previous->query.text) : QString();
    // Whatever contains the grown query contains the earlier one too.
    const bool narrows = sameKind && text.contains(before);
    // A space typed changes nothing in the query's normal form.
    if (narrows && previous->query.text == query.text)
        return *previous;
    Result result{query, {}, {}};
    if (narrows && !previous->offsets.empty() && text.startsWith(before))
        extend(key, text, before.size(), *previous, result);
    else
        search(key, text, narrows ? &previous->positions : nullptr, result);
    return result;
}

void LibrarySearchIndex::extend(const Key& key, const QString& text, qsizetype grownFrom, const Result& previous,
                                Result& result) const
{
    // Only the three-unit grams that reach into the added units can be missing.
    const char16_t* units = QStringView(text).utf16();
    std::vector<const Postings*> lists;
    for (qsizetype start = std::max<qsizetype>(0, grownFrom - (maximumGram - 1)); start + maximumGram <= text.size();
         ++start) {
        const Postings* postings = find(key, gram(units + start, maximumGram));
        if (!postings)
            return;
        lists.push_back(postings);
    }
    std::vector<Match> candidates(previous.positions.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
        candidates[i] = Match{previous.positions[i], previous.offsets[i]};
    for (const Postings* postings : lists) {
        if (candidates.empty())
            return;
        keepHeld(key, *postings, candidates);
    }

    // Wherever the grown text occurs, the earlier one occurs too, so its
    // first place is no earlier than the earlier text's: most records are
    // answered by comparing the text there, and the others are searched only
    // from there on.
    const QStringView needle(text);
    result.positions.reserve(candidates.size());
    result.offsets.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i + prefetchDistance < candidates.size()) {
            const Match& ahead = candidates[i + prefetchDistance];
            prefetch(key.keys[ahead.position].constData() + ahead.offset);
        }
        const Match& candidate = candidates[i];
        const QStringView haystack(key.keys[candidate.position]);
        qsizetype at = candidate.offset;
        if (haystack.size() - at < needle.size() || haystack.sliced(at, needle.size()) != needle)
            at = firstAt(haystack, needle, at + 1);
        if (at >= 0) {
            result.positions.push_back(candidate.position);
            result.offsets.push_back(std::uint32_t(at));
        }
    }
}

void LibrarySearchIndex::search(const Key& key, const QString& text, const std::vector<std::uint32_t>* narrowing,
                                Result& result) const
{
    const char16_t* units = QStringView(text).utf16();
    if (text.isEmpty())
        return;
    if (text.size() <= maximumGram) {
        // A gram of the query's whole length is present exactly where the query is.
        const Postings* postings = find(key, gram(units, text.size()));
        if (!postings)
            return;
        // The answer is exact either way; narrowing only pays when it is the
        // shorter list.
        if (!narrowing || narrowing->size() >= postings->count) {
            result.positions = positionsOf(key, *postings);
            return;
        }
        result.positions = *narrowing;
        keepHeld(key, *postings, result.positions);
        return;
    }

    // A record holding the query holds each of its three-unit grams.
    std::vector<const Postings*> lists;
    for (qsizetype start = 0; start + maximumGram <= text.size(); ++start) {
        const Postings* postings = find(key, gram(units + start, maximumGram));
        if (!postings)
            return;
        lists.push_back(postings);
    }
    std::sort(lists.begin(), lists.end(),
              [](const Postings* a, const Postings* b) { return a->count != b->count ? a->count < b->count : a < b; });
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());

    std::vector<std::uint32_t> candidates;
    std::size_t next = 0;
    if (narrowing && narrowing->size() <= lists.front()->count) {
        candidates = *narrowing;
        narrowing = nullptr;
    } else if (isDense(*lists.front())) {
        // The rarest is a bit set, so all are: they are joined word by word,
        // far cheaper than testing each of their many records.
        std::vector<std::uint64_t> all(key.words.begin() + lists.front()->offset,
                                       key.words.begin() + lists.front()->offset + m_wordsPerSet);
        for (const Postings* postings : lists)
            for (std::uint32_t w = 0; w < m_wordsPerSet; ++w)
                all[w] &= key.words[postings->offset + w];
        next = lists.size();
        for (std::uint32_t w = 0; w < m_wordsPerSet; ++w)
            for (std::uint64_t bits = all[w]; bits; bits &= bits - 1)
                candidates.push_back(w * 64 + std::uint32_t(std::countr_zero(bits)));
    } else {
        candidates = positionsOf(key, *lists.front());
        next = 1;
    }
    if (narrowing)
        keepSorted(candidates, narrowing->data(), narrowing->size());
    for (; next < lists.size() && !candidates.empty(); ++next)
        keepHeld(key, *lists[next], candidates);

    // The grams may sit apart in a record: only the whole text decides.
    // Where it was found is kept for the next keystroke.
    const QStringView needle(text);
    result.positions.reserve(candidates.size());
    result.offsets.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i + prefetchDistance < candidates.size())
            prefetch(key.keys[candidates[i + prefetchDistance]].constData());
        const std::uint32_t position = candidates[i];
        const qsizetype at = firstAt(key.keys[position], needle, 0);
        if (at >= 0) {
            result.positions.push_back(position);
            result.offsets.push_back(std::uint32_t(at));
        }
    }
}

std::size_t LibrarySearchIndex::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const Key* key : {&m_text, &m_initials}) {
        // The keys share their text with the records (already composed), so
        // only their handles are the index's own.
        bytes += key->keys.capacity() * sizeof(QString);
        bytes += key->grams.capacity() * sizeof(Postings);
        bytes += key->positions.capacity() * sizeof(std::uint32_t);
        bytes += key->words.capacity() * sizeof(std::uint64_t);
    }
    return bytes;
}

} // namespace vesperon
