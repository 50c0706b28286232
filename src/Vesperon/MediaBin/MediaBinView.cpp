/*
 * Builds the media bin's window part and ties it to a MediaBinState, which holds what is shown.
 * Clicks, menus and drops call the state; its stateChanged and itemsChanged signals then run
 * refresh(), which sets the widgets from the state again, while refreshSources() rebuilds the left
 * list when folders or playlists change. The grid and the audio list share one MediaBinItemModel.
 * A reorder starts in ItemsView::startDrag(), and drags over the content come through
 * eventFilter() to handleDrop(). The pages added in buildMainArea() must keep the order that
 * refresh() expects.
 */
#include "MediaBinView.h"

#include "MediaBinItemModel.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/Thumbnails/ThumbnailCache.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <OutputKit/Capture/WindowCapture.h>
#include <Platform/Storage/FileReveal.h>
#include <Vesperon/Settings/SettingsIcons.h>
#include <Vesperon/Widgets/FileDialogs.h>
#include <ServiceKit/Library/DroppedURLs.h>
#include <ServiceKit/MediaBin/MediaBinState.h>
#include <ServiceKit/MediaBin/MediaBinTexts.h>
#include <Vesperon/Cards/CaptureCell.h>
#include <Vesperon/Cards/WebPageCell.h>

#include <QActionGroup>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesperon {

namespace {

// A source list row carries one of these roles, and the click and menu handlers tell the kinds of
// row apart by which one holds data. Headings carry none.
constexpr int kSourceRole = Qt::UserRole + 10;
constexpr int kPlaylistRole = Qt::UserRole + 11;
constexpr int kNewPlaylistRole = Qt::UserRole + 12;

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

// One grid cell: the picture (or the music symbol), the on-air or selection
// border, the play mark and duration of a video, and the name below.
class MediaCellDelegate : public QStyledItemDelegate {
public:
    MediaCellDelegate(MediaBinState& state, MediaBinItemModel& model, ThumbnailCache& thumbnails, QObject* parent)
        : QStyledItemDelegate(parent), m_state(state), m_model(model), m_thumbnails(thumbnails)
    {
    }

    // Tall enough for the name's whole line below the picture: a fixed height
    // cut the Korean names' glyphs off at their feet.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The sum mirrors paint(): inset 4, picture 88, gap 5, name line, inset 4. A name line of
        // 15 pixels gives 116. The width of 164 less the side insets of 6 leaves a picture 152
        // wide. Change the numbers in both places.
        return {164, 4 + 88 + 5 + QFontMetrics(nameFont(option)).height() + 4};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const std::optional<MediaItem> item = m_model.item(index);
        if (!item)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The opacity holds for everything drawn after it, so the whole cell being carried is
        // faded; restore() at the end keeps it from reaching the next cell.
        if (m_state.mediaDrag().carriedID() == item->id)
            painter->setOpacity(0.35);
        const QRectF cell = QRectF(option.rect).adjusted(6, 4, -6, -4);
        const QRectF picture(cell.left(), cell.top(), cell.width(), 88);
        QPainterPath clip;
        clip.addRoundedRect(picture, 5, 5);
        painter->fillPath(clip, Qt::black);
        painter->setPen(Qt::white);
        // Music is settled first, so no thumbnail is asked for it. For the rest a null image means
        // there is none yet, and the dots stand in until thumbnailStored repaints the grid.
        if (item->kind == MediaCue::Kind::audio) {
            painter->drawText(picture, Qt::AlignCenter, QStringLiteral("♪"));
        } else if (const QImage image = m_thumbnails.thumbnail(*item); !image.isNull()) {
            painter->setClipPath(clip);
            // The image is scaled to cover the picture, not to fit inside it, and centred. A 1920
            // by 1080 image in a 152 by 88 picture becomes about 156.4 by 88, and the clip cuts
            // some 2.2 off at each side.
            const QSizeF scaled = QSizeF(image.size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
            painter->drawImage(QRectF(picture.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled),
                               image);
            // The clip has to go before the name is drawn, which lies below the picture and would
            // otherwise vanish.
            painter->setClipping(false);
        } else {
            painter->drawText(picture, Qt::AlignCenter, QStringLiteral("…"));
        }
        if (item->kind == MediaCue::Kind::video) {
            const QRectF bar = picture.adjusted(5, 5, -5, -5);
            painter->drawText(bar, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("▶"));
            // Painting repeats often, so a read is started just when the key is neither being read
            // nor known to fail. The result is not used here: durationRead repaints the grid, and
            // this branch then finds the known value.
            if (const std::optional<double> seconds = m_state.durations().knownDuration(*item)) {
                QFont small = painter->font();
                small.setPixelSize(9);
                small.setWeight(QFont::DemiBold);
                painter->setFont(small);
                painter->drawText(bar, Qt::AlignRight | Qt::AlignBottom, MediaItem::timecode(*seconds));
            } else if (const QString key = item->cacheKey();
                       !m_state.durations().unreadable().contains(key) && !m_state.durations().isReading(key)) {
                m_state.durations().duration(*item, &m_model, [](std::optional<double>) {});
            }
        }
        const std::optional<MediaCue> onAir = m_state.live().mediaOnAir();
        // On air is matched by URL, since the cue is compared with an item of another type;
        // selection is matched by id. Two items with the same URL would both get the on-air
        // border.
        const bool isOnAir = onAir && onAir->url == item->url;
        const bool isSelected = m_state.selection() && m_state.selection()->id == item->id;
        // The on-air mark wins over the selection: the operator must see what the audience sees.
        const QPen border = isOnAir      ? QPen(QColor(52, 199, 89), 3)
                            : isSelected ? QPen(option.palette.highlight().color(), 2)
                                         : QPen(QColor(128, 128, 128, 77), 1);
        painter->setPen(border);
        // A pen draws half its width to either side of the line, so the frame moves in by that
        // half: 1.5 for the on-air pen of 3. The border then stays inside the picture.
        const qreal inset = border.widthF() / 2;
        painter->drawRoundedRect(picture.adjusted(inset, inset, -inset, -inset), 5, 5);
        painter->setPen(option.palette.text().color());
        const QFont name = nameFont(option);
        painter->setFont(name);
        // What remains below the gap is the line height that sizeHint() added. A name too wide
        // loses its middle, so its beginning and its ending stay readable.
        const QRectF nameBox(cell.left(), picture.bottom() + 5, cell.width(), cell.bottom() - picture.bottom() - 5);
        painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignTop,
                          QFontMetrics(name).elidedText(item->name, Qt::ElideMiddle, int(nameBox.width())));
        painter->restore();
    }

private:
    static QFont nameFont(const QStyleOptionViewItem& option)
    {
        QFont name = option.font;
        name.setPixelSize(11);
        return name;
    }

