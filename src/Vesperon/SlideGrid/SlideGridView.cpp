/*
 * Draws the slide grid and turns mouse, menu and file-drop events into calls on the controller and
 * the drag helper. relayout() computes resting rectangles in content coordinates, publishFrames()
 * hands the visible ones to the controller in viewport coordinates for hit tests and drags, and
 * placeWidgets() positions the header and editor widgets. Painting adds the scroll position and
 * the current motion to those rectangles. The follow functions turn engine signals into new motion
 * targets, and a timer redraws until the motion rests. Cells, headers and dividers refer to
 * sections by index, so they are rebuilt together.
 */
#include "SlideGridView.h"

#include "GroupHeader.h"
#include "SlideGridController.h"
#include "SlideTextEditor.h"

#include <Vesperon/Widgets/DragHandle.h>

#include <LiveKit/LiveController.h>
#include <ServiceKit/Library/DroppedURLs.h>
#include <ServiceKit/SlideGrid/GridReflowLayout.h>
#include <ServiceKit/SlideGrid/GroupStyle.h>
#include <ServiceKit/SlideGrid/SlideDragGhostView.h>
#include <ServiceKit/SlideGrid/SpringCurve.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vesperon {

using namespace SlideGridRules;

namespace {

// The reach of a group block beyond its cells, as the reflow's placement draws it.
constexpr double blockMargin = 10;
constexpr double numberRow = 14;
// The height below the picture: a 5 gap, the 5 high group bar, another 5 gap and the number row,
// 29 in all. paintCell() steps down by the same amounts, so the two must change together.
constexpr double cellParts = 5 + 5 + 5 + numberRow;

// The song key keeps slides with the same uuid in two songs apart. paintGhost() builds its key in
// the same form and would miss the stored picture if the two differed.
QString thumbnailKey(const GridSection& section, const Slide& slide)
{
    return section.songKey ? *section.songKey + QLatin1Char('\n') + slide.uuid : slide.uuid;
}

// Blends per channel, alpha included. `t` is clamped, so a value outside 0 to 1 gives one of the
// two end colours instead of a channel out of range.
QColor mixed(const QColor& from, const QColor& to, double t)
{
    const auto mix = [t](float a, float b) { return float(a + (b - a) * std::clamp(t, 0.0, 1.0)); };
    QColor color;
    color.setRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                  mix(from.alphaF(), to.alphaF()));
    return color;
}

// The name of the background file that cannot be found, for the badge and its tooltip. Nothing is
// returned when the slide has no background or its local file exists; a URL that is not a local
// file is reported as well.
std::optional<QString> missingBackground(const Slide& slide)
{
    if (!slide.background || slide.background->url.isEmpty())
        return std::nullopt;
    const QUrl& url = slide.background->url;
    if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile()))
        return std::nullopt;
    return url.fileName();
}

} // namespace

