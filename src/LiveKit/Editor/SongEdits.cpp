/*
 * Turns requests about positions in the open song into edits of its slides and groups, and carries
 * slides to and from the clipboard. A method typically resolves its indices to slide objects
 * through slideAt or collected, returns early when the song, slide or group does not fit, and then
 * hands a lambda to DocumentSession::request. The lambdas capture locals by reference, so they
 * rely on request running them before it returns. Content edits also notify the slide's observers
 * afterwards, and a new background goes on to the live output. The save timing passed along is
 * "now" for most structural edits and "later" for small ones.
 */
#include "SongEdits.h"

#include "DocumentSession.h"
#include <LiveKit/LiveController.h>
#include <LiveKit/LiveParts.h>
#include <LiveKit/Media/MediaOnAir.h>
#include "SlideClipboard.h"
#include <LiveKit/SlideGrid/SlidePlacement.h>

#include <MediaKit/MediaBin/MediaItem.h>
#include <SongKit/Model/GroupPreset.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace vesperon {

// The session and the clipboard are held by reference, so both must outlive this object. The
// controller is the QObject parent and deletes this object with its other children.
SongEdits::SongEdits(LiveController& live, DocumentSession& editor, SlideClipboard& clipboard)
    : QObject(&live), m_live(live), m_editor(editor), m_clipboard(clipboard)
{
}

// Null stands for a position outside the open slides, negative ones included, so callers test the
// slide instead of the index.
SlidePtr SongEdits::slideAt(int index) const
{
    const QList<DocumentSession::OpenSlide>& slides = m_live.openSlides();
    return index >= 0 && index < slides.size() ? slides.at(index).slide : nullptr;
}

// Sorting first makes the result follow the song and not the order of selection. With an
// arrangement that lists A, B, A, the indices 2, 1, 0 give A, B.
QList<SlidePtr> SongEdits::collected(const QList<int>& indices) const
{
    QList<int> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    QList<SlidePtr> slides;
    for (const int index : std::as_const(sorted)) {
        const SlidePtr slide = slideAt(index);
        // An arrangement that repeats a group names one slide at two
        // positions; taking it twice would put it into a group twice.
        if (slide && !slides.contains(slide))
            slides.append(slide);
    }
    return slides;
}

// MARK: moving and grouping

