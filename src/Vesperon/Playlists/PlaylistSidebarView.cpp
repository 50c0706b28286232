/*
 * Shows the store's selected playlist as a column of rows and turns clicks, drags, menus, name
 * dialogs and dropped files into calls on the store. Edits do not touch the rows directly: the
 * store's signals lead to showPlaylists and showBody, which compares the playlist with the copy in
 * m_shown and rebuilds the rows if it differs. Changes of selection, open song or landed row
 * merely re-mark the existing rows through markRows. A click opens an entry in two steps, noted at
 * the press and carried out at the release, so that a drag in between can cancel it.
 */
#include "PlaylistSidebarView.h"

#include "PlaylistRowView.h"

#include <Vesperon/Widgets/AppPalette.h>
#include <Vesperon/Widgets/ClickCatcher.h>
#include <Vesperon/Widgets/Hairline.h>
#include <Vesperon/Widgets/PaneHeader.h>
#include <Vesperon/Widgets/PanelSlot.h>
#include <Vesperon/Widgets/StatusSymbol.h>

#include <Platform/Storage/FileReveal.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistSelection.h>
#include <ServiceKit/SlideGrid/PanelReorder.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Values/MediaCue.h>

#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

namespace {

constexpr int calloutPx = 16;
constexpr int captionPx = 12;

// An invalid `colour`, the default, leaves the text in the palette's own colour.
QLabel* label(const QString& text, int px, QWidget* parent, const QColor& colour = {})
{
    auto* made = new QLabel(text, parent);
    QFont font = made->font();
    font.setPixelSize(px);
    made->setFont(font);
    if (colour.isValid()) {
        QPalette palette = made->palette();
        palette.setColor(QPalette::WindowText, colour);
        made->setPalette(palette);
    }
    return made;
}

QColor tertiaryText()
{
    return AppPalette::secondaryText().darker(130);
}

// Shows `fallback` as text where the desktop's icon theme lacks the icon, so the button is not
// blank there.
QToolButton* symbolButton(const QString& themeIcon, const QString& fallback, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    const QIcon icon = QIcon::fromTheme(themeIcon);
    if (icon.isNull())
        button->setText(fallback);
    else
        button->setIcon(icon);
    button->setToolTip(help);
    button->setAutoRaise(true);
    return button;
}

// Spaces and tabs at both ends; line breaks stay, as the name field keeps them.
QString trimmedName(const QString& name)
{
    // Separator_Space also covers no-break and ideographic spaces. A tab, a space, "주일 1부" and a
    // space make 8 characters: start stops at 2, end at 7, and the 5 between are kept. For an
    // all-blank name start reaches end and the result is empty.
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && blank(name.at(start)))
        ++start;
    while (end > start && blank(name.at(end - 1)))
        --end;
    return name.mid(start, end - start);
}

// The drop outline over the entry list; it takes no clicks.
class DropOutline : public QWidget {
public:
    explicit DropOutline(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // No background is filled, so the rows stay visible inside the outline.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        // The pen is 3 px wide and centred on the path, so the extra 1.5 puts the stroke's outer
        // edge 4 px inside the list.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4 + 1.5, 4 + 1.5, -4 - 1.5, -4 - 1.5), 6, 6);
    }
};

} // namespace