    MediaBinState& m_state;
    MediaBinItemModel& m_model;
    ThumbnailCache& m_thumbnails;
};

// Starts the bin's reorder drag with the item's file URL as the payload, so
// the file may also be dropped outside; the end of QDrag::exec tells the
// drag that the button is up.
template <typename Base> class ItemsView : public Base {
public:
    ItemsView(MediaBinState& state, MediaBinItemModel& model, QWidget* parent)
        : Base(parent), m_state(state), m_model(model)
    {
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        // The base class depends on the template parameter, so its members are found only through
        // this->. The item is a copy and stays valid if the model is reset while the drag runs.
        const std::optional<MediaItem> item = m_model.item(this->currentIndex());
        if (!item)
            return;
        // QDrag::exec() does not return until the drag is over, and both the faded cell and the
        // drop handling read this drag object meanwhile, so the id must be set before it.
        m_state.mediaDrag().begin(item->id);
        // Neither object is deleted here: the drag takes over the mime data, and Qt disposes of
        // the drag once it has ended.
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls({item->url});
        drag->setMimeData(mime);
        // The result is left unused on purpose of the reorder, which is committed by the drop
        // side; noteReleased() must follow however the drag ended, or the item would stay marked
        // as carried.
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        m_state.mediaDrag().noteReleased();
    }

private:
    MediaBinState& m_state;
    MediaBinItemModel& m_model;
};

} // namespace

