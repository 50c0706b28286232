/*
 * Turns clicks, menu choices and toolbar actions on the slide grid into requests to the live
 * controller, and collects from it the sections and flags that the cells are drawn from. Changes
 * come back as signals: changed() asks for a repaint, while layoutChanged() is sent when sections,
 * cell width or the open song may have moved things. The selection and the inline lyric edit hold
 * bare slide indices, which mean something only within the open song, so opening another song from
 * the running order first writes the pending edit and clears the selection. Work that needs a
 * window goes out through optional callbacks, each tested before it is called.
 */
#include "SlideGridController.h"

#include "SlideGridKeys.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Templates/GroupPresetStore.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <ServiceKit/Templates/TemplateChoice.h>
#include <SongKit/Model/GroupPreset.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Values/SlideResolution.h>
#include <Vesperon/Widgets/AppKitMenu.h>

#include <Platform/Settings/Settings.h>

#include <QCursor>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace vesperon {

using namespace SlideGridRules;

namespace {

// Clamped on reading as well as on writing, so a stored number outside the allowed range never
// reaches the thumbnails or the slider.
double storedCellWidth()
{
    return clampedCellWidth(Settings::get(SlideGridKeys::cellWidth));
}

// A QSet has no dependable order, and the live controller should get slide positions from first to
// last: {5, 2, 9} becomes 2, 5, 9.
QList<int> sorted(const QSet<int>& indices)
{
    QList<int> list(indices.begin(), indices.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Spaces and tabs only: a line break typed into a name stays.
QString trimmedName(const QString& draft)
{
    // Both ends close in on the text: " \tVerse 1 " has 10 characters, start stops at 2 and end at
    // 9, which leaves the 7 characters "Verse 1". In a draft of blanks only, start runs up to end,
    // the second loop has nothing to do and the result is empty.
    qsizetype start = 0;
    qsizetype end = draft.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(draft.at(start)))
        ++start;
    while (end > start && blank(draft.at(end - 1)))
        --end;
    return draft.mid(start, end - start);
}

} // namespace

// Takes ownership of the thumbnail cache. The group reorder engine and the cell width are set up
// before any signal is connected, and the two follow calls at the end read the present state,
// because the connections only report later changes.
SlideGridController::SlideGridController(LiveController& live, std::unique_ptr<SlideThumbnailCache> thumbnails,
                                         QObject* parent)
    : QObject(parent), m_live(live), m_thumbnails(std::move(thumbnails))
{
    // Without a cache from the caller the grid makes its own, so the rest of the class can use
    // m_thumbnails without testing it.
    if (!m_thumbnails)
        m_thumbnails = std::make_unique<SlideThumbnailCache>(true, std::make_shared<RendererThumbnailSource>());
    makeGroupReorder(24);
    m_cellWidth = storedCellWidth();
    m_thumbnails->setCellWidth(m_cellWidth);

    // Two strengths of update: repaint is for a changed look of cells that stay where they are,
    // relayout for changes that can add, remove or shift sections.
    const auto repaint = [this] { emit changed(); };
    const auto relayout = [this] { emit layoutChanged(); };
    connect(&m_live, &LiveController::openSongChanged, this, &SlideGridController::followOpenSong);
    connect(&m_live, &LiveController::stagingChanged, this, repaint);
    connect(&m_live, &LiveController::onAirChanged, this, repaint);
    connect(&m_live, &LiveController::outputModeChanged, this, repaint);
    connect(&m_live, &LiveController::editingChanged, this, relayout);
    connect(&m_live, &LiveController::runningOrderChanged, this, relayout);
    connect(&m_live, &LiveController::templateChanged, this, &SlideGridController::followTheme);
    connect(&m_live, &LiveController::thumbnailGenerationChanged, this, &SlideGridController::followTheme);
    connect(m_thumbnails.get(), &SlideThumbnailCache::thumbnailChanged, this, repaint);
    connect(&m_selection, &SlideSelection::indicesChanged, this, repaint);
    connect(&m_marquee, &SlideMarquee::rectChanged, this, repaint);
    connect(&m_dropFeedback, &SlideDropFeedback::changed, this, repaint);
    connect(&m_dragGhost, &SlideDragGhost::locationChanged, this, repaint);
    // The loop works because these signals share one member pointer type; a signal with other
    // parameters would need its own connect call.
    for (auto signal : {&SlideReflow::offsetsChanged, &SlideReflow::hiddenChanged, &SlideReflow::landedChanged,
                        &SlideReflow::headerOffsetsChanged, &SlideReflow::vanishingChanged, &SlideReflow::blocksChanged,
                        &SlideReflow::tailOffsetChanged})
        connect(&m_reflow, signal, this, repaint);
    // The observer is keyed by this object and is no Qt connection, so it does not end by itself
    // with the controller. The thumbnail is dropped before the repaint is asked for, otherwise the
    // cell could be painted once more with the old picture.
    m_live.setSlideContentObserver(this, [this](const QString& slideID) {
        m_thumbnails->invalidate(slideID);
        emit changed();
    });
    followTheme();
    followOpenSong();
}

// The callback registered in the constructor captures this and uses the thumbnail cache, so it has
// to be withdrawn before the members are destroyed.
SlideGridController::~SlideGridController()
{
    m_live.removeSlideContentObserver(this);
}

// Replaces the whole engine. The old one takes its connections with it, which is why the signals
// are connected again here and not once in the constructor. The pointer position is handed over as
// a function, so the engine reads the current groupPointerY at each call and not the value from
// the time it was made.
void SlideGridController::makeGroupReorder(double spacing)
{
    m_groupReorder = std::make_unique<PanelReorder>(spacing, nullptr, [this] { return groupPointerY; });
    for (auto signal : {&PanelReorder::draggingChanged, &PanelReorder::dragOffsetChanged, &PanelReorder::offsetsChanged,
                        &PanelReorder::landedChanged})
        connect(m_groupReorder.get(), signal, this, [this] {
            emit groupReorderChanged();
            emit changed();
        });
}

// An unchanged spacing keeps the present engine, so this may be called on every layout pass
// without throwing away its state.
void SlideGridController::setGroupSpacing(double spacing)
{
    // The engine takes its spacing once; a drag is never running here.
    if (m_groupReorder->spacing() != spacing && !m_groupReorder->dragging())
        makeGroupReorder(spacing);
}

// Each store pointer may be null. The methods that use one test it first and then offer fewer menu
// entries or do nothing.
void SlideGridController::setStores(const Stores& stores)
{
    m_stores = stores;
}

// The theme is built anew from the same base each time and only its text template is replaced, so
// nothing of the previous template lingers. The generation number goes along with it, so that a
// new generation reaches the cache even when the template is the same.
void SlideGridController::followTheme()
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = m_live.textTemplate();
    m_thumbnails->setTheme(theme, int(m_live.thumbnailGeneration()));
    emit changed();
}