// The store and the selection are not owned and must outlive the view. The header row, the body
// and the status line are built before the first showPlaylists and showBody, which write to
// widgets from all three.
PlaylistSidebarView::PlaylistSidebarView(PlaylistStore& store, const LibraryStore& library,
                                         PlaylistSelection& selection, QWidget* parent)
    : QWidget(parent), m_store(store), m_library(library), m_selection(selection), m_reorder(new PanelReorder(0, this))
{
    setObjectName(QStringLiteral("playlistSidebarView"));
    setAcceptDrops(true);
    onReveal = [](const QString& path) { FileReveal::show(path); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        new PaneHeader(QStringLiteral("플레이리스트"), QIcon::fromTheme(QStringLiteral("view-list")), nullptr, this));
    column->addWidget(buildHeaderRow());
    column->addWidget(new Hairline(Hairline::Orientation::horizontal, this));

    // Three pages: no playlists at all, none selected, and the rows. showBody picks one.
    m_body = new QStackedWidget(this);
    m_emptyState = buildEmptyState();
    m_body->addWidget(m_emptyState);
    m_choose = new QWidget(m_body);
    auto* chooseLayout = new QVBoxLayout(m_choose);
    QLabel* choose = label(QStringLiteral("플레이리스트를 고르세요"), calloutPx, m_choose, AppPalette::secondaryText());
    choose->setAlignment(Qt::AlignCenter);
    chooseLayout->addWidget(choose);
    m_body->addWidget(m_choose);

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("playlistRows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsColumn = new QWidget(scroll);
    m_rowsColumn->setObjectName(QStringLiteral("playlistRowsColumn"));
    m_rowsLayout = new QVBoxLayout(m_rowsColumn);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // The stretch packs the rows to the top. rebuildRows inserts in front of it, so it stays last.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_rowsColumn);
    m_list = scroll;
    m_body->addWidget(m_list);
    // A child of the scroll area itself, not of the rows column, so it stays in place while the
    // rows scroll.
    m_dropOutline = new DropOutline(m_list);
    m_dropOutline->hide();
    column->addWidget(m_body, 1);

    column->addWidget(new Hairline(Hairline::Orientation::horizontal, this));
    column->addWidget(buildStatusLine());

    // A new set of playlists and a new selection both touch the picker and the body, so both
    // signals refresh the two.
    connect(&m_store, &PlaylistStore::playlistsChanged, this, [this] {
        showPlaylists();
        showBody();
    });
    connect(&m_store, &PlaylistStore::selectedIDChanged, this, [this] {
        showPlaylists();
        showBody();
    });
    connect(&m_store, &PlaylistStore::unreadableChanged, this, &PlaylistSidebarView::showStatus);
    connect(&m_store, &PlaylistStore::saveFailedChanged, this, &PlaylistSidebarView::showStatus);
    // Selection and landing change how rows look, not which rows exist, so they are re-marked and
    // not rebuilt; the row under the pointer stays alive during its press.
    connect(&m_selection, &PlaylistSelection::itemIDsChanged, this, &PlaylistSidebarView::markRows);
    connect(m_reorder, &PanelReorder::landedChanged, this, &PlaylistSidebarView::markRows);
    // The store may hold playlists already, for which no signal will come.
    showPlaylists();
    showBody();
}

PlaylistSidebarView::~PlaylistSidebarView() = default;

QWidget* PlaylistSidebarView::buildHeaderRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);

    m_picker = new QComboBox(row);
    m_picker->setObjectName(QStringLiteral("playlistPicker"));
    // Sizes the picker for 6 characters whatever the playlists are called, so a long name does not
    // widen the pane.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(6);
    // `activated` comes from the user's choice, not from setCurrentIndex, so refreshing the picker
    // does not write back to the store. The first entry carries an empty id, which becomes
    // "nothing selected".
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_picker->itemData(index).toString();
        m_store.setSelectedID(id.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid::fromString(id)));
    });
    layout->addWidget(m_picker, 1);

    QToolButton* add =
        symbolButton(QStringLiteral("list-add"), QStringLiteral("+"), QStringLiteral("새 플레이리스트"), row);
    add->setObjectName(QStringLiteral("newPlaylistButton"));
    connect(add, &QToolButton::clicked, this, &PlaylistSidebarView::startCreating);
    layout->addWidget(add);

    QToolButton* import = symbolButton(QStringLiteral("document-import"), QStringLiteral("↓"),
                                       QStringLiteral("Liturgo에서 예배 순서 가져오기"), row);
    import->setObjectName(QStringLiteral("serviceOrderImportButton"));
    connect(import, &QToolButton::clicked, this, &PlaylistSidebarView::openServiceOrderImport);
    layout->addWidget(import);

    m_menuButton = new QToolButton(row);
    m_menuButton->setObjectName(QStringLiteral("playlistMenuButton"));
    m_menuButton->setText(QStringLiteral("⋯"));
    m_menuButton->setFixedWidth(28);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_menuButton);
    menu->addAction(QStringLiteral("이름 변경…"), this, &PlaylistSidebarView::startRenaming);
    menu->addAction(QStringLiteral("삭제"), this, &PlaylistSidebarView::deleteSelectedPlaylist);
    m_menuButton->setMenu(menu);
    layout->addWidget(m_menuButton);
    return row;
}