// The state is made in the initializer list because the model and the builder methods called below
// already use it. A null capture falls back to the shared one.
MediaBinView::MediaBinView(MediaLibrary& media, LiveController& live, ThumbnailCache& thumbnails,
                           AudioDetails& audioDetails, MediaPlaylists& playlists, WindowCapture* capture,
                           QWidget* parent)
    : QWidget(parent)
    , m_state(std::make_unique<MediaBinState>(media, live, playlists))
    , m_thumbnails(thumbnails)
    , m_audioDetails(audioDetails)
    , m_capture(capture ? *capture : WindowCapture::shared())
{
    setObjectName(QStringLiteral("mediaBinView"));
    setMinimumHeight(190);
    m_model = new MediaBinItemModel(*m_state, audioDetails, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSourceColumn());

    // Must exist before buildToolbar() and buildMainArea(), which use it as the parent. It accepts
    // drops itself, so files can also be let go over the toolbar, the bands or a notice page,
    // where no item view lies under the pointer.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("mediaBinContent"));
    m_content->setAcceptDrops(true);
    m_content->installEventFilter(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(buildMainArea(), 1);

    m_importBand = new QWidget(m_content);
    auto* importRow = new QHBoxLayout(m_importBand);
    importRow->setContentsMargins(10, 6, 10, 6);
    importRow->setSpacing(6);
    auto* busy = new QProgressBar(m_importBand);
    // A range from 0 to 0 makes the bar show a running busy mark instead of a percentage, as the
    // bar is given no progress to show.
    busy->setRange(0, 0);
    busy->setMaximumSize(60, 10);
    importRow->addWidget(busy);
    m_importText = caption(QString(), m_importBand);
    importRow->addWidget(m_importText, 1);
    column->addWidget(m_importBand);

    m_summaryBand = new QWidget(m_content);
    m_summaryBand->setObjectName(QStringLiteral("summaryBand"));
    auto* summaryColumn = new QVBoxLayout(m_summaryBand);
    summaryColumn->setContentsMargins(10, 6, 10, 6);
    summaryColumn->setSpacing(4);
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(6);
    m_summaryText = caption(QString(), m_summaryBand);
    m_summaryText->setObjectName(QStringLiteral("summaryText"));
    m_summaryText->setWordWrap(true);
    summaryRow->addWidget(m_summaryText, 1);
    // The summary names three of the files left out; the operator who left
    // out more must still learn which and why, so the whole list opens here.
    m_showSkipped = new QToolButton(m_summaryBand);
    m_showSkipped->setObjectName(QStringLiteral("showSkipped"));
    m_showSkipped->setCheckable(true);
    m_showSkipped->setAutoRaise(true);
    summaryRow->addWidget(m_showSkipped);
    auto* close = new QToolButton(m_summaryBand);
    close->setObjectName(QStringLiteral("closeSummary"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    // Clears the summary in the state instead of hiding the band, because refresh() sets the
    // band's visibility from the state and would bring it back.
    connect(close, &QToolButton::clicked, this, [this] { m_state->setImportSummary(std::nullopt); });
    summaryRow->addWidget(close);
    summaryColumn->addLayout(summaryRow);
    m_skippedList = new QListWidget(m_summaryBand);
    m_skippedList->setObjectName(QStringLiteral("skippedFiles"));
    m_skippedList->setSelectionMode(QAbstractItemView::NoSelection);
    m_skippedList->setFocusPolicy(Qt::NoFocus);
    m_skippedList->setMaximumHeight(110);
    m_skippedList->hide();
    summaryColumn->addWidget(m_skippedList);
    // The button's checked state alone opens and closes the list, so refresh() can close it by
    // unchecking the button.
    connect(m_showSkipped, &QToolButton::toggled, m_skippedList, &QWidget::setVisible);
    column->addWidget(m_summaryBand);

    m_statusLine = new QWidget(m_content);
    auto* statusRow = new QHBoxLayout(m_statusLine);
    statusRow->setContentsMargins(10, 7, 10, 7);
    statusRow->setSpacing(8);
    m_count = caption(QString(), m_statusLine);
    m_count->setObjectName(QStringLiteral("shownCount"));
    m_help = caption(QString(), m_statusLine);
    m_help->setObjectName(QStringLiteral("clickHelp"));
    statusRow->addWidget(m_count);
    statusRow->addWidget(m_help);
    statusRow->addStretch(1);
    column->addWidget(m_statusLine);

    m_dropOverlay = new QLabel(QStringLiteral("파일은 저장소로 복사 · 폴더는 연결만"), m_content);
    m_dropOverlay->setObjectName(QStringLiteral("dropOverlay"));
    m_dropOverlay->setAlignment(Qt::AlignCenter);
    m_dropOverlay->setStyleSheet(
        QStringLiteral("QLabel { border: 3px solid palette(highlight); border-radius: 8px; }"));
    // Qt passes over such a widget when it looks for what lies under the pointer. Without this the
    // overlay would cover the grid and take the drag from it as soon as it appeared.
    m_dropOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropOverlay->hide();
    row->addWidget(m_content, 1);

    connect(m_state.get(), &MediaBinState::stateChanged, this, &MediaBinView::refresh);
    connect(m_state.get(), &MediaBinState::itemsChanged, this, &MediaBinView::refresh);
    // The carried item's fading is read at paint time and is not model data, so a change of the
    // carried id needs a repaint of its own.
    connect(&m_state->mediaDrag(), &MediaBinDrag::carriedIDChanged, this, [this] {
        m_grid->viewport()->update();
        m_audio->viewport()->update();
    });
    // The cells drew a placeholder while the image was missing, and this repaint replaces it.
    // update() is overloaded, so qOverload picks the form without arguments.
    connect(&thumbnails, &ThumbnailCache::thumbnailStored, m_grid->viewport(), qOverload<>(&QWidget::update));
    connect(&m_state->durations(), &MediaDurations::durationRead, m_grid->viewport(), qOverload<>(&QWidget::update));
    connect(&live, &LiveController::onAirChanged, m_grid->viewport(), qOverload<>(&QWidget::update));
    connect(&playlists, &MediaPlaylists::playlistsChanged, this, &MediaBinView::refreshSources);
    connect(&playlists, &MediaPlaylists::selectedIDChanged, this, &MediaBinView::refreshSources);
    connect(&media, &MediaLibrary::linkedFoldersChanged, this, &MediaBinView::refreshSources);
    // The first fill comes last: both methods write into widgets that the code above creates.
    refreshSources();
    refresh();
}

MediaBinView::~MediaBinView() = default;

QAbstractItemView* MediaBinView::grid() const
{
    return m_grid;
}

QAbstractItemView* MediaBinView::audioList() const
{
    return m_audio;
}

QWidget* MediaBinView::buildSourceColumn()
{
    auto* column = new QWidget(this);
    column->setFixedWidth(150);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_sources = new QListWidget(column);
    m_sources->setObjectName(QStringLiteral("mediaSources"));
    m_sources->setContextMenuPolicy(Qt::CustomContextMenu);
    // The order of the tests follows the roles: new-playlist row, playlist, then source. A click
    // on a playlist toggles it and leaves the source alone. The store's row holds an empty but
    // valid URL value, so it passes isValid() and is recognised by isEmpty().
    connect(m_sources, &QListWidget::itemClicked, this, [this](QListWidgetItem* row) {
        if (row->data(kNewPlaylistRole).toBool())
            createPlaylist();
        else if (const QVariant playlist = row->data(kPlaylistRole); playlist.isValid())
            m_state->togglePlaylist(playlist.toUuid());
        else if (const QVariant source = row->data(kSourceRole); source.isValid()) {
            const QUrl folder = source.toUrl();
            // Choosing the store again keeps a selected playlist.
            if (folder.isEmpty()) {
                if (m_state->source())
                    m_state->setSource(std::nullopt);
            } else {
                m_state->setSource(folder);
            }
        }
    });
    connect(m_sources, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* row = m_sources->itemAt(at);
        if (!row)
            return;
        // The menu stays empty on the store, the headings and the new-playlist row, and is then
        // not shown. The position is relative to the viewport, hence the viewport's mapToGlobal().
        QMenu menu;
        if (const QVariant playlist = row->data(kPlaylistRole); playlist.isValid()) {
            // The action holds a copy of the id, not the row: refreshSources() deletes the rows
            // when the playlists change, which may happen while the menu is open.
            menu.addAction(QStringLiteral("삭제"), this,
                           [this, id = playlist.toUuid()] { m_state->playlists().remove(id); });
        } else if (const QUrl folder = row->data(kSourceRole).toUrl(); !folder.isEmpty()) {
            menu.addAction(QStringLiteral("연결 해제"), this, [this, folder] { m_state->unlinkFolder(folder); });
            menu.addAction(QStringLiteral("파일 관리자에서 보기"), this,
                           [folder] { FileReveal::show(folder.toLocalFile()); });
        }
        if (!menu.isEmpty())
            menu.exec(m_sources->viewport()->mapToGlobal(at));
    });
    stack->addWidget(m_sources, 1);
    auto* hint = caption(QStringLiteral("폴더를 끌어다 놓으면 복사하지 않고 연결합니다"), column);
    hint->setWordWrap(true);
    hint->setContentsMargins(8, 6, 8, 6);
    stack->addWidget(hint);
    return column;
}

// Throws the rows away and builds them again in a fixed order: store, linked folders, playlists,
// new playlist. The marked rows are worked out from the state, so nothing has to be carried over
// from the old rows.
void MediaBinView::refreshSources()
{
    m_sources->clear();
    const auto header = [this](const QString& text) {
        auto* row = new QListWidgetItem(text, m_sources);
        // Without flags the heading is disabled: it cannot become the current row, and a click on
        // it sends no itemClicked.
        row->setFlags(Qt::NoItemFlags);
    };
    auto* store = new QListWidgetItem(QStringLiteral("저장소"), m_sources);
    store->setData(kSourceRole, QUrl());
    if (!m_state->source())
        m_sources->setCurrentItem(store);
    const QList<QUrl>& folders = m_state->media().linkedFolders();
    if (!folders.isEmpty())
        header(QStringLiteral("연결한 폴더"));
    for (const QUrl& folder : folders) {
        const bool missing = m_state->media().isMissing(folder);
        // fileName() of a URL that ends in a slash is empty, so the slash goes first: a folder
        // path /media/choir/ then shows as "choir".
        auto* row = new QListWidgetItem((missing ? QStringLiteral("⚠ ") : QStringLiteral("📁 ")) +
                                            folder.adjusted(QUrl::StripTrailingSlash).fileName(),
                                        m_sources);
        row->setToolTip(folder.toLocalFile());
        row->setData(kSourceRole, folder);
        if (m_state->source() && *m_state->source() == folder)
            m_sources->setCurrentItem(row);
    }
    header(QStringLiteral("재생목록"));
    for (const MediaPlaylists::Playlist& playlist : m_state->playlists().playlists()) {
        auto* row = new QListWidgetItem(playlist.name + QStringLiteral("  ") + QString::number(playlist.paths.size()),
                                        m_sources);
        row->setData(kPlaylistRole, playlist.id);
        // The current row already marks the source, and a playlist can be selected at the same
        // time, so it is marked by its background instead.
        if (m_state->playlists().selectedID() == playlist.id)
            row->setBackground(palette().highlight().color().lighter(150));
    }
    auto* add = new QListWidgetItem(QStringLiteral("+ 새 목록"), m_sources);
    add->setData(kNewPlaylistRole, true);
}

QWidget* MediaBinView::buildToolbar()
{
    auto* bar = new QWidget(m_content);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("mediaSearch"));
    m_search->setPlaceholderText(QStringLiteral("미디어 검색"));
    m_search->setMaximumWidth(200);
    m_search->setText(m_state->media().searchQuery());
    // textEdited comes from the user's typing alone. With textChanged, the setText() in refresh()
    // would send the query back to the library.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state->media().setSearchQuery(text); });
    row->addWidget(m_search);

    m_tabs = new QButtonGroup(bar);
    auto* tabs = new QWidget(bar);
    tabs->setFixedWidth(320);
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    const QList<std::pair<QString, QString>> choices{
        {"background", "배경"}, {"video", "영상"}, {"image", "이미지"}, {"audio", "음악"}, {"share", "공유"}};
    for (const auto& [word, label] : choices) {
        auto* button = new QToolButton(tabs);
        // The object name is also the key: refresh() checks the button whose name is "tab-"
        // followed by the state's tab choice, so "video" lights up tab-video. Renaming a button
        // here breaks that match.
        button->setObjectName(QStringLiteral("tab-") + word);
        button->setText(label);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_tabs->addButton(button);
        tabRow->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, word = word] { m_state->setTabChoice(word); });
    }
    row->addWidget(tabs);

    m_sortButton = new QToolButton(bar);
    m_sortButton->setObjectName(QStringLiteral("sortMenu"));
    m_sortButton->setPopupMode(QToolButton::InstantPopup);
    m_sortButton->setAutoRaise(true);
    m_sortButton->setToolTip(QStringLiteral("정렬 기준. 끌어서 순서를 바꾸면 사용자 지정이 됩니다"));
    auto* sortMenu = new QMenu(m_sortButton);
    // The entries are built anew at each opening, so their check marks follow the sort in force at
    // that moment and need no upkeep in refresh().
    connect(sortMenu, &QMenu::aboutToShow, this, [this, sortMenu] {
        sortMenu->clear();
        auto* group = new QActionGroup(sortMenu);
        for (const auto& sortCase : MediaSorts::table.cases()) {
            QAction* action = sortMenu->addAction(MediaSorts::label(sortCase.value));
            action->setCheckable(true);
            action->setChecked(m_state->sort() == sortCase.value);
            group->addAction(action);
            connect(action, &QAction::triggered, this,
                    [this, word = MediaSorts::table.word(sortCase.value)] { m_state->setSortRaw(word); });
        }
        sortMenu->addSeparator();
        QAction* descending = sortMenu->addAction(QStringLiteral("역순"));
        descending->setCheckable(true);
        descending->setChecked(m_state->sortDescending());
        // The custom order is the one the user drags together, and reversing is not offered for
        // it.
        descending->setEnabled(m_state->sort() != MediaSort::custom);
        // Connected after setChecked() above, which would otherwise emit toggled and write the
        // value back to the state while the menu is merely being filled.
        connect(descending, &QAction::toggled, this, [this](bool on) { m_state->setSortDescending(on); });
    });
    m_sortButton->setMenu(sortMenu);
    row->addWidget(m_sortButton);
    row->addStretch(1);

    m_scanning = new QProgressBar(bar);
    m_scanning->setRange(0, 0);
    m_scanning->setMaximumSize(40, 10);
    row->addWidget(m_scanning);

    auto* import = new QPushButton(QStringLiteral("가져오기…"), bar);
    import->setObjectName(QStringLiteral("importButton"));
    import->setToolTip(MediaBinTexts::importHelp(VesperonStore::mediaRoot()));
    connect(import, &QPushButton::clicked, this, &MediaBinView::chooseFilesToImport);
    row->addWidget(import);

    auto* folder = new QToolButton(bar);
    // The folder picture the program ships: the folder character is in no
    // face the program installs and drew as an empty box.
    folder->setIcon(SettingsIcons::icon(QStringLiteral("folder")));
    folder->setAutoRaise(true);
    folder->setPopupMode(QToolButton::InstantPopup);
    auto* folderMenu = new QMenu(folder);
    folderMenu->addAction(QStringLiteral("미디어 가져오기…"), this, &MediaBinView::chooseFilesToImport);
    folderMenu->addAction(QStringLiteral("저장소 폴더 열기"), this, &MediaBinView::openStorageFolder);
    folderMenu->addSeparator();
    folderMenu->addAction(QStringLiteral("다시 검사"), this, [this] { m_state->media().rescan(); });
    folder->setMenu(folderMenu);
    row->addWidget(folder);
    return bar;
}

