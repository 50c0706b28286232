#include "LyricSplitter.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vesperon {

namespace {

// Spaces and tabs: the Unicode space separators and the horizontal tab, not
// line breaks.
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The user-perceived characters (extended grapheme clusters) of a text.
QList<QStringView> characters(QStringView text)
{
    QList<QStringView> result;
    if (text.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        result.append(text.sliced(start, next - start));
        start = next;
    }
    return result;
}

qsizetype characterCount(QStringView text)
{
    // A character takes at least one code unit, so a short text needs no
    // boundary search.
    if (text.size() <= 1)
        return text.size();
    return characters(text).size();
}

// A character whose first code point has a Unicode numeric type: decimal
// digits and other numerals.
bool isNumberCharacter(QStringView character)
{
    if (character.isEmpty())
        return false;
    const char32_t first = character.toUcs4().constFirst();
    return QChar::isNumber(first);
}

bool isNumberText(QStringView text)
{
    const QList<QStringView> all = characters(text);
    return !all.isEmpty() && std::all_of(all.begin(), all.end(), isNumberCharacter);
}

// Brackets and punctuation that may surround a header word.
bool isHeaderPunctuation(QChar c)
{
    static const QString marks = QStringLiteral("()[]{}<>.:");
    return marks.contains(c);
}

QStringView strippedOfPunctuation(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHeaderPunctuation(text[begin]))
        ++begin;
    while (end > begin && isHeaderPunctuation(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

void appendBalancedChunks(QList<QStringList>& slides, const QStringList& lines, int maxLines)
{
    const qsizetype n = lines.size();
    const qsizetype k = (n + maxLines - 1) / maxLines;
    const qsizetype base = n / k;
    const qsizetype extra = n % k;
    qsizetype next = 0;
    for (qsizetype i = 0; i < k; ++i) {
        const qsizetype count = base + (i < extra ? 1 : 0);
        slides.append(lines.mid(next, count));
        next += count;
    }
}

} // namespace

LyricSplitter::LyricSplitter(int maxLinesPerSlide, bool splitsLongSlides)
    : maxLinesPerSlide(std::max(maxLinesPerSlide, 1)), splitsLongSlides(splitsLongSlides)
{
}

const QSet<QString>& LyricSplitter::headerWords()
{
    static const QSet<QString> words{
        QStringLiteral("후렴"),      QStringLiteral("간주"),    QStringLiteral("브릿지"), QStringLiteral("브리지"),
        QStringLiteral("전주"),      QStringLiteral("후주"),    QStringLiteral("엔딩"),   QStringLiteral("마침"),
        QStringLiteral("chorus"),    QStringLiteral("verse"),   QStringLiteral("bridge"), QStringLiteral("pre-chorus"),
        QStringLiteral("prechorus"), QStringLiteral("tag"),     QStringLiteral("intro"),  QStringLiteral("outro"),
        QStringLiteral("ending"),    QStringLiteral("refrain"),
    };
    return words;
}

QString LyricSplitter::headerName(const QString& line)
{
    const QStringView t = trimmed(line);
    if (t.isEmpty())
        return {};

    // A bracketed line names a section whatever its length; empty brackets are lyrics.
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) && t.size() >= 2)
        return trimmed(t.sliced(1, t.size() - 2)).toString();

    if (t.size() > 12 && characterCount(t) > 12)
        return {};
    if (t.endsWith(QLatin1Char('.')))
        return {};

    const QStringView c = strippedOfPunctuation(t);
    static const QString verse = QStringLiteral("절");
    if (c.endsWith(verse) && c.size() > verse.size() && characterCount(c) <= 4 &&
        isNumberText(c.first(c.size() - verse.size())))
        return c.toString();

    const QString w = c.toString().toLower();
    if (headerWords().contains(w))
        return c.toString();

    const QStringList pieces = w.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() == 2 && headerWords().contains(pieces[0]) && isNumberText(pieces[1]))
        return c.toString();
    return {};
}

QList<LyricSplitter::Group> LyricSplitter::split(const QString& lyrics) const
{
    QString text = lyrics;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QList<Group> groups;
    QString currentName;
    QList<QStringList> currentSlides;
    QStringList stanza;

    const auto closeStanza = [&] {
        if (stanza.isEmpty())
            return;
        if (splitsLongSlides && maxLinesPerSlide >= 1 && maxLinesPerSlide < stanza.size())
            appendBalancedChunks(currentSlides, stanza, maxLinesPerSlide);
        else
            currentSlides.append(stanza);
        stanza.clear();
    };

    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView t = trimmed(line);
        const QString header = headerName(t.toString());
        if (!header.isEmpty()) {
            closeStanza();
            if (!currentSlides.isEmpty()) {
                groups.append(Group{currentName, currentSlides});
                currentSlides.clear();
            }
            currentName = header;
        } else if (!t.isEmpty()) {
            stanza.append(t.toString());
        } else {
            closeStanza();
        }
    }
    closeStanza();
    if (!currentSlides.isEmpty())
        groups.append(Group{currentName, currentSlides});
    return groups;
}

} // namespace vesperon