QWidget* PlaylistSidebarView::buildEmptyState()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("playlistsEmptyState"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    auto* symbol = new QLabel(page);
    symbol->setPixmap(QIcon::fromTheme(QStringLiteral("view-list")).pixmap(34, 34));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    QLabel* title = label(QStringLiteral("플레이리스트가 없습니다"), calloutPx, page);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel* hint = label(QStringLiteral("예배마다 하나씩 만들어 두고,\n곡과 영상을 순서대로 담으세요."), captionPx,
                         page, AppPalette::secondaryText());
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    auto* create = new QPushButton(QStringLiteral("새 플레이리스트"), page);
    create->setObjectName(QStringLiteral("emptyStateNewPlaylist"));
    connect(create, &QPushButton::clicked, this, &PlaylistSidebarView::startCreating);
    layout->addWidget(create, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// Builds the parts and leaves the counts and the warning empty; showStatus fills them in and
// decides which are visible.
QWidget* PlaylistSidebarView::buildStatusLine()
{
    auto* foot = new QWidget(this);
    auto* lines = new QVBoxLayout(foot);
    lines->setContentsMargins(10, 6, 10, 6);
    lines->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_hint = label(QStringLiteral("곡과 영상을 끌어다 놓으세요"), captionPx, foot, tertiaryText());
    m_hint->setObjectName(QStringLiteral("dropHint"));
    row->addWidget(m_hint);
    m_count = label(QString(), captionPx, foot, AppPalette::secondaryText());
    m_count->setObjectName(QStringLiteral("entryCount"));
    row->addWidget(m_count);
    m_missing = new QWidget(foot);
    m_missing->setObjectName(QStringLiteral("missingCount"));
    auto* missing = new QHBoxLayout(m_missing);
    missing->setContentsMargins(0, 0, 0, 0);
    missing->setSpacing(3);
    missing->addWidget(
        new StatusSymbol(QStringLiteral("exclamationmark.triangle.fill"), StatusSymbol::orange(), 11, m_missing));
    m_missingText = label(QString(), captionPx, m_missing, StatusSymbol::orange());
    missing->addWidget(m_missingText);
    row->addWidget(m_missing);
    row->addStretch(1);
    lines->addLayout(row);
    m_notSaving = label(QString(), captionPx, foot, StatusSymbol::orange());
    m_notSaving->setObjectName(QStringLiteral("notSavingLine"));
    m_notSaving->setWordWrap(true);
    lines->addWidget(m_notSaving);
    return foot;
}

// Adds up the parts around the body and then `rows` times one row's height. The body is left out
// because its rows can scroll. The column has no margins or spacing, so the plain sum is exact:
// parts of 90 px and three rows of 40 px give 210. isHidden is asked rather than isVisible, which
// would be false for all parts until the window is shown.
int PlaylistSidebarView::heightForRows(int rows) const
{
    // Sizes are the style's only once it has polished the widgets.
    ensurePolished();
    int height = 0;
    for (int i = 0; i < layout()->count(); ++i)
        if (QWidget* part = layout()->itemAt(i)->widget(); part && part != m_body)
            height += part->isHidden() ? 0 : part->sizeHint().expandedTo(part->minimumSize()).height();
    // A row's height does not depend on what it names.
    const PlaylistRowView sample(PlaylistStore::Item{QUuid(), PlaylistStore::Item::Kind::song, QString(),
                                                     QStringLiteral("가"), QStringLiteral("가")},
                                 1);
    // The sample has a note, so its second line is counted; a row with a file and no note hides
    // that line.
    sample.ensurePolished();
    return height + rows * sample.sizeHint().height();
}

QString PlaylistSidebarView::notSavingText(bool unreadable, bool saveFailed)
{
    // An unreadable file is reported ahead of a failed save. The empty text tells showStatus to
    // hide the line.
    if (unreadable)
        return QStringLiteral("플레이리스트 파일을 읽을 수 없어 변경 내용이 저장되지 않습니다.");
    if (saveFailed)
        return QStringLiteral("플레이리스트를 저장하지 못했습니다. 변경 내용이 저장되지 않고 있습니다.");
    return {};
}

void PlaylistSidebarView::showPlaylists()
{
    // Clearing and refilling the picker moves its current index; the blocker keeps those steps
    // from being signalled.
    const QSignalBlocker quiet(m_picker);
    m_picker->clear();
    m_picker->addItem(QStringLiteral("선택 안 함"), QString());
    // 0 is the "선택 안 함" entry and remains if no playlist matches the selected id. If the second
    // playlist is selected, the picker holds 3 entries once it is added, so its index is 2.
    int current = 0;
    for (const PlaylistStore::Playlist& playlist : m_store.playlists()) {
        // The id travels as item data and is parsed again in the picker's handler, so playlists
        // with equal names stay apart.
        m_picker->addItem(playlist.name, playlist.id.toString(QUuid::WithoutBraces));
        if (current == 0 && m_store.selectedID() == playlist.id)
            current = m_picker->count() - 1;
    }
    m_picker->setCurrentIndex(current);
    m_picker->setEnabled(!m_store.playlists().isEmpty());
    m_menuButton->setEnabled(m_store.selectedPlaylist().has_value());
}

// Chooses the page, then rebuilds the rows if the selected playlist differs from the copy they
// were built from. A change to some other playlist therefore leaves the rows alone.
void PlaylistSidebarView::showBody()
{
    const std::optional<PlaylistStore::Playlist> playlist = m_store.selectedPlaylist();
    if (m_store.playlists().isEmpty())
        m_body->setCurrentWidget(m_emptyState);
    else if (!playlist)
        m_body->setCurrentWidget(m_choose);
    else
        m_body->setCurrentWidget(m_list);
    // A selection can end while files are being dragged over the pane; the outline must not stay
    // behind.
    if (!playlist)
        setDropTargeted(false);
    if (playlist != m_shown) {
        m_shown = playlist;
        rebuildRows();
    }
    // Needed although markRows ends in showStatus too: without a rebuild, or with no playlist to
    // show, markRows is not reached from here.
    showStatus();
}

void PlaylistSidebarView::rebuildRows()
{
    // The row under the pointer may be in the middle of its own event (a drop
    // that moved it): old rows leave the layout now and are deleted later.
    for (PanelSlot* slot : std::as_const(m_slots)) {
        m_rowsLayout->removeWidget(slot);
        slot->hide();
        slot->deleteLater();
    }
    // Emptied before the new rows are made, so that rows() does not return old ones waiting for
    // deletion.
    m_slots.clear();
    if (!m_shown)
        return;
    for (qsizetype i = 0; i < m_shown->items.size(); ++i) {
        const PlaylistStore::Item& item = m_shown->items.at(i);
        auto* row = new PlaylistRowView(item, int(i + 1));
        // The slot's key is the id without braces. rowMoved and markRows must write ids the same
        // way, or a drag and its landed mark would not find their row.
        auto* slot = new PanelSlot(item.id.toString(QUuid::WithoutBraces), m_reorder, row, m_rowsColumn);
        m_rowsLayout->insertWidget(int(i), slot);
        m_slots.append(slot);
        ClickCatcher* catcher = row->catcher();
        // The filter lets eventFilter see the release, which completes what the press in
        // rowPressed began.
        catcher->installEventFilter(this);
        catcher->onClick = [this, row](int, Qt::KeyboardModifiers modifiers) { rowPressed(row, modifiers); };
        // The id, and the item below, are captured by value: m_shown may be replaced while an old
        // row still lives.
        catcher->onMove = [this, id = item.id](QPointF, bool ended) { rowMoved(id, ended); };
        row->onMenu = [this, item](QPoint at) { showRowMenu(item, at); };
    }
    markRows();
}

QList<PlaylistRowView*> PlaylistSidebarView::rows() const
{
    QList<PlaylistRowView*> rows;
    // The cast holds because rebuildRows puts a PlaylistRowView into each slot it adds to m_slots.
    for (PanelSlot* slot : m_slots)
        rows.append(static_cast<PlaylistRowView*>(slot->content()));
    return rows;
}

// An empty `path` means no song is open, and no row is then marked as open.
void PlaylistSidebarView::setOpenPath(const std::optional<QString>& path)
{
    if (path == m_openPath)
        return;
    m_openPath = path;
    markRows();
}

// Works out all marks afresh from the disk, the open path, the selection and the reorder. Since
// setMarks ignores equal marks, calling this too often costs file checks but no repaints.
void PlaylistSidebarView::markRows()
{
    for (PlaylistRowView* row : rows()) {
        const PlaylistStore::Item& item = row->item();
        PlaylistRowView::Marks marks;
        // Asked again at each pass, so a file deleted or restored meanwhile shows at the next one.
        marks.isMissing = !PlaylistStore::fileExists(item.path);
        // The kind is checked as well as the path, so a media entry is not marked as the open
        // song. Two song entries for the same file are both marked.
        marks.isOpen = item.kind == PlaylistStore::Item::Kind::song && m_openPath &&
                       PlaylistStore::sameText(*m_openPath, item.path);
        marks.isSelected = m_selection.itemIDs().contains(item.id);
        marks.isLanded = m_reorder->landed() == item.id.toString(QUuid::WithoutBraces);
        row->setMarks(marks);
    }
    showStatus();
}

// Reads m_shown, so it must run after showBody has replaced that copy. The drop hint and the entry
// count take turns, depending on whether a playlist is shown.
void PlaylistSidebarView::showStatus()
{
    const std::optional<PlaylistStore::Playlist>& playlist = m_shown;
    m_hint->setVisible(!playlist);
    m_count->setVisible(playlist.has_value());
    // Five entries of which two have lost their file read "5개" and "2개 없음"; at zero the warning is
    // hidden.
    int missing = 0;
    if (playlist) {
        m_count->setText(QString::number(playlist->items.size()) + QStringLiteral("개"));
        for (const PlaylistStore::Item& item : playlist->items)
            if (!PlaylistStore::fileExists(item.path))
                ++missing;
    }
    m_missingText->setText(QString::number(missing) + QStringLiteral("개 없음"));
    m_missing->setVisible(missing > 0);
    const QString notSaving = notSavingText(m_store.isUnreadable(), m_store.lastSaveFailed());
    m_notSaving->setText(notSaving);
    m_notSaving->setVisible(!notSaving.isEmpty());
}

void PlaylistSidebarView::rowPressed(PlaylistRowView* row, Qt::KeyboardModifiers modifiers)
{
    if (!m_shown)
        return;
    // The ids in the order shown, which the selection gets along with the pressed id and the
    // modifiers.
    QList<QUuid> order;
    for (const PlaylistStore::Item& item : m_shown->items)
        order.append(item.id);
    const bool plain = m_selection.select(row->item().id, modifiers, order);
    if (onSelect)
        onSelect();
    // Opened at the release, so that a press that becomes a drag opens nothing.
    m_pendingOpen = plain && PlaylistStore::fileExists(row->item().path) ? row : nullptr;
}

// Second half of a click: opens the entry if this row is still pending and its catcher reports no
// drag.
void PlaylistSidebarView::rowReleased(PlaylistRowView* row)
{
    if (m_pendingOpen != row)
        return;
    // Cleared before onOpen runs, so one press opens at most once.
    m_pendingOpen = nullptr;
    if (!row->catcher()->isMoving() && onOpen)
        onOpen(row->item());
}

// Gets each step of a drag and its end. The first step starts the reorder with the current order
// and row frames, later ones move the gap, and the end writes the new position to the store.
void PlaylistSidebarView::rowMoved(const QUuid& itemID, bool ended)
{
    if (!m_shown)
        return;
    const QString id = itemID.toString(QUuid::WithoutBraces);
    QStringList order;
    for (const PlaylistStore::Item& item : m_shown->items)
        order.append(item.id.toString(QUuid::WithoutBraces));
    if (!ended) {
        // The press has become a drag, so the release must not open the entry.
        m_pendingOpen = nullptr;
        if (!m_reorder->dragging())
            m_reorder->begin(id, order, PanelSlot::frames(m_rowsColumn));
        if (const std::optional<int> gap = m_reorder->track())
            m_reorder->moveGap(*gap);
        return;
    }
    // An end without a started drag has nothing to store.
    if (!m_reorder->dragging())
        return;
    const QUuid playlistID = m_shown->id;
    const std::optional<QStringList> newOrder = m_reorder->end();
    if (newOrder) {
        const qsizetype to = newOrder->indexOf(id);
        const qsizetype from = order.indexOf(id);
        // The target is passed as a gap in the old order, which still counts the moved entry.
        // Moving A in A B C D to B C A D gives from 0 and to 2, so 3 is passed, the gap before D.
        // Moving D to A D B C gives from 3 and to 1, and 1 is passed as it is.
        m_store.moveItem(itemID, playlistID, int(from < to ? to + 1 : to));
    }
    // Queued, so offsets left over from the drag are cleared after the current event, when the
    // store has had its new order. With `this` as context the call is dropped if the view is
    // destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_reorder->offsets().isEmpty())
                m_reorder->setOffsets({});
        },
        Qt::QueuedConnection);
}