QWidget* MediaBinView::buildMainArea()
{
    // refresh() uses the state's mainArea() value as the page number, so the order of the
    // addWidget() calls matters: sharing is 0, the missing disk 1, the missing folder 2, the empty
    // text 3, the audio list 4 and the grid 5. Insert a page only together with that value.
    m_main = new QStackedWidget(m_content);

    auto* sharing = new QWidget(m_main);
    auto* sharingRow = new QHBoxLayout(sharing);
    sharingRow->setContentsMargins(0, 0, 0, 0);
    sharingRow->setSpacing(0);
    auto* captureColumn = new QVBoxLayout;
    captureColumn->addWidget(new CaptureCell(m_state->live(), m_capture, sharing));
    captureColumn->addStretch(1);
    sharingRow->addLayout(captureColumn);
    sharingRow->addWidget(new WebPageCell(
                              m_state->live(),
                              [this] {
                                  // The callback is looked up at the moment it is needed, so it
                                  // may be set after this view is built; while it is empty, the
                                  // request does nothing.
                                  if (reloadWebPage)
                                      reloadWebPage();
                              },
                              sharing),
                          1);
    m_main->addWidget(sharing);

    // Makes a centred notice page, adds it to the stack and hands its path label back through
    // pathLabel, so the caller can fill in the text.
    const auto notice = [this](const QStringList& lines, QLabel** pathLabel,
                               const QList<std::pair<QString, std::function<void()>>>& buttons) {
        auto* page = new QWidget(m_main);
        auto* stack = new QVBoxLayout(page);
        stack->setContentsMargins(16, 0, 16, 0);
        stack->setSpacing(10);
        stack->addStretch(1);
        for (const QString& line : lines) {
            auto* label = new QLabel(line, page);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            stack->addWidget(label);
        }
        *pathLabel = caption(QString(), page);
        (*pathLabel)->setAlignment(Qt::AlignCenter);
        // The index counts the stretch as well: stretch 0, warning sign 1, headline 2. The path
        // therefore lands at 3, between the headline and the explanation, and a notice with fewer
        // lines would need another index.
        stack->insertWidget(3, *pathLabel);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        for (const auto& [text, action] : buttons) {
            auto* button = new QPushButton(text, page);
            connect(button, &QPushButton::clicked, this, action);
            row->addWidget(button);
        }
        row->addStretch(1);
        stack->addLayout(row);
        stack->addStretch(1);
        m_main->addWidget(page);
    };
    QLabel* diskPath = nullptr;
    notice({QStringLiteral("⚠"), QStringLiteral("미디어 디스크가 연결되어 있지 않습니다"),
            QStringLiteral("배경과 영상을 쓸 수 없습니다. 디스크를 연결하고 '다시 검사'를 누르세요.\n"
                           "곡과 가사는 내장 디스크에 있으므로 그대로 쓸 수 있습니다.")},
           &diskPath, {{QStringLiteral("다시 검사"), [this] { m_state->media().loadFolders(); }}});
    // This path is set once, here; the folder page's label changes with the source and is set in
    // refresh().
    diskPath->setText(VesperonStore::mediaRoot().toLocalFile());
    notice({QStringLiteral("⚠"), QStringLiteral("이 폴더를 찾을 수 없습니다"),
            QStringLiteral("디스크를 연결하고 '다시 검사'를 누르세요.\n저장소의 미디어는 그대로 쓸 수 있습니다.")},
           &m_missingFolderPath,
           {{QStringLiteral("다시 검사"), [this] { m_state->media().loadFolders(); }},
            {QStringLiteral("연결 해제"), [this] {
                 // The folder is copied out first, so unlinking does not work on a reference into
                 // the very source it may change.
                 if (const std::optional<QUrl> folder = m_state->source())
                     m_state->unlinkFolder(*folder);
             }}});

    m_empty = new QLabel(m_main);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_main->addWidget(m_empty);

    auto* audio = new ItemsView<QTreeView>(*m_state, *m_model, m_main);
    m_audio = audio;
    m_audio->setObjectName(QStringLiteral("audioList"));
    m_audio->setRootIsDecorated(false);
    m_audio->setModel(m_model);
    // With the last column's stretching off, the title column gets what the others leave. They
    // take 26 + 44 + 150 + 190 = 410, so a list 800 wide leaves the title 390. The section mode
    // can be set only after setModel(), because the header has no sections before.
    m_audio->header()->setStretchLastSection(false);
    m_audio->header()->setSectionResizeMode(MediaBinItemModel::titleColumn, QHeaderView::Stretch);
    m_audio->setColumnWidth(MediaBinItemModel::stateColumn, 26);
    m_audio->setColumnWidth(MediaBinItemModel::durationColumn, 44);
    m_audio->setColumnWidth(MediaBinItemModel::artistColumn, 150);
    m_audio->setColumnWidth(MediaBinItemModel::noteColumn, 190);
    // The note is edited in its own column under "메모"; a click there never plays the row.
    m_audio->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::CurrentChanged |
                             QAbstractItemView::EditKeyPressed);
    m_audio->setUniformRowHeights(true);
    connect(m_audio, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == MediaBinItemModel::noteColumn)
            return;
        if (const std::optional<MediaItem> item = m_model->item(index))
            m_state->playNow(*item);
    });
    m_main->addWidget(m_audio);

    auto* grid = new ItemsView<QListView>(*m_state, *m_model, m_main);
    m_grid = grid;
    m_grid->setObjectName(QStringLiteral("mediaGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setResizeMode(QListView::Adjust);
    // Keeps QListView from letting cells be moved freely; the order belongs to the state, which
    // receives it when a drop commits it.
    m_grid->setMovement(QListView::Static);
    // Holds because sizeHint() depends on the font and not on the item, so the view may measure
    // one cell and use it for the others.
    m_grid->setUniformItemSizes(true);
    m_grid->setSpacing(6);
    m_grid->setModel(m_model);
    // The view does not take ownership of a delegate, so the grid is given as its parent as well.
    m_grid->setItemDelegate(new MediaCellDelegate(*m_state, *m_model, m_thumbnails, m_grid));
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (const std::optional<MediaItem> item = m_model->item(index))
            m_state->activate(*item);
    });
    m_main->addWidget(m_grid);

    // Has to come after setMovement(): static movement turns off dragging and the viewport's drops
    // in QListView, and these calls turn them on again. The filter sits on the viewport because a
    // scroll area receives its drag events there.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_audio), static_cast<QAbstractItemView*>(m_grid)}) {
        view->setDragEnabled(true);
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        view->setDragDropMode(QAbstractItemView::DragDrop);
        view->viewport()->installEventFilter(this);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& at) { showMenu(view, at); });
    }
    return m_main;
}

