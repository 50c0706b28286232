/*
 * Keeps the state of the new-song form and turns it into a song. Setters store and raise the
 * preview revision only when the value differs. Paste, clipboard prefill and file loading go
 * through takeLyrics, which evens out line ends and may fill the title. The preview's builds and
 * save share one recipe, so both follow the same steps. The consumed clipboard count is shared by
 * the sheets of the process: a save of prefilled lyrics writes it and prefillFromClipboard reads
 * it.
 */
#include "NewSongSheet.h"

#include "LyricsFile.h"

#include <Platform/Core/Error.h>
#include <Platform/Storage/PathName.h>
#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Authoring/SongFileName.h>
#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Text/FontCatalog.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace vesperon {
namespace {

// File scope rather than a member, so it outlives the sheet that set it and the next sheet can
// compare against it.
std::optional<quint64> consumedChangeCount;

// Spaces and tabs only: a title or category keeps its line ends.
QString trimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QString unixLineEnds(QString text)
{
    // The pair must go first: replacing the lone \r before it would turn "a\r\nb" into "a\n\nb", a
    // blank line that was never there.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

NewSongSheet::NewSongSheet(Clipboard clipboard, bool pastesClipboardOnOpen)
    : m_clipboard(std::move(clipboard)), m_pastesClipboardOnOpen(pastesClipboardOnOpen)
{
}

std::optional<quint64> NewSongSheet::lastConsumedChangeCount()
{
    return consumedChangeCount;
}

void NewSongSheet::setLastConsumedChangeCount(std::optional<quint64> count)
{
    consumedChangeCount = count;
}

const Pro6DocumentBuilder::Style& NewSongSheet::recipeStyle()
{
    // Built on the first call and kept, so the returned reference stays valid and the default face
    // name is asked for once.
    static const Pro6DocumentBuilder::Style style{FontCatalog::defaultFaceName(), 84, RVColor{1, 1, 1, 1},
                                                  TextTemplate::Alignment::center, true};
    return style;
}

const Pro6DocumentBuilder::Layout& NewSongSheet::recipeLayout()
{
    static const Pro6DocumentBuilder::Layout layout{0.05, 0.08, VerticalAlignment::middle};
    return layout;
}

void NewSongSheet::setLyrics(const QString& lyrics)
{
    if (m_lyrics == lyrics)
        return;
    m_lyrics = lyrics;
    bumpPreview();
}

void NewSongSheet::setMaxLines(int lines)
{
    // Clamped before the comparison: asking for 12 when 8 is already set changes nothing and
    // leaves the revision alone.
    lines = std::clamp(lines, minimumLines, maximumLines);
    if (m_maxLines == lines)
        return;
    m_maxLines = lines;
    bumpPreview();
}

void NewSongSheet::setSplitsLongSlides(bool splits)
{
    if (m_splitsLongSlides == splits)
        return;
    m_splitsLongSlides = splits;
    bumpPreview();
}

void NewSongSheet::setTemplateID(const std::optional<QUuid>& id)
{
    if (m_templateID == id)
        return;
    m_templateID = id;
    bumpPreview();
}

LyricSplitter NewSongSheet::splitter() const
{
    return LyricSplitter(std::max(m_maxLines, 1), m_splitsLongSlides);
}

int NewSongSheet::slideCount() const
{
    // Runs the real splitter over the whole lyrics at each call, so the count follows the current
    // line limit and splitting option; canSave pays the same cost.
    int count = 0;
    for (const LyricSplitter::Group& group : splitter().split(m_lyrics))
        count += int(group.slides.size());
    return count;
}

bool NewSongSheet::canSave() const
{
    return !trimmed(title).isEmpty() && slideCount() > 0;
}

std::optional<TextTemplate> NewSongSheet::selectedTemplate(const QList<TextTemplate>& templates) const
{
    if (!m_templateID)
        return std::nullopt;
    for (const TextTemplate& candidate : templates) {
        if (candidate.id == *m_templateID)
            return candidate;
    }
    return std::nullopt;
}

void NewSongSheet::takeLyrics(const QString& text, const std::optional<QString>& suggestedTitle)
{
    m_lyrics = unixLineEnds(text);
    errorMessage.reset();
    bumpPreview();
    // A title of only spaces and tabs counts as none given and may be replaced.
    if (!trimmed(title).isEmpty())
        return;
    if (suggestedTitle && !suggestedTitle->isEmpty()) {
        title = *suggestedTitle;
        return;
    }
    // Lyrics pasted from a song sheet often open with "1절" or "Verse 1": such
    // a line names a section, never the song.
    const QStringList lines = m_lyrics.split(u'\n', Qt::SkipEmptyParts);
    // With "Verse 1" above the first sung line, the sung line becomes the title. If each line is a
    // section header, the title stays as it was.
    for (const QString& line : lines) {
        if (LyricSplitter::headerName(line).isEmpty()) {
            title = trimmed(line);
            return;
        }
    }
}

bool NewSongSheet::clipboardHasText() const
{
    const std::optional<QString> text = m_clipboard.text ? m_clipboard.text() : std::nullopt;
    // This is QString's own trimmed, which also strips line breaks, unlike the helper above: a
    // clipboard holding only blank lines counts as having no text.
    return text && !text->trimmed().isEmpty();
}

void NewSongSheet::pasteFromClipboard()
{
    if (const std::optional<QString> text = m_clipboard.text ? m_clipboard.text() : std::nullopt)
        takeLyrics(*text);
}

bool NewSongSheet::prefillFromClipboard()
{
    // Lyrics already in the sheet are never overwritten, however often it is shown.
    if (!m_lyrics.isEmpty())
        return false;
    // Contents that already made a song are not offered twice. With paste-on-open set, both this
    // check and the line count below are skipped.
    if (!m_pastesClipboardOnOpen && consumedChangeCount && m_clipboard.changeCount &&
        *consumedChangeCount == m_clipboard.changeCount())
        return false;
    const std::optional<QString> text = m_clipboard.text ? m_clipboard.text() : std::nullopt;
    if (!text)
        return false;
    if (!m_pastesClipboardOnOpen) {
        // Covers the Unicode line separators as well as \n and \r. "a\r\nb" splits into "a", an
        // empty piece and "b"; the empty piece is skipped, so it counts as two lines.
        static const QRegularExpression lineBreaks(
            QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
        int lines = 0;
        for (const QString& piece : text->split(lineBreaks, Qt::SkipEmptyParts)) {
            if (!trimmed(piece).isEmpty())
                ++lines;
        }
        // A single copied line is more likely a word than the lyrics of a song.
        if (lines < 2)
            return false;
    }
    takeLyrics(*text);
    // Stays set through later edits, until clearLyrics; save uses it to decide whether to mark the
    // clipboard as consumed.
    m_prefilledFromClipboard = true;
    return true;
}

void NewSongSheet::clearLyrics()
{
    m_lyrics.clear();
    // The title goes too, so that the next lyrics taken in can supply a new one.
    title.clear();
    m_prefilledFromClipboard = false;
    bumpPreview();
}

bool NewSongSheet::loadTextFile(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    const std::optional<QString> text = LyricsFile::read(path);
    if (!text) {
        errorMessage = fileName + QStringLiteral(": 글자를 읽지 못했습니다");
        return false;
    }
    // Also clears the error of an earlier failed load, since takeLyrics resets errorMessage.
    takeLyrics(*text, PathName::stem(fileName));
    return true;
}

SongPtr NewSongSheet::buildSong(const std::optional<QString>& category, const QList<TextTemplate>& templates) const
{
    return recipe(category, templates)();
}

std::function<SongPtr()> NewSongSheet::recipe(const std::optional<QString>& category,
                                              const QList<TextTemplate>& templates) const
{
    // Everything is captured by value and the template is looked up now, not when the recipe runs.
    // The sheet itself is not captured, so it may change or be destroyed before the worker calls
    // this.
    return [title = trimmed(title), category, lyrics = m_lyrics, splitter = splitter(),
            chosen = selectedTemplate(templates)] {
        SongPtr song =
            SongBuilder::makeSong(title, category, lyrics, splitter, QSizeF(1920, 1080), recipeStyle(), recipeLayout());
        // The document builder files a song without category under "찬양"; a
        // song made here without one keeps none.
        if (!category)
            song->category.reset();
        // Comes last, so the template is applied over the recipe's own style and layout.
        if (chosen)
            TemplateApplier::apply(*chosen, *song);
        return song;
    };
}

std::optional<QString> NewSongSheet::save(const QString& folder, const QList<TextTemplate>& templates)
{
    const QString name = trimmed(title);
    const QString cleanCategory = trimmed(category);
    // A blank category is passed as none, which makes the recipe remove the builder's default
    // instead of storing an empty name.
    const SongPtr song =
        buildSong(cleanCategory.isEmpty() ? std::nullopt : std::optional<QString>(cleanCategory), templates);
    const QString target = SongFileName::freePath(folder, name, SongCodec::fileExtension());
    try {
        song->write(QUrl::fromLocalFile(target));
    } catch (const Error& error) {
        errorMessage = QStringLiteral("저장하지 못했습니다: ") + error.description();
        return std::nullopt;
    }
    // Reached only after the write succeeded: a failed save leaves the clipboard unmarked, so its
    // lyrics can be offered again.
    if (m_prefilledFromClipboard && m_clipboard.changeCount)
        consumedChangeCount = m_clipboard.changeCount();
    return target;
}

} // namespace vesperon