// Compares songs by id, with no open song counting as an id of its own. Selection and inline edit
// are touched only when the id really changes, so a signal for the same song keeps them.
void SlideGridController::followOpenSong()
{
    const LibraryItemPtr item = m_live.openItem();
    const std::optional<QString> id = item ? std::optional<QString>(item->info.id) : std::nullopt;
    if (id != m_openSongID) {
        m_openSongID = id;
        m_selection.setSongID(id);
        // An edit still open here was not written before the switch (the song
        // was opened elsewhere without asking the grid): its index means
        // nothing in this song, so it must not be written into it.
        if (m_inlineEdit.index && m_inlineEdit.songID != id)
            cancelInlineEdit();
    }
    // Sent for an unchanged id too, since the signal can stand for new contents under the same
    // song.
    emit layoutChanged();
}

// The width is clamped before it is compared, so pushing further at either end of the range
// neither lays the grid out again nor writes the setting. The new width shows at once and the
// write follows later.
void SlideGridController::setCellWidth(double width)
{
    const double clamped = clampedCellWidth(width);
    if (clamped == m_cellWidth)
        return;
    showCellWidth(clamped);
    // A width the next start would not show goes back to the stored one.
    Settings::setDeferred(SlideGridKeys::cellWidth, clamped, this, [this] { showCellWidth(storedCellWidth()); });
}

// Changes what is shown without touching the setting. That lets the fallback of the deferred write
// call it without starting another write.
void SlideGridController::showCellWidth(double width)
{
    if (width == m_cellWidth)
        return;
    m_cellWidth = width;
    m_thumbnails->setCellWidth(width);
    emit layoutChanged();
}

void SlideGridController::adjustCellWidth(CellWidthKey key)
{
    setCellWidth(adjustedCellWidth(m_cellWidth, key));
}