// Can run at any time and any number of times: it reads the state and sets the widgets from it.
// The setters it uses must not feed back into the state, which is why the toolbar listens to
// clicks and typing instead of value changes.
void MediaBinView::refresh()
{
    m_model->refresh();
    const MediaBinState& state = *m_state;
    // The group is exclusive, so unchecking the checked button has no effect by itself; it goes
    // out when the new one is checked. The order of the loop therefore does not matter.
    for (QAbstractButton* button : m_tabs->buttons())
        button->setChecked(button->objectName() == QStringLiteral("tab-") + state.tabChoice());
    m_sortButton->setText(MediaSorts::label(state.sort()) + QStringLiteral(" ⇅"));
    m_scanning->setVisible(state.media().isScanning());
    // setText() moves the cursor to the end. Typing in the middle of the query leads back here,
    // and the comparison leaves the field alone when it already agrees.
    if (m_search->text() != state.media().searchQuery())
        m_search->setText(state.media().searchQuery());
    m_main->setCurrentIndex(int(state.mainArea()));
    if (state.source())
        m_missingFolderPath->setText(state.source()->toLocalFile());
    m_empty->setText(state.emptyText());
    const int inFlight = state.media().importsInFlight();
    m_importBand->setVisible(inFlight > 0);
    m_importText->setText(QString::number(inFlight) + QStringLiteral("개 복사 중… 예배 중에는 큰 파일을 넣지 마세요"));
    m_summaryBand->setVisible(state.importSummary().has_value());
    m_summaryText->setText(state.importSummary().value_or(QString()));
    const QStringList skipped = MediaBinTexts::skippedLines(state.importSkipped());
    m_summaryText->setToolTip(skipped.join(QLatin1Char('\n')));
    // The list is refilled and folded up only when its lines differ. Without the comparison, a
    // refresh for some other reason would close it while it is being read.
    if (skipped != m_shownSkipped) {
        m_shownSkipped = skipped;
        m_skippedList->clear();
        m_skippedList->addItems(skipped);
        m_showSkipped->setChecked(false);
    }
    m_showSkipped->setText(MediaBinTexts::showAllSkipped(skipped.size()));
    // The summary itself names three files, so with three left out the button stays hidden, and
    // with four it appears.
    m_showSkipped->setVisible(skipped.size() > 3);
    m_statusLine->setVisible(!state.showsSharing());
    m_count->setText(state.statusCount());
    m_help->setText(state.clickHelp());
    m_dropOverlay->setVisible(state.isDropTargeted());
    // No layout places the overlay, so it is fitted to the content here, and raised above the
    // siblings it must cover.
    if (state.isDropTargeted()) {
        m_dropOverlay->setGeometry(m_content->rect());
        m_dropOverlay->raise();
    }
    // The model does nothing when the items are unchanged, yet the selection border is drawn from
    // the state, so the grid is repainted in any case.
    m_grid->viewport()->update();
}

