/*
 * Holds the table of Bible books with code, Korean name and abbreviation, and finds a book from
 * typed text. named() strips the spaces and then tries three steps in turn: an exact name or
 * abbreviation, an alias, and last the beginning of a name if it fits a single book. The tables
 * are built on first use and shared by all callers. The codes are the keys that aliases point to
 * and that Bible uses for its chapters.
 */
#include "BibleBook.h"

namespace vesperon {

namespace {

// Drops white space anywhere in the text, not only at the ends, so "요한 계시록" is found as "요한계시록".
QString withoutSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

} // namespace

const QList<BibleBook>& BibleBook::all()
{
    // A function-local static, so its first use is thread-safe and the reference stays valid
    // afterwards. The rows are UTF-8 literals, so this source has to stay in that encoding.
    static const QList<BibleBook> books = [] {
        static const char* const rows[][3] = {
            {"GEN", "창세기", "창"},
            {"EXO", "출애굽기", "출"},
            {"LEV", "레위기", "레"},
            {"NUM", "민수기", "민"},
            {"DEU", "신명기", "신"},
            {"JOS", "여호수아", "수"},
            {"JDG", "사사기", "삿"},
            {"RUT", "룻기", "룻"},
            {"1SA", "사무엘상", "삼상"},
            {"2SA", "사무엘하", "삼하"},
            {"1KI", "열왕기상", "왕상"},
            {"2KI", "열왕기하", "왕하"},
            {"1CH", "역대상", "대상"},
            {"2CH", "역대하", "대하"},
            {"EZR", "에스라", "스"},
            {"NEH", "느헤미야", "느"},
            {"EST", "에스더", "에"},
            {"JOB", "욥기", "욥"},
            {"PSA", "시편", "시"},
            {"PRO", "잠언", "잠"},
            {"ECC", "전도서", "전"},
            {"SNG", "아가", "아"},
            {"ISA", "이사야", "사"},
            {"JER", "예레미야", "렘"},
            {"LAM", "예레미야애가", "애"},
            {"EZK", "에스겔", "겔"},
            {"DAN", "다니엘", "단"},
            {"HOS", "호세아", "호"},
            {"JOL", "요엘", "욜"},
            {"AMO", "아모스", "암"},
            {"OBA", "오바댜", "옵"},
            {"JON", "요나", "욘"},
            {"MIC", "미가", "미"},
            {"NAM", "나훔", "나"},
            {"HAB", "하박국", "합"},
            {"ZEP", "스바냐", "습"},
            {"HAG", "학개", "학"},
            {"ZEC", "스가랴", "슥"},
            {"MAL", "말라기", "말"},
            {"MAT", "마태복음", "마"},
            {"MRK", "마가복음", "막"},
            {"LUK", "누가복음", "눅"},
            {"JHN", "요한복음", "요"},
            {"ACT", "사도행전", "행"},
            {"ROM", "로마서", "롬"},
            {"1CO", "고린도전서", "고전"},
            {"2CO", "고린도후서", "고후"},
            {"GAL", "갈라디아서", "갈"},
            {"EPH", "에베소서", "엡"},
            {"PHP", "빌립보서", "빌"},
            {"COL", "골로새서", "골"},
            {"1TH", "데살로니가전서", "살전"},
            {"2TH", "데살로니가후서", "살후"},
            {"1TI", "디모데전서", "딤전"},
            {"2TI", "디모데후서", "딤후"},
            {"TIT", "디도서", "딛"},
            {"PHM", "빌레몬서", "몬"},
            {"HEB", "히브리서", "히"},
            {"JAS", "야고보서", "약"},
            {"1PE", "베드로전서", "벧전"},
            {"2PE", "베드로후서", "벧후"},
            {"1JN", "요한일서", "요일"},
            {"2JN", "요한이서", "요이"},
            {"3JN", "요한삼서", "요삼"},
            {"JUD", "유다서", "유"},
            {"REV", "요한계시록", "계"},
        };
        QList<BibleBook> list;
        list.reserve(std::size(rows));
        for (const auto& row : rows)
            list.append({QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), QString::fromUtf8(row[2])});
        return list;
    }();
    return books;
}

// Short forms that the other steps would miss or find ambiguous, along with some they would find
// anyway. "계시록" and "애가" do not begin any book name, and "요한" begins several, from "요한복음" to
// "요한계시록", so without its entry it would find nothing. Keys must be written without spaces,
// because named() looks them up with the spaces removed.
const QHash<QString, QString>& BibleBook::aliases()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("요한"), QStringLiteral("JHN")},   {QStringLiteral("계시록"), QStringLiteral("REV")},
        {QStringLiteral("애가"), QStringLiteral("LAM")},   {QStringLiteral("아가서"), QStringLiteral("SNG")},
        {QStringLiteral("창세"), QStringLiteral("GEN")},   {QStringLiteral("출애굽"), QStringLiteral("EXO")},
        {QStringLiteral("잠언서"), QStringLiteral("PRO")}, {QStringLiteral("로마"), QStringLiteral("ROM")},
        {QStringLiteral("히브리"), QStringLiteral("HEB")}, {QStringLiteral("마태"), QStringLiteral("MAT")},
        {QStringLiteral("마가"), QStringLiteral("MRK")},   {QStringLiteral("누가"), QStringLiteral("LUK")},
        {QStringLiteral("사도"), QStringLiteral("ACT")},
    };
    return table;
}

std::optional<BibleBook> BibleBook::named(const QString& text)
{
    const QString typed = withoutSpaces(text);
    if (typed.isEmpty())
        return std::nullopt;
    // Exact matches go first because a full name or abbreviation can also begin other names:
    // "예레미야" is Jeremiah although "예레미야애가" starts with it, and "에" is Esther although "에스라" and
    // "에스겔" do too.
    for (const BibleBook& book : all()) {
        if (typed == book.name || typed == book.abbreviation)
            return book;
    }
    // An alias decides the matter: its code is looked up in the list, and the prefix search below
    // is not tried afterwards, even if no book had that code.
    if (const auto alias = aliases().constFind(typed); alias != aliases().cend()) {
        for (const BibleBook& book : all()) {
            if (book.id == *alias)
                return book;
        }
        return std::nullopt;
    }
    // Accepts a beginning only when it fits one book. "빌립" gives "빌립보서", while "고린도" fits both
    // "고린도전서" and "고린도후서" and gives nothing.
    std::optional<BibleBook> found;
    for (const BibleBook& book : all()) {
        if (!book.name.startsWith(typed))
            continue;
        // A second match settles that the text is ambiguous, so the search ends without choosing
        // the earlier book.
        if (found)
            return std::nullopt;
        found = book;
    }
    return found;
}

// Hashes the three fields that make up a book; Bible::Verse includes this value in its own hash.
size_t qHash(const BibleBook& book, size_t seed) noexcept
{
    return qHashMulti(seed, book.id, book.name, book.abbreviation);
}

} // namespace vesperon
