#include "RTFVocabulary.h"

#include "RTFCodec.h"

#include <QHash>
#include <QSet>

namespace vesperon::RTFVocabulary {

RTFWord word(const QByteArray& name)
{
    static const QHash<QByteArray, RTFWord> words = {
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
    return words.value(name, RTFWord::unknown);
}

char16_t specialCharacter(const QByteArray& name)
{
    static const QHash<QByteArray, char16_t> characters = {
        {"tab", u'\t'},      {"cell", u'\t'},       {"line", 0x2028},      {"emdash", 0x2014}, {"endash", 0x2013},
        {"emspace", 0x2003}, {"enspace", 0x2002},   {"qmspace", 0x2005},   {"bullet", 0x2022}, {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},    {"zwnj", 0x200C},
        {"ltrmark", 0x200E}, {"rtlmark", 0x200F},   {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},
    };
    return characters.value(name, 0);
}

bool isSkippedDestination(const QByteArray& name)
{
    static const QSet<QByteArray> words = [] {
        QSet<QByteArray> set;
        for (const QString& word : RTFCodec::skippedDestinations())
            set.insert(word.toLatin1());
        // Groups of pictures, objects, fields' instructions, notes and document data.
        static const char* const others =
            "object objdata nonshppict shppict fldinst xmlnstbl rsidtbl listoverridetable pgdsctbl "
            "private bkmkstart bkmkend annotation atnid atnauthor xe tc txe pn shp do ftnsep ftnsepc "
            "ftncn aftnsep aftnsepc aftncn headerl headerr headerf footerl footerr footerf mmathPr "
            "docvar userprops template title subject author operator keywords comment doccomm company "
            "creatim revtim printim buptim blipuid wgrffmtfilter fchars lchars NeXTGraphic";
        for (const QByteArray& word : QByteArray(others).split(' '))
            set.insert(word);
        return set;
    }();
    return words.contains(name);
}

} // namespace vesperon::RTFVocabulary
