#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vesperon {

// Search by Korean initial consonants: ‹ㄱㅊ› finds a title beginning 까치 just
// as the full syllables do. Queries and texts are compared in a normal form:
// lower-cased, without any white space, tense consonants (ㄲ ㄸ ㅃ ㅆ ㅉ) folded
// to their plain forms. A query made only of compatibility jamo is matched
// against the initial-consonant key of a text, any other query against its
// text key. Pure functions over constant tables; any thread, never blocks.
//
// "Character" means a user-perceived character (extended grapheme cluster).
// Only precomposed syllables (U+AC00…U+D7A3) standing alone as a character are
// reduced to initials; decomposed Hangul is left as it is.
namespace HangulSearch {

// The two search keys of a text, prepared once and stored (e.g. in the song
// library's index) so that each query costs one substring test per item.
struct Prepared {
    QString normalized; // normal form of the text
    QString initials;   // normal form of the text's initial consonants

    bool operator==(const Prepared&) const = default;
};

// A query in normal form. Build it with make(); its text is then never empty.
struct Query {
    QString text;
    bool isInitials = false; // every character of text is a jamo

    bool operator==(const Query&) const = default;

    // None when the query is blank (nothing but white space).
    static std::optional<Query> make(const QString& query);

    // Whether the item with these prepared keys matches. Consults only the
    // initials key for an initials query, only the text key otherwise; the
    // substring test treats canonically equivalent sequences as equal.
    bool matches(const QString& normalized, const QString& initials) const;
    bool matches(const Prepared& keys) const { return matches(keys.normalized, keys.initials); }
};

// The prepared keys of a text: ‹까치 Song› gives ‹까치song› and ‹ㄱㅊsong›.
Prepared prepared(const QString& text);

// Direct matching, for callers that keep no prepared keys. A blank query
// matches every text. Same answer as Query::make(query)->matches(prepared(text)).
bool matches(const QString& query, const QString& text);
// True for a blank query, even with no texts; otherwise whether some text matches
// (false for an empty list).
bool matchesAny(const QString& query, const QStringList& texts);

// The text with every precomposed syllable that stands alone as a character
// replaced by its initial consonant (compatibility jamo); case, white space and
// everything else untouched: ‹주 예수 Love› gives ‹ㅈ ㅇㅅ Love›.
QString initialConsonants(const QString& text);

// The text in canonical composition (NFC); a text made only of units that
// never compose (Latin, punctuation, jamo, precomposed syllables) is given
// back as it is, sharing its data, without running the normalizer.
QString composed(const QString& text);

// Whether a character is a jamo: exactly one scalar in U+3130…U+318F.
bool isJamo(QStringView character);

} // namespace HangulSearch
} // namespace vesperon
