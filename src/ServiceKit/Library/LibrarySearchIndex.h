#pragma once

#include <SongKit/Model/LibraryItemInfo.h>
#include <SongKit/Text/HangulSearch.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace vesperon {

// Finds the library's songs that match a search without scanning every song's
// lyrics: postings of the one-, two- and three-unit grams of both search keys
// of every record. A query of up to three units is answered from its gram's
// postings alone; a longer one from the intersection of all its three-unit
// grams (narrowed by the previous result when the query only grew), each
// candidate then checked in full. A query that grew at its end from one
// checked that way is checked only where the shorter one was found. The
// answer is always the positions, ascending, of the records that
// HangulSearch::Query::matches accepts.
//
// Postings live in two flat pools: a gram found in more than one record in
// thirty-two is a bit set over the records, any other a sorted list of
// positions, whichever is smaller. Grams sit in one sorted array, so the index
// holds a handful of large blocks instead of one allocation per gram.
//
// Built once per published list on any thread but the GUI thread (the
// constructor blocks while a second thread of its own builds the initials
// key); read-only afterwards, so it may be shared between threads.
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
        // Where the query first occurs in each record's key, beside
        // positions; empty when the answer came from the postings alone.
        std::vector<std::uint32_t> offsets;
    };

    // The positions of the records the query matches, ascending. `previous`,
    // when given, is an earlier answer of this index.
    Result search(const HangulSearch::Query& query, const Result* previous = nullptr) const;

    // Bytes the index holds beyond the records' own texts: the postings, the
    // gram table and the handles of the keys.
    std::size_t memoryBytes() const;

private:
    struct Postings {
        std::uint64_t gram = 0;
        std::uint32_t offset = 0; // into the key's words (a bit set) or positions (a list)
        std::uint32_t count = 0;  // records holding the gram
    };
    struct Key {
        std::vector<QString> keys;   // composed, one per record
        std::vector<Postings> grams; // ascending by gram
        std::vector<std::uint32_t> positions;
        std::vector<std::uint64_t> words;
    };

    struct Match {
        std::uint32_t position = 0;
        std::uint32_t offset = 0;
    };
    static std::uint32_t positionOf(std::uint32_t position) { return position; }
    static std::uint32_t positionOf(const Match& match) { return match.position; }

    void build(Key& key, const QList<LibraryItemInfo>& infos, QString LibraryItemInfo::*field) const;
    bool isDense(const Postings& postings) const { return postings.count > 2 * m_wordsPerSet; }
    const Postings* find(const Key& key, std::uint64_t gram) const;
    std::vector<std::uint32_t> positionsOf(const Key& key, const Postings& postings) const;
    template <typename Candidate>
    void keepHeld(const Key& key, const Postings& postings, std::vector<Candidate>& candidates) const;
    void search(const Key& key, const QString& text, const std::vector<std::uint32_t>* narrowing, Result& result) const;
    // The answer for a text that only grew at its end since `previous`, which
    // holds offsets: each record is checked where the shorter text was found.
    void extend(const Key& key, const QString& text, qsizetype grownFrom, const Result& previous, Result& result) const;

    std::uint32_t m_wordsPerSet = 0;
    Key m_text;
    Key m_initials;
};

} // namespace vesperon