void SongEdits::moveSlides(const QList<int>& indices, int gap, const SlideGroupPtr& group)
{
    const SongPtr song = m_live.openDocument();
    if (!song || indices.isEmpty())
        return;
    // Resolved to objects here, because positions stop meaning the same slides once the edit
    // starts to move them.
    const QList<SlidePtr> moving = collected(indices);
    if (moving.isEmpty())
        return;
    QSet<QString> movingIDs;
    for (const SlidePtr& slide : moving)
        movingIDs.insert(slide->uuid);

    // The placement rule works on numbers: a slide's first position in
    // openSlides, and numbers past every position for slides the arrangement
    // leaves out, so they never count as before the gap.
    const QList<DocumentSession::OpenSlide>& slides = m_live.openSlides();
    QHash<const Slide*, int> number;
    // Only the first position counts. For a listing of A, B, A the slide A is 0 and B is 1, and
    // position 2 brings no number of its own.
    for (qsizetype i = 0; i < slides.size(); ++i) {
        if (!number.contains(slides.at(i).slide.get()))
            number.insert(slides.at(i).slide.get(), int(i));
    }
    // Counts down so that each unlisted slide gets its own number: the first 2147483647, the next
    // 2147483646.
    int unlisted = std::numeric_limits<int>::max();
    QList<QList<int>> layout;
    for (const SlideGroupPtr& each : std::as_const(song->groups)) {
        QList<int> numbers;
        for (const SlidePtr& slide : std::as_const(each->slides)) {
            auto found = number.constFind(slide.get());
            if (found == number.cend())
                found = number.insert(slide.get(), unlisted--);
            numbers << *found;
        }
        layout << numbers;
    }
    // Every moving slide came out of openSlides, so it has a number in the hash and value() never
    // falls back to its default 0 here.
    QList<int> movingNumbers;
    for (const SlidePtr& slide : moving)
        movingNumbers << number.value(slide.get());
    // The anchor is the first slide at or after the gap that stays where it is. With gap 1 and the
    // slides at 1 and 2 moving, it is the slide at 3. It stays empty when nothing but moving
    // slides follows the gap.
    std::optional<int> anchor;
    for (qsizetype i = std::max(gap, 0); i < slides.size(); ++i) {
        if (!movingIDs.contains(slides.at(i).slide->uuid)) {
            anchor = number.value(slides.at(i).slide.get());
            break;
        }
    }
    // Stays empty for a group the song does not hold, so such a drop is placed as if no group had
    // been named.
    std::optional<qsizetype> joining;
    if (group)
        joining = song->indexOf(group);
    // The placement is worked out on numbers alone, before the song is touched. A result equal to
    // the present layout returns here, so a drop in place never becomes a request.
    const SlidePlacement::Placement placement = SlidePlacement::place(layout, movingNumbers, gap, joining, anchor);
    if (placement.destination < 0 || placement.groups == layout)
        return;
    // Held as a pointer and not as an index, since removing empty groups inside the edit can shift
    // the positions in song->groups.
    const SlideGroupPtr target = song->groups.at(placement.destination);
    const qsizetype insertion = placement.at;

    m_editor.request(
        [&](Song&) {
            // All moving slides leave their groups before any is inserted, so the insertion index
            // counts only the slides that stay.
            for (const SlidePtr& slide : moving) {
                if (const SlideGroupPtr holder = song->groupContaining(slide))
                    holder->slides.removeOne(slide);
            }
            // The size is read after the removal. If A moves to the end of A, B, C, two slides
            // remain, the index is at most 2, and the result is B, C, A.
            const qsizetype at = std::min(insertion, target->slides.size());
            for (qsizetype k = 0; k < moving.size(); ++k)
                target->slides.insert(at + k, moving.at(k));
            // Drops groups that are both empty and unnamed. A named group survives without slides,
            // and the target is exempt, so the song keeps at least one group.
            if (song->groups.size() > 1) {
                song->groups.removeIf([&target](const SlideGroupPtr& each) {
                    return each != target && each->slides.isEmpty() && each->name.isEmpty();
                });
            }
            return true;
        },
        DocumentSession::SaveTiming::now);
}

void SongEdits::moveSlidesToGroup(const QList<int>& indices, const SlideGroupPtr& group)
{
    const SongPtr song = m_live.openDocument();
    // A group of another song would take the slides out of the open song.
    if (!song || indices.isEmpty() || !group || !song->indexOf(group))
        return;
    const QList<SlidePtr> moving = collected(indices);
    if (moving.isEmpty())
        return;
    m_editor.request(
        [&](Song&) {
            for (const SlidePtr& slide : moving)
                song->move(slide, group);
            return true;
        },
        DocumentSession::SaveTiming::now);
}

void SongEdits::groupSlidesAsNewGroup(const QList<int>& indices, const GroupPreset& preset)
{
    const SongPtr song = m_live.openDocument();
    if (!song || indices.isEmpty())
        return;
    const QList<SlidePtr> moving = collected(indices);
    if (moving.isEmpty())
        return;
    m_editor.request(
        [&](Song&) {
            // The group is created inside the edit, so adding it and filling it are one undo step.
            const SlideGroupPtr group = song->addGroup(preset.name, preset.color);
            for (const SlidePtr& slide : moving)
                song->move(slide, group);
            return true;
        },
        DocumentSession::SaveTiming::now);
}

void SongEdits::startGroupAtSlide(int index, const GroupPreset& preset)
{
    const SongPtr song = m_live.openDocument();
    const SlidePtr slide = slideAt(index);
    if (!song || !slide)
        return;
    m_editor.request(
        [&](Song&) {
            song->beginGroup(slide, preset);
            return true;
        },
        DocumentSession::SaveTiming::now);
}

// Works on a single position and saves later, where moveSlidesToGroup saves at once.
void SongEdits::moveSlideToGroup(int index, const SlideGroupPtr& group)
{
    const SongPtr song = m_live.openDocument();
    const SlidePtr slide = slideAt(index);
    if (!song || !slide || !group || !song->indexOf(group))
        return;
    m_editor.request(
        [&](Song&) {
            song->move(slide, group);
            return true;
        },
        DocumentSession::SaveTiming::later);
}

