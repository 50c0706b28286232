#pragma once

#include <SongKit/Bible/Bible.h>
#include <SongKit/Model/SongTypes.h>
#include <SongKit/Model/TextTemplate.h>

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

// The Bible sheet without its widgets: one piece of state, the typed reference
// text, from which the passage, the browsed book and chapter, the highlighted
// verses, the slide count and the status line all follow; clicks on a book, a
// chapter or a verse only rewrite that text. Also makes the passage song and
// writes it, into the song library or into the folder of passages shown at
// once, whose day-old song files it removes. Main thread only; the file
// writes are synchronous.
class BibleSheet {
public:
    // The Bible is read anew on every question: it arrives once loaded.
    std::function<std::shared_ptr<const Bible>()> bible;
    std::function<std::optional<QString>()> loadError;

    QString typed;
    bool showsReference = true;
    std::optional<QUuid> templateID;
    std::optional<QString> errorMessage;
    BibleBook browsingBook = BibleBook::all()[42];

    static constexpr int maxCharacters = 90;

    std::optional<BibleReference> reference() const;
    QList<Bible::Verse> passageVerses() const;
    BibleBook currentBook() const;
    int chapterCount() const;
    // Every verse of the chapters the reference spans, else chapter 1 of the browsed book.
    QList<Bible::Verse> chapterVerses() const;
    // "3:16": a merged entry is keyed by its first number.
    static QString verseKey(const Bible::Verse& verse);
    QSet<QString> selectedKeys() const;
    // Whether a verse row is highlighted: only under a reference with a first verse.
    bool isSelected(const Bible::Verse& verse) const;
    qsizetype slideCount() const;
    bool canCreate() const;
    QString statusText() const;
    // The status line is red: a reference that selects nothing (also while the text is absent).
    bool statusIsWarning() const;

    void selectBook(const BibleBook& book);
    void selectChapter(qint64 chapter);
    // A Shift-click extends the range from the reference's start.
    void selectVerse(const Bible::Verse& verse, bool extends);

    // The song of the passage with the sheet's options; none when nothing is selected.
    SongPtr makePassageSong(const QList<TextTemplate>& templates) const;

    enum class Outcome { nothing, failed, written };
    // Writes the passage into `libraryFolder` under its own name, " 2", " 3" …
    // when taken. A failure sets errorMessage. `written` receives the file.
    Outcome saveToLibrary(const QString& libraryFolder, const QList<TextTemplate>& templates, QString* written);
    // Writes the passage into `folder` named with the current Unix time, then
    // removes the day-old passages there (never `openSong`). `written` receives the file.
    Outcome goLive(const QString& folder, const QList<TextTemplate>& templates, const QDateTime& now,
                   const std::optional<QString>& openSong, QString* written);

    // Removes the song files directly in `folder` last modified more than a
    // day before `now`, except `keep` and `openSong`: never folders, links or
    // files of other kinds. Never fails; answers how many were removed.
    static int pruneGoLiveFolder(const QString& folder, const QString& keep, const std::optional<QString>& openSong,
                                 const QDateTime& now);

    // The title the operator sees for a file goLive wrote, named by its file
    // name without the time that keeps it apart from earlier showings.
    static QString goLiveTitle(const QString& path);
};

} // namespace vesperon