// One snapshot of the live controller for all the layout rules, so the sections, the headers and
// the question whether a grid is shown are decided from the same inputs. Without an open document
// openSongSize keeps its default.
GridInputs SlideGridController::gridInputs() const
{
    GridInputs inputs;
    inputs.showsRunningOrder = m_live.showsRunningOrder();
    inputs.browseSections = m_live.browseSections();
    inputs.browseSongIndex = m_live.browseSongIndex();
    inputs.slideSections = m_live.slideSections();
    if (const SongPtr song = m_live.openDocument())
        inputs.openSongSize = song->authoredSize;
    return inputs;
}

QList<GridSection> SlideGridController::gridSections() const
{
    // The namespace has to be written out: inside the class the plain name finds this member first
    // and hides the rule of the same name.
    return SlideGridRules::gridSections(gridInputs());
}

bool SlideGridController::showsGrid() const
{
    return !m_live.openSlides().isEmpty() || showsRunningOrderGrid(gridInputs());
}

bool SlideGridController::showsSectionHeaders() const
{
    return SlideGridRules::showsSectionHeaders(gridInputs(), m_live.showsGroupHeaders());
}

CellFlags SlideGridController::cellFlags(const GridSection& section, int index) const
{
    // A slide index alone does not tell songs apart, as slide 3 can occur in several songs of the
    // running order. isOwnSong therefore goes in beside the live, preview, selected and landed
    // indices.
    CellInputs in;
    in.isOwnSong = isOwnSong(section.songIndex, m_live.browseSongIndex());
    in.index = index;
    in.liveIndex = m_live.liveIndex();
    in.previewIndex = m_live.previewIndex();
    in.previewProgram = m_live.outputMode() == LiveController::OutputMode::previewProgram;
    in.selection = m_selection.indices();
    in.dropTarget = m_dropFeedback.target();
    in.landed = m_reflow.landed();
    return SlideGridRules::cellFlags(in);
}

// MARK: clicks

void SlideGridController::handleSlideClick(int clickCount, Qt::KeyboardModifiers modifiers, const GridSection& section,
                                           int index)
{
    // Ends text entry before anything else, because a group name being typed is committed by its
    // field losing the focus, and the click may be about to open another song.
    if (endTextEditing)
        endTextEditing();
    // A third quick click still counts as a double click.
    const bool isDouble = clickCount >= 2;
    if (isOwnSong(section.songIndex, m_live.browseSongIndex())) {
        if (isDouble)
            beginSlideEdit(index);
        else
            selectSlideClick(index, modifiers);
        return;
    }
    // In another song of the running order the modifiers are ignored: a single click opens the
    // song and selects the slide, a double click opens it and starts the edit. If the song cannot
    // be found there, no edit starts, as the index would then hit a slide of the song still open.
    if (!isDouble)
        openRunningOrderSong(section.songIndex, index);
    else if (ensureSongOpen(section.songIndex))
        beginSlideEdit(index);
}

void SlideGridController::selectSlideClick(int index, Qt::KeyboardModifiers modifiers)
{
    if (clearPlaylistSelection)
        clearPlaylistSelection();
    // The selection takes in each click, but the live controller moves only when click() returns
    // true, so a click that merely alters the multiple selection can leave the live slide alone.
    if (m_selection.click(index, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier))
        m_live.selectSlide(index);
}

// The number counts positions in the list from existingSongItems, not rows of the playlist. With
// three such songs 0 to 2 are valid; anything else, a missing store or no selected playlist gives
// no item.
std::optional<PlaylistStore::Item> SlideGridController::runningOrderItem(int song) const
{
    if (!m_stores.playlists)
        return std::nullopt;
    const std::optional<PlaylistStore::Playlist> playlist = m_stores.playlists->selectedPlaylist();
    if (!playlist)
        return std::nullopt;
    const QList<PlaylistStore::Item> items = existingSongItems(*playlist);
    if (song < 0 || song >= items.size())
        return std::nullopt;
    return items.at(song);
}

// The order matters. Pending edits are written while their song is still open, the selection is
// emptied because its indices belong to that song, and the running order is synchronised only
// after the new song has been asked for.
void SlideGridController::openRunningOrderItem(const PlaylistStore::Item& item)
{
    commitPendingEdits();
    m_selection.setIndices({});
    m_selection.setAnchor(std::nullopt);
    if (openPlaylistItem)
        openPlaylistItem(item);
    if (syncRunningOrder)
        syncRunningOrder();
}