// Builds the menu without showing it; `parent` owns it.
QMenu* PlaylistSidebarView::rowMenu(const PlaylistStore::Item& item, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("열기"), this, [this, item] {
        if (onOpen)
            onOpen(item);
    });
    menu->addSeparator();
    // The playlist and the chosen ids are copied now, so the actions apply to what was selected
    // when the menu was made, even if that changes while it is open.
    const QUuid playlistID = m_shown ? m_shown->id : QUuid();
    const QSet<QUuid> chosen = m_selection.itemIDs();
    // Removes the whole selection if the clicked entry belongs to it. With A and B selected, a
    // click on A offers to remove 2, while a click on C removes C alone.
    if (chosen.contains(item.id) && chosen.size() > 1) {
        menu->addAction(QStringLiteral("선택한 ") + QString::number(chosen.size()) + QStringLiteral("개 제거"), this,
                        [this, chosen, playlistID] {
                            m_store.removeItems(chosen, playlistID);
                            // The removed ids must not stay selected.
                            m_selection.selectOnly(std::nullopt);
                        });
    } else {
        menu->addAction(QStringLiteral("목록에서 제거"), this,
                        [this, id = item.id, playlistID] { m_store.removeItem(id, playlistID); });
    }
    menu->addAction(QStringLiteral("파일 관리자에서 보기"), this, [this, path = item.path] {
        if (onReveal)
            onReveal(path);
    });
    return menu;
}

