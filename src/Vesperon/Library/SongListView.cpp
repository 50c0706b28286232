/*
 * Builds the library column: search, buttons and category picker above, the song list in the
 * middle, counts below. Typing and picking write to the LibraryStore, and its signals call the
 * show methods, which read the store afresh. Opening, adding to a playlist, deleting and dropped
 * files leave through the callbacks in m_actions, each skipped while unset. A drag carrying files
 * also puts an outline over the column until it leaves or drops.
 */
#include "SongListView.h"

#include "SongListModel.h"
#include "SongRowDelegate.h"

#include <ServiceKit/Library/DroppedURLs.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <Vesperon/Widgets/ProgramIcons.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Widgets/AppPalette.h>
#include <Vesperon/Widgets/Hairline.h>
#include <Vesperon/Widgets/PaneHeader.h>

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

namespace {

// Drawn over the column while files hover over it; lets clicks through.
class DropOutline : public QWidget {
public:
    explicit DropOutline(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("libraryDropOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Stays hidden until setDropTargeted shows it.
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 3 wide straddles its path by 1.5 on either side, so a path 5.5 from the edge
        // paints from 4 to 7.
        QPen pen(palette().color(QPalette::Highlight), 3);
        painter.setPen(pen);
        // Inside the shape's edge, inset 4 from the column's edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(5.5, 5.5, -5.5, -5.5), 8, 8);
    }
};

QLabel* caption(const QString& text, QWidget* parent, QColor color)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// An empty title gives a button with an icon only. The theme may lack the symbol and yield a null
// icon, so a caller without a title has to provide a replacement, as the add button does.
QToolButton* smallButton(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setIcon(QIcon::fromTheme(symbol));
    button->setToolButtonStyle(title.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(false);
    return button;
}

} // namespace

SongListView::SongListView(LibraryStore& library, const PlaylistStore* playlists, ControlSheets* sheets,
                           QWidget* parent)
    : QWidget(parent), m_library(library), m_playlists(playlists), m_sheets(sheets)
{
    setObjectName(QStringLiteral("songLibraryView"));
    setAcceptDrops(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new PaneHeader(QStringLiteral("곡 라이브러리"),
                                    QIcon::fromTheme(QStringLiteral("music.note.list")), nullptr, this));
    stack->addWidget(buildControls());
    stack->addWidget(new Hairline(Hairline::Orientation::horizontal, this));

    m_model = new SongListModel(m_library, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("songList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SongRowDelegate(m_list));
    // A click opens a song instead of selecting its row; the open one is marked through the
    // model's isOpenRole.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setDragEnabled(true);
    // DragOnly also turns off drops on the list itself, so files dropped over the rows reach the
    // column's own drag handlers.
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    // The view may then measure one row and reuse the size, which holds only while the delegate
    // gives all rows the same height.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Without this policy customContextMenuRequested is not emitted and the row menu below would
    // not open.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setAutoFillBackground(true);
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, QColor(0, 0, 0, 56)); // black at 22 %
    m_list->setPalette(listPalette);
    stack->addWidget(m_list, 1);
    stack->addWidget(new Hairline(Hairline::Orientation::horizontal, this));
    stack->addWidget(buildFooter());

    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { openLibraryItem(m_model->item(index.row())); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Below the last row indexAt gives an invalid index with row -1, for which the model
        // returns nullptr, so no menu opens there.
        const LibraryItemPtr item = m_model->item(m_list->indexAt(at).row());
        if (!item)
            return;
        QMenu* menu = rowMenu(item, this);
        // popup returns at once, so the menu has to live on the heap and delete itself when it
        // closes. The position is in viewport coordinates, hence the viewport in the mapping.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(&m_library, &LibraryStore::filteredItemsChanged, this, &SongListView::showCount);
    connect(&m_library, &LibraryStore::categoriesChanged, this, &SongListView::showCategories);
    connect(&m_library, &LibraryStore::isLoadingChanged, this, &SongListView::showFooter);
    connect(&m_library, &LibraryStore::itemsChanged, this, &SongListView::showFooter);
    connect(&m_library, &LibraryStore::emptyCountChanged, this, &SongListView::showFooter);

    // The outline is created after the column's other widgets, so it lies above them, and it is
    // kept out of the layout.
    m_outline = new DropOutline(this);
    // The signals report only later changes, so the present state is read once by hand. The labels
    // and the picker must exist by now.
    showCategories();
    showCount();
    showFooter();
}

SongListView::~SongListView() = default;

QWidget* SongListView::buildControls()
{
    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("libraryControls"));
    auto* stack = new QVBoxLayout(controls);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(8);

    m_search = new QLineEdit(controls);
    m_search->setObjectName(QStringLiteral("librarySearch"));
    m_search->setPlaceholderText(QStringLiteral("곡 검색 (초성 가능: ㄴㅇㄷㅇ)"));
    m_search->setText(m_library.searchQuery());
    // textEdited is emitted for the user's typing but not for setText, so filling in the stored
    // query above does not write it back.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_library.setSearchQuery(text); });
    stack->addWidget(m_search);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    QToolButton* newSong = smallButton(QStringLiteral("새 곡"), QStringLiteral("list-add"), controls);
    newSong->setObjectName(QStringLiteral("newSongButton"));
    connect(newSong, &QToolButton::clicked, this, [this] {
        if (!m_sheets)
            return;
        // Cleared before the sheet is shown, so a clipboard request left over from elsewhere does
        // not apply to a song started with this button.
        m_sheets->setPastesClipboardIntoNewSong(false);
        m_sheets->setShowsNewSong(true);
    });
    QToolButton* bible = smallButton(QStringLiteral("성경"), QStringLiteral("accessories-dictionary"), controls);
    bible->setObjectName(QStringLiteral("bibleButton"));
    bible->setToolTip(QStringLiteral("구절을 입력해 성경 슬라이드를 만듭니다 (개역한글)"));
    connect(bible, &QToolButton::clicked, this, [this] {
        if (m_sheets)
            m_sheets->setShowsBible(true);
    });
    QToolButton* addFiles = smallButton(QString(), QStringLiteral("document-import"), controls);
    // The desktop's icon theme may have no import symbol: an empty button says nothing.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-import")))
        addFiles->setIcon(ProgramIcons::icon(QStringLiteral("tray.and.arrow.down")));
    addFiles->setObjectName(QStringLiteral("addSongFilesButton"));
    addFiles->setToolTip(QStringLiteral("기존 곡 파일을 라이브러리에 추가"));
    connect(addFiles, &QToolButton::clicked, this, [this] {
        if (m_actions.chooseSongFiles)
            m_actions.chooseSongFiles();
    });
    buttons->addWidget(newSong);
    buttons->addWidget(bible);
    buttons->addWidget(addFiles);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    auto* categoryRow = new QHBoxLayout;
    categoryRow->setSpacing(6);
    m_category = new QComboBox(controls);
    m_category->setObjectName(QStringLiteral("categoryPicker"));
    // activated is emitted only when the user picks an entry, so the clearing and refilling in
    // showCategories cannot change the store's category. Index 0 is "전체 분류" and becomes nullopt,
    // meaning no category filter.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        m_library.setSelectedCategory(index <= 0 ? std::nullopt
                                                 : std::optional<QString>(m_category->itemData(index).toString()));
    });
    m_count = caption(QString(), controls, AppPalette::secondaryText());
    m_count->setObjectName(QStringLiteral("libraryCount"));
    categoryRow->addWidget(m_category);
    categoryRow->addStretch(1);
    categoryRow->addWidget(m_count);
    stack->addLayout(categoryRow);
    return controls;
}