SlideGridView::SlideGridView(SlideGridController& grid, QWidget* parent)
    : QAbstractScrollArea(parent), m_grid(grid), m_drags(grid)
{
    setObjectName(QStringLiteral("slideGrid"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Without tracking, move events arrive only while a button is down, which is when
    // mouseMoveEvent() has something to do.
    viewport()->setMouseTracking(false);
    verticalScrollBar()->setSingleStep(20);
    // This signal repaints and moves the widgets but keeps the computed rectangles; a change of
    // sections or geometry must come through layoutChanged.
    connect(&m_grid, &SlideGridController::changed, viewport(), qOverload<>(&QWidget::update));
    connect(&m_grid, &SlideGridController::changed, this, &SlideGridView::placeWidgets);
    connect(&m_grid, &SlideGridController::layoutChanged, this, &SlideGridView::relayout);
    connect(&m_grid, &SlideGridController::inlineEditChanged, this, &SlideGridView::followInlineEdit);
    m_frames = new QTimer(this);
    m_frames->setTimerType(Qt::PreciseTimer);
    // About sixty steps a second. The timer runs only while something moves; see runFrames() and
    // stepMotion().
    m_frames->setInterval(16);
    connect(m_frames, &QTimer::timeout, this, &SlideGridView::stepMotion);
    const SlideReflow& reflow = m_grid.reflow();
    connect(&reflow, &SlideReflow::offsetsChanged, this, &SlideGridView::followOffsets);
    for (auto signal : {&SlideReflow::headerOffsetsChanged, &SlideReflow::tailOffsetChanged,
                        &SlideReflow::blocksChanged, &SlideReflow::vanishingChanged})
        connect(&reflow, signal, this, &SlideGridView::followReflowGroups);
    connect(&reflow, &SlideReflow::landedChanged, this, &SlideGridView::followLanded);
    // The reorder engine is remade when its spacing changes, so its signals are followed through
    // the controller, which stays the same object.
    connect(&m_grid, &SlideGridController::groupReorderChanged, this, &SlideGridView::followGroupReorder);
    relayout();
}

SlideGridView::~SlideGridView() = default;

double SlideGridView::scrollY() const
{
    return verticalScrollBar()->value();
}

// Rebuilds the rectangles from the controller's sections, top to bottom, with `y` running in
// content coordinates. Each song's run of sections is placed with GridReflowLayout, whose header
// and cell results are then shifted to the run's origin.
void SlideGridView::relayout()
{
    m_sections = m_grid.gridSections();
    const double width = viewport()->width();
    // The drag helper computes its column count from this width, so it has to be the one used for
    // the columns here.
    m_grid.gridWidth = width;
    m_columns = columnLayout(width, m_grid.cellWidth());
    m_showsHeaders = m_grid.showsSectionHeaders();
    m_cells.clear();
    m_headers.clear();
    m_dividers.clear();
    m_blocks.clear();

    double y = verticalMargin;
    qsizetype i = 0;
    while (i < m_sections.size()) {
        // One song's run of sections is placed as the reflow places it.
        const std::optional<int> song = m_sections.at(i).songIndex;
        // The run ends where the song index changes. Songs are placed separately because the
        // placed cells are keyed by slide index alone, which would collide between two songs.
        qsizetype end = i;
        while (end < m_sections.size() && m_sections.at(end).songIndex == song)
            ++end;
        const GridSection& first = m_sections.at(i);
        if (first.startsSong && first.songTitle) {
            // The first song has no space above its title. Its title takes 20 + 8 = 28, a later
            // song's 22 + 20 + 8 = 50.
            y += first.songIndex.value_or(0) == 0 ? 0 : 22;
            m_dividers.append({int(i), QRectF(sideMargin, y, std::max(0.0, width - 2 * sideMargin), 20)});
            y += 20 + 8;
        }
        const QSizeF document = first.documentSize.isEmpty() ? QSizeF(1920, 1080) : first.documentSize;
        // Rounded to a whole number: a column 200 wide with a 1920 x 1080 document gives 112.5, so
        // a picture 113 high and a cell 113 + 29 = 142 high. An empty document size is replaced
        // above, which also keeps this division from being by zero.
        const double pictureHeight = std::round(m_columns.width * document.height() / document.width());
        QList<GridReflowLayout::Group> groups;
        for (qsizetype s = i; s < end; ++s) {
            GridReflowLayout::Group group;
            group.id = m_sections.at(s).id;
            group.isNamed = m_sections.at(s).group && !m_sections.at(s).group->name.isEmpty();
            for (const SectionEntry& entry : m_sections.at(s).entries)
                group.slides.append(entry.index);
            groups.append(group);
        }
        GridReflowLayout::Metrics metrics;
        metrics.columns = m_columns.columns;
        metrics.cell = QSizeF(m_columns.width, pictureHeight + cellParts);
        metrics.showsHeaders = m_showsHeaders;
        metrics.defaultHeaderHeight = headerHeight;
        const GridReflowLayout::Placed placed = GridReflowLayout::place(groups, metrics);
        // Blocks reach beyond their cells by blockMargin, so the run starts that much to the left
        // of the side margin.
        const QPointF origin(sideMargin - blockMargin, y);
        for (qsizetype s = i; s < end; ++s) {
            const GridSection& section = m_sections.at(s);
            if (placed.headers.contains(section.id))
                m_headers.append({int(s), placed.headers.value(section.id).translated(origin)});
            if (placed.blocks.contains(section.id))
                m_blocks.insert(section.id, placed.blocks.value(section.id).translated(origin));
            for (qsizetype e = 0; e < section.entries.size(); ++e) {
                const int index = section.entries.at(e).index;
                // The section and entry are positions in m_sections, valid until the next
                // relayout() replaces it.
                m_cells.append({int(s), int(e), SlideKey{section.songIndex, index},
                                placed.cells.value(index).translated(origin), pictureHeight});
            }
        }
        y += placed.height + blockMargin + gap;
        i = end;
    }
    m_contentHeight = y + verticalMargin;
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content 1000.4 high in a viewport of 600 gives a range of 0 to 401; shorter content gives 0.
    // The range is set after the rectangles are complete, because a changed scroll value leads to
    // scrollContentsBy(), which publishes frames from them.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_contentHeight)) - viewport()->height()));
    publishFrames();
    placeWidgets();
    // The edited cell may have gone or changed with the new sections, so the editor is checked
    // against them again.
    followInlineEdit();
    viewport()->update();
}

// Gives the controller the resting frames, without any motion offset. Hit tests and drags thus
// work with where cells belong, not with where an animation shows them at the moment.
void SlideGridView::publishFrames()
{
    // Only cells on screen report a frame, in the viewport's coordinates.
    const QRectF visible(0, scrollY(), viewport()->width(), viewport()->height());
    SlideFrameStore::Frames frames;
    for (const Cell& cell : m_cells)
        if (cell.rect.intersects(visible))
            frames.insert(cell.key, cell.rect.translated(0, -scrollY()));
    m_grid.slideFrames().frames = frames;
    QHash<QString, QRectF> groups;
    const std::optional<int> open = m_grid.live().browseSongIndex();
    for (const Header& header : m_headers) {
        const GridSection& section = m_sections.at(header.section);
        // The header frames are keyed by group uuid with no song in the key, so just the open
        // song's groups are entered.
        if (section.group && isOwnSong(section.songIndex, open) && header.rect.intersects(visible))
            groups.insert(section.group->uuid, header.rect.translated(0, -scrollY()));
    }
    m_grid.groupFrames().frames = groups;
}

// How far a section is drawn from its resting place. In the running order, with song 1 open, the
// sections of song 2 move by the tail offset as song 1 grows or shrinks, and those of song 0 stand
// still. The open song's own sections move with their group block, and a header adds its reflow
// offset.
double SlideGridView::sectionShift(int index, bool isHeader) const
{
    const GridSection& section = m_sections.at(index);
    const std::optional<int> open = m_grid.live().browseSongIndex();
    // A first section with a song index means several songs are listed.
    const bool runningOrder = !m_sections.isEmpty() && m_sections.first().songIndex.has_value();
    if (runningOrder && open && *open < section.songIndex.value_or(-1))
        return m_motion.tail.value(QString(), m_motion.now());
    if (!isOwnSong(section.songIndex, open))
        return 0;
    const double now = m_motion.now();
    double shift = 0;
    if (section.group) {
        const PanelReorder& reorder = m_grid.groupReorder();
        // The dragged block is under the pointer, not in motion of its own.
        shift = reorder.dragging() == section.group->uuid ? reorder.dragOffset()
                                                          : m_motion.blockOffsets.value(section.group->uuid, now);
    }
    if (isHeader)
        shift += m_motion.headerOffsets.value(section.id, now);
    return shift;
}

// Resting place, scroll, block shift and the cell's own offset added up: a top of 500 scrolled by
// 300, with a block shift of 40 and a cell offset of -10, is drawn at 230. Cell offsets are keyed
// by slide index alone, so other songs' cells must not take them.
QRectF SlideGridView::shownCellRect(const Cell& cell) const
{
    QRectF rect = cell.rect.translated(0, -scrollY() + sectionShift(cell.section, false));
    if (isOwnSong(cell.key.song, m_grid.live().browseSongIndex())) {
        const QSizeF offset = shownOffset(cell.key.slide);
        rect.translate(offset.width(), offset.height());
    }
    return rect;
}

std::optional<QRectF> SlideGridView::cellRect(const SlideKey& key) const
{
    for (const Cell& cell : m_cells)
        if (cell.key == key)
            return shownCellRect(cell);
    return std::nullopt;
}

// Looks the point up in the published resting frames, so a gliding cell is found at its resting
// place and a cell off screen is not found. The result points into m_cells, which relayout()
// refills.
const SlideGridView::Cell* SlideGridView::cellAt(const QPointF& point) const
{
    const std::optional<SlideKey> key = m_grid.slideFrames().key(point);
    if (!key)
        return nullptr;
    for (const Cell& cell : m_cells)
        if (cell.key == *key)
            return &cell;
    return nullptr;
}

QList<GroupHeader*> SlideGridView::headers() const
{
    QList<GroupHeader*> shown;
    // isHidden() tells whether the widget itself was hidden, so this also works before the window
    // is shown.
    for (GroupHeader* header : m_headerWidgets)
        if (!header->isHidden())
            shown.append(header);
    return shown;
}

// Matches header widgets to the laid-out headers by position and moves them, and the editor if
// there is one, to where they are drawn now. It runs on every scroll and animation step, so
// widgets are kept and reused: the list grows when needed, and surplus ones are hidden.
void SlideGridView::placeWidgets()
{
    while (m_headerWidgets.size() < m_headers.size()) {
        auto* header = new GroupHeader(viewport());
        const int slot = int(m_headerWidgets.size());
        // The callbacks keep the slot, not the section, and look the section up when they are
        // called. After a relayout the same widget may stand for another group, and it then acts
        // on the one it shows. A slot past the end does nothing.
        const auto section = [this, slot]() -> std::optional<GridSection> {
            if (slot >= m_headers.size())
                return std::nullopt;
            return m_sections.at(m_headers.at(slot).section);
        };
        header->onSelect = [this, section] {
            if (const auto s = section())
                m_grid.selectGroup(*s);
        };
        header->onRename = [this, section](const QString& draft) {
            if (const auto s = section())
                m_grid.renameGroup(s->group, draft);
        };
        header->onPickColor = [this, section](const RVColor& color) {
            if (const auto s = section())
                m_grid.pickGroupColor(s->group, color);
        };
        header->onDelete = [this, section] {
            if (const auto s = section())
                m_grid.deleteGroup(s->group);
        };
        header->canDelete = [this] { return m_grid.canDeleteGroup(); };
        m_headerWidgets.append(header);
    }
    const double now = m_motion.now();
    for (qsizetype i = 0; i < m_headerWidgets.size(); ++i) {
        GroupHeader* widget = m_headerWidgets.at(i);
        if (i >= m_headers.size()) {
            widget->hide();
            continue;
        }
        const Header& header = m_headers.at(i);
        const GridSection& section = m_sections.at(header.section);
        widget->setGroup(section.group);
        // A handle is present exactly when the group can be reordered. On a mismatch a new one is
        // made, or null is passed to take the old one away.
        if (m_grid.canReorderGroups(section) != (widget->dragHandle() != nullptr)) {
            DragHandle* handle = nullptr;
            if (!widget->dragHandle()) {
                handle = new DragHandle;
                handle->setObjectName(QStringLiteral("groupDragHandle"));
                handle->onMove = [this, slot = int(i), handle](QPointF point, bool ended) {
                    if (slot >= m_headers.size())
                        return;
                    // A copy, because dragGroup() may open or edit a song, and a relayout during
                    // the call would replace the entry in m_sections.
                    const GridSection section = m_sections.at(m_headers.at(slot).section);
                    // The pointer on the screen, which does not move with the dragged block.
                    m_grid.groupPointerY = handle->mapToGlobal(point).y();
                    m_drags.dragGroup(section.group, section.songIndex, ended);
                };
            }
            widget->setDragHandle(handle);
        }
        const QRectF rect = header.rect.translated(0, -scrollY() + sectionShift(header.section, true));
        widget->setGeometry(rect.toRect());
        const double fade = m_motion.headerFade.value(section.id, now);
        // A fully faded header is hidden altogether, as is one outside the viewport.
        widget->setVisible(fade < 1 && rect.bottom() >= 0 && rect.top() <= viewport()->height());
        // Only a header on its way out carries an effect: one per header would
        // draw every header through an offscreen picture.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        if (fade > 0 && fade < 1) {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(widget);
                widget->setGraphicsEffect(effect);
            }
            // The fade counts upwards to gone: a fade of 0.3 leaves an opacity of 0.7.
            effect->setOpacity(1 - fade);
        } else if (effect) {
            // Setting null also deletes the effect, which the widget owns.
            widget->setGraphicsEffect(nullptr);
        }
    }
    if (m_editor) {
        for (const Cell& cell : m_cells) {
            if (!m_grid.isEditedCell(m_sections.at(cell.section), cell.key.slide))
                continue;
            const QRectF rect = shownCellRect(cell);
            // The editor covers the picture alone, and its buttons go below it, over the bar and
            // number area.
            m_editor->setGeometry(QRectF(rect.topLeft(), QSizeF(rect.width(), cell.pictureHeight)).toRect());
            if (m_editorButtons)
                m_editorButtons->setGeometry(
                    QRectF(rect.left(), rect.top() + cell.pictureHeight + 12, rect.width(), numberRow + 4).toRect());
            break;
        }
    }
}