void PlaylistSidebarView::showRowMenu(const PlaylistStore::Item& item, QPoint globalPosition)
{
    QMenu* menu = rowMenu(item, this);
    // popup returns at once, so the menu has to outlive this call and delete itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

QString PlaylistSidebarView::newName() const
{
    return m_nameField ? m_nameField->text() : QString();
}

// Without an open name dialog there is no field, and the call does nothing.
void PlaylistSidebarView::setNewName(const QString& name)
{
    if (m_nameField)
        m_nameField->setText(name);
}

// Opens the dialog shared by creating and renaming and returns at once. The caller connects to
// `finished` afterwards, which is early enough because the user can answer only once control is
// back in the event loop.
void PlaylistSidebarView::openNameDialog(const QString& title, const QString& placeholder, const QString& commit)
{
    // Rejecting runs the old dialog's `finished` handler at once, which clears m_nameField. It has
    // to come before the new field is stored there.
    if (m_nameDialog)
        m_nameDialog->reject();
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("playlistNameDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label(title, 14, dialog));
    m_nameField = new QLineEdit(dialog);
    m_nameField->setPlaceholderText(placeholder);
    layout->addWidget(m_nameField);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"), dialog);
    auto* confirm = new QPushButton(commit, dialog);
    // Return in the name field then confirms.
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    m_nameDialog = dialog;
    dialog->open();
}

void PlaylistSidebarView::startCreating()
{
    m_isCreating = true;
    m_renamingID.reset();
    openNameDialog(QStringLiteral("새 플레이리스트"), QStringLiteral("이름 (예: 주일 1부)"), QStringLiteral("만들기"));
    // The name is committed while m_nameField still points to the field. The pointer is then
    // dropped because the dialog deletes itself.
    connect(m_nameDialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            commitCreate();
        m_isCreating = false;
        m_nameField = nullptr;
    });
}

// A name of nothing but blanks creates no playlist, though the dialog closes all the same.
void PlaylistSidebarView::commitCreate()
{
    const QString name = trimmedName(newName());
    if (!name.isEmpty())
        m_store.create(name);
    setNewName(QString());
}

void PlaylistSidebarView::startRenaming()
{
    if (!m_store.selectedID())
        return;
    const std::optional<PlaylistStore::Playlist> playlist = m_store.selectedPlaylist();
    openNameDialog(QStringLiteral("이름 변경"), QStringLiteral("이름"), QStringLiteral("변경"));
    // Set after openNameDialog, because closing an earlier rename dialog in there resets
    // m_renamingID.
    m_isCreating = false;
    // Keeps the id from the start, so the new name goes to this playlist even if another is
    // selected before the dialog is confirmed.
    m_renamingID = m_store.selectedID();
    setNewName(playlist ? playlist->name : QString());
    connect(m_nameDialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            commitRename();
        m_renamingID.reset();
        m_nameField = nullptr;
    });
}

