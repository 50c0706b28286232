#pragma once

#include <SongKit/Model/SongTypes.h>
#include <SongKit/Values/MediaCue.h>

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vesperon {

class LiveController;
class DocumentSession;
class SlideClipboard;
struct GroupPreset;
struct MediaItem;

// The structural and small-text edits of the open song that the slide grid,
// the slide editor and the group style editor ask for, and copy and paste of
// slides. Every change is one DocumentSession::request, so one undoable step
// recorded only when the change ran; a request whose preconditions fail
// changes nothing, records no undo step and writes nothing.
//
// Slide indices are positions in the controller's openSlides; an index set
// is sorted and stripped of invalid and repeated positions first. A slide that
// an arrangement lists twice is moved, deleted or grouped once.
// Lives on the main thread.
class SongEdits : public QObject {
    Q_OBJECT

public:
    SongEdits(LiveController& live, DocumentSession& editor, SlideClipboard& clipboard);

    // Drag and drop of the slides to a gap of openSlides (0 = before the first),
    // into `group` when it is one of the song's groups, else into the group of
    // the slide after the gap, else the last group. A drop where the slides
    // already are changes nothing.
    void moveSlides(const QList<int>& indices, int gap, const SlideGroupPtr& group = nullptr);
    // Appends the slides to the group; refused for a group that is not one of the open song's.
    void moveSlidesToGroup(const QList<int>& indices, const SlideGroupPtr& group);
    void groupSlidesAsNewGroup(const QList<int>& indices, const GroupPreset& preset);
    void startGroupAtSlide(int index, const GroupPreset& preset);
    void moveSlideToGroup(int index, const SlideGroupPtr& group);
    // Refused (false, nothing changed) for a group that is not one of the open song's.
    bool renameGroup(const SlideGroupPtr& group, const QString& name);
    void deleteSlides(const QList<int>& indices);
    // A copy of the slide with fresh identities right after it; with
    // ClearText::yes every text box of the copy holds a single space.
    enum class ClearText { no, yes };
    void addSlideAfter(int index, ClearText clearsText);
    void setSlideLyrics(const QString& text, int index);
    void clearSlideBackground(int index);
    // The item becomes the slide's stored background (one undoable step) and
    // goes on air as the background in direct mode, or is staged in
    // preview/program; while the output is locked only the slide changes.
    // Nothing for an audio file or a position outside the open slides.
    void setSlideBackground(const MediaItem& item, int index);
    void noteSlideContentChanged(std::optional<int> index);

    bool showsGroupHeaders() const;
    QString slideLyrics(int index) const;
    bool canQuickEditLyrics(int index) const;
    std::optional<MediaCue> slideBackground(int index) const;

    // The slides at the positions, in ascending order, to the clipboard; the number copied.
    int copySlides(const QList<int>& indices);
    // Pastes the clipboard's slides after the anchor (after the last slide
    // without a valid anchor), in the anchor's own group, as one step saved at
    // once; the number of parts the clipboard held, unreadable ones included
    // (0 without a song, an anchor or slides on the clipboard). A clipboard
    // with no slide that can be read changes nothing.
    int pasteSlides(std::optional<int> anchor);
    bool canPasteSlides();

private:
    // The slides at the valid positions, ascending, each object once.
    QList<SlidePtr> collected(const QList<int>& indices) const;
    SlidePtr slideAt(int index) const;

    LiveController& m_live;
    DocumentSession& m_editor;
    SlideClipboard& m_clipboard;
};

} // namespace vesperon