// Creates, refreshes or removes the editor so that it agrees with the controller's inline edit. It
// runs after each relayout as well as on the edit's own signal, so it has to be harmless when
// nothing changed: the widgets are made once and then just updated.
void SlideGridView::followInlineEdit()
{
    const SlideGridController::InlineEdit& edit = m_grid.inlineEdit();
    const Cell* edited = nullptr;
    for (const Cell& cell : m_cells)
        if (m_grid.isEditedCell(m_sections.at(cell.section), cell.key.slide))
            edited = &cell;
    // An edit whose cell is not laid out is treated like no edit: there is no place to show the
    // editor.
    if (!edit.index || !edited) {
        if (m_editor) {
            // Gone with the edit; its focus-out must not write it a second time.
            m_editor->onCommit = nullptr;
            // Deleted later because this can run from inside one of the editor's own callbacks,
            // when a commit or cancel ends the edit.
            m_editor->deleteLater();
            m_editor = nullptr;
        }
        delete m_editorButtons;
        return;
    }
    const GridSection& section = m_sections.at(edited->section);
    const SlidePtr slide = section.entries.at(edited->entry).slide;
    if (!m_editor) {
        m_editor = new SlideTextEditor(viewport());
        m_editor->onTextChanged = [this](const QString& text) { m_grid.setInlineEditText(text); };
        m_editor->onCommit = [this] { m_grid.commitInlineEdit(); };
        m_editor->onCancel = [this] { m_grid.cancelInlineEdit(); };
        // Leaving the editor by focus counts as saving; dropping the text takes an explicit
        // cancel.
        m_editor->onFocusLost = [this] { m_grid.commitInlineEdit(); };
        m_editorButtons = new QWidget(viewport());
        auto* row = new QHBoxLayout(m_editorButtons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("취소"), m_editorButtons);
        auto* save = new QPushButton(QStringLiteral("저장"), m_editorButtons);
        for (QPushButton* button : {cancel, save}) {
            // The buttons take no focus, so pressing them does not end the edit first.
            button->setFocusPolicy(Qt::NoFocus);
            QFont small = button->font();
            small.setPointSizeF(small.pointSizeF() * 0.8);
            button->setFont(small);
            row->addWidget(button);
        }
        save->setDefault(true);
        connect(cancel, &QPushButton::clicked, this, [this] { m_grid.cancelInlineEdit(); });
        connect(save, &QPushButton::clicked, this, [this] { m_grid.commitInlineEdit(); });
        m_editorButtons->show();
        m_editor->show();
    }
    // The controller holds the text being edited: typing is sent to it through onTextChanged, and
    // the editor is filled from there.
    m_editor->setEditedText(edit.text.value_or(QString()));
    // The last argument scales document units to the cell: a column 240 wide for a document 1920
    // wide gives 0.125. The lower bound of 1 prevents a division by zero for an empty size.
    m_editor->applyStyle(*slide, section.documentSize, m_grid.theme(),
                         m_columns.width / std::max(1.0, section.documentSize.width()));
    // The editor gets its place before it takes the focus.
    placeWidgets();
    if (edit.focused && !m_editor->hasFocus())
        m_editor->setFocus(Qt::OtherFocusReason);
}

void SlideGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The rectangles keep their content coordinates; what changes with scrolling is the published
// frames, the widgets and the picture, so no relayout is needed. The deltas are unused because
// scrollY() is read afresh.
void SlideGridView::scrollContentsBy(int, int)
{
    publishFrames();
    placeWidgets();
    viewport()->update();
}

QSizeF SlideGridView::shownOffset(int slide) const
{
    return m_motion.cellOffsets.value(slide, m_motion.now());
}

// The flag is read when an engine's signal arrives, so a drop has to change the engines while
// animationsDisabled is still set; a change made after that is animated.
Motion SlideGridView::motionFor(const Motion& motion) const
{
    // A drop is applied in one step: what it changes is drawn where it lands.
    return m_grid.animationsDisabled ? Motion::jump() : m_motion.shown(motion);
}

void SlideGridView::followOffsets()
{
    const SlideReflow::Offsets& target = m_grid.reflow().offsets();
    // Home after a drop or a refused drag with the drop spring; room made during a drag with the pointer's.
    const bool settling = target.isEmpty() && m_grid.reflow().hidden().isEmpty();
    // Retargeting starts from the value shown now, so a gap that moves again in mid-glide does not
    // make cells jump back.
    m_motion.cellOffsets.retarget(target, motionFor(settling ? Motion::dropSpring() : Motion::dragSpring()),
                                  m_motion.now());
    runFrames();
}

void SlideGridView::followGroupReorder()
{
    const PanelReorder& reorder = m_grid.groupReorder();
    QHash<QString, double> target = reorder.offsets();
    // sectionShift() takes the dragged block's place straight from the engine's drag offset. With
    // the release dragging() is empty, the block's offset stays in the target, and it can glide
    // home like the others.
    if (reorder.dragging())
        target.remove(*reorder.dragging());
    const double now = m_motion.now();
    m_motion.blockOffsets.retarget(target, motionFor(reorder.dragging() ? Motion::dragSpring() : Motion::dropSpring()),
                                   now);
    // A landed block has the target 1. When the engine no longer names one, the empty target lets
    // the highlight fade out.
    QHash<QString, double> glow;
    if (reorder.landed())
        glow.insert(*reorder.landed(), 1);
    m_motion.blockGlow.retarget(glow, motionFor(Motion::easeOut(GridMotion::blockGlowFadeMs)), now);
    runFrames();
}

// Carries over what a slide drag does to the things around the cells: header offsets, the songs
// below, the block backdrops and headers that disappear. One handler serves four signals, so it
// sets all four targets whichever of them fired.
void SlideGridView::followReflowGroups()
{
    const SlideReflow& reflow = m_grid.reflow();
    const double now = m_motion.now();
    const Motion motion = motionFor(Motion::dragSpring());
    m_motion.headerOffsets.retarget(reflow.headerOffsets(), motion, now);
    QHash<QString, double> tail;
    // The tail is a single number kept in a keyed motion under the empty string, the key
    // sectionShift() reads. Zero is expressed by leaving the entry out.
    if (reflow.tailOffset() != 0)
        tail.insert(QString(), reflow.tailOffset());
    m_motion.tail.retarget(tail, motion, now);
    m_motion.backdrops.retarget(reflow.blocks(), motion, now);
    QHash<QString, double> fading;
    // A target of 1 means completely faded; placeWidgets() draws the header with one minus this
    // value.
    for (const QString& id : reflow.vanishing())
        fading.insert(id, 1);
    m_motion.headerFade.retarget(fading, motion, now);
    runFrames();
}