void PlaylistSidebarView::commitRename()
{
    if (m_renamingID) {
        const QString name = trimmedName(newName());
        // A blank name leaves the old one in place.
        if (!name.isEmpty())
            m_store.rename(*m_renamingID, name);
    }
    m_renamingID.reset();
}

// Does nothing without a selection. The picker and the rows follow from the store's signals, not
// from here.
void PlaylistSidebarView::deleteSelectedPlaylist()
{
    if (const std::optional<QUuid> id = m_store.selectedID())
        m_store.deletePlaylist(*id);
}

void PlaylistSidebarView::openServiceOrderImport()
{
    // One sheet at a time: a second click brings the open one forward.
    if (m_importSheet) {
        m_importSheet->raise();
        return;
    }
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("serviceOrderImportSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = makeServiceOrderImport ? makeServiceOrderImport(sheet) : nullptr;
    if (!content) {
        // TODO(#42): the service-order import sheet.
        content = new QWidget(sheet);
        content->setObjectName(QStringLiteral("serviceOrderImportPlaceholder"));
        content->setMinimumSize(480, 320);
    }
    layout->addWidget(content);
    m_importSheet = sheet;
    sheet->open();
}

// Takes the title of the first library song with the same path. A file the library does not know
// is named after itself without its last suffix, so "song.v2.txt" becomes "song.v2".
QString PlaylistSidebarView::songTitle(const QUrl& url) const
{
    const QString path = url.toLocalFile();
    for (const LibraryItemPtr& item : m_library.items())
        if (PlaylistStore::sameText(item->info.url.toLocalFile(), path))
            return item->info.title;
    return QFileInfo(path).completeBaseName();
}

// Turns dropped URLs into entries in the order given. Remote URLs, folders and files of neither
// kind are left out without a message: a folder, a song and a video give two entries. Each entry
// gets a new id, so the same file dropped twice makes two separate entries.
QList<PlaylistStore::Item> PlaylistSidebarView::droppedEntries(const QList<QUrl>& urls) const
{
    QList<PlaylistStore::Item> entries;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir())
            continue;
        const QString path = url.toLocalFile();
        // Asked first, so a file that both checks accept becomes a song.
        if (SongLoader::isSongFile(url))
            entries.append({QUuid::createUuid(), PlaylistStore::Item::Kind::song, path, songTitle(url), {}});
        else if (MediaCue::isSupported(url))
            entries.append(
                {QUuid::createUuid(), PlaylistStore::Item::Kind::media, path, QFileInfo(path).completeBaseName(), {}});
    }
    return entries;
}

