/*
 * Turns a typed passage into a book with a checked chapter and verse range, and writes such a
 * range back as a label or a file name. parse first rewrites Korean marks, dash variants and
 * spacing into one compact form, then cuts it at the first number and at the dash. The numbers are
 * read by parseChapterVerse and number, and make fills in the ends that were left out.
 * fileBaseName is derived from label, so a change to the label's punctuation changes file names
 * too.
 */
#include "BibleReference.h"

#include <QStringList>

#include <limits>

namespace vesperon {

namespace {

// An optional "+" and ASCII digits only, within a signed 64-bit value.
std::optional<qint64> number(QStringView text)
{
    if (text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tested before multiplying, so that value * 10 + digit cannot overflow. With value
        // 922337203685477580, a digit 7 gives exactly the largest qint64 and passes, while a digit
        // 8 is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

struct ChapterVerse {
    qint64 chapter = 0;
    std::optional<qint64> verse;
};

// Reads one side of a range: "3" gives chapter 3 without a verse, "3:16" gives both. A zero, an
// empty part as in "3:" and a second colon each refuse the piece.
std::optional<ChapterVerse> parseChapterVerse(const QString& piece)
{
    const QStringList parts = piece.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return std::nullopt;
    const std::optional<qint64> chapter = number(parts[0]);
    if (!chapter || *chapter < 1)
        return std::nullopt;
    if (parts.size() == 1)
        return ChapterVerse{*chapter, std::nullopt};
    const std::optional<qint64> verse = number(parts[1]);
    if (!verse || *verse < 1)
        return std::nullopt;
    return ChapterVerse{*chapter, verse};
}

// The psalm mark closes a chapter number as the chapter mark does ("시편 23편
// 1절" is Psalm 23:1). Only one that follows a number is a mark; any other
// (the one inside the book name 시편) is dropped.
QString withPsalmMarks(const QString& text)
{
    const QChar mark(0xD3B8); // 편
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != mark) {
            out.append(c);
            continue;
        }
        // Looks back past spaces, so "23 편" is a mark just as "23편" is.
        qsizetype i = out.size() - 1;
        while (i >= 0 && out.at(i).isSpace())
            --i;
        if (i >= 0 && out.at(i).isNumber())
            out.append(QLatin1Char(':'));
    }
    return out;
}

} // namespace

// Checks neither ranges nor order; parse does that before it calls here.
BibleReference BibleReference::make(const BibleBook& book, qint64 chapter, std::optional<qint64> verse,
                                    std::optional<qint64> endChapter, std::optional<qint64> endVerse)
{
    BibleReference reference;
    reference.book = book;
    reference.chapter = chapter;
    reference.verse = verse;
    reference.endChapter = endChapter.value_or(chapter);
    // Chapter 3, verse 16 alone ends at verse 16; the same start with end chapter 4 gets no end
    // verse and runs through chapter 4.
    reference.endVerse = endVerse ? endVerse : (endChapter ? std::nullopt : verse);
    return reference;
}

std::optional<BibleReference> BibleReference::parse(const QString& text)
{
    QString marked = text;
    marked.replace(QStringLiteral("장"), QStringLiteral(":"));
    marked.remove(QStringLiteral("절"));
    // This leaves 시편 as 시, so the book lookup below has to find the psalms by that short form.
    marked = withPsalmMarks(marked);
    marked.replace(QLatin1Char('~'), QLatin1Char('-'));
    marked.replace(QChar(0x2013), QLatin1Char('-'));
    marked.replace(QChar(0x2014), QLatin1Char('-'));
    marked.replace(QChar(0xFF1A), QLatin1Char(':'));

    QString compact;
    compact.reserve(marked.size());
    for (const QChar c : std::as_const(marked)) {
        if (!c.isSpace())
            compact.append(c);
    }
    if (compact.isEmpty())
        return std::nullopt;

    qsizetype firstNumber = -1;
    for (qsizetype i = 0; i < compact.size(); ++i) {
        // isNumber also accepts digits outside ASCII. They end the book name here, and number then
        // refuses them, so the whole text is refused.
        if (compact.at(i).isNumber()) {
            firstNumber = i;
            break;
        }
    }
    if (firstNumber < 0)
        return std::nullopt;
    const std::optional<BibleBook> book = BibleBook::named(compact.left(firstNumber));
    if (!book)
        return std::nullopt;

    QString rest = compact.mid(firstNumber);
    // "3장" has become "3:" by now and would fail for its empty verse. Dropping one closing colon
    // also turns "1-2:" into "1-2".
    if (rest.endsWith(QLatin1Char(':')))
        rest.chop(1);
    const QStringList pieces = rest.split(QLatin1Char('-'));
    if (pieces.size() > 2)
        return std::nullopt;
    const std::optional<ChapterVerse> start = parseChapterVerse(pieces[0]);
    if (!start)
        return std::nullopt;
    if (pieces.size() == 1)
        return make(*book, start->chapter, start->verse, start->chapter, start->verse);

    const QString& second = pieces[1];
    if (second.isEmpty())
        return std::nullopt;
    if (second.contains(QLatin1Char(':'))) {
        const std::optional<ChapterVerse> end = parseChapterVerse(second);
        if (!end || !end->verse)
            return std::nullopt;
        // A range that ends before it starts is refused here as the other
        // forms refuse theirs: kept, it would select nothing, and its label
        // ("요한복음 14:14-1" for 14:14-14:1) would not read back.
        const qint64 firstVerse = start->verse.value_or(1);
        if (end->chapter < start->chapter || (end->chapter == start->chapter && *end->verse < firstVerse))
            return std::nullopt;
        // The start gets an explicit verse even when none was typed: "3-4:2" becomes 3:1-4:2.
        return make(*book, start->chapter, firstVerse, end->chapter, end->verse);
    }
    const std::optional<qint64> n = number(second);
    if (!n)
        return std::nullopt;
    // Without a colon the second number takes its meaning from the start: 18 is a verse in
    // "3:16-18", but 2 is a chapter in "1-2". The start is at least 1, so the comparisons below
    // also refuse an end of 0.
    if (start->verse) {
        if (*n < *start->verse)
            return std::nullopt;
        return make(*book, start->chapter, start->verse, start->chapter, n);
    }
    if (*n < start->chapter)
        return std::nullopt;
    BibleReference reference = make(*book, start->chapter, std::nullopt, n, std::nullopt);
    return reference;
}

QString BibleReference::label() const
{
    QString out = book.name + QLatin1Char(' ') + QString::number(chapter);
    if (verse)
        out += QLatin1Char(':') + QString::number(*verse);
    // An end equal to the start is not printed: 3:16 to 3:16 gives "3:16", and 3:16 to 3:18 gives
    // "3:16-18" without repeating the chapter.
    if (endChapter != chapter) {
        out += QLatin1Char('-') + QString::number(endChapter);
        if (endVerse)
            out += QLatin1Char(':') + QString::number(*endVerse);
    } else if (endVerse && !(verse && *verse == *endVerse)) {
        out += QLatin1Char('-') + QString::number(*endVerse);
    }
    return out;
}

QString BibleReference::fileBaseName() const
{
    QString base = label();
    // Replaces every colon, so 3:16-4:2 becomes "3장 16-4장 2절" once the ending is added.
    base.replace(QLatin1Char(':'), QStringLiteral("장 "));
    // A slash would be taken as a directory separator in a path.
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    base += verse ? QStringLiteral("절") : QStringLiteral("장");
    return base;
}

// Whether a verse is present is hashed beside its value, so that a missing verse and a verse 0,
// which make lets through, hash from different input, as they also compare unequal.
size_t qHash(const BibleReference& reference, size_t seed) noexcept
{
    return qHashMulti(seed, reference.book, reference.chapter, reference.verse.value_or(0), bool(reference.verse),
                      reference.endChapter, reference.endVerse.value_or(0), bool(reference.endVerse));
}

} // namespace vesperon
