#include "LibrarySearchIndex.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>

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

// Every gram of the text once, ascending.
void distinctGrams(const QString& text, std::vector<std::uint64_t>& grams)
{
    grams.clear();
    const char16_t* units = QStringView(text).utf16();
    for (qsizetype start = 0; start < text.size(); ++start)
        for (qsizetype length = 1; length <= maximumGram && start + length <= text.size(); ++length)
            grams.push_back(gram(units + start, length));
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
}

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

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

// Whether the needle occurs in the haystack, found through one of its units
// (`anchor`, best a rare one): Qt finds a single unit with vector
// instructions, so a song's key is passed over several units at a time and
// only the few places holding the anchor are compared in full.
bool holdsText(QStringView haystack, QStringView needle, qsizetype anchor)
{
    const qsizetype length = needle.size();
    const qsizetype last = haystack.size() - length + anchor; // the anchor's last possible place
    const QChar unit = needle[anchor];
    for (qsizetype at = haystack.indexOf(unit, anchor); at >= 0 && at <= last; at = haystack.indexOf(unit, at + 1))
        if (haystack.sliced(at - anchor, length) == needle)
            return true;
    return false;
}

} // namespace

LibrarySearchIndex::LibrarySearchIndex(const QList<LibraryItemInfo>& infos)
    : m_wordsPerSet(std::uint32_t((infos.size() + 63) / 64))
{
    build(m_text, infos, &LibraryItemInfo::normalizedSearch);
    build(m_initials, infos, &LibraryItemInfo::searchInitials);
}

void LibrarySearchIndex::build(Key& key, const QList<LibraryItemInfo>& infos, QString LibraryItemInfo::*field) const
{
    key.keys.reserve(std::size_t(infos.size()));
    // Composed as the query's matching composes them: a plain substring test
    // then answers as the canonical one.
    for (const LibraryItemInfo& info : infos)
        key.keys.push_back(composed(info.*field));

    // Two passes over the grams, counting then placing, so that no gram's
    // postings ever grow by reallocation and the peak stays near the result.
    std::unordered_map<std::uint64_t, std::uint32_t> slotOf;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint64_t> grams;
    for (const QString& text : key.keys) {
        distinctGrams(text, grams);
        for (const std::uint64_t g : grams) {
            const auto [found, added] = slotOf.try_emplace(g, std::uint32_t(counts.size()));
            if (added)
                counts.push_back(0);
            ++counts[found->second];
        }
    }

    key.grams.reserve(slotOf.size());
    for (const auto& [g, slot] : slotOf)
        key.grams.push_back(Postings{g, 0, counts[slot]});
    std::sort(key.grams.begin(), key.grams.end(), [](const Postings& a, const Postings& b) { return a.gram < b.gram; });
    std::size_t words = 0;
    std::size_t positions = 0;
    for (std::uint32_t i = 0; i < key.grams.size(); ++i) {
        Postings& postings = key.grams[i];
        slotOf[postings.gram] = i;
        if (isDense(postings)) {
            postings.offset = std::uint32_t(words);
            words += m_wordsPerSet;
        } else {
            postings.offset = std::uint32_t(positions);
            positions += postings.count;
        }
    }
    key.words.assign(words, 0);
    key.positions.resize(positions);

    std::vector<std::uint32_t> filled(key.grams.size(), 0);
    for (std::uint32_t position = 0; position < key.keys.size(); ++position) {
        distinctGrams(key.keys[position], grams);
        for (const std::uint64_t g : grams) {
            const std::uint32_t slot = slotOf.find(g)->second;
            const Postings& postings = key.grams[slot];
            if (isDense(postings))
                key.words[postings.offset + position / 64] |= std::uint64_t(1) << (position % 64);
            else
                key.positions[postings.offset + filled[slot]++] = position; // records in ascending order
        }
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

void LibrarySearchIndex::keepHeld(const Key& key, const Postings& postings,
                                  std::vector<std::uint32_t>& candidates) const
{
    if (!isDense(postings)) {
        keepSorted(candidates, key.positions.data() + postings.offset, postings.count);
        return;
    }
    const std::uint64_t* words = key.words.data() + postings.offset;
    std::erase_if(candidates,
                  [words](std::uint32_t position) { return !((words[position / 64] >> (position % 64)) & 1); });
}

LibrarySearchIndex::Result LibrarySearchIndex::search(const HangulSearch::Query& query, const Result* previous) const
{
    const Key& key = query.isInitials ? m_initials : m_text;
    const QString text = composed(query.text);
    // Whatever contains the grown query contains the earlier one too.
    const bool narrows =
        previous && previous->query.isInitials == query.isInitials && text.contains(composed(previous->query.text));
    // A space typed changes nothing in the query's normal form.
    if (narrows && previous->query.text == query.text)
        return *previous;
    return Result{query, search(key, text, narrows ? &previous->positions : nullptr)};
}

std::vector<std::uint32_t> LibrarySearchIndex::search(const Key& key, const QString& text,
                                                      const std::vector<std::uint32_t>* narrowing) const
{
    const char16_t* units = QStringView(text).utf16();
    if (text.isEmpty())
        return {};
    if (text.size() <= maximumGram) {
        // A gram of the query's whole length is present exactly where the query is.
        const Postings* postings = find(key, gram(units, text.size()));
        if (!postings)
            return {};
        // The answer is exact either way; narrowing only pays when it is the
        // shorter list.
        if (!narrowing || narrowing->size() >= postings->count)
            return positionsOf(key, *postings);
        std::vector<std::uint32_t> kept = *narrowing;
        keepHeld(key, *postings, kept);
        return kept;
    }

    // A record holding the query holds each of its three-unit grams.
    std::vector<const Postings*> lists;
    for (qsizetype start = 0; start + maximumGram <= text.size(); ++start) {
        const Postings* postings = find(key, gram(units + start, maximumGram));
        if (!postings)
            return {};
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

    // The grams may sit apart in a record: only the whole text decides. It is
    // looked for through its unit found in the fewest records.
    qsizetype anchor = 0;
    std::uint32_t fewest = std::numeric_limits<std::uint32_t>::max();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Postings* postings = find(key, gram(units + i, 1));
        if (postings && postings->count < fewest) {
            fewest = postings->count;
            anchor = i;
        }
    }
    std::erase_if(candidates, [&](std::uint32_t position) { return !holdsText(key.keys[position], text, anchor); });
    return candidates;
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
