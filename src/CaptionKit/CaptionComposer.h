#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesperon {

// Turns the stream of recognition results into the few short lines a live
// caption shows: settled text and the current guess, wrapped, newest lines at
// the bottom, cleared after a pause in speech. Characters are grapheme
// clusters, so a Hangul syllable or an emoji sequence counts as one.
//
// Guarantees: `settled` and `volatile` are always normalised (single spaces,
// no white space at either end); after every final result `settled` wraps to
// at most maxLines + 4 lines, so the work per update does not grow with the
// length of a sermon. A plain value: no threads, no timers; the caller passes
// the time in.
struct CaptionComposer {
    CaptionComposer(int maxCharactersPerLine, int maxLines, double silenceTimeout);

    int maxCharactersPerLine;
    int maxLines;
    double silenceTimeout;
    QString settled;
    QString volatileText;
    std::optional<QDateTime> lastHeard;
    std::optional<QString> clearedGuess;

    void receive(const QString& text, bool isFinal, const QDateTime& now);
    QStringList lines() const;
    // True only when something was showing and has now been cleared.
    bool clearIfSilent(const QDateTime& now);
    void reset();

    static QStringList wrap(const QString& text, int width);
    // Split at any Unicode white space, empty pieces dropped, joined by single spaces.
    static QString normalize(const QString& text);
    // The text's user-perceived characters (extended grapheme clusters).
    static QStringList graphemes(const QString& text);
    static int characterCount(const QString& text);
};

} // namespace vesperon
