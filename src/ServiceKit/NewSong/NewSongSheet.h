#pragma once

#include <SongKit/Model/SongTypes.h>
#include <SongKit/Model/TextTemplate.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Text/LyricSplitter.h>

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace vesperon {

// The new-song sheet without its widgets: the lyrics, title, category and
// splitting options of one presentation of the sheet, how text gets in (typed,
// pasted, filled from the clipboard on opening, loaded from a file, cleared),
// the recipe that turns them into a song and the save into the songs folder.
// previewRevision goes up by one with every change that alters the slides or
// their look, and only then. Main thread only; the file reads and writes are
// synchronous.
class NewSongSheet {
public:
    // The desktop's clipboard as the sheet reads it; tests give their own.
    struct Clipboard {
        // The plain text on the clipboard; none when it holds none.
        std::function<std::optional<QString>()> text;
        // Raised whenever the clipboard's contents change.
        std::function<quint64()> changeCount;
    };

    NewSongSheet(Clipboard clipboard, bool pastesClipboardOnOpen);

    // The count of the clipboard whose lyrics, filled in on opening, last made
    // a song; kept for the life of the process so the same contents are not
    // offered again. None until then.
    static std::optional<quint64> lastConsumedChangeCount();
    static void setLastConsumedChangeCount(std::optional<quint64> count);

    // The recipe's fixed look: white 84-point text, centred, with a shadow, in
    // a box inset by 5 % and 8 % on a 1920 × 1080 slide. The font is stored by
    // its name; where it is not installed the renderer draws a Korean stand-in.
    static const Pro6DocumentBuilder::Style& recipeStyle();
    static const Pro6DocumentBuilder::Layout& recipeLayout();
    static constexpr int minimumLines = 1;
    static constexpr int maximumLines = 8;

    QString title;
    QString category = QStringLiteral("찬양");
    std::optional<QString> errorMessage;

    const QString& lyrics() const { return m_lyrics; }
    void setLyrics(const QString& lyrics);
    int maxLines() const { return m_maxLines; }
    // Kept within minimumLines … maximumLines.
    void setMaxLines(int lines);
    bool splitsLongSlides() const { return m_splitsLongSlides; }
    void setSplitsLongSlides(bool splits);
    const std::optional<QUuid>& templateID() const { return m_templateID; }
    // None is "원본 스타일": the recipe's own look.
    void setTemplateID(const std::optional<QUuid>& id);
    bool prefilledFromClipboard() const { return m_prefilledFromClipboard; }
    bool pastesClipboardOnOpen() const { return m_pastesClipboardOnOpen; }
    quint64 previewRevision() const { return m_previewRevision; }

    LyricSplitter splitter() const;
    int slideCount() const;
    bool canSave() const;
    // The template of templateID among `templates`; none for "원본 스타일" or a
    // template that is gone.
    std::optional<TextTemplate> selectedTemplate(const QList<TextTemplate>& templates) const;

    // Lyrics from outside, line ends made "\n". The title is filled only when
    // the operator has given none: the suggestion, else the first line.
    void takeLyrics(const QString& text, const std::optional<QString>& suggestedTitle = std::nullopt);
    bool clipboardHasText() const;
    void pasteFromClipboard();
    // Run each time the sheet is shown; true when it filled the lyrics.
    bool prefillFromClipboard();
    void clearLyrics();
    // The picked file's text with its name (without extension) as the suggested
    // title; false, with the file name and ": 글자를 읽지 못했습니다" in
    // errorMessage and the lyrics untouched, when it cannot be read as text.
    bool loadTextFile(const QString& path);

    // The song the sheet would make, with no file: what the preview draws and
    // what save writes.
    SongPtr buildSong(const std::optional<QString>& category, const QList<TextTemplate>& templates) const;
    // The same recipe over a copy of the sheet's values as they are now, to
    // run later on any thread: the preview builds its song on its worker.
    std::function<SongPtr()> recipe(const std::optional<QString>& category, const QList<TextTemplate>& templates) const;
    // Writes the song into `folder` under the first free name made from the
    // title; the path written, or none with "저장하지 못했습니다: …" in
    // errorMessage and every input kept.
    std::optional<QString> save(const QString& folder, const QList<TextTemplate>& templates);

private:
    void bumpPreview() { ++m_previewRevision; }

    Clipboard m_clipboard;
    bool m_pastesClipboardOnOpen = false;
    QString m_lyrics;
    int m_maxLines = 2;
    bool m_splitsLongSlides = true;
    std::optional<QUuid> m_templateID;
    bool m_prefilledFromClipboard = false;
    quint64 m_previewRevision = 0;
};

} // namespace vesperon