// No song number means the open song. When the item has gone from the playlist nothing is
// selected, since the index was meant for that other song.
void SlideGridController::openRunningOrderSong(std::optional<int> song, int index)
{
    if (song && song != m_live.browseSongIndex()) {
        const std::optional<PlaylistStore::Item> item = runningOrderItem(*song);
        if (!item)
            return;
        openRunningOrderItem(*item);
    }
    m_live.selectSlide(index);
}

// Lets a caller go on with a slide index only when there is a song for it. For the song being
// browsed that means an item must be open; for another one its item must be found in the running
// order first.
bool SlideGridController::ensureSongOpen(std::optional<int> song)
{
    if (!song)
        return true;
    if (song == m_live.browseSongIndex())
        return m_live.openItem() != nullptr;
    const std::optional<PlaylistStore::Item> item = runningOrderItem(*song);
    if (!item)
        return false;
    openRunningOrderItem(*item);
    return true;
}

// A point inside a slide frame is left to the slide's own click handling. Elsewhere the lyric edit
// is written before the blank is staged, so a click beside the slides keeps the typed text.
void SlideGridController::backgroundClick(const QPointF& point)
{
    if (m_slideFrames.key(point))
        return;
    if (m_inlineEdit.index)
        commitInlineEdit();
    if (endTextEditing)
        endTextEditing();
    m_live.stageBlank();
}

void SlideGridController::selectGroup(const GridSection& section)
{
    if (endTextEditing)
        endTextEditing();
    // The index of the first entry is the slide's index in its song, which need not be 0: a second
    // group may begin at slide 4.
    if (!section.entries.isEmpty())
        openRunningOrderSong(section.songIndex, section.entries.first().index);
}

// MARK: the inline lyric edit

bool SlideGridController::isEditedCell(const GridSection& section, int index) const
{
    // Without a running edit the optional index is empty and equals no number, so no cell matches.
    // The song test keeps the editor out of the slide with the same index in another song.
    return m_inlineEdit.index == index && isOwnSong(section.songIndex, m_live.browseSongIndex());
}

// Signals only when the edited slide or the focus changes. A changed text alone stays silent, so
// typing does not make the listeners rebuild the editor that is being typed in.
void SlideGridController::setInlineEdit(const InlineEdit& edit)
{
    const bool changedShape = edit.index != m_inlineEdit.index || edit.focused != m_inlineEdit.focused;
    m_inlineEdit = edit;
    if (changedShape)
        emit inlineEditChanged();
}

void SlideGridController::beginSlideEdit(int index)
{
    // A slide whose lyrics cannot be edited in place goes to the slide editor instead, and an
    // inline edit already running is left as it is.
    if (!m_live.canQuickEditLyrics(index)) {
        m_live.setEditingSlideIndex(index);
        if (showSlideEditor)
            showSlideEditor();
        return;
    }
    // The edit about to start overwrites m_inlineEdit, so the draft of the previous slide would be
    // lost if it were not written first.
    commitInlineEdit();
    const LibraryItemPtr item = m_live.openItem();
    InlineEdit edit;
    edit.index = index;
    edit.songID = item ? std::optional<QString>(item->info.id) : std::nullopt;
    edit.text = m_live.slideLyrics(index);
    setInlineEdit(edit);
    emit changed();
    // The focus waits for the next turn of the event loop, which gives the views time to react to
    // the signals and put up the editor. By then the edit may have ended or moved to another
    // slide, hence the second look at the index.
    QTimer::singleShot(0, this, [this, index] {
        if (m_inlineEdit.index == index)
            setInlineEditorFocused(true);
    });
}

// Text that arrives after the edit has ended is ignored; storing it would leave a draft that
// belongs to no slide.
void SlideGridController::setInlineEditText(const QString& text)
{
    if (m_inlineEdit.index)
        m_inlineEdit.text = text;
}

void SlideGridController::setInlineEditorFocused(bool focused)
{
    InlineEdit edit = m_inlineEdit;
    edit.focused = focused;
    setInlineEdit(edit);
}