bool SongEdits::renameGroup(const SlideGroupPtr& group, const QString& name)
{
    const SongPtr song = m_live.openDocument();
    // A group of another song is not this song's to change: renaming it would
    // record an undo step and a save of a song that did not change.
    if (!song || !group || !song->indexOf(group))
        return false;
    // Passes on the request's own answer, so false can also mean that the session did not carry
    // out the edit.
    return m_editor.request(
        [&](Song&) {
            group->name = name;
            return true;
        },
        DocumentSession::SaveTiming::later);
}

void SongEdits::deleteSlides(const QList<int>& indices)
{
    const SongPtr song = m_live.openDocument();
    if (!song || indices.isEmpty())
        return;
    const QList<SlidePtr> doomed = collected(indices);
    if (doomed.isEmpty())
        return;
    m_editor.request(
        [&](Song&) {
            for (const SlidePtr& slide : doomed)
                song->deleteSlide(slide);
            return true;
        },
        DocumentSession::SaveTiming::now);
}

void SongEdits::addSlideAfter(int index, ClearText clearsText)
{
    const SongPtr song = m_live.openDocument();
    if (!song || index < 0 || index >= m_live.openSlides().size())
        return;
    // A copy of the entry, so the lookups below do not depend on the list that openSlides returns
    // by reference.
    const DocumentSession::OpenSlide entry = m_live.openSlides().at(index);
    const auto group = std::find_if(song->groups.cbegin(), song->groups.cend(),
                                    [&entry](const SlideGroupPtr& each) { return each->uuid == entry.group->uuid; });
    if (group == song->groups.cend())
        return;
    const auto source = std::find_if((*group)->slides.cbegin(), (*group)->slides.cend(),
                                     [&entry](const SlidePtr& each) { return each->uuid == entry.slide->uuid; });
    if (source == (*group)->slides.cend())
        return;
    // The position within the group, not within openSlides. With groups of three and two slides
    // listed in order, index 4 is position 1 of the second group, and the copy goes in at 2.
    const qsizetype position = source - (*group)->slides.cbegin();
    const SlideGroupPtr holder = *group;
    const SlidePtr original = *source;

    const SlidePtr added = original->snapshot();
    m_editor.request(
        [&](Song&) {
            // Slides are looked up by uuid, so the copy gets its own identity before it joins the
            // group.
            added->assignNewIdentity();
            if (clearsText == ClearText::yes) {
                for (const TextElementPtr& element : added->textElements())
                    element->setPlainText(QStringLiteral(" "));
            }
            holder->insert(added, position + 1);
            return true;
        },
        DocumentSession::SaveTiming::now);
}

// MARK: slide content

void SongEdits::setSlideLyrics(const QString& text, int index)
{
    const SlidePtr slide = slideAt(index);
    // Text equal to the present lyrics returns here, so it leaves no undo step.
    if (!slide || !slide->supportsQuickEdit() || slide->lyricText() == text)
        return;
    // The edit answers with the result of setLyricText. When that or the request fails, the
    // observers hear nothing.
    if (!m_editor.request([&](Song&) { return slide->setLyricText(text); }, DocumentSession::SaveTiming::later))
        return;
    m_editor.notifySlideContentObservers(slide->uuid);
}

void SongEdits::clearSlideBackground(int index)
{
    const SlidePtr slide = slideAt(index);
    if (!slide || !slide->background)
        return;
    m_editor.request(
        [&](Song&) {
            slide->setBackground(std::nullopt);
            return true;
        },
        DocumentSession::SaveTiming::later);
    m_editor.notifySlideContentObservers(slide->uuid);
}

void SongEdits::setSlideBackground(const MediaItem& item, int index)
{
    const SlidePtr slide = slideAt(index);
    if (item.kind == MediaCue::Kind::audio || !slide)
        return;
    // Lives until the method returns, so it spans the slide edit, the notification and the step
    // that stages the background or puts it on air.
    const LiveController::Batch batch(m_live);
    const MediaCue cue = LiveParts(m_live).media().backgroundCue(item);
    m_editor.request(
        [&](Song&) {
            slide->setBackground(cue);
            return true;
        },
        DocumentSession::SaveTiming::later);
    m_editor.notifySlideContentObservers(slide->uuid);
    // The slide is the operator's to edit at any time; the air is not: the
    // lock keeps it, and preview/program waits for TAKE.
    if (m_live.outputMode() == LiveController::OutputMode::previewProgram) {
        if (!m_live.refusedByLock())
            m_live.stageBackground(item);
        return;
    }
    // The lock is not asked on this direct path, so keeping a locked output unchanged rests on
    // setBackground.
    m_live.setBackground(item);
}

