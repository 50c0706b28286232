#include "RTFVocabulary.h"

#include "RTFCodec.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace vesperon::RTFVocabulary {

namespace {

// Looked up by views of the RTF's own bytes, so reading a control word
// allocates nothing; the keys view string literals.
std::string_view viewOf(QByteArrayView name)
{
    return std::string_view(name.data(), size_t(name.size()));
}

// Every known word in one open-addressed table, placed by the hash the
// reader builds as it scans a word: a look-up mixes that hash once and mostly
// meets an empty slot (the words Cocoa writes that mean nothing here) or the
// word itself. The keys view string literals and the skipped destinations'
// stored bytes.
class Vocabulary {
public:
    Vocabulary();

    RTFWordMeaning find(std::string_view name, uint32_t hash) const
    {
        // One-letter words (\u before every Korean character, \b, \i, \f)
        // are looked up by their letter alone.
        if (name.size() == 1 && uchar(name.front()) < m_letters.size())
            return m_letters[uchar(name.front())];
        for (size_t slot = slotOf(hash);; slot = (slot + 1) & mask) {
            const Entry& entry = m_entries[slot];
            if (entry.name.empty())
                return {};
            // The stored hash first: a word that only shares the slot differs there.
            if (entry.hash == hash && sameLetters(entry.name, name))
                return entry.meaning;
        }
    }

private:
    struct Entry {
        std::string_view name;
        uint32_t hash = 0;
        RTFWordMeaning meaning;
    };