// Index and text are copied and the state is cleared before the lyrics are written. Writing can
// set off signals that lead back here, and such a second call then finds no edit and returns.
void SlideGridController::commitInlineEdit()
{
    if (!m_inlineEdit.index || !m_inlineEdit.text)
        return;
    const int index = *m_inlineEdit.index;
    const QString text = *m_inlineEdit.text;
    setInlineEdit({});
    emit changed();
    m_live.setSlideLyrics(text, index);
}

// Drops the draft without writing it. With nothing left to clear it returns early and causes no
// repaint.
void SlideGridController::cancelInlineEdit()
{
    if (!m_inlineEdit.index && !m_inlineEdit.text && !m_inlineEdit.songID && !m_inlineEdit.focused)
        return;
    setInlineEdit({});
    emit changed();
}

// The draft is written only if its song is still the open one, as setSlideLyrics takes an index
// alone and would apply it to whichever song is open.
void SlideGridController::commitPendingEdits()
{
    const LibraryItemPtr item = m_live.openItem();
    const std::optional<QString> id = item ? std::optional<QString>(item->info.id) : std::nullopt;
    if (m_inlineEdit.index && m_inlineEdit.songID == id)
        commitInlineEdit();
    // A group name being typed is committed by its field losing the focus.
    if (endTextEditing)
        endTextEditing();
}

// MARK: menus

QMenu* SlideGridController::slideContextMenu(const GridSection& section, int index, QWidget* parent)
{
    // The other entries work on slide indices of the open song, so a slide of another song offers
    // only to open that song.
    if (!isOwnSong(section.songIndex, m_live.browseSongIndex())) {
        // Copied because the action runs later, when the section passed by reference may no longer
        // exist.
        const std::optional<int> song = section.songIndex;
        const std::vector<AppKitMenu::Entry> entries{AppKitMenu::Item{
            QStringLiteral("이 곡 열기"), {}, true, false, false, [this, song] { ensureSongOpen(song); }}};
        return AppKitMenu::build(entries, parent);
    }
    // Whether an entry is enabled is settled here, once, while the menu is built; the actions
    // themselves read the selection again when they run.
    const std::vector<AppKitMenu::Entry> entries{
        AppKitMenu::Separator{},
        AppKitMenu::Item{QStringLiteral("이 슬라이드 배경 지우기"),
                         {},
                         m_live.slideBackground(index).has_value(),
                         false,
                         false,
                         [this, index] { m_live.clearSlideBackground(index); }},
        AppKitMenu::Separator{},
        AppKitMenu::Item{QStringLiteral("가사 빠른 편집"),
                         {},
                         m_live.canQuickEditLyrics(index),
                         false,
                         false,
                         [this, index] { beginSlideEdit(index); }},
        AppKitMenu::Item{QStringLiteral("슬라이드 편집…"),
                         {},
                         true,
                         false,
                         false,
                         [this, index] {
                             m_live.setEditingSlideIndex(index);
                             if (showSlideEditor)
                                 showSlideEditor();
                         }},
        AppKitMenu::Separator{},
        AppKitMenu::Item{QStringLiteral("복사  Ctrl+C"),
                         {},
                         true,
                         false,
                         false,
                         [this, index] {
                             // A slide inside the selection stands for all of it, one outside only
                             // for itself. With 2 and 5 selected, copying from slide 5 takes 2 and
                             // 5, copying from slide 7 takes just 7.
                             const QSet<int>& selected = m_selection.indices();
                             m_live.copySlides(selected.contains(index) ? sorted(selected) : QList<int>{index});
                         }},
        AppKitMenu::Item{QStringLiteral("붙여넣기  Ctrl+V"),
                         {},
                         m_live.canPasteSlides(),
                         false,
                         false,
                         [this, index] { m_live.pasteSlides(index); }},
        AppKitMenu::Separator{},
        AppKitMenu::Item{QStringLiteral("슬라이드 삭제"),
                         {},
                         true,
                         true,
                         false,
                         [this, index] {
                             // A slide outside the selection becomes the selection first, so the
                             // shared delete below removes that slide and not the ones selected
                             // elsewhere.
                             if (!m_selection.indices().contains(index)) {
                                 m_selection.setIndices({index});
                                 m_selection.setAnchor(index);
                             }
                             deleteSelectedSlides();
                         }},
    };
    QMenu* menu = AppKitMenu::build(entries, parent);
    // Both submenus are inserted before this action, so they come first, in the order of the two
    // insertMenu calls, and the separator that starts the list divides them from the rest.
    QAction* first = menu->actions().value(0);

    auto* moveTo = new QMenu(QStringLiteral("그룹으로 이동"), menu);
    for (const SlideSection& own : m_live.slideSections()) {
        QAction* action = moveTo->addAction(sectionTitle(own));
        // The slide is already in this group, so moving it there is not offered.
        action->setEnabled(own.id != section.id);
        connect(action, &QAction::triggered, this,
                [this, index, group = own.group] { m_live.moveSlideToGroup(index, group); });
    }
    menu->insertMenu(first, moveTo);
    auto* add = new QMenu(QStringLiteral("그룹 추가"), menu);
    if (m_stores.presets)
        for (const GroupPreset& preset : m_stores.presets->presets()) {
            QAction* action = add->addAction(preset.name);
            connect(action, &QAction::triggered, this,
                    [this, index, preset] { m_live.startGroupAtSlide(index, preset); });
        }
    add->addSeparator();
    connect(add->addAction(QStringLiteral("그룹 종류 편집…")), &QAction::triggered, this, [this] {
        if (openSettingsWindow)
            openSettingsWindow();
    });
    menu->insertMenu(first, add);
    return menu;
}

