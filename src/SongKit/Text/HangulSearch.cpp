#include "HangulSearch.h"

#include "TextUtil.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace vesperon::HangulSearch {

namespace {

constexpr char16_t firstSyllable = 0xAC00;
constexpr char16_t lastSyllable = 0xD7A3;
constexpr int syllablesPerInitial = 21 * 28; // vowels × finals (none included)

// Initial-consonant index of a precomposed syllable → compatibility jamo.
constexpr std::array<char16_t, 19> initialJamo{
    0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145,
    0x3146, 0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E,
};

// Tense consonant → its plain form, so that a search never tells ㄲ from ㄱ.
struct Folding {
    char16_t tense;
    char16_t plain;
};
constexpr std::array<Folding, 5> tenseFolding{{
    {0x3132, 0x3131}, // ㄲ → ㄱ
    {0x3138, 0x3137}, // ㄸ → ㄷ
    {0x3143, 0x3142}, // ㅃ → ㅂ
    {0x3146, 0x3145}, // ㅆ → ㅅ
    {0x3149, 0x3148}, // ㅉ → ㅈ
}};

char16_t plainForm(char16_t c)
{
    for (const Folding& f : tenseFolding) {
        if (f.tense == c)
            return f.plain;
    }
    return 0;
}

// The jamo and syllable ranges lie in the Basic Multilingual Plane outside the
// surrogates, so "exactly one scalar in the range" is "exactly one code unit in it".
bool isSingleUnitIn(QStringView character, char16_t first, char16_t last)
{
    return character.size() == 1 && character.front().unicode() >= first && character.front().unicode() <= last;
}

char32_t firstScalar(QStringView character)
{
    if (character.size() >= 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(character[0], character[1]);
    return character.front().unicode();
}

// Code units that never join a neighbour into one character and never change
// or compose under canonical normalization: Latin up to the combining marks,
// general punctuation without the spaces, joiners and format controls, CJK
// punctuation without its tone marks, compatibility jamo and precomposed
// syllables (which only join and compose with conjoining jamo, not listed
// here). A text made of these alone is one character per unit (CR LF aside)
// and already composed; most titles are, and they skip the boundary finder
// and the normalizer.
inline bool standsAlone(char16_t u)
{
    // Most frequent first: Latin, then syllables.
    return u < 0x0300 || (u >= firstSyllable && u <= lastSyllable) || (u >= 0x3130 && u <= 0x318F) ||
           (u >= 0x2010 && u <= 0x2027) || (u >= 0x2030 && u <= 0x205E) || (u >= 0x3000 && u <= 0x3029);
}

bool isPlain(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return standsAlone(c.unicode()); });
}

// Calls visit with each user-perceived character (extended grapheme cluster) of text.
template <typename Visit> void forEachCharacter(QStringView text, Visit&& visit)
{
    const qsizetype length = text.size();
    if (length == 0)
        return;
    if (isPlain(text)) {
        for (qsizetype i = 0; i < length;) {
            const qsizetype size = (text[i] == u'\r' && i + 1 < length && text[i + 1] == u'\n') ? 2 : 1;
            visit(text.sliced(i, size));
            i += size;
        }
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), length);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1 && end > start; end = finder.toNextBoundary()) {
        visit(text.sliced(start, end - start));
        start = end;
    }
}

// Builds a string no longer than its source without append's bookkeeping per character.
class Writer {
public:
    explicit Writer(qsizetype capacity) : m_result(capacity, Qt::Uninitialized), m_out(m_result.data()) {}
    void put(QChar c) { m_out[m_size++] = c; }
    void put(QStringView text)
    {
        std::copy(text.begin(), text.end(), m_out + m_size);
        m_size += text.size();
    }
    QString take()
    {
        m_result.truncate(m_size);
        return std::move(m_result);
    }

private:
    QString m_result;
    QChar* m_out;
    qsizetype m_size = 0;
};

// Lower-cased, every white-space character dropped (inner ones too), tense
// consonants folded.
QString normalForm(const QString& text)
{
    const QString lower = text.toLower();
    Writer result(lower.size()); // dropping and folding never lengthen the text
    forEachCharacter(lower, [&result](QStringView character) {
        // A character counts as white space by its first scalar, so a space
        // carrying a combining mark goes with its mark.
        if (QChar::isSpace(firstScalar(character)))
            return;
        if (character.size() == 1) {
            if (const char16_t plain = plainForm(character.front().unicode())) {
                result.put(QChar(plain));
                return;
            }
        }
        result.put(character);
    });
    return result.take();
}

// Substring search that treats canonically equivalent sequences as equal (a
// syllable typed precomposed finds the same syllable stored decomposed): both
// sides in NFC make it a plain search.
bool containsCanonically(const QString& haystack, const QString& needle)
{
    return composed(haystack).contains(composed(needle));
}

bool allJamo(const QString& text)
{
    bool all = true;
    forEachCharacter(text, [&all](QStringView character) { all = all && isJamo(character); });
    return all;
}

bool matchesText(const Query& query, const QString& text)
{
    // Only the key the query consults is computed.
    return containsCanonically(query.isInitials ? normalForm(initialConsonants(text)) : normalForm(text), query.text);
}

} // namespace

std::optional<Query> Query::make(const QString& query)
{
    const QString trimmed = TextUtil::trimmed(query);
    if (trimmed.isEmpty())
        return std::nullopt;
    QString text = normalForm(trimmed);
    if (text.isEmpty())
        return std::nullopt;
    const bool initials = allJamo(text);
    return Query{std::move(text), initials};
}

bool Query::matches(const QString& normalized, const QString& initials) const
{
    return containsCanonically(isInitials ? initials : normalized, text);
}

Prepared prepared(const QString& text)
{
    return Prepared{normalForm(text), normalForm(initialConsonants(text))};
}

bool matches(const QString& query, const QString& text)
{
    const std::optional<Query> built = Query::make(query);
    if (!built)
        return true;
    return matchesText(*built, text);
}

bool matchesAny(const QString& query, const QStringList& texts)
{
    if (TextUtil::isBlank(query))
        return true;
    const std::optional<Query> built = Query::make(query);
    if (!built) // white space that trimming keeps: every text matches, but there is none to match
        return !texts.isEmpty();
    return std::any_of(texts.begin(), texts.end(), [&built](const QString& text) { return matchesText(*built, text); });
}

QString initialConsonants(const QString& text)
{
    Writer result(text.size()); // one unit for one unit
    forEachCharacter(text, [&result](QStringView character) {
        if (isSingleUnitIn(character, firstSyllable, lastSyllable))
            result.put(QChar(initialJamo[(character.front().unicode() - firstSyllable) / syllablesPerInitial]));
        else
            result.put(character);
    });
    return result.take();
}

QString composed(const QString& text)
{
    return isPlain(text) ? text : text.normalized(QString::NormalizationForm_C);
}

bool isJamo(QStringView character)
{
    return isSingleUnitIn(character, 0x3130, 0x318F);
}

} // namespace vesperon::HangulSearch
