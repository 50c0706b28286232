#include "RTFVocabulary.h"

#include "RTFCodec.h"

#include <QSet>

#include <array>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vesperon::RTFVocabulary {

namespace {

// Looked up by views of the RTF's own bytes, so reading a control word
// allocates nothing; the keys view string literals.
std::string_view viewOf(QByteArrayView name)
{
    return std::string_view(name.data(), size_t(name.size()));
}

// Words filed by their first letter: a look-up compares the few words of one
// letter, shortest test first, without hashing the name.
template <typename Value> class WordTable {
public:
    WordTable(std::initializer_list<std::pair<std::string_view, Value>> entries)
    {
        for (const auto& entry : entries)
            m_buckets[bucket(entry.first)].push_back(entry);
    }

    std::optional<Value> find(std::string_view name) const
    {
        if (name.empty())
            return std::nullopt;
        for (const auto& [key, value] : m_buckets[bucket(name)]) {
            if (key == name)
                return value;
        }
        return std::nullopt;
    }

private:
    static size_t bucket(std::string_view name) { return name.empty() ? 0 : uchar(name.front()) & 0x7f; }

    std::array<std::vector<std::pair<std::string_view, Value>>, 128> m_buckets;
};

} // namespace

RTFWord word(QByteArrayView name)
{
    static const WordTable<RTFWord> words = {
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
    return words.find(viewOf(name)).value_or(RTFWord::unknown);
}

char16_t specialCharacter(QByteArrayView name)
{
    static const WordTable<char16_t> characters = {
        {"tab", u'\t'},      {"cell", u'\t'},       {"line", 0x2028},      {"emdash", 0x2014}, {"endash", 0x2013},
        {"emspace", 0x2003}, {"enspace", 0x2002},   {"qmspace", 0x2005},   {"bullet", 0x2022}, {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},    {"zwnj", 0x200C},
        {"ltrmark", 0x200E}, {"rtlmark", 0x200F},   {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},
    };
    return characters.find(viewOf(name)).value_or(char16_t(0));
}

bool isSkippedDestination(QByteArrayView name)
{
    // The set owns its words' bytes; lookups compare views against them.
    static const QList<QByteArray> storage = [] {
        QList<QByteArray> list;
        for (const QString& word : RTFCodec::skippedDestinations())
            list.append(word.toLatin1());
        // Groups of pictures, objects, fields' instructions, notes and document data.
        static const char* const others =
            "object objdata nonshppict shppict fldinst xmlnstbl rsidtbl listoverridetable pgdsctbl "
            "private bkmkstart bkmkend annotation atnid atnauthor xe tc txe pn shp do ftnsep ftnsepc "
            "ftncn aftnsep aftnsepc aftncn headerl headerr headerf footerl footerr footerf mmathPr "
            "docvar userprops template title subject author operator keywords comment doccomm company "
            "creatim revtim printim buptim blipuid wgrffmtfilter fchars lchars NeXTGraphic";
        list += QByteArray(others).split(' ');
        return list;
    }();
    static const std::unordered_set<std::string_view> words = [] {
        std::unordered_set<std::string_view> set;
        for (const QByteArray& word : storage)
            set.insert(std::string_view(word.constData(), size_t(word.size())));
        return set;
    }();
    return words.contains(viewOf(name));
}

} // namespace vesperon::RTFVocabulary