QWidget* SongListView::buildFooter()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("libraryFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);

    // Spinner and text share one container, so showFooter can switch both with a single
    // setVisible.
    m_loading = new QWidget(footer);
    auto* loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(6);
    auto* spinner = new QProgressBar(m_loading);
    spinner->setRange(0, 0); // turns without an end
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 8);
    loadingRow->addWidget(spinner);
    auto* loadingText = caption(QStringLiteral("불러오는 중…"), m_loading, AppPalette::secondaryText());
    loadingText->setObjectName(QStringLiteral("libraryLoading"));
    loadingRow->addWidget(loadingText);

    m_total = caption(QString(), footer, AppPalette::secondaryText());
    m_total->setObjectName(QStringLiteral("libraryTotal"));
    QColor tertiary = AppPalette::secondaryText();
    // Scales the existing alpha instead of replacing it: a secondary colour with alpha 0.5 ends up
    // at 0.3.
    tertiary.setAlphaF(tertiary.alphaF() * 0.6f);
    m_empty = caption(QString(), footer, tertiary);
    m_empty->setObjectName(QStringLiteral("libraryEmptyCount"));
    m_empty->setToolTip(QStringLiteral("가사도 없고 이미지도 찾을 수 없는 문서입니다. 목록에는 그대로 있습니다."));

    row->addWidget(m_loading);
    row->addWidget(m_total);
    row->addWidget(m_empty);
    row->addStretch(1);
    return footer;
}

void SongListView::showCategories()
{
    // Clearing also loses the picker's current entry, so the choice is restored at the end from
    // the store, which holds the real one.
    m_category->clear();
    // Has to be added first: index 0 stands for no category here and in the activated handler.
    m_category->addItem(QStringLiteral("전체 분류"));
    for (const QString& category : m_library.categories())
        m_category->addItem(category, category);
    const std::optional<QString>& selected = m_library.selectedCategory();
    // A chosen category that no longer exists stays chosen and shows nothing.
    if (selected && m_category->findData(*selected) < 0)
        m_category->addItem(*selected, *selected);
    // A selected category is found in any case, because a missing one was just appended. With two
    // categories in the library and a selected third that is gone, the entries are 0 to 3 and
    // index 3 becomes current.
    m_category->setCurrentIndex(selected ? m_category->findData(*selected) : 0);
}