// A click on blank space gives an invalid index, and with it no item and no menu.
void MediaBinView::showMenu(QAbstractItemView* view, const QPoint& at)
{
    const std::optional<MediaItem> item = m_model->item(view->indexAt(at));
    if (!item)
        return;
    QMenu menu;
    // Calls itself for submenus, which is why it is a named std::function caught by reference;
    // that reference is used just while fill() runs.
    const std::function<void(QMenu*, const QList<MediaItemMenuEntry>&)> fill =
        [this, &fill, item](QMenu* into, const QList<MediaItemMenuEntry>& entries) {
            for (const MediaItemMenuEntry& entry : entries) {
                switch (entry.kind) {
                case MediaItemMenuEntry::Kind::separator:
                    into->addSeparator();
                    break;
                case MediaItemMenuEntry::Kind::heading:
                    into->addAction(entry.label)->setEnabled(false);
                    break;
                case MediaItemMenuEntry::Kind::submenu:
                    fill(into->addMenu(entry.label), entry.children);
                    break;
                case MediaItemMenuEntry::Kind::action: {
                    // The item and the entry are copied into the action, because it runs from
                    // exec(), after this loop and its references are gone.
                    QAction* action = into->addAction(entry.label, this, [this, item, entry] {
                        m_state->perform(*item, entry, [](const QString& path) { FileReveal::show(path); });
                    });
                    action->setEnabled(entry.enabled);
                    break;
                }
                }
            }
        };
    fill(&menu, m_state->menu(*item));
    menu.exec(view->viewport()->mapToGlobal(at));
}