// Only notifies: no request is made here, so the change itself gets no undo step or save from this
// call. An empty or invalid index is ignored.
void SongEdits::noteSlideContentChanged(std::optional<int> index)
{
    if (!index)
        return;
    if (const SlidePtr slide = slideAt(*index))
        m_editor.notifySlideContentObservers(slide->uuid);
}

bool SongEdits::showsGroupHeaders() const
{
    const QList<SlideSection>& sections = m_editor.slideSections();
    if (sections.size() > 1)
        return true;
    // A lone section needs a header only if its group has a name; a song without sections shows
    // none.
    return sections.size() == 1 && !sections.first().group->name.isEmpty();
}

QString SongEdits::slideLyrics(int index) const
{
    const SlidePtr slide = slideAt(index);
    return slide ? slide->lyricText() : QString();
}

// The same test guards setSlideLyrics, which ignores the edit wherever this answers false.
bool SongEdits::canQuickEditLyrics(int index) const
{
    const SlidePtr slide = slideAt(index);
    return slide && slide->supportsQuickEdit();
}

// Empty both for an invalid position and for a slide without a background.
std::optional<MediaCue> SongEdits::slideBackground(int index) const
{
    const SlidePtr slide = slideAt(index);
    return slide ? slide->background : std::nullopt;
}

// MARK: clipboard

int SongEdits::copySlides(const QList<int>& indices)
{
    QList<int> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    // std::unique drops only neighbouring repeats, hence the sort before it: 4, 1, 4 becomes 1, 4.
    // Positions are compared here, not slides as in collected.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<SlidePtr> slides;
    // A slide listed twice by an arrangement is copied once per selected position.
    for (const int index : std::as_const(sorted)) {
        if (const SlidePtr slide = slideAt(index))
            slides.append(slide);
    }
    return m_clipboard.copy(slides);
}

int SongEdits::pasteSlides(std::optional<int> anchor)
{
    const SongPtr song = m_live.openDocument();
    if (!song)
        return 0;
    const std::optional<QByteArray> payload = m_clipboard.read();
    if (!payload)
        return 0;
    const QList<DocumentSession::OpenSlide>& slides = m_live.openSlides();
    if (slides.isEmpty())
        return 0;
    // A missing or invalid anchor falls back to the last open slide, whose group then receives the
    // paste.
    const DocumentSession::OpenSlide entry =
        anchor && *anchor >= 0 && *anchor < slides.size() ? slides.at(*anchor) : slides.last();
    const auto group = std::find_if(song->groups.cbegin(), song->groups.cend(),
                                    [&entry](const SlideGroupPtr& each) { return each->uuid == entry.group->uuid; });
    if (group == song->groups.cend())
        return 0;
    const SlideGroupPtr target = *group;
    const auto found = std::find_if(target->slides.cbegin(), target->slides.cend(),
                                    [&entry](const SlidePtr& each) { return each->uuid == entry.slide->uuid; });
    if (found == target->slides.cend())
        return 0;
    const qsizetype position = found - target->slides.cbegin();

    // Decoded before anything changes: a clipboard of nothing readable is no
    // edit. The answer is what the payload held, also when parts were unreadable.
    int parts = 0;
    const QList<SlidePtr> pasted = SlideClipboard::slides(*payload, &parts);
    // Nothing is inserted, yet the answer can be above 0: three unreadable parts return 3.
    if (pasted.isEmpty())
        return parts;
    m_editor.request(
        [&](Song&) {
            // Adding k keeps the clipboard's order. After an anchor at position 0 of its group,
            // two pasted slides land at 1 and 2.
            for (qsizetype k = 0; k < pasted.size(); ++k)
                target->insert(pasted.at(k), position + 1 + k);
            return true;
        },
        DocumentSession::SaveTiming::now);
    return parts;
}

// Looks only at the type on offer and decodes nothing, so pasteSlides may still insert no slide
// after a true answer.
bool SongEdits::canPasteSlides()
{
    return m_clipboard.canPaste();
}

} // namespace vesperon

#include "moc_SongEdits.cpp"
