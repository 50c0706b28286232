#include "LibrarySearchIndex.h"

#include <algorithm>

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

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

LibrarySearchIndex::LibrarySearchIndex(const QList<LibraryItemInfo>& infos)
{
    m_text.keys.reserve(std::size_t(infos.size()));
    m_initials.keys.reserve(std::size_t(infos.size()));
    std::vector<std::uint64_t> grams;
    for (qsizetype i = 0; i < infos.size(); ++i) {
        // Composed as the query's matching composes them: a plain substring
        // test then answers as the canonical one.
        add(m_text, std::uint32_t(i), composed(infos.at(i).normalizedSearch), grams);
        add(m_initials, std::uint32_t(i), composed(infos.at(i).searchInitials), grams);
    }
}

void LibrarySearchIndex::add(Key& key, std::uint32_t position, const QString& text, std::vector<std::uint64_t>& grams)
{
    grams.clear();
    const char16_t* units = QStringView(text).utf16();
    for (qsizetype start = 0; start < text.size(); ++start)
        for (qsizetype length = 1; length <= maximumGram && start + length <= text.size(); ++length)
            grams.push_back(gram(units + start, length));
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    for (const std::uint64_t g : grams)
        key.postings[g].push_back(position);
    key.keys.push_back(text);
}

LibrarySearchIndex::Result LibrarySearchIndex::search(const HangulSearch::Query& query, const Result* previous) const
{
    const Key& key = query.isInitials ? m_initials : m_text;
    const QString text = composed(query.text);
    // Whatever contains the grown query contains the earlier one too.
    const bool narrows =
        previous && previous->query.isInitials == query.isInitials && text.contains(composed(previous->query.text));
    return Result{query, search(key, text, narrows ? &previous->positions : nullptr)};
}

std::vector<std::uint32_t> LibrarySearchIndex::search(const Key& key, const QString& text,
                                                      const std::vector<std::uint32_t>* narrowing)
{
    const char16_t* units = QStringView(text).utf16();
    if (text.size() <= maximumGram) {
        // A gram of the query's whole length is present exactly where the query is.
        const auto found = key.postings.find(gram(units, text.size()));
        if (found == key.postings.end())
            return {};
        if (!narrowing)
            return found->second;
        std::vector<std::uint32_t> both;
        std::set_intersection(found->second.begin(), found->second.end(), narrowing->begin(), narrowing->end(),
                              std::back_inserter(both));
        return both;
    }

    // The two rarest three-unit grams bound the candidates.
    const std::vector<std::uint32_t>* rarest[2] = {nullptr, nullptr};
    for (qsizetype start = 0; start + maximumGram <= text.size(); ++start) {
        const auto found = key.postings.find(gram(units + start, maximumGram));
        if (found == key.postings.end())
            return {};
        const std::vector<std::uint32_t>* list = &found->second;
        if (!rarest[0] || list->size() < rarest[0]->size()) {
            rarest[1] = rarest[0];
            rarest[0] = list;
        } else if (list != rarest[0] && (!rarest[1] || list->size() < rarest[1]->size())) {
            rarest[1] = list;
        }
    }
    std::vector<std::uint32_t> candidates;
    if (narrowing && narrowing->size() < rarest[0]->size()) {
        std::set_intersection(narrowing->begin(), narrowing->end(), rarest[0]->begin(), rarest[0]->end(),
                              std::back_inserter(candidates));
    } else if (rarest[1]) {
        std::set_intersection(rarest[0]->begin(), rarest[0]->end(), rarest[1]->begin(), rarest[1]->end(),
                              std::back_inserter(candidates));
    } else {
        candidates = *rarest[0];
    }
    std::vector<std::uint32_t> positions;
    positions.reserve(candidates.size());
    for (const std::uint32_t position : candidates)
        if (key.keys[position].contains(text))
            positions.push_back(position);
    return positions;
}

std::size_t LibrarySearchIndex::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const Key* key : {&m_text, &m_initials}) {
        // The keys share their text with the records (already composed), so
        // only their handles are the index's own.
        bytes += key->keys.capacity() * sizeof(QString);
        // Each node: its key, its vector and the hash table's links.
        bytes += key->postings.bucket_count() * sizeof(void*);
        for (const auto& [gram, list] : key->postings)
            bytes += sizeof(gram) + sizeof(list) + 2 * sizeof(void*) + list.capacity() * sizeof(std::uint32_t);
    }
    return bytes;
}

} // namespace vesperon
