/*
 * Turns a typed Bible reference into verses, a status line and a song file. The typed text is the
 * selection itself: the select methods rewrite it and the queries parse it again on each call, so
 * no parsed copy can go stale. saveToLibrary() and goLive() build their song through the same
 * makePassageSong() and differ in how they name the file and in what they clear away afterwards.
 */
#include "BibleSheet.h"

#include <ServiceKit/ServiceKitLog.h>

#include <Platform/Core/Error.h>
#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Bible/BibleSlides.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vesperon {

namespace {

// isSpace() is true for these characters too; they are told apart so that trimming stops at a line
// break.
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) ||
           c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85);
}

// White space other than line breaks trimmed from both ends.
QString trimmedOfSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace() && !isLineBreak(text.at(start)))
        ++start;
    while (end > start && text.at(end - 1).isSpace() && !isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString songPath(const QString& folder, const QString& base)
{
    return QDir(folder).filePath(base + QLatin1Char('.') + SongCodec::fileExtension());
}

} // namespace

std::optional<BibleReference> BibleSheet::reference() const
{
    return BibleReference::parse(typed);
}

QList<Bible::Verse> BibleSheet::passageVerses() const
{
    // The callback may be unset, or may answer null; both count as having no text. The shared
    // pointer keeps the text alive while it is read.
    const std::shared_ptr<const Bible> text = bible ? bible() : nullptr;
    const std::optional<BibleReference> parsed = reference();
    if (!text || !parsed)
        return {};
    return text->verses(*parsed);
}

BibleBook BibleSheet::currentBook() const
{
    const std::optional<BibleReference> parsed = reference();
    // browsingBook counts only while the typed text does not parse.
    return parsed ? parsed->book : browsingBook;
}

int BibleSheet::chapterCount() const
{
    const std::shared_ptr<const Bible> text = bible ? bible() : nullptr;
    return text ? text->chapterCount(currentBook()) : 0;
}

QList<Bible::Verse> BibleSheet::chapterVerses() const
{
    const std::shared_ptr<const Bible> text = bible ? bible() : nullptr;
    if (!text)
        return {};
    const std::optional<BibleReference> parsed = reference();
    // Without a reference, chapter 1 of the browsed book is listed. The verse bounds are left out
    // below, so a reference of 3:16-4:2 lists chapters 3 and 4 in full.
    const qint64 chapter = parsed ? parsed->chapter : 1;
    const qint64 endChapter = parsed ? parsed->endChapter : chapter;
    return text->verses(BibleReference::make(currentBook(), chapter, std::nullopt, endChapter, std::nullopt));
}

QString BibleSheet::verseKey(const Bible::Verse& verse)
{
    // The book is not part of the key, so keys can be compared only among verses of one book.
    return QString::number(verse.chapter) + QLatin1Char(':') + QString::number(verse.number);
}

QSet<QString> BibleSheet::selectedKeys() const
{
    QSet<QString> keys;
    for (const Bible::Verse& verse : passageVerses())
        keys.insert(verseKey(verse));
    return keys;
}

bool BibleSheet::isSelected(const Bible::Verse& verse) const
{
    const std::optional<BibleReference> parsed = reference();
    // A reference to a whole chapter marks no verse as selected, although passageVerses() is
    // filled for it.
    return parsed && parsed->verse && selectedKeys().contains(verseKey(verse));
}

qsizetype BibleSheet::slideCount() const
{
    return BibleSlides::slideCount(passageVerses(), maxCharacters);
}

bool BibleSheet::canCreate() const
{
    return !passageVerses().isEmpty();
}