// Empties the menu before filling it, so the same menu can be filled again each time. The upper
// part moves the selection into a group that exists, the lower part makes a new group from a
// preset; without a preset store only the upper part has entries.
void SlideGridController::fillMoveToGroupMenu(QMenu& menu)
{
    menu.clear();
    for (const SlideSection& own : m_live.slideSections())
        connect(menu.addAction(sectionTitle(own)), &QAction::triggered, this,
                [this, group = own.group] { moveSelectionToGroup(group); });
    menu.addSeparator();
    if (m_stores.presets)
        for (const GroupPreset& preset : m_stores.presets->presets())
            connect(menu.addAction(QStringLiteral("새 그룹: ") + preset.name), &QAction::triggered, this,
                    [this, preset] { groupSelectionAsNew(preset); });
}

void SlideGridController::fillGroupStartMenu(QMenu& menu)
{
    menu.clear();
    if (m_stores.presets)
        for (const GroupPreset& preset : m_stores.presets->presets())
            connect(menu.addAction(preset.name), &QAction::triggered, this, [this, preset] { startGroupHere(preset); });
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("그룹 종류 편집…")), &QAction::triggered, this, [this] {
        if (openSettingsWindow)
            openSettingsWindow();
    });
}

void SlideGridController::fillArrangementMenu(QMenu& menu)
{
    menu.clear();
    const SongPtr song = m_live.openDocument();
    const std::optional<SongArrangement>& applied = m_live.arrangement();
    QAction* plain = menu.addAction(QStringLiteral("원래 순서"));
    plain->setCheckable(true);
    plain->setChecked(!applied);
    connect(plain, &QAction::triggered, this, [this] { m_live.selectArrangement(std::nullopt); });
    menu.addSeparator();
    // Without a song the entry for the original order is all there is.
    if (!song)
        return;
    for (const SongArrangement& arrangement : song->meaningfulArrangements()) {
        QAction* action = menu.addAction(arrangement.name.isEmpty() ? QStringLiteral("이름 없음") : arrangement.name);
        action->setCheckable(true);
        // Matched by uuid, because names can be empty and two arrangements may share one.
        action->setChecked(applied && applied->uuid == arrangement.uuid);
        connect(action, &QAction::triggered, this, [this, arrangement] { m_live.selectArrangement(arrangement); });
    }
}

void SlideGridController::fillSlideSizeMenu(QMenu& menu)
{
    menu.clear();
    const std::optional<QSize> size = m_live.openSongSize();
    const std::optional<SlideResolution> current =
        size ? std::optional<SlideResolution>(SlideResolution{size->width(), size->height()}) : std::nullopt;
    if (current) {
        menu.addAction(QStringLiteral("현재: ") + current->label())->setEnabled(false);
        menu.addSeparator();
    }
    for (const SlideResolution& resolution : SlideResolution::standard()) {
        QAction* action = menu.addAction(resolution.label());
        // With no known size the optional is empty and differs from every resolution, so all
        // entries are enabled; otherwise only the present size is disabled.
        action->setEnabled(resolution != current);
        connect(action, &QAction::triggered, this,
                [this, resolution] { resizeOpenSong(resolution.width, resolution.height); });
    }
    menu.addSeparator();
    QMenu* library = menu.addMenu(QStringLiteral("라이브러리 전체를 이 비율로…"));
    for (const SlideResolution& resolution : SlideResolution::standard())
        connect(library->addAction(resolution.label()), &QAction::triggered, this, [this, resolution] {
            // Choosing a size only notes it and asks for confirmation. Nothing is rewritten until
            // startLibraryResize() picks the size up.
            bulkResolution = QSize(resolution.width, resolution.height);
            if (confirmLibraryResize)
                confirmLibraryResize();
        });
}

