#pragma once

#include "CaptionLine.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace vesperon {

// Names and text of the sermon's files: the plain transcript ("설교 <stamp>.txt",
// one line per committed line) and the SubRip caption files ("설교 자막 <stamp>.srt",
// and the translated one with the language in brackets). Pure functions of
// their arguments; any thread.
namespace CaptionFiles {

// "yyyy-MM-dd HH.mm" in the local time zone.
QString dateStamp(const QDateTime& date);
QString transcriptFileName(const QDateTime& runStart);
// The suffix is a file-name piece: path separators, NUL and leading dots are
// taken out, so a language label can never name a file elsewhere or a hidden one.
QString subRipFileName(const QDateTime& date, const QString& suffix);
QString safeFileNamePiece(const QString& piece);

// A transcript line as appended to the file: the text and a line feed, UTF-8.
QByteArray transcriptLine(const QString& text);

// The cues of one line: whole when it fits `width` characters, else cut at
// U+0020 only into lines of at most `width` (a longer word stands alone),
// paired two lines to a cue.
QStringList cueTexts(const QString& text, int width);
QString subRipTimestamp(double seconds);
QString subRip(const QList<CaptionLine>& lines, int width, double offset);
// Only the translated lines, each with its Korean line's times, numbered from 1.
QString translationSubRip(const QList<CaptionLine>& lines, int width, double offset);

} // namespace CaptionFiles
} // namespace vesperon