void SongListView::showCount()
{
    // Counts the rows left by search and category; the footer's total counts all items.
    m_count->setText(QString::number(m_library.filteredItems().size()) + QStringLiteral("곡"));
}

void SongListView::showFooter()
{
    const bool loading = m_library.isLoading();
    m_loading->setVisible(loading);
    m_total->setVisible(!loading);
    // A count not known yet is treated as 0, and the label is hidden for both. During loading the
    // spinner takes the place of both numbers.
    const int empty = m_library.emptyCount().value_or(0);
    m_empty->setVisible(!loading && empty >= 1);
    m_total->setText(QStringLiteral("전체 ") + QString::number(m_library.items().size()) + QStringLiteral("곡"));
    m_empty->setText(QStringLiteral("· 내용 없음 ") + QString::number(empty) + QStringLiteral("개"));
}

void SongListView::setOpenID(const std::optional<QString>& id)
{
    m_model->setOpenID(id);
}

// Builds a new menu from the playlists as they are at this moment. The parent owns it, and the
// caller decides whether it goes earlier, as the context menu handler does with WA_DeleteOnClose.
// The item is captured by value, so the actions do not depend on the row it came from.
QMenu* SongListView::rowMenu(const LibraryItemPtr& item, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QList<PlaylistStore::Playlist> playlists =
        m_playlists ? m_playlists->playlists() : QList<PlaylistStore::Playlist>{};
    if (playlists.isEmpty()) {
        // A disabled line tells the user what to do first, in place of an empty submenu.
        menu->addAction(QStringLiteral("플레이리스트를 먼저 만드세요"))->setEnabled(false);
    } else if (playlists.size() == 1) {
        // A single playlist needs no submenu. The lambda copies the id because this reference
        // points into a local list that is gone by the time the action is triggered.
        const PlaylistStore::Playlist& only = playlists.first();
        menu->addAction(QStringLiteral("'") + only.name + QStringLiteral("'에 추가"), this,
                        [this, item, id = only.id] { addToPlaylist(item, id); });
    } else {
        QMenu* submenu = menu->addMenu(QStringLiteral("플레이리스트에 추가"));
        for (const PlaylistStore::Playlist& playlist : playlists)
            submenu->addAction(playlist.name, this, [this, item, id = playlist.id] { addToPlaylist(item, id); });
    }
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("삭제"), this, [this, item] { trashSong(item); });
    // The name sets the deleting action apart from the others for code that looks at object names.
    remove->setObjectName(QStringLiteral("destructive"));
    return menu;
}

void SongListView::openLibraryItem(const LibraryItemPtr& item)
{
    if (!item)
        return;
    // Editing in a text field ends, so the window's shortcuts work again.
    if (QWidget* focus = QApplication::focusWidget(); focus && qobject_cast<QLineEdit*>(focus))
        focus->clearFocus();
    if (m_actions.open)
        m_actions.open(item);
}

void SongListView::addToPlaylist(const LibraryItemPtr& item, const QUuid& playlist)
{
    if (m_actions.addToPlaylist)
        m_actions.addToPlaylist(item, playlist);
}

void SongListView::trashSong(const LibraryItemPtr& item)
{
    // The tests run left to right, so deleteSong is called only with an item and a callback
    // present. If it returns false, the song stays in the library and the slide selection is left
    // alone.
    if (!item || !m_actions.deleteSong || !m_actions.deleteSong(item))
        return;
    // Comes after deleteSong has reported success, so a song whose deletion failed does not vanish
    // from the list.
    m_library.remove(item);
    if (m_actions.clearSlideSelection)
        m_actions.clearSlideSelection();
}

// MARK: dropped files

void SongListView::setDropTargeted(bool targeted)
{
    // A repeated report of the same state changes nothing.
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    m_outline->setVisible(targeted);
    // Raised each time, since a sibling created or raised in the meantime would otherwise cover
    // it.
    if (targeted)
        m_outline->raise();
}

void SongListView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without URLs is left unaccepted, so no outline appears and the column gets no move
    // events for it.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void SongListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SongListView::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTargeted(false);
}

void SongListView::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the outline has to be taken down here too.
    setDropTargeted(false);
    event->acceptProposedAction();
    // The URLs arrive through a callback, and acceptDroppedFiles is looked up when they do, not at
    // the moment of the drop.
    DroppedURLs::collect(DroppedURLs::providers(*event->mimeData()), this, [this](const QList<QUrl>& urls) {
        if (m_actions.acceptDroppedFiles)
            m_actions.acceptDroppedFiles(urls);
    });
}

void SongListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the outline, so it has to be fitted to the column by hand at each resize.
    m_outline->setGeometry(rect());
}

} // namespace vesperon

#include "moc_SongListView.cpp"