void SlideGridController::fillTemplateMenu(QMenu& menu)
{
    menu.clear();
    // Without a template store there is no active id, so the original style is the checked entry.
    const std::optional<QUuid> active = m_stores.templates ? m_stores.templates->activeID() : std::nullopt;
    QAction* original = menu.addAction(QStringLiteral("원본 스타일"));
    original->setCheckable(true);
    original->setChecked(!active);
    connect(original, &QAction::triggered, this, [this] { chooseTemplate(std::nullopt); });
    if (m_stores.templates && !m_stores.templates->templates().isEmpty()) {
        menu.addSeparator();
        for (const TextTemplate& entry : m_stores.templates->templates()) {
            QAction* action = menu.addAction(entry.name);
            action->setCheckable(true);
            action->setChecked(active == entry.id);
            connect(action, &QAction::triggered, this, [this, entry] { chooseTemplate(entry); });
        }
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("템플릿 편집…")), &QAction::triggered, this, [this] {
        if (showTemplateEditor)
            showTemplateEditor();
    });
}

// MARK: group headers

void SlideGridController::renameGroup(const SlideGroupPtr& group, const QString& draft)
{
    if (!group)
        return;
    // Trimmed before the comparison, so blanks added around an unchanged name make no edit.
    const QString name = trimmedName(draft);
    if (name != group->name)
        m_live.renameGroup(group, name);
}

void SlideGridController::pickGroupColor(const SlideGroupPtr& group, const RVColor& color)
{
    // The edit has to reach the group inside the open document, so the one handed in is looked up
    // there first and nothing happens if the document does not have it.
    const SlideGroupPtr own = documentGroup(m_live.openDocument(), group);
    if (!own)
        return;
    m_live.requestSongEdit(
        [&](Song&) {
            // Returning false reports that nothing changed, so picking the same colour again
            // leaves no undo step and no save.
            if (own->color == color)
                return false;
            own->color = color;
            return true;
        },
        LiveController::SaveTiming::later);
}

// A song keeps at least one group: with two groups one may go, with one or no open song the answer
// is no.
bool SlideGridController::canDeleteGroup() const
{
    const SongPtr song = m_live.openDocument();
    return song && song->groups.size() >= 2;
}

void SlideGridController::deleteGroup(const SlideGroupPtr& group)
{
    const SongPtr song = m_live.openDocument();
    const SlideGroupPtr own = documentGroup(song, group);
    if (!own)
        return;
    // A group the song refuses to dissolve leaves no undo step and no save.
    m_live.requestSongEdit([&](Song& edited) { return edited.removeGroup(own); }, LiveController::SaveTiming::now);
}

bool SlideGridController::canReorderGroups(const GridSection& section) const
{
    const std::optional<int> open = m_live.browseSongIndex();
    // For another song the ids are gathered from its browse sections, passing over those without a
    // group. The open song uses its own slide sections, and whether an arrangement is applied goes
    // into that decision too.
    if (!isOwnSong(section.songIndex, open)) {
        QStringList ids;
        for (const BrowseSection& browse : m_live.browseSections())
            if (browse.songIndex == section.songIndex && browse.group)
                ids.append(browse.group->uuid);
        return SlideGridRules::canReorderGroups(ids);
    }
    return SlideGridRules::canReorderGroups(groupIDs(m_live.slideSections(), m_live.arrangement().has_value()));
}

// MARK: toolbar

void SlideGridController::deleteSelectedSlides()
{
    if (m_selection.indices().isEmpty())
        return;
    // The indices are handed over as a copy and then cleared together with the anchor, because
    // they name other slides afterwards: once 2 and 3 are deleted, index 2 is the former slide 4.
    // A kept anchor would start the next range at the wrong slide.
    m_live.deleteSlides(sorted(m_selection.indices()));
    m_selection.setIndices({});
    m_selection.setAnchor(std::nullopt);
}