void MediaBinView::chooseFilesToImport()
{
    const QList<QUrl> urls = FileDialogs::choose(this, {FileDialogPurpose::importMedia,
                                                        QStringLiteral("저장소로 복사할 영상·이미지·음악을 선택하세요"),
                                                        {},
                                                        QFileDialog::ExistingFiles,
                                                        {},
                                                        {}});
    m_state->importFiles(urls);
}

void MediaBinView::openStorageFolder()
{
    // The state decides whether the folder can be opened and gets the opening itself as a
    // function. Only the missing-disk outcome is reported to the user here.
    const auto outcome =
        m_state->openStorageFolder([](const QUrl& folder) { return QDesktopServices::openUrl(folder); });
    if (outcome == MediaBinState::StorageFolderOutcome::mediaDiskMissing)
        QMessageBox::warning(
            this, QStringLiteral("미디어 디스크가 연결되어 있지 않습니다"),
            VesperonStore::mediaRoot().toLocalFile() + QStringLiteral("\n\n") +
                QStringLiteral("배경과 영상을 쓸 수 없습니다. 디스크를 연결하고 '다시 검사'를 누르세요."));
}

void MediaBinView::createPlaylist()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("새 재생목록"), QStringLiteral("이름"),
                                               QLineEdit::Normal, QString(), &ok);
    // Cancelling and confirming an empty field both return an empty text; ok tells them apart, so
    // a confirmed empty name still goes to the state.
    if (ok)
        m_state->createPlaylist(name);
}