QString BibleSheet::statusText() const
{
    const std::shared_ptr<const Bible> text = bible ? bible() : nullptr;
    if (!text) {
        // Asked only while there is no text, so a failure from an earlier load is no longer shown
        // once a later one has succeeded.
        const std::optional<QString> error = loadError ? loadError() : std::nullopt;
        return error ? *error : QStringLiteral("성경 데이터를 읽는 중입니다");
    }
    // A line break is not trimmed, so text holding only that goes on to the parser instead of
    // showing the hint.
    if (trimmedOfSpaces(typed).isEmpty())
        return QStringLiteral("왼쪽에서 책을 고르거나 구절을 입력하세요 · 절 클릭은 선택, Shift-클릭은 범위");
    const std::optional<BibleReference> parsed = reference();
    if (!parsed)
        return QStringLiteral("구절을 알아보지 못했습니다");
    const QList<Bible::Verse> verses = text->verses(*parsed);
    if (verses.isEmpty())
        return parsed->label() + QStringLiteral(" — 그런 구절이 없습니다");
    return QStringLiteral("개역한글 ") + parsed->label() + QStringLiteral(" · ") + QString::number(verses.size()) +
           QStringLiteral("절 · 슬라이드 ") + QString::number(BibleSlides::slideCount(verses, maxCharacters)) +
           QStringLiteral("장");
}

bool BibleSheet::statusIsWarning() const
{
    return reference() && passageVerses().isEmpty();
}

void BibleSheet::selectBook(const BibleBook& book)
{
    // typed decides what is shown; browsingBook is set as well so that the book stays when typed
    // is edited into something that does not parse.
    browsingBook = book;
    typed = book.abbreviation + QStringLiteral(" 1");
}

void BibleSheet::selectChapter(qint64 chapter)
{
    // Must come before typed is overwritten, because currentBook() reads the book from it.
    browsingBook = currentBook();
    typed = browsingBook.abbreviation + QLatin1Char(' ') + QString::number(chapter);
}

void BibleSheet::selectVerse(const Bible::Verse& verse, bool extends)
{
    const QString abbreviation = verse.book.abbreviation + QLatin1Char(' ');
    const std::optional<BibleReference> parsed = reference();
    // A range needs a verse to start from. A whole-chapter reference has none, so extending from
    // it selects just the clicked verse.
    if (!extends || !parsed || !parsed->verse) {
        typed = abbreviation + QString::number(verse.chapter) + QLatin1Char(':') + QString::number(verse.number);
        return;
    }
    // An entry can span several verse numbers, so within the same chapter it lies before the start
    // only when its last number does.
    const bool before =
        (verse.chapter == parsed->chapter && verse.lastNumber < *parsed->verse) || verse.chapter < parsed->chapter;
    qint64 c1, s, c2, e;
    // Before the start, the range grows backwards and keeps its end: 3:16-18 extended to 3:14
    // becomes 3:14-18. Otherwise the start stays and the clicked verse becomes the end, which can
    // also shorten a range: 3:10-20 extended to 3:15 becomes 3:10-15.
    if (before) {
        c1 = verse.chapter;
        s = verse.number;
        c2 = parsed->endChapter;
        // Without an end verse the start verse is also the end.
        e = parsed->endVerse.value_or(*parsed->verse);
    } else {
        c1 = parsed->chapter;
        s = *parsed->verse;
        c2 = verse.chapter;
        e = verse.lastNumber;
    }
    // The end chapter is written only when it differs from the first: 3:14-18, but 3:16-4:2.
    typed = abbreviation + QString::number(c1) + QLatin1Char(':') + QString::number(s) + QLatin1Char('-') +
            (c1 == c2 ? QString() : QString::number(c2) + QLatin1Char(':')) + QString::number(e);
}

SongPtr BibleSheet::makePassageSong(const QList<TextTemplate>& templates) const
{
    const std::optional<BibleReference> parsed = reference();
    if (!parsed)
        return nullptr;
    const QList<Bible::Verse> verses = passageVerses();
    if (verses.isEmpty())
        return nullptr;
    SongPtr song = BibleSlides::makeSong(parsed->label(), verses, maxCharacters, showsReference, QSizeF(1920, 1080));
    // When no template has this id, the song stays as makeSong() built it.
    if (templateID) {
        for (const TextTemplate& textTemplate : templates) {
            if (textTemplate.id == *templateID) {
                TemplateApplier::apply(textTemplate, *song);
                break;
            }
        }
    }
    return song;
}