void SlideGridController::moveSelectionToGroup(const SlideGroupPtr& group)
{
    // Moving slides into a group can change their positions, so the selected indices and the
    // anchor are given up here as well.
    m_live.moveSlidesToGroup(sorted(m_selection.indices()), group);
    m_selection.setIndices({});
    m_selection.setAnchor(std::nullopt);
}

void SlideGridController::groupSelectionAsNew(const GroupPreset& preset)
{
    m_live.groupSlidesAsNewGroup(sorted(m_selection.indices()), preset);
    m_selection.setIndices({});
    m_selection.setAnchor(std::nullopt);
}

void SlideGridController::startGroupHere(const GroupPreset& preset)
{
    m_live.startGroupAtSlide(groupStartIndex(m_selection.indices(), m_live.previewIndex(), m_live.liveIndex()), preset);
}

void SlideGridController::editCurrentSlide()
{
    m_live.setEditingSlideIndex(SlideGridRules::editCurrentSlide(m_live.liveIndex(), m_live.previewIndex()));
    if (showSlideEditor)
        showSlideEditor();
}

void SlideGridController::applyUndoStep(UndoStep step)
{
    // Undo and redo act on the open document; without one the step is ignored.
    if (!m_live.openDocument())
        return;
    if (step == UndoStep::undo)
        m_live.undo();
    else
        m_live.redo();
}

void SlideGridController::resizeOpenSong(int width, int height)
{
    if (!m_live.openDocument())
        return;
    // The lambda captures width and height by reference, which relies on requestSongEdit running
    // it before it returns. Its result says whether the song changed at all.
    const bool resized = m_live.requestSongEdit(
        [&](Song& song) {
            return song.resize(SlideResolution{width, height});
        },
        LiveController::SaveTiming::later);
    if (!resized)
        return;
    // The slides keep their uuids while their shape changes, so each one is announced. That also
    // reaches the observer from the constructor, which drops the old thumbnail.
    for (const LiveController::OpenSlide& open : m_live.openSlides())
        m_live.notifySlideContentObservers(open.slide->uuid);
}

// With a store the choice goes by id through TemplateChoice, which gets both the store and the
// live controller; without one the template is set on the live controller directly. No template
// means the original style.
void SlideGridController::chooseTemplate(const std::optional<TextTemplate>& chosen)
{
    if (m_stores.templates)
        TemplateChoice::choose(*m_stores.templates, m_live, chosen ? std::optional<QUuid>(chosen->id) : std::nullopt);
    else
        m_live.setTextTemplate(chosen);
}

void SlideGridController::startLibraryResize()
{
    if (!bulkResolution)
        return;
    // The size is copied before the reset, and the reset makes a confirmation good for one run: a
    // second call finds no size and returns.
    const QSize size = *bulkResolution;
    bulkResolution.reset();
    QList<QUrl> urls;
    if (m_stores.library)
        for (const LibraryItemPtr& item : m_stores.library->items())
            urls.append(item->info.url);
    // The result can arrive after the controller is gone, so the callback holds a guarded pointer
    // and not a plain this.
    m_live.bulkResize(urls, size.width(), size.height(),
                      [guard = QPointer<SlideGridController>(this)](const BulkResizeResult& result) {
                          if (guard)
                              guard->libraryResizeSummary(result);
                      });
}

void SlideGridController::libraryResizeSummary(const BulkResizeResult& result)
{
    if (m_stores.library) {
        // A rewritten song is read again from its file when it is next opened;
        // the open song has already followed its file.
        QSet<QString> written;
        // Both sides are compared as standardised paths, since two URLs can spell the same file
        // differently.
        for (const QUrl& url : result.written)
            written.insert(LibraryStore::standardizedPath(url));
        const LibraryItemPtr open = m_live.openItem();
        // Clearing loaded makes the next opening read the resized file instead of the old contents
        // held in memory.
        for (const LibraryItemPtr& item : m_stores.library->items())
            if (item != open && written.contains(LibraryStore::standardizedPath(item->info.url)))
                item->loaded = nullptr;
    }
    if (showSummary)
        showSummary(resizeSummaryTitle(), resizeSummary(result));
    // Reloading comes last, after the stale contents have been dropped from the items.
    if (m_stores.library)
        m_stores.library->reload();
}

} // namespace vesperon

#include "moc_SlideGridController.cpp"
