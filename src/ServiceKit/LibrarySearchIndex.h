#pragma once

#include <SongKit/Model/LibraryItemInfo.h>
#include <SongKit/Text/HangulSearch.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vesperon {

// Finds the library's songs that match a search without scanning every song's
// lyrics: postings of the one-, two- and three-unit grams of both search keys
// of every record. A query of up to three units is answered from its gram's
// postings alone; a longer one from the intersection of its rarest grams, or
// from the previous result when the query only grew, each candidate then
// checked in full. The answer is always the positions, ascending, of the
// records that HangulSearch::Query::matches accepts.
// Built once per published list on any thread; read-only afterwards, so it
// may be shared between threads.
class LibrarySearchIndex {
public:
    LibrarySearchIndex() = default;
    explicit LibrarySearchIndex(const QList<LibraryItemInfo>& infos);

    qsizetype size() const { return qsizetype(m_text.keys.size()); }

    // A query's answer, kept by the caller so that the next keystroke can
    // narrow it.
    struct Result {
        HangulSearch::Query query;
        std::vector<std::uint32_t> positions;
    };

    // The positions of the records the query matches, ascending. `previous`,
    // when given, is an earlier answer of this index.
    Result search(const HangulSearch::Query& query, const Result* previous = nullptr) const;

    // Bytes the index holds beyond the records' own texts: the postings and
    // the handles of the keys.
    std::size_t memoryBytes() const;

private:
    struct Key {
        std::vector<QString> keys; // composed, one per record
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> postings;
    };
    static void add(Key& key, std::uint32_t position, const QString& text, std::vector<std::uint64_t>& grams);
    static std::vector<std::uint32_t> search(const Key& key, const QString& text,
                                             const std::vector<std::uint32_t>* narrowing);

    Key m_text;
    Key m_initials;
};

} // namespace vesperon
