/*
 * Keeps a rolling caption from recognition results. receive() adds final text to settled and holds
 * the latest guess in volatileText; lines() wraps both together at each call and changes nothing.
 * Nothing expires by itself: the caller has to call clearIfSilent() with the current time. A guess
 * cleared that way is remembered in clearedGuess, so that receive() can drop its late final.
 */
#include "CaptionComposer.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace vesperon {

namespace {

// QChar::isSpace covers the Unicode White_Space property for the BMP, which
// is where every white-space character lives.
bool isWhiteSpace(char32_t c)
{
    return QChar::isSpace(c);
}

// Goes by code points, so a character outside the BMP is not cut into its two surrogates.
QStringList words(const QString& text)
{
    QStringList result;
    QString current;
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (isWhiteSpace(c)) {
            if (!current.isEmpty())
                result.append(std::exchange(current, QString()));
        } else {
            current.append(QString::fromUcs4(&c, 1));
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

} // namespace

CaptionComposer::CaptionComposer(int maxCharactersPerLine, int maxLines, double silenceTimeout)
    : maxCharactersPerLine(maxCharactersPerLine), maxLines(maxLines), silenceTimeout(silenceTimeout)
{
}

QStringList CaptionComposer::graphemes(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

int CaptionComposer::characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString CaptionComposer::normalize(const QString& text)
{
    return words(text).join(QLatin1Char(' '));
}

// Fills each line as far as it goes. A word longer than the width closes the current line and is
// cut into full pieces, and its rest may share a line: "ab abcdefgh x" at width 5 gives "ab",
// "abcde", "fgh x".
QStringList CaptionComposer::wrap(const QString& text, int width)
{
    // At width 0 the cutting loop below would take nothing off a word and never end.
    const int w = width < 1 ? 1 : width;
    QStringList result;
    QString line;
    int lineLength = 0;
    for (const QString& original : words(text)) {
        QStringList characters = graphemes(original);
        while (characters.size() > w) {
            if (!line.isEmpty()) {
                result.append(std::exchange(line, QString()));
                lineLength = 0;
            }
            result.append(characters.mid(0, w).join(QString()));
            characters = characters.mid(w);
        }
        if (characters.isEmpty())
            continue;
        const QString word = characters.join(QString());
        const int length = int(characters.size());
        if (line.isEmpty()) {
            line = word;
            lineLength = length;
        } else if (lineLength + 1 + length <= w) {
            line += QLatin1Char(' ') + word;
            lineLength += 1 + length;
        } else {
            result.append(line);
            line = word;
            lineLength = length;
        }
    }
    if (!line.isEmpty())
        result.append(line);
    return result;
}

void CaptionComposer::receive(const QString& text, bool isFinal, const QDateTime& now)
{
    const QString norm = normalize(text);
    if (isFinal) {
        volatileText.clear();
        // A final that repeats the guess removed by the silence would bring old words back, so it
        // is dropped. Only the first final after the clearing is compared.
        if (clearedGuess) {
            const bool repeatsClearedGuess = norm == *clearedGuess;
            clearedGuess.reset();
            if (repeatsClearedGuess)
                return;
        }
        if (norm.isEmpty())
            return;
        settled = settled.isEmpty() ? norm : settled + QLatin1Char(' ') + norm;
        const QStringList wrapped = wrap(settled, maxCharactersPerLine);
        // With maxLines 2, six lines stay, while seven or more are cut to the last two. The cut
        // falls at a line start, so the remaining breaks stay where they were.
        if (wrapped.size() > maxLines + 4)
            settled = wrapped.mid(wrapped.size() - maxLines).join(QLatin1Char(' '));
        lastHeard = now;
        return;
    }
    // A repeated guess does not renew lastHeard, so a recogniser that keeps sending the same one
    // does not hold off the clearing.
    if (norm == volatileText)
        return;
    volatileText = norm;
    if (norm.isEmpty())
        return;
    clearedGuess.reset();
    lastHeard = now;
}

QStringList CaptionComposer::lines() const
{
    QStringList parts;
    if (!settled.isEmpty())
        parts.append(settled);
    if (!volatileText.isEmpty())
        parts.append(volatileText);
    const QStringList wrapped = wrap(parts.join(QLatin1Char(' ')), maxCharactersPerLine);
    const qsizetype keep = std::max(0, maxLines);
    return wrapped.size() > keep ? wrapped.mid(wrapped.size() - keep) : wrapped;
}

bool CaptionComposer::clearIfSilent(const QDateTime& now)
{
    if (!lastHeard)
        return false;
    // With a timeout of 3.0, a pause of 2999 ms keeps the caption and 3000 ms clears it.
    if (double(lastHeard->msecsTo(now)) / 1000.0 < silenceTimeout)
        return false;
    // Can be false here: an empty guess removes the text but leaves lastHeard set.
    const bool wasShowing = !settled.isEmpty() || !volatileText.isEmpty();
    clearedGuess = volatileText.isEmpty() ? std::nullopt : std::optional<QString>(volatileText);
    settled.clear();
    volatileText.clear();
    lastHeard.reset();
    return wasShowing;
}

void CaptionComposer::reset()
{
    settled.clear();
    volatileText.clear();
    lastHeard.reset();
    clearedGuess.reset();
}

} // namespace vesperon
