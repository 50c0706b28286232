#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vesperon {

// Cuts pasted or typed lyrics into named groups of slides. Section-header
// lines ("1절", "후렴", "Verse 2", "[Bridge]", "(3절)") open groups; blank lines
// end stanzas; a stanza longer than maxLinesPerSlide is broken into slides of
// nearly equal length. Plain value; split() is a pure function that never
// fails and may run on any thread.
struct LyricSplitter {
    // A group name and its slides, each slide its lines in order. Lines are
    // trimmed of spaces and tabs and never empty; no slide is empty. The Bible
    // passages build groups of this form too.
    struct Group {
        // The header that opened the group, cleaned; "" for lyrics before every header.
        QString name;
        QList<QStringList> slides;

        bool operator==(const Group&) const = default;
    };

    // Stores at least 1. Written directly afterwards, a value below 1 means
    // that no stanza is ever broken.
    LyricSplitter(int maxLinesPerSlide, bool splitsLongSlides);

    int maxLinesPerSlide = 1;
    bool splitsLongSlides = true;

    // The groups of the text, in text order. A header with no lines after it
    // is lost; of two headers in a row only the second counts.
    QList<Group> split(const QString& lyrics) const;

    // The header name a line stands for, or an empty string when it is a lyric line.
    static QString headerName(const QString& line);

    // The 18 lower-case section words ("후렴", "chorus", "verse", …). "절" is
    // not among them: numbered verses ("1절") have a rule of their own.
    static const QSet<QString>& headerWords();
};

} // namespace vesperon
