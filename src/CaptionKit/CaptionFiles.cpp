/*
 * Makes file names and contents for transcripts and SubRip subtitles as strings and byte arrays,
 * writing nothing to disk. subRip() has cueTexts() break each caption into cues of one or two
 * lines, then shares the caption's time among them. translationSubRip() swaps in the translations
 * and goes the same way.
 */
#include "CaptionFiles.h"

#include "CaptionComposer.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace vesperon::CaptionFiles {

// A dot stands between hour and minute because some file systems refuse a colon. Dates within the
// same minute give the same stamp.
QString dateStamp(const QDateTime& date)
{
    return QLocale(QStringLiteral("ko_KR")).toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd HH.mm"));
}

QString transcriptFileName(const QDateTime& runStart)
{
    return QStringLiteral("설교 ") + dateStamp(runStart) + QStringLiteral(".txt");
}

// Slashes go before the leading dots are counted: "../a" becomes "..a" and then "a". The result
// may be empty, and subRipFileName() then leaves out the space before it too.
QString safeFileNamePiece(const QString& piece)
{
    QString safe;
    safe.reserve(piece.size());
    for (const QChar c : piece) {
        if (c == QLatin1Char('/') || c == QChar(0))
            continue;
        safe.append(c);
    }
    qsizetype dots = 0;
    while (dots < safe.size() && safe.at(dots) == QLatin1Char('.'))
        ++dots;
    return safe.mid(dots);
}

QString subRipFileName(const QDateTime& date, const QString& suffix)
{
    const QString piece = safeFileNamePiece(suffix);
    QString name = QStringLiteral("설교 자막 ") + dateStamp(date);
    if (!piece.isEmpty())
        name += QLatin1Char(' ') + piece;
    return name + QStringLiteral(".srt");
}

QByteArray transcriptLine(const QString& text)
{
    return text.toUtf8() + '\n';
}

// Unlike CaptionComposer::wrap() this does not cut words: one longer than the width gets a line to
// itself. Five lines become cues of two, two and one.
QStringList cueTexts(const QString& text, int width)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (CaptionComposer::characterCount(trimmed) <= width)
        return {trimmed};

    QStringList lines;
    QString current;
    int currentLength = 0;
    for (const QString& word : trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int length = CaptionComposer::characterCount(word);
        if (current.isEmpty()) {
            current = word;
            currentLength = length;
        } else if (currentLength + 1 + length <= width) {
            current += QLatin1Char(' ') + word;
            currentLength += 1 + length;
        } else {
            lines.append(current);
            current = word;
            currentLength = length;
        }
    }
    if (!current.isEmpty())
        lines.append(current);

    QStringList cues;
    for (qsizetype i = 0; i < lines.size(); i += 2)
        cues.append(i + 1 < lines.size() ? lines.at(i) + QLatin1Char('\n') + lines.at(i + 1) : lines.at(i));
    return cues;
}

// 3661.5 gives "01:01:01,500", 1.9996 gives "00:00:01,999", and a negative time counts as 0.
QString subRipTimestamp(double seconds)
{
    const double t = std::max(0.0, seconds);
    const double whole = std::floor(t);
    const auto w = qint64(whole);
    // Rounded, but never up into the next second: a cue must not end after
    // the time it was given.
    const int milliseconds = int(std::min(999.0, std::round((t - whole) * 1000.0)));
    return QString::asprintf("%02lld:%02lld:%02lld,%03d", w / 3600, (w % 3600) / 60, w % 60, milliseconds);
}

QString subRip(const QList<CaptionLine>& lines, int width, double offset)
{
    QStringList blocks;
    int number = 0;
    for (const CaptionLine& line : lines) {
        const QStringList cues = cueTexts(line.text, width);
        if (cues.isEmpty())
            continue;
        // With an offset of -2, a caption from 1 to 4 s runs from 0 to 2 s. The end is kept at
        // least half a second after the start.
        const double s = std::max(offset + line.start, 0.0);
        const double e = std::max(offset + line.end, s + 0.5);
        int total = 0;
        for (const QString& cue : cues)
            total += CaptionComposer::characterCount(cue);
        double cursor = s;
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const QString& cue = cues.at(i);
            // Time is shared by length: in a caption from 10 to 16 s, cues of 20 and 10 characters
            // get 10 to 14 and 14 to 16. The total is above zero, as cueTexts() returns no empty
            // cue.
            const double share = (e - s) * CaptionComposer::characterCount(cue) / total;
            // The last cue takes the caption's own end, so rounding in the summed shares does not
            // shift it.
            const double cueEnd = i + 1 == cues.size() ? e : std::min(cursor + share, e);
            blocks.append(QString::number(++number) + QLatin1Char('\n') + subRipTimestamp(cursor) +
                          QStringLiteral(" --> ") + subRipTimestamp(std::max(cueEnd, cursor + 0.5)) +
                          QLatin1Char('\n') + cue);
            cursor = cueEnd;
        }
    }
    return blocks.isEmpty() ? QString() : blocks.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

// Lines without a translation are left out and use up no cue number; the others keep their own
// times.
QString translationSubRip(const QList<CaptionLine>& lines, int width, double offset)
{
    QList<CaptionLine> translated;
    for (const CaptionLine& line : lines) {
        if (line.translation && !line.translation->trimmed().isEmpty()) {
            CaptionLine copy = line;
            copy.text = *line.translation;
            translated.append(copy);
        }
    }
    return subRip(translated, width, offset);
}

} // namespace vesperon::CaptionFiles