// Appends one by one, which keeps the dropped order, and returns false if no URL gave an entry.
bool PlaylistSidebarView::addDroppedFiles(const QList<QUrl>& urls, const QUuid& playlistID)
{
    const QList<PlaylistStore::Item> entries = droppedEntries(urls);
    for (const PlaylistStore::Item& entry : entries)
        m_store.append(entry, playlistID);
    return !entries.isEmpty();
}

// Needs a selected playlist and at least one usable file. The entries built for the test are
// thrown away; dropEvent makes its own.
bool PlaylistSidebarView::acceptsDrop(const QMimeData* data) const
{
    return data && m_store.selectedPlaylist() && !droppedEntries(data->urls()).isEmpty();
}

void PlaylistSidebarView::setDropTargeted(bool targeted)
{
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    // The outline is in no layout, so it takes the list's current size whenever the state changes.
    m_dropOutline->setGeometry(m_list->rect());
    m_dropOutline->setVisible(targeted && m_body->currentWidget() == m_list);
    m_dropOutline->raise();
}

void PlaylistSidebarView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // Without acceptance here Qt sends the pane no move or drop events for this drag.
    event->acceptProposedAction();
    setDropTargeted(true);
}

// Checked again at each move, since the selected playlist may have gone since the drag entered.
void PlaylistSidebarView::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PlaylistSidebarView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void PlaylistSidebarView::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the outline is taken down here.
    setDropTargeted(false);
    const std::optional<PlaylistStore::Playlist> playlist = m_store.selectedPlaylist();
    // The dragged order is kept: a drop's local file URLs are all known now.
    if (!playlist || !addDroppedFiles(event->mimeData()->urls(), playlist->id)) {
        // Tells the drag's source that nothing was taken.
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

// Passes a left release on a row's catcher to rowReleased. The filter runs before the catcher
// handles the event, so isMoving still speaks of the gesture now ending. The event is not consumed
// here, and the catcher gets its release as usual.
bool PlaylistSidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (auto* catcher = qobject_cast<ClickCatcher*>(watched))
            if (auto* row = qobject_cast<PlaylistRowView*>(catcher->parentWidget()))
                rowReleased(row);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesperon

#include "moc_PlaylistSidebarView.cpp"