void SlideGridView::followLanded()
{
    const SlideReflow& reflow = m_grid.reflow();
    QHash<int, double> glow;
    // A value of 1 is the full highlight, which paintCell() turns into a larger picture and a
    // coloured ring.
    for (const int slide : reflow.landed())
        glow.insert(slide, 1);
    // The glow's own end fades; a drop lights it at once and a new drag puts it out at once.
    const bool fades = glow.isEmpty() && !reflow.frozen();
    m_motion.cellGlow.retarget(glow, motionFor(fades ? Motion::easeOut(GridMotion::cellGlowFadeMs) : Motion::jump()),
                               m_motion.now());
    runFrames();
}

void SlideGridView::runFrames()
{
    if (m_motion.isMoving()) {
        // Starting a running timer would restart its interval, and a quick series of new targets
        // could then keep putting off the next step.
        if (!m_frames->isActive())
            m_frames->start();
    } else {
        m_frames->stop();
    }
    // Drawn at once in both cases: a jump has nothing moving afterwards, and no timer step would
    // show it.
    placeWidgets();
    viewport()->update();
}

void SlideGridView::stepMotion()
{
    // The timer stops first, but this step is still drawn, so the final resting positions reach
    // the screen.
    if (!m_motion.isMoving())
        m_frames->stop();
    placeWidgets();
    viewport()->update();
}

// MARK: painting