BibleSheet::Outcome BibleSheet::saveToLibrary(const QString& libraryFolder, const QList<TextTemplate>& templates,
                                              QString* written)
{
    const SongPtr song = makePassageSong(templates);
    if (!song)
        return Outcome::nothing;
    // The reference is present here: makePassageSong() gives a song only when the same typed text
    // parses.
    const QString base = reference()->fileBaseName();
    QString candidate = songPath(libraryFolder, base);
    // exists() follows links and is false for one whose target is gone, so links are asked for
    // separately; otherwise such a name would pass as free. A taken name is followed by the same
    // name with 2, then 3.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = songPath(libraryFolder, base + QLatin1Char(' ') + QString::number(n));
    try {
        song->write(QUrl::fromLocalFile(candidate));
    } catch (const Error& error) {
        errorMessage = QStringLiteral("저장하지 못했습니다: ") + error.description();
        return Outcome::failed;
    }
    // The caller's string may be null, and it is changed only after the file has been written.
    if (written)
        *written = candidate;
    return Outcome::written;
}

BibleSheet::Outcome BibleSheet::goLive(const QString& folder, const QList<TextTemplate>& templates,
                                       const QDateTime& now, const std::optional<QString>& openSong, QString* written)
{
    const SongPtr song = makePassageSong(templates);
    if (!song)
        return Outcome::nothing;
    // The seconds at the end of the name are what goLiveTitle() takes off again.
    const QString file =
        songPath(folder, reference()->fileBaseName() + QLatin1Char(' ') + QString::number(now.toSecsSinceEpoch()));
    try {
        song->write(QUrl::fromLocalFile(file));
    } catch (const Error& error) {
        errorMessage = QStringLiteral("띄우지 못했습니다: ") + error.description();
        return Outcome::failed;
    }
    // Runs only after a successful write, so a failed one leaves the older passages in place. The
    // new file is passed as the one to keep.
    pruneGoLiveFolder(folder, file, openSong, now);
    if (written)
        *written = file;
    return Outcome::written;
}

QString BibleSheet::goLiveTitle(const QString& path)
{
    const QString stem = QFileInfo(path).completeBaseName();
    const qsizetype space = stem.lastIndexOf(QLatin1Char(' '));
    // A space at the very start would leave an empty title, and one at the very end an empty
    // number, which the digit test below would accept.
    if (space <= 0 || space == stem.size() - 1)
        return stem;
    const QStringView number = QStringView(stem).sliced(space + 1);
    const bool digits = std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // A stem of "A 3 1700000000" gives "A 3", while "A 3b" is returned whole.
    return digits ? stem.first(space) : stem;
}

int BibleSheet::pruneGoLiveFolder(const QString& folder, const QString& keep, const std::optional<QString>& openSong,
                                  const QDateTime& now)
{
    // One day back. A file modified exactly then is still kept, as the comparison below includes
    // the cutoff.
    const QDateTime cutoff = now.addSecs(-86400);
    // Made absolute because the entries are compared by absolute path; a relative path would match
    // none of them.
    const QString kept = QFileInfo(keep).absoluteFilePath();
    const QString open = openSong ? QFileInfo(*openSong).absoluteFilePath() : QString();
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Only the song files this folder was made for: a link, a folder or a
        // file of another kind that someone put here is theirs.
        if (entry.isSymLink() || !entry.isFile() || entry.suffix() != SongCodec::fileExtension())
            continue;
        const QString path = entry.absoluteFilePath();
        if (path == kept || path == open)
            continue;
        const QDateTime modified = entry.lastModified();
        // A file whose modification time is not valid counts as old.
        if (modified.isValid() && modified >= cutoff)
            continue;
        // A failed removal is only logged; the file stays and is considered again on the next
        // call.
        if (QFile::remove(path))
            ++removed;
        else
            qCInfo(lcServiceKit) << "old passage not removed:" << path;
    }
    return removed;
}

} // namespace vesperon
