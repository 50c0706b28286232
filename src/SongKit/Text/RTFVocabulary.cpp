/*
 * Fills the hash table through which the RTF reader learns what a control word means, and answers
 * look-ups in it. The constructor enters names from several lists, and each list sets a different
 * field of the slot, so one word can gather its meaning from more than one of them. The table is
 * built once, on the first call of table(), and is only read afterwards. The functions at the end
 * pass a name through the header's find() and hand back the whole meaning or one field of it.
 */
#include "RTFVocabulary.h"

#include "RTFCodec.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace vesperon::RTFVocabulary {

namespace {

// Builds the slots of every known word. The names view string literals and
// the skipped destinations' stored bytes.
class Vocabulary {
public:
    Vocabulary();

    const Slot* data() const { return m_slots.data(); }

private:
    // Finds the slot of a name or claims the first empty one on its probe path, so a second call
    // for the same name adds to the same meaning. It must probe exactly as find() does, or entered
    // words would not be found again. The loop ends only at a match or an empty slot, so the table
    // must never fill up.
    RTFWordMeaning& entry(std::string_view name)
    {
        const uint32_t hash = hashOf(QByteArrayView(name.data(), qsizetype(name.size())));
        // "b" hashes to 98 and starts at slot 580; a taken slot sends the probe to the next one,
        // and the mask wraps slot 1023 round to 0.
        for (size_t index = slotOf(hash);; index = (index + 1) & (slotCount - 1)) {
            Slot& slot = m_slots[index];
            if (!slot.name) {
                slot.name = name.data();
                slot.size = qsizetype(name.size());
                slot.hash = hash;
                // The zeros after a short name match what find() gets by masking the eight bytes
                // it reads.
                std::array<unsigned char, 8> head{};
                std::memcpy(head.data(), name.data(), std::min<size_t>(name.size(), head.size()));
                slot.head = std::bit_cast<uint64_t>(head);
            }
            if (std::string_view(slot.name, size_t(slot.size)) == name)
                return slot.meaning;
        }
    }

    std::array<Slot, slotCount> m_slots{};
    QList<QByteArray> m_storage; // the bytes of the skipped destinations' names
};

Vocabulary::Vocabulary()
{
    // Several names share one meaning: \sect, \page, \row and \nestrow end a paragraph as \par
    // does, \highlight acts as \cb and \qd as \qj. A name marked special also needs its character
    // in the second list, or its character stays 0.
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

    // \cell gives a tab as \tab does, so the cells of a row stay apart in the text.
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
    // The names are split at single spaces, so each piece of the literal but the last must end in
    // one; without it two names would join into one unknown word.
    m_storage += QByteArray(others).split(' ');
    // The list no longer grows, so views of its bytes stay valid.
    for (const QByteArray& name : std::as_const(m_storage))
        entry(std::string_view(name.constData(), size_t(name.size()))).skippedDestination = true;
}

} // namespace

const Slot* table()
{
    // A local static is initialised once even when threads race to the first call, and the pointer
    // handed out stays valid because the object is never rebuilt.
    static const Vocabulary vocabulary;
    return vocabulary.data();
}

RTFWordMeaning meaning(QByteArrayView name, uint32_t hash)
{
    // Nothing past the view may be read, so the end given is the word's own. Names under eight
    // letters are then compared letter by letter, while one of exactly eight, such as "fcharset",
    // still goes as a single number.
    return find(table(), name, hash, name.data() + name.size());
}

RTFWordMeaning meaning(QByteArrayView name)
{
    return meaning(name, hashOf(name));
}

RTFWord word(QByteArrayView name)
{
    // Gives `unknown` for an unlisted name, and also for one listed only as a skipped destination,
    // such as "fldinst".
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