void SlideGridView::paintEvent(QPaintEvent*)
{
    // Paints from back to front: group backdrops, song titles, cells, the selection rectangle, the
    // frame for a drop on the whole grid, and the drag ghost on top. Headers and the editor are
    // child widgets and draw themselves above this.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    paintBlocks(painter);
    const QRectF visible = viewport()->rect();
    const QPalette& pal = palette();
    for (const Divider& divider : m_dividers) {
        const GridSection& section = m_sections.at(divider.section);
        const QRectF rect = divider.rect.translated(0, -scrollY() + sectionShift(divider.section, false));
        if (!rect.intersects(visible))
            continue;
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        painter.setFont(bold);
        const bool isOpen = section.songIndex == m_grid.live().browseSongIndex();
        painter.setPen(isOpen ? pal.color(QPalette::WindowText) : pal.color(QPalette::PlaceholderText));
        const QString title = section.songTitle.value_or(QString());
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, title);
        // The line fills what the title leaves: with the row starting at 20 and a title 90 wide it
        // begins at 118.
        const double after = rect.left() + painter.fontMetrics().horizontalAdvance(title) + 8;
        painter.setPen(QPen(pal.color(QPalette::Mid), 1));
        painter.drawLine(QPointF(after, rect.center().y()), QPointF(rect.right(), rect.center().y()));
    }
    const QSet<int>& hidden = m_grid.reflow().hidden();
    const std::optional<int> open = m_grid.live().browseSongIndex();
    for (const Cell& cell : m_cells) {
        const bool own = isOwnSong(cell.key.song, open);
        // The slides being dragged are shown by the ghost instead. The hidden set holds bare slide
        // indices, so it is applied to the open song alone; otherwise the same numbers would
        // vanish from other songs too.
        if (own && hidden.contains(cell.key.slide))
            continue;
        // Tested with the moving rectangle, so a cell that glides in from outside is painted as
        // soon as it reaches the viewport.
        if (shownCellRect(cell).intersects(visible))
            paintCell(painter, cell);
    }
    if (const std::optional<QRectF>& marquee = m_grid.marquee().rect()) {
        QColor fill = pal.color(QPalette::Highlight);
        fill.setAlphaF(0.15f);
        painter.fillRect(*marquee, fill);
        painter.setPen(QPen(pal.color(QPalette::Highlight), 1));
        painter.drawRect(*marquee);
    }
    if (m_grid.dropFeedback().isWide()) {
        painter.setPen(QPen(pal.color(QPalette::Highlight), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(visible.adjusted(2, 2, -2, -2), 8, 8);
    }
    paintGhost(painter);
}

// Draws the tinted areas behind groups in one of two ways. While slides are hidden by a drag, the
// reflow engine's blocks are used; otherwise the laid-out blocks, shifted by scroll and reorder
// motion.
void SlideGridView::paintBlocks(QPainter& painter)
{
    const QColor primary = palette().color(QPalette::WindowText);
    QColor resting = primary;
    resting.setAlphaF(0.06f);
    painter.setPen(Qt::NoPen);
    if (!m_grid.reflow().hidden().isEmpty()) {
        // During a slide drag the engine's blocks show where the groups will be.
        const QHash<QString, QRectF> blocks = m_motion.backdrops.values(m_motion.now());
        QStringList ids = blocks.keys();
        // A hash has no dependable order, so sorting keeps the drawing order the same from frame
        // to frame.
        ids.sort();
        painter.setBrush(resting);
        // No scroll is subtracted here, as the engine was started from frames that are already in
        // viewport coordinates.
        for (const QString& id : ids)
            painter.drawRoundedRect(blocks.value(id), 10, 10);
        return;
    }
    const PanelReorder& reorder = m_grid.groupReorder();
    const std::optional<int> open = m_grid.live().browseSongIndex();
    const double now = m_motion.now();
    for (int s = 0; s < m_sections.size(); ++s) {
        const GridSection& section = m_sections.at(s);
        const auto block = m_blocks.constFind(section.id);
        if (block == m_blocks.constEnd() || !section.group)
            continue;
        const QString& id = section.group->uuid;
        const bool active = isOwnSong(section.songIndex, open);
        const bool dragged = active && reorder.dragging() == id;
        const double glow = active ? m_motion.blockGlow.value(id, now) : 0;
        // A group without a name normally has no backdrop, but gets one while it is dragged so
        // that the moving block can be seen.
        if (section.group->name.isEmpty() && !dragged)
            continue;
        QColor fill = resting;
        if (dragged) {
            fill = primary;
            fill.setAlphaF(0.14f);
        }
        if (glow > 0) {
            QColor accent = palette().color(QPalette::Highlight);
            accent.setAlphaF(0.2f);
            // Goes from the resting tint to the accent with the glow: at 0.5 the alpha lies
            // halfway between 0.06 and 0.2, at 0.13.
            fill = mixed(fill, accent, glow);
        }
        painter.setBrush(fill);
        painter.drawRoundedRect(block->translated(0, -scrollY() + sectionShift(s, false)), 10, 10);
    }
}

void SlideGridView::paintCell(QPainter& painter, const Cell& cell)
{
    const GridSection& section = m_sections.at(cell.section);
    const SectionEntry& entry = section.entries.at(cell.entry);
    const Slide& slide = *entry.slide;
    const CellFlags flags = m_grid.cellFlags(section, cell.key.slide);
    const bool editing = m_grid.isEditedCell(section, cell.key.slide);
    const QRectF rect = shownCellRect(cell);
    const QRectF picture(rect.topLeft(), QSizeF(rect.width(), cell.pictureHeight));
    const QPalette& pal = palette();

    // The glow is keyed by slide index alone, so other songs get 0. It is clamped because it sets
    // both a scale and an alpha below.
    const double glow = isOwnSong(cell.key.song, m_grid.live().browseSongIndex())
                            ? std::clamp(m_motion.cellGlow.value(cell.key.slide, m_motion.now()), 0.0, 1.0)
                            : 0.0;
    // The enlargement applies up to the matching restore(), so to the picture, badge and ring; the
    // group bar and number below keep their size.
    painter.save();
    if (glow > 0) {
        const double scale = 1 + 0.04 * glow;
        // Moving the centre to the origin and back makes the picture grow evenly around its
        // middle. A glow of 0.5 gives a scale of 1.02, so a picture 200 wide is drawn 204 wide.
        painter.translate(picture.center());
        painter.scale(scale, scale);
        painter.translate(-picture.center());
    }
    QPainterPath rounded;
    rounded.addRoundedRect(picture, 5, 5);
    // Black stays visible beside an image of another shape and while there is no image yet.
    painter.fillPath(rounded, Qt::black);
    // The editor widget covers this area, so the stored picture with the old text is not drawn
    // behind it.
    if (!editing) {
        const QString key = thumbnailKey(section, slide);
        if (const std::optional<QImage> image = m_grid.thumbnails().displayImage(slide, key, section.documentSize)) {
            const QPixmap shown = cellPicture(key, *image, picture.size().toSize());
            // The pixmap's size is in device pixels; dividing by the ratio gives the logical size
            // used for centring. On a screen with ratio 2, 400 pixels take up 200.
            QRectF target(QPointF(), QSizeF(shown.size()) / shown.devicePixelRatio());
            target.moveCenter(picture.center());
            painter.drawPixmap(target.topLeft(), shown);
        }
    }
    if (missingBackground(slide)) {
        // viewportEvent() uses the same offset and size for the tooltip area, so the two have to
        // be changed together.
        const QRectF badge(picture.left() + 5, picture.top() + 5, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 149, 0));
        painter.drawEllipse(badge);
        painter.setPen(Qt::white);
        QFont small = font();
        small.setBold(true);
        small.setPixelSize(11);
        painter.setFont(small);
        painter.drawText(badge, Qt::AlignCenter, QStringLiteral("!"));
    }
    QColor ring = pal.color(QPalette::Mid);
    double ringWidth = 1;
    // One ring is drawn, and the order of the tests decides which: a drop target wins over live,
    // live over staged, and staged over selected. A selected slide that is live therefore shows
    // the live colour.
    if (flags.isDropTarget) {
        ring = pal.color(QPalette::Highlight);
        ringWidth = 4;
    } else if (flags.isLive) {
        ring = QColor(255, 59, 48);
        ringWidth = 3;
    } else if (flags.isStaged) {
        ring = QColor(52, 199, 89);
        ringWidth = 2;
    } else if (flags.isSelected) {
        ring = pal.color(QPalette::Highlight);
        ringWidth = 3;
    } else {
        ring.setAlphaF(0.35f);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, ringWidth));
    // A pen is centred on its path, so the rectangle is inset by half the width: a ring of 4 is
    // inset by 2 and stays within the picture.
    painter.drawRoundedRect(picture.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2), 5, 5);
    if (glow > 0) {
        QColor highlight = pal.color(QPalette::Highlight);
        highlight.setAlphaF(float(highlight.alphaF() * glow));
        painter.setPen(QPen(highlight, 3));
        painter.drawRoundedRect(picture.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
    painter.restore();

    // With a group the number row starts 5 + 10 = 15 below the picture and is 14 high, filling the
    // 29 set aside by cellParts. Without one it moves up to 5 below.
    double y = picture.bottom() + 5;
    if (section.group) {
        const GroupStyle::Colors style = GroupStyle::colors(section.group->color, pal);
        if (!style.isClear) {
            const QRectF bar(rect.left(), y, rect.width(), 5);
            painter.setBrush(style.fill);
            // Very dark and very bright colours get a faint white outline: a luminance of 0.05
            // does, 0.5 gets a fully transparent one.
            QColor outline(255, 255, 255, style.luminance < 0.08 || style.luminance > 0.75 ? 89 : 0);
            painter.setPen(QPen(outline, 1));
            painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        }
        // Added even when the colour is clear and no bar was drawn, so the numbers of grouped
        // cells stay on one line.
        y += 10;
    }
    QFont caption = font();
    // Four fifths of the normal size but at least 7: 13 becomes 10.4, while 8 would give 6.4 and
    // is raised to 7. A font sized in pixels reports -1 and also ends up at 7.
    caption.setPointSizeF(std::max(7.0, caption.pointSizeF() * 0.8));
    painter.setFont(caption);
    painter.setPen(pal.color(QPalette::PlaceholderText));
    const QRectF row(rect.left(), y, rect.width(), numberRow);
    // The row shows the key hints during an edit and the slide number otherwise, counted from 1
    // while the index starts at 0.
    if (editing)
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("↩ 저장 · Shift+↩ 줄바꿈 · esc 취소"));
    else
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QString::number(cell.key.slide + 1));
}