void MediaBinView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Paired with disappear() in hideEvent(). Qt also sends these events when a parent is shown or
    // hidden, so the state follows whether the bin can be seen.
    m_state->appear();
}

void MediaBinView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_state->disappear();
}

// Answers a drag or drop over the content. Over an item the cell delegate decides, elsewhere the
// area delegate; view is null when the pointer is on the content outside both item views.
// Returning true keeps the view's own drop handling from running.
bool MediaBinView::handleDrop(QAbstractItemView* view, QEvent* event)
{
    // eventFilter() passes on just DragEnter, DragMove and Drop, and their event classes all
    // derive from QDropEvent, which makes the cast valid.
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* mime = drop->mimeData();
    const bool files = mime && mime->hasUrls();
    const auto setTargeted = [this](bool on) { m_state->setIsDropTargeted(on); };
    const auto importDrop = [this, mime] {
        DroppedURLs::collect(DroppedURLs::providers(*mime), this,
                             [this](const QList<QUrl>& urls) { m_state->importDropped(urls); });
    };
    const auto commit = [this](const QStringList& ids) { m_state->commitOrder(ids); };
    // Sets the action before accepting, because the delegate's answer counts here and not the
    // action the source proposed.
    const auto propose = [drop](DropProposal proposal) {
        if (proposal == DropProposal::forbidden) {
            drop->ignore();
            return;
        }
        drop->setDropAction(proposal == DropProposal::move ? Qt::MoveAction : Qt::CopyAction);
        drop->accept();
    };
    std::optional<MediaItem> target;
    if (view)
        target = m_model->item(view->indexAt(drop->position().toPoint()));
    // Outside the item views the area gets an empty commit function, as there is no order to
    // commit there.
    const MediaBinDropDelegate area{&m_state->mediaDrag(), view ? commit : std::function<void(const QStringList&)>(),
                                    setTargeted, importDrop};
    if (!area.validateDrop(files)) {
        drop->ignore();
        return true;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (target) {
            // The delegate is made for this one event, so whatever must last from one move to the
            // next lives in the state or its drag object. dropEntered() is called on moves too: Qt
            // sends one DragEnter for the whole viewport, not one for each cell crossed.
            const MediaCellDropDelegate cell{
                target->id, &m_state->mediaDrag(), m_state->shownIDs(), setTargeted, commit, importDrop};
            cell.dropEntered();
            propose(cell.dropUpdated());
        } else {
            area.dropEntered();
            propose(area.dropUpdated());
        }
        return true;
    case QEvent::Drop:
        if (target) {
            const MediaCellDropDelegate cell{
                target->id, &m_state->mediaDrag(), m_state->shownIDs(), setTargeted, commit, importDrop};
            // A finished drop is reported as a copy, for a reorder as well. A move would tell an
            // outside source that it may remove its original.
            propose(cell.performDrop() ? DropProposal::copy : DropProposal::forbidden);
        } else {
            propose(area.performDrop() ? DropProposal::copy : DropProposal::forbidden);
        }
        return true;
    default:
        return false;
    }
}

bool MediaBinView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Clears the drop highlight and lets the event go on, so the view can also end its own drag
    // handling.
    if (type == QEvent::DragLeave) {
        m_state->setIsDropTargeted(false);
        return false;
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    // Stays null for the content widget, which handleDrop() takes to mean that there are no cells
    // to aim at.
    QAbstractItemView* view = nullptr;
    if (watched == m_grid->viewport())
        view = m_grid;
    else if (watched == m_audio->viewport())
        view = m_audio;
    else if (watched != m_content)
        return QWidget::eventFilter(watched, event);
    return handleDrop(view, event);
}

} // namespace vesperon

#include "moc_MediaBinView.cpp"