    // Compared in line: the words are short, and a call to memcmp costs more.
    static bool sameLetters(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    static constexpr int capacityBits = 10;
    static constexpr size_t capacity = size_t(1) << capacityBits; // over six times the words: probes stay short
    static constexpr size_t mask = capacity - 1;

    // The high bits of a multiplicative mix: the letters' hash alone puts
    // short words of one first letter into neighbouring slots.
    static size_t slotOf(uint32_t hash) { return (hash * 0x9E3779B1u) >> (32 - capacityBits); }

    RTFWordMeaning& entry(std::string_view name)
    {
        const uint32_t hash = hashOf(QByteArrayView(name.data(), qsizetype(name.size())));
        for (size_t slot = slotOf(hash);; slot = (slot + 1) & mask) {
            Entry& e = m_entries[slot];
            if (e.name.empty()) {
                e.name = name;
                e.hash = hash;
            }
            if (e.name == name)
                return e.meaning;
        }
    }

    std::array<Entry, capacity> m_entries{};
    std::array<RTFWordMeaning, 128> m_letters{};
    QList<QByteArray> m_storage; // the bytes of the skipped destinations' names
};

Vocabulary::Vocabulary()
{
    static constexpr std::pair<std::string_view, RTFWord> words[] = {
        {"ansicpg", RTFWord::ansicpg},
        {"mac", RTFWord::mac},
        {"pc", RTFWord::pc},
        {"pca", RTFWord::pca},
        {"deff", RTFWord::deff},
        {"uc", RTFWord::uc},
        {"u", RTFWord::u},
        {"fonttbl", RTFWord::fonttbl},
        {"colortbl", RTFWord::colortbl},
        {"expandedcolortbl", RTFWord::expandedcolortbl},
        {"field", RTFWord::field},
        {"fldrslt", RTFWord::fldrslt},
        {"fcharset", RTFWord::fcharset},
        {"cpg", RTFWord::cpg},
        {"red", RTFWord::red},
        {"green", RTFWord::green},
        {"blue", RTFWord::blue},
        {"c", RTFWord::c},
        {"par", RTFWord::par},
        {"sect", RTFWord::par},
        {"page", RTFWord::par},
        {"row", RTFWord::par},
        {"nestrow", RTFWord::par},
        {"tab", RTFWord::special},
        {"cell", RTFWord::special},
        {"line", RTFWord::special},
        {"emdash", RTFWord::special},
        {"endash", RTFWord::special},
        {"emspace", RTFWord::special},
        {"enspace", RTFWord::special},
        {"qmspace", RTFWord::special},
        {"bullet", RTFWord::special},
        {"lquote", RTFWord::special},
        {"rquote", RTFWord::special},
        {"ldblquote", RTFWord::special},
        {"rdblquote", RTFWord::special},
        {"zwj", RTFWord::special},
        {"zwnj", RTFWord::special},
        {"ltrmark", RTFWord::special},
        {"rtlmark", RTFWord::special},
        {"zwbo", RTFWord::special},
        {"zwnbo", RTFWord::special},
        {"plain", RTFWord::plain},
        {"f", RTFWord::f},
        {"fs", RTFWord::fs},
        {"b", RTFWord::b},
        {"i", RTFWord::i},
        {"ul", RTFWord::ul},
        {"uldb", RTFWord::uldb},
        {"ulth", RTFWord::ulth},
        {"ulnone", RTFWord::ulnone},
        {"strike", RTFWord::strike},
        {"striked", RTFWord::striked},
        {"cf", RTFWord::cf},
        {"cb", RTFWord::cb},
        {"highlight", RTFWord::cb},
        {"expnd", RTFWord::expnd},
        {"expndtw", RTFWord::expndtw},
        {"strokewidth", RTFWord::strokewidth},
        {"strokec", RTFWord::strokec},
        {"shad", RTFWord::shad},
        {"shadx", RTFWord::shadx},
        {"shady", RTFWord::shady},
        {"shadr", RTFWord::shadr},
        {"shadc", RTFWord::shadc},
        {"pard", RTFWord::pard},
        {"ql", RTFWord::ql},
        {"qc", RTFWord::qc},
        {"qr", RTFWord::qr},
        {"qj", RTFWord::qj},
        {"qd", RTFWord::qj},
        {"qnatural", RTFWord::qnatural},
        {"sl", RTFWord::sl},
        {"slmult", RTFWord::slmult},
        {"slleading", RTFWord::slleading},
        {"slminimum", RTFWord::slminimum},
        {"slmaximum", RTFWord::slmaximum},
        {"sa", RTFWord::sa},
        {"sb", RTFWord::sb},
        {"li", RTFWord::li},
        {"fi", RTFWord::fi},
        {"ri", RTFWord::ri},
        {"ltrpar", RTFWord::ltrpar},
        {"rtlpar", RTFWord::rtlpar},
        {"pardirnatural", RTFWord::pardirnatural},
    };
    for (const auto& [name, word] : words)
        entry(name).word = word;

    static constexpr std::pair<std::string_view, char16_t> characters[] = {
        {"tab", u'\t'},      {"cell", u'\t'},       {"line", 0x2028},      {"emdash", 0x2014}, {"endash", 0x2013},
        {"emspace", 0x2003}, {"enspace", 0x2002},   {"qmspace", 0x2005},   {"bullet", 0x2022}, {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},    {"zwnj", 0x200C},
        {"ltrmark", 0x200E}, {"rtlmark", 0x200F},   {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},
    };
    for (const auto& [name, character] : characters)
        entry(name).character = character;

    for (const QString& word : RTFCodec::skippedDestinations())
        m_storage.append(word.toLatin1());
    // Groups of pictures, objects, fields' instructions, notes and document data.
    static const char* const others =
        "object objdata nonshppict shppict fldinst xmlnstbl rsidtbl listoverridetable pgdsctbl "
        "private bkmkstart bkmkend annotation atnid atnauthor xe tc txe pn shp do ftnsep ftnsepc "
        "ftncn aftnsep aftnsepc aftncn headerl headerr headerf footerl footerr footerf mmathPr "
        "docvar userprops template title subject author operator keywords comment doccomm company "
        "creatim revtim printim buptim blipuid wgrffmtfilter fchars lchars NeXTGraphic";
    m_storage += QByteArray(others).split(' ');
    // The list no longer grows, so views of its bytes stay valid.
    for (const QByteArray& name : std::as_const(m_storage))
        entry(std::string_view(name.constData(), size_t(name.size()))).skippedDestination = true;

    for (int letter = 1; letter < 128; ++letter) {
        for (size_t slot = slotOf(uint32_t(letter));; slot = (slot + 1) & mask) {
            const Entry& e = m_entries[slot];
            if (e.name.empty())
                break;
            if (e.name.size() == 1 && e.name.front() == char(letter)) {
                m_letters[size_t(letter)] = e.meaning;
                break;
            }
        }
    }
}

// Made on first use, out of line: the look-up that calls it stays small.
[[gnu::noinline]] const Vocabulary& vocabulary()
{
    static const Vocabulary table;
    return table;
}

} // namespace

RTFWordMeaning meaning(QByteArrayView name, uint32_t hash)
{
    return vocabulary().find(viewOf(name), hash);
}

RTFWordMeaning meaning(QByteArrayView name)
{
    return meaning(name, hashOf(name));
}

RTFWord word(QByteArrayView name)
{
    return meaning(name).word;
}

char16_t specialCharacter(QByteArrayView name)
{
    return meaning(name).character;
}

bool isSkippedDestination(QByteArrayView name)
{
    return meaning(name).skippedDestination;
}

} // namespace vesperon::RTFVocabulary