// Returns the image scaled and with rounded corners, ready to draw. Scaling is costly at repaint
// rate, so the result is kept per slide key and reused while the source image and the cell size
// are the same; a new thumbnail has another cacheKey and is scaled again.
QPixmap SlideGridView::cellPicture(const QString& key, const QImage& image, const QSize& size)
{
    Picture& cached = m_pictures[key];
    if (cached.image == image.cacheKey() && cached.size == size && !cached.pixmap.isNull())
        return cached.pixmap;
    const qreal ratio = devicePixelRatioF();
    // Fits the image into the cell in device pixels, keeping its shape: a 1920 x 1080 image for a
    // 200 x 113 cell at ratio 2 has a box of 400 x 226 and becomes 400 x 225.
    const QSize pixels = (QSizeF(image.size()).scaled(QSizeF(size) * ratio, Qt::KeepAspectRatio)).toSize();
    // At least one pixel each way, since a painter cannot work on an empty pixmap.
    QPixmap pixmap(pixels.expandedTo(QSize(1, 1)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF bounds(QPointF(), QSizeF(pixels) / ratio);
    QPainterPath rounded;
    rounded.addRoundedRect(bounds, 5, 5);
    painter.setClipPath(rounded);
    painter.drawImage(bounds, image);
    painter.end();
    cached = {image.cacheKey(), size, pixmap};
    // Pictures of slides no longer shown are dropped with the next song's.
    if (m_pictures.size() > 600)
        m_pictures.clear();
    // The local handle is returned because clear() destroys the entry that `cached` refers to.
    // Pixmaps share their data, so no pixels are copied.
    return pixmap;
}

void SlideGridView::paintGhost(QPainter& painter)
{
    const SlideDragGhost& ghost = m_grid.dragGhost();
    const QList<LiveController::OpenSlide>& slides = m_grid.live().openSlides();
    if (!ghost.location() || ghost.indices().isEmpty())
        return;
    // dragSlides() sorts the picked indices, so this is the frontmost slide of the selection, not
    // necessarily the one under the pointer. The bounds are checked because the open song's slides
    // may have changed since the ghost was filled.
    const int first = ghost.indices().first();
    if (first < 0 || first >= slides.size())
        return;
    const Slide& slide = *slides.at(first).slide;
    SlideDragGhostView view;
    QSizeF document(1920, 1080);
    for (const GridSection& section : m_sections)
        if (section.songKey == ghost.songKey || (!section.songKey && !ghost.songKey))
            document = section.documentSize;
    const QString key = ghost.songKey ? *ghost.songKey + QLatin1Char('\n') + slide.uuid : slide.uuid;
    // The ghost takes a picture that is already there, even an outdated one, and asks for a
    // current one only if there is none.
    view.image = m_grid.thumbnails().staleImage(key);
    if (!view.image)
        view.image = m_grid.thumbnails().displayImage(slide, key, document);
    view.aspect = document.height() > 0 ? document.width() / document.height() : 16.0 / 9.0;
    view.count = int(ghost.indices().size());
    // The pointer minus the spot where the cell was grabbed: (230, 120) less (30, 20) puts the
    // corner at (200, 100), so the ghost starts exactly over its cell.
    view.origin = *ghost.location() - ghost.grab;
    view.width = ghost.width;
    view.paint(painter, palette().color(QPalette::Highlight));
}

// MARK: pointer

void SlideGridView::press(QMouseEvent* event, int clickCount)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    Press press;
    press.at = point;
    if (const Cell* cell = cellAt(point)) {
        press.cell = *cell;
        // Copied before the click is handled, because handling it may change the selection that is
        // needed again below.
        const QSet<int> selected = m_grid.selection().indices();
        const std::optional<int> anchor = m_grid.selection().anchor();
        const GridSection& section = m_sections.at(cell->section);
        const bool own = isOwnSong(section.songIndex, m_grid.live().browseSongIndex());
        m_grid.handleSlideClick(clickCount, event->modifiers(), section, cell->key.slide);
        // A plain press on one of several selected slides may start a drag of them all, so the
        // selection is put back. With 2, 5 and 7 selected, a press on 5 keeps the three; if the
        // button is released without a drag, mouseReleaseEvent() reduces them to 5.
        if (own && clickCount == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
            selected.size() > 1 && selected.contains(cell->key.slide)) {
            m_grid.selection().setIndices(selected);
            m_grid.selection().setAnchor(anchor);
            press.collapsesOnRelease = true;
        }
    }
    // Stored for a press on empty space too; having no cell is what later tells a selection
    // rectangle or background click from a slide drag.
    m_press = press;
}

void SlideGridView::mousePressEvent(QMouseEvent* event)
{
    press(event, 1);
}

void SlideGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click here instead of to mousePressEvent(), so the
    // click count is fixed at 2.
    press(event, 2);
}

void SlideGridView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF point = event->position();
    m_grid.groupPointerY = event->globalPosition().y();
    if (!m_press->dragging) {
        // A small movement still counts as a click: (3, 4) is 5 away and does not start a drag,
        // (5, 5) is about 7.1 away and does.
        if (QLineF(m_press->at, point).length() <= 6)
            return;
        m_press->dragging = true;
        if (m_press->cell) {
            // The drag helper records the first point it gets as the spot where the cell was
            // grabbed. It must be the press point, not the present one, or the cell would jump by
            // the distance already moved. The present point follows in the second call below.
            const QRectF frame = m_grid.slideFrames().frame(m_press->cell->key).value_or(QRectF());
            const GridSection& section = m_sections.at(m_press->cell->section);
            m_drags.dragSlides(section.songIndex, section.songKey, m_press->cell->key.slide, false,
                               m_press->at - frame.topLeft());
        }
    }
    if (m_press->cell) {
        // Chosen after the first call, which may just have frozen the frames. While they are
        // frozen, the cell's corner does not change as other cells make room, so the relative
        // point follows the pointer alone.
        const SlideFrameStore& frames = m_grid.reflow().frozen() ? *m_grid.reflow().frozen() : m_grid.slideFrames();
        const QRectF frame = frames.frame(m_press->cell->key).value_or(QRectF());
        const GridSection& section = m_sections.at(m_press->cell->section);
        m_drags.dragSlides(section.songIndex, section.songKey, m_press->cell->key.slide, false,
                           point - frame.topLeft());
        return;
    }
    const SlideMarquee::Step step = m_grid.marquee().change(m_press->at, point, m_grid.slideFrames(),
                                                            focusedSongKey(m_grid.gridInputs()), m_grid.selection());
    // Reported at the start of the rectangle, so an open edit is saved and text focus given up
    // then, not on each later move.
    if (step == SlideMarquee::Step::started) {
        m_press->marquee = true;
        if (m_grid.inlineEdit().index)
            m_grid.commitInlineEdit();
        if (m_grid.endTextEditing)
            m_grid.endTextEditing();
    }
}

void SlideGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_press || event->button() != Qt::LeftButton)
        return;
    // Copied and cleared before anything is done, so events that arrive during the drop or click
    // find no press in progress.
    const Press press = *m_press;
    m_press.reset();
    const QPointF point = event->position();
    if (press.cell) {
        if (press.dragging) {
            // The release must be measured against the same frames as the moves; they are still
            // frozen here, as the helper lets go of them during the call.
            const SlideFrameStore& frames = m_grid.reflow().frozen() ? *m_grid.reflow().frozen() : m_grid.slideFrames();
            const QRectF frame = frames.frame(press.cell->key).value_or(QRectF());
            const GridSection& section = m_sections.at(press.cell->section);
            m_drags.dragSlides(section.songIndex, section.songKey, press.cell->key.slide, true,
                               point - frame.topLeft());
        } else if (press.collapsesOnRelease) {
            // The press kept the whole selection for a possible drag. None came, so it now counts
            // as a plain click on this slide.
            m_grid.selection().setIndices({press.cell->key.slide});
            m_grid.selection().setAnchor(press.cell->key.slide);
        }
        return;
    }
    // Without a cell, a drag was a selection rectangle, and a release within the drag threshold is
    // a click on the background.
    if (press.dragging)
        m_grid.marquee().end();
    else
        m_grid.backgroundClick(point);
}

void SlideGridView::contextMenuEvent(QContextMenuEvent* event)
{
    const Cell* cell = cellAt(event->pos());
    if (!cell)
        return;
    QMenu* menu = m_grid.slideContextMenu(m_sections.at(cell->section), cell->key.slide, this);
    // popup() returns at once, so the menu cannot be deleted here and removes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool SlideGridView::viewportEvent(QEvent* event)
{
    // The badge is painted, not a widget, so its tooltip has to be found by position. Anywhere
    // else the old tooltip is hidden, and the event counts as handled.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const Cell* cell = cellAt(help->pos())) {
            const Slide& slide = *m_sections.at(cell->section).entries.at(cell->entry).slide;
            const QRectF badge = shownCellRect(*cell).adjusted(0, 0, 0, 0);
            const QRectF area(badge.left() + 5, badge.top() + 5, 16, 16);
            if (const std::optional<QString> missing = missingBackground(slide);
                missing && area.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QStringLiteral("배경 파일 없음: ") + *missing, viewport(),
                                   area.toRect());
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// MARK: file drops

void SlideGridView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // No slide under the pointer passes an empty target, so the feedback also learns when the
    // files have left a slide.
    m_grid.dropFeedback().setTarget(m_drags.dropTarget(event->position()));
    event->acceptProposedAction();
}

void SlideGridView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    m_grid.dropFeedback().setTarget(m_drags.dropTarget(event->position()));
    // Files are offered as a copy, so the source does not remove them after the drop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SlideGridView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_grid.dropFeedback().endFileDrag();
    event->accept();
}

void SlideGridView::dropEvent(QDropEvent* event)
{
    // Fixed at the moment of the drop and captured below, so scrolling before the URLs have been
    // collected does not change which slide is meant.
    const std::optional<int> target = m_drags.dropTarget(event->position());
    // The highlight ends at once, before any file is read.
    m_grid.dropFeedback().endFileDrag();
    const QList<DroppedItemProviderPtr> providers = DroppedURLs::providers(*event->mimeData());
    if (providers.isEmpty()) {
        event->ignore();
        return;
    }
    DroppedURLs::collect(providers, this, [this, target](const QList<QUrl>& urls) {
        if (target)
            m_drags.dropOnSlide(urls, *target);
        else
            m_drags.dropOnSong(urls);
    });
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// MARK: scrolling to a song

void SlideGridView::scrollToSong(int song)
{
    // Remembers the latest request. Calls still waiting for another song compare against it and
    // stop, so two requests do not pull the view back and forth.
    m_scrollTarget = song;
    scrollToSongAttempt(song, 0, 0);
}

// Scrolls to the song's title, or to its first cell if it has none, and retries by timer because
// the song may not be laid out yet. `attempts` counts the waits for it to appear and
// `settlePasses` the repeats after it was found.
void SlideGridView::scrollToSongAttempt(int song, int attempts, int settlePasses)
{
    if (m_scrollTarget != song)
        return;
    std::optional<double> top;
    for (const Divider& divider : m_dividers)
        if (m_sections.at(divider.section).songIndex == song) {
            top = divider.rect.top();
            break;
        }
    if (!top)
        for (const Cell& cell : m_cells)
            if (cell.key.song == song) {
                top = cell.rect.top();
                break;
            }
    if (top) {
        // The scroll bar limits the value to its range, so a song near the end stops at the last
        // full view.
        verticalScrollBar()->setValue(int(*top));
        // Repeated four more times, once per turn of the event loop, because layouts still under
        // way can move the song after the first scroll.
        if (settlePasses < 4)
            QTimer::singleShot(0, this, [this, song, attempts, settlePasses] {
                scrollToSongAttempt(song, attempts, settlePasses + 1);
            });
        else
            m_scrollTarget.reset();
        return;
    }
    // Gives up after 80 waits of 50 ms, about four seconds, and forgets the target.
    if (attempts < 80)
        QTimer::singleShot(50, this, [this, song, attempts] { scrollToSongAttempt(song, attempts + 1, 0); });
    else
        m_scrollTarget.reset();
}

} // namespace vesperon

#include "moc_SlideGridView.cpp"
