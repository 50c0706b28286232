#include "ControlWindow.h"

#include "ControlSheets.h"
#include "MonitorColumn.h"
#include "MonitorLabels.h"
#include "OutputBar.h"
#include "OutputMonitoring.h"
#include "PreviewMonitor.h"
#include "SplitLayoutMemory.h"
#include "StoreFailureLine.h"
#include "WindowLayoutKeys.h"

#include <LiveKit/LiveController.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Capture/WindowCapture.h>
#include <Platform/Log/FailureNotices.h>
#include <Platform/Storage/PathName.h>
#include <Platform/Settings/Settings.h>
#include <Platform/Storage/StoreHealth.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <Vesperon/Widgets/FileDialogs.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistSelection.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <Vesperon/Cards/RightCardColumn.h>
#include <Vesperon/PhoneRemote/PhoneRemoteView.h>
#include <Vesperon/Playlists/PlaylistSidebarView.h>
#include <Vesperon/SlideGrid/SlideArea.h>
#include <Vesperon/VesperonLog.h>
#include <Vesperon/Widgets/AppPalette.h>
#include <Vesperon/Widgets/Hairline.h>
#include <Vesperon/Widgets/WindowBackdrop.h>
#include <Vesperon/Widgets/WindowBackground.h>

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vesperon {
namespace {

// A pane of a column whose view another part of the program brings; named so
// that it can be found and replaced.
QWidget* pane(const QString& name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, AppPalette::well());
    widget->setPalette(palette);
    return widget;
}

// Wide enough for the style to draw its grip and for a hand to find it.
constexpr int kHandleWidth = 6;
// The playlist rows a first start shows without scrolling.
constexpr int kFirstStartPlaylistRows = 6;

QSplitter* split(Qt::Orientation orientation, QWidget* parent)
{
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(kHandleWidth);
    return splitter;
}

// A column of the three-column split. A splitter sets its own maximum size
// from its panes, so a nested split gets its width limits from a holder.
QWidget* column(const QString& name, QWidget* content, int minimumWidth, int maximumWidth, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    holder->setMinimumWidth(minimumWidth);
    holder->setMaximumWidth(maximumWidth);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return holder;
}

} // namespace

ControlWindow::ControlWindow(QWidget* parent) : QMainWindow(parent), m_rowSelection(new PlaylistSelection(this))
{
    setWindowTitle(QStringLiteral("Vesperon"));
    resize(defaultSize);
    setMinimumSize(minimumWindowSize);
    WindowBackground::apply(this);

    auto* content = new WindowBackdrop(this);
    content->setObjectName(QStringLiteral("controlContent"));
    content->setMinimumHeight(700);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildTitleRow());
    stack->addWidget(new Hairline(Hairline::Orientation::horizontal, content));
    stack->addWidget(buildColumns(), 1);
    stack->addWidget(new Hairline(Hairline::Orientation::horizontal, content));
    stack->addWidget(buildOutputBar());
    setCentralWidget(content);

    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("failureLine"));
    MonitorLabels::setColor(m_failure, MonitorLabels::orange());
    m_failure->hide();
    statusBar()->addPermanentWidget(m_failure);
    connect(&FailureNotices::instance(), &FailureNotices::announcedText, this, &ControlWindow::showFailure);
    connect(&FailureNotices::instance(), &FailureNotices::withdrawnText, this, &ControlWindow::showFailure);
    showFailure();
    statusBar()->addPermanentWidget(new StoreFailureLine(StoreHealth::shared(), this));

    QMenu* file = menuBar()->addMenu(QStringLiteral("파일"));
    file->addAction(QStringLiteral("곡 열기…"), QKeySequence::Open, this, &ControlWindow::chooseSong);

    // MARK: sheets and alerts
    m_sheets = std::make_unique<ControlSheets>(this);
}

ControlWindow::~ControlWindow() = default;

QWidget* ControlWindow::buildTitleRow()
{
    auto* row = new QWidget(centralWidget());
    row->setObjectName(QStringLiteral("titleRow"));
    row->setFixedHeight(30);
    auto* layout = new QHBoxLayout(row);
    // The window manager draws its own title bar with its buttons, so the
    // row needs no room kept free for them.
    layout->setContentsMargins(14, 0, 12, 0);
    layout->setSpacing(8);
    auto* name = new QLabel(QStringLiteral("Vesperon"), row);
    QFont font = name->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, AppPalette::secondaryText());
    name->setPalette(palette);
    layout->addWidget(name);
    layout->addStretch(1);
    auto* volunteer = new QWidget(row);
    volunteer->setObjectName(QStringLiteral("volunteerModeButton"));
    layout->addWidget(volunteer);
    return row;
}

QWidget* ControlWindow::buildColumns()
{
    QSplitter* columns = split(Qt::Horizontal, this);

    QSplitter* left = split(Qt::Vertical, nullptr);
    QWidget* songs = pane(QStringLiteral("songLibrary"), left);
    m_songsPane = songs;
    songs->setMinimumHeight(260);
    QWidget* playlists = pane(QStringLiteral("playlistSidebar"), left);
    playlists->setMinimumHeight(130);
    new SplitLayoutMemory(WindowLayoutKeys::sidebar, playlists);
    left->addWidget(songs);
    left->addWidget(playlists);
    left->setStretchFactor(0, 1);
    left->setStretchFactor(1, 0);
    left->setSizes({600, 170});

    QSplitter* centre = split(Qt::Vertical, nullptr);
    QWidget* slides = buildSlideArea();
    slides->setParent(centre);
    slides->setMinimumHeight(260);
    QWidget* media = pane(QStringLiteral("mediaBin"), centre);
    media->setMinimumHeight(190);
    new SplitLayoutMemory(WindowLayoutKeys::gridAndMedia, media);
    centre->addWidget(slides);
    centre->addWidget(media);
    centre->setStretchFactor(0, 1);
    centre->setStretchFactor(1, 0);
    centre->setSizes({520, 250});

    // The monitors stand above the panel cards and stay in view while the
    // cards scroll under them. The cards never scroll sideways: they are
    // made to fit the column's width.
    m_rightColumn = new QWidget(columns);
    m_rightColumn->setObjectName(QStringLiteral("rightColumnStack"));
    m_rightColumn->setMinimumWidth(330);
    m_rightColumn->setMaximumWidth(480);
    auto* rightStack = new QVBoxLayout(m_rightColumn);
    rightStack->setContentsMargins(0, 0, 0, 0);
    rightStack->setSpacing(0);
    auto* right = new QScrollArea(m_rightColumn);
    right->setObjectName(QStringLiteral("rightColumnScroll"));
    right->setWidgetResizable(true);
    right->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    right->setFrameShape(QFrame::NoFrame);
    QWidget* cards = pane(QStringLiteral("rightColumn"), right);
    new SplitLayoutMemory(WindowLayoutKeys::columns, cards);
    right->setWidget(cards);
    rightStack->addWidget(right, 1);

    columns->addWidget(column(QStringLiteral("leftColumn"), left, 250, 420, columns));
    columns->addWidget(column(QStringLiteral("centreColumn"), centre, 440, QWIDGETSIZE_MAX, columns));
    columns->addWidget(m_rightColumn);
    // The slide area is first to grow.
    columns->setStretchFactor(0, 0);
    columns->setStretchFactor(1, 1);
    columns->setStretchFactor(2, 0);
    columns->setSizes({300, defaultSize.width() - 300 - 360, 360});
    return columns;
}

QWidget* ControlWindow::buildSlideArea()
{
    // The slide area comes with the live controller, whose open song it shows.
    m_slideHolder = new QWidget;
    m_slideHolder->setObjectName(QStringLiteral("slideArea"));
    auto* stack = new QVBoxLayout(m_slideHolder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    return m_slideHolder;
}

QWidget* ControlWindow::buildOutputBar()
{
    auto* bar = new QWidget(centralWidget());
    bar->setObjectName(QStringLiteral("outputBar"));
    bar->setMinimumHeight(44);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_outputBarHolder = bar;
    return bar;
}

const QList<ControlWindow::LiveViewGroup>& ControlWindow::liveViewGroups()
{
    static const QList<LiveViewGroup> groups{LiveViewGroup::monitors, LiveViewGroup::cards, LiveViewGroup::outputBar,
                                             LiveViewGroup::slideArea};
    return groups;
}

void ControlWindow::setLiveController(LiveController* live, OutputWindowController* outputs, LiveViewBuild build)
{
    std::unique_ptr<OutputMonitoring> monitoring = outputs ? OutputMonitoring::of(*outputs) : nullptr;
    setLiveController(live, monitoring.get(), build);
    // After the views of the monitoring before are gone.
    m_ownMonitoring = std::move(monitoring);
}

void ControlWindow::setLiveController(LiveController* live, OutputMonitoring* outputs, LiveViewBuild build)
{
    if (m_live)
        disconnect(m_live, nullptr, this, nullptr);
    m_live = live;
    m_outputWindows = outputs;
    m_sheets->setLiveController(live);
    // The views of the controller before go at once; none of them may outlive it.
    delete m_monitorColumn;
    m_monitorColumn = nullptr;
    delete m_rightColumn->findChild<RightCardColumn*>();
    delete m_outputBar;
    m_outputBar = nullptr;
    delete m_slideArea;
    m_slideArea = nullptr;
    if (!m_live)
        return;
    connect(m_live, &LiveController::editingChanged, this, &ControlWindow::showFailure);
    showFailure();
    if (build == LiveViewBuild::now)
        for (LiveViewGroup group : liveViewGroups())
            placeLiveViewGroup(group);
}

void ControlWindow::placeLiveViewGroup(LiveViewGroup group)
{
    if (!m_live)
        return;
    switch (group) {
    case LiveViewGroup::monitors:
        placeMonitors();
        return;
    case LiveViewGroup::cards:
        placeCards();
        return;
    case LiveViewGroup::outputBar:
        placeOutputBar();
        return;
    case LiveViewGroup::slideArea:
        placeSlideArea();
        return;
    }
}

void ControlWindow::placeSlideArea()
{
    delete m_slideArea;
    m_slideArea = new SlideArea(*m_live, nullptr, m_slideHolder);
    m_slideHolder->layout()->addWidget(m_slideArea);
    m_slideArea->controller().showSlideEditor = [this] { m_sheets->setShowsSlideEditor(true); };
    m_slideArea->controller().showTemplateEditor = [this] { m_sheets->setShowsTemplateEditor(true); };
    // A click on a slide ends the playlist row selection, whatever the modifiers.
    m_slideArea->controller().clearPlaylistSelection = [this] { m_rowSelection->selectOnly(std::nullopt); };
    m_slideArea->controller().endTextEditing = [this] {
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    };
    connect(m_live, &LiveController::openSongChanged, this, &ControlWindow::followOpenSong, Qt::UniqueConnection);
    // A song the controller opened before this window came (a recovered session) shows at once.
    followOpenSong();
}

void ControlWindow::setVolunteerMode(const VolunteerMode* volunteer)
{
    m_volunteer = volunteer;
}

void ControlWindow::followOpenSong()
{
    const SongPtr document = m_live ? m_live->openDocument() : nullptr;
    if (document != m_song)
        showSong(document);
}

void ControlWindow::showFailure()
{
    // The open song's failed save (or the notice shown in its place) is the
    // operator's next task; a failure away from any view shows when none is.
    std::optional<QString> text = m_live ? m_live->saveFailure() : std::nullopt;
    if (!text) {
        const QStringList announced = FailureNotices::instance().announced();
        if (!announced.isEmpty())
            text = announced.constLast();
    }
    m_failure->setText(text.value_or(QString()));
    m_failure->setVisible(text.has_value());
}

void ControlWindow::setOutputBarStores(SettingsStore* settings, PhoneRemote* phoneRemote)
{
    m_settingsForBar = settings;
    m_phoneRemoteForBar = phoneRemote;
    placeLiveViews(LiveViews::outputBar);
}

void ControlWindow::placeLiveViews(LiveViews views)
{
    // A group not built yet is left to its own turn.
    if (views == LiveViews::all && m_monitorColumn)
        placeMonitors();
    if (m_rightColumn->findChild<RightCardColumn*>())
        placeCards();
    if (m_outputBar)
        placeOutputBar();
}

void ControlWindow::placeMonitors()
{
    delete m_monitorColumn;
    m_monitorColumn = nullptr;
    if (!m_live)
        return;
    OutputMonitoring* outputs = m_outputWindows.data();
    m_monitorColumn = new MonitorColumn(*m_live, outputs, m_rightColumn);
    if (outputs)
        m_monitorColumn->setHasAudienceView(
            [outputs = QPointer<OutputMonitoring>(outputs)] { return outputs && outputs->hasAudienceView(); });
    static_cast<QVBoxLayout*>(m_rightColumn->layout())->insertWidget(0, m_monitorColumn, 0);
    if (m_shortcuts) {
        auto showTakeKey = [this] {
            m_monitorColumn->previewMonitor().setTakeKeyName(
                m_shortcuts->binding(ShortcutAction::advance).displayText());
        };
        showTakeKey();
        connect(m_shortcuts, &ShortcutStore::changed, m_monitorColumn, showTakeKey);
    }
}

void ControlWindow::placeCards()
{
    delete m_rightColumn->findChild<RightCardColumn*>();
    if (!m_live)
        return;
    // The card column follows the live controller and the settings store the music card needs.
    if (auto* cards = m_rightColumn->findChild<QWidget*>(QStringLiteral("rightColumn"))) {
        if (!cards->layout())
            new QVBoxLayout(cards);
        cards->layout()->setContentsMargins(0, 0, 0, 0);
        auto* column = new RightCardColumn(*m_live, m_settingsForBar, cards);
        cards->layout()->addWidget(column);
    }
}

void ControlWindow::placeOutputBar()
{
    delete m_outputBar;
    m_outputBar = nullptr;
    if (!m_live)
        return;
    m_outputBar = new OutputBar(*m_live, m_phoneRemoteForBar, m_outputBarHolder);
    m_outputBar->setSettingsStore(m_settingsForBar);
    m_outputBar->setShortcutStore(m_shortcuts);
    m_outputBar->setAudioEngine(m_live->musicPlayer());
    m_outputBarHolder->layout()->addWidget(m_outputBar);
    connect(m_outputBar, &OutputBar::serviceCheckRequested, m_sheets.get(), &ControlSheets::runServiceCheck);
    connect(m_outputBar, &OutputBar::phoneRemoteRequested, this, [this] {
        if (m_phoneRemoteForBar && m_live)
            PhoneRemoteView::present(*m_phoneRemoteForBar, *m_live, this);
    });
}

void ControlWindow::setShortcutStore(const ShortcutStore* shortcuts)
{
    const bool wasInstalled = isKeyFilterInstalled();
    m_keys.reset();
    m_shortcuts = shortcuts;
    placeLiveViews(LiveViews::all);
    if (!shortcuts)
        return;
    m_keys = std::make_unique<KeyDownFilter>(*shortcuts, static_cast<KeyDownTarget&>(*this));
    if (wasInstalled || isVisible())
        m_keys->install();
}

void ControlWindow::setEditActions(EditActions actions)
{
    m_editActions = std::move(actions);
}

void ControlWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_keys)
        m_keys->install();
}

void ControlWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // A minimised window still runs the service: only leaving the screen for
    // good removes the key filter.
    if (m_keys && !isMinimized())
        m_keys->remove();
}

const ControlWindow::InlineEdit& ControlWindow::inlineEdit() const
{
    static const InlineEdit none;
    return m_slideArea ? m_slideArea->controller().inlineEdit() : none;
}

void ControlWindow::setInlineEdit(const InlineEdit& edit)
{
    if (m_slideArea)
        m_slideArea->controller().restoreInlineEdit(edit);
}

void ControlWindow::closeInlineEdit()
{
    if (m_slideArea)
        m_slideArea->controller().cancelInlineEdit();
}

void ControlWindow::clearSlideSelection()
{
    if (m_slideArea)
        m_slideArea->controller().selection().setIndices({});
}

void ControlWindow::setSongLibrary(QWidget* view)
{
    auto* stack = qobject_cast<QVBoxLayout*>(m_songsPane->layout());
    if (!stack) {
        stack = new QVBoxLayout(m_songsPane);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
    }
    view->setParent(m_songsPane);
    stack->addWidget(view);
}

void ControlWindow::setPlaylistSidebar(QWidget* view, PlaylistStore* store)
{
    m_playlistStore = store;
    auto* pane = findChild<QWidget*>(QStringLiteral("playlistSidebar"));
    auto* stack = qobject_cast<QVBoxLayout*>(pane->layout());
    if (!stack) {
        stack = new QVBoxLayout(pane);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
    }
    view->setParent(pane);
    stack->addWidget(view);

    // Until the operator has moved the divider, the playlist gets room for a
    // service's first rows and its buttons in the fonts this system draws;
    // the song list keeps its minimum and takes the rest.
    auto* sidebar = qobject_cast<PlaylistSidebarView*>(view);
    QSplitter* left = findChild<QSplitter*>(WindowLayoutKeys::sidebar.name());
    if (!left)
        for (QWidget* above = pane->parentWidget(); above && !left; above = above->parentWidget())
            left = qobject_cast<QSplitter*>(above);
    if (!sidebar || !left || Settings::contains(WindowLayoutKeys::sidebar))
        return;
    const QList<int> sizes = left->sizes();
    const int total = std::max(sizes.value(0) + sizes.value(1), 0);
    const int wanted = std::max(pane->minimumHeight(), sidebar->heightForRows(kFirstStartPlaylistRows));
    const int songs = std::max(m_songsPane->minimumHeight(), total - wanted);
    left->setSizes({songs, std::max(pane->minimumHeight(), total > 0 ? total - songs : wanted)});
}

void ControlWindow::setMediaBin(QWidget* view)
{
    auto* pane = findChild<QWidget*>(QStringLiteral("mediaBin"));
    auto* stack = qobject_cast<QVBoxLayout*>(pane->layout());
    if (!stack) {
        stack = new QVBoxLayout(pane);
        stack->setContentsMargins(0, 0, 0, 0);
    }
    view->setParent(pane);
    stack->addWidget(view);
}

std::set<int> ControlWindow::slideSelection() const
{
    std::set<int> indices;
    if (m_slideArea)
        for (const int index : m_slideArea->controller().selection().indices())
            indices.insert(index);
    return indices;
}

KeyDownState ControlWindow::keyDownState() const
{
    KeyDownState state;
    state.inlineEditOpen = inlineEdit().index.has_value();
    state.volunteerModeOn = m_volunteer && m_volunteer->isOn();
    state.playlistRowsSelected = !m_rowSelection->itemIDs().isEmpty();
    state.playlistSelected = m_playlistStore && m_playlistStore->selectedPlaylist();
    // A key whose operation is not wired up goes on to the window rather than
    // being dropped without effect.
    const bool slides = !slideSelection().empty();
    const bool songOpen = m_live && m_live->openItem();
    state.slidesSelected = slides && m_editActions.deleteSlides && m_editActions.copySlides;
    state.songOpen = songOpen && m_editActions.deleteSong;
    state.canPasteSlides = m_live && m_live->openDocument() && m_editActions.canPasteSlides &&
                           m_editActions.pasteSlides && m_editActions.canPasteSlides();
    return state;
}

void ControlWindow::perform(KeyCommand command)
{
    switch (command) {
    case KeyCommand::none:
        return;
    case KeyCommand::selectAllPlaylistRows:
        if (const auto playlist = m_playlistStore ? m_playlistStore->selectedPlaylist() : std::nullopt) {
            QSet<QUuid> ids;
            for (const PlaylistStore::Item& item : playlist->items)
                ids.insert(item.id);
            m_rowSelection->setItemIDs(ids);
            m_rowSelection->setAnchor(playlist->items.isEmpty() ? std::nullopt
                                                                : std::optional<QUuid>(playlist->items.first().id));
        }
        return;
    case KeyCommand::removePlaylistRows:
        if (const auto playlist = m_playlistStore ? m_playlistStore->selectedPlaylist() : std::nullopt) {
            m_playlistStore->removeItems(m_rowSelection->itemIDs(), playlist->id);
            m_rowSelection->selectOnly(std::nullopt);
        }
        return;
    case KeyCommand::endTextEditing:
        if (inlineEdit().index)
            closeInlineEdit();
        return;
    case KeyCommand::deleteSelectedSlides:
        if (m_editActions.deleteSlides) {
            m_editActions.deleteSlides(slideSelection());
            // The indices meant the slides just deleted.
            clearSlideSelection();
        }
        return;
    case KeyCommand::deleteSong:
        if (m_live && m_editActions.deleteSong) {
            const LibraryItemPtr item = m_live->openItem();
            if (item && m_editActions.deleteSong(item))
                clearSlideSelection();
        }
        return;
    case KeyCommand::copySlides:
        if (m_editActions.copySlides)
            m_editActions.copySlides(slideSelection());
        return;
    case KeyCommand::pasteSlides:
        if (m_live && m_editActions.pasteSlides) {
            const std::set<int> selected = slideSelection();
            m_editActions.pasteSlides(selected.empty() ? m_live->liveIndex() : std::optional<int>(*selected.rbegin()));
        }
        return;
    default:
        break;
    }
    if (!m_live)
        return;
    switch (command) {
    case KeyCommand::advance:
        m_live->advance();
        break;
    case KeyCommand::goBack:
        m_live->goBack();
        break;
    case KeyCommand::toggleBlack:
        m_live->toggleBlack();
        break;
    case KeyCommand::clearText:
        m_live->clearText();
        break;
    case KeyCommand::clearAll:
        m_live->clearAll();
        break;
    default:
        break;
    }
}

void ControlWindow::chooseSong()
{
    QStringList patterns;
    for (const QString& ext : SongLoader::songExtensions())
        patterns << QStringLiteral("*.") + ext;
    const QList<QUrl> chosen =
        FileDialogs::choose(this, {FileDialogPurpose::openSong,
                                   QStringLiteral("곡 열기"),
                                   {QStringLiteral("곡 (%1)").arg(patterns.join(QLatin1Char(' ')))},
                                   QFileDialog::ExistingFile,
                                   {},
                                   {}});
    if (!chosen.isEmpty())
        openSong(chosen.first().toLocalFile());
}

void ControlWindow::openSong(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    // The keys and the outputs act on the live controller's open song: it is
    // read off this thread, and the list shows it once the controller has it.
    // A file that cannot be read leaves the open song as it was.
    if (m_live) {
        auto item = std::make_shared<LibraryItem>(
            LibraryItemInfo{LibraryStore::standardizedPath(url), url, PathName::stem(url.fileName())});
        if (m_slideArea)
            m_slideArea->controller().commitPendingEdits();
        m_live->loadSong(item, [status = QPointer<QLabel>(m_status)](const QString& description) {
            if (status)
                status->setText(description);
        });
        return;
    }
    SongPtr song;
    try {
        song = SongLoader::load(url);
    } catch (const Error& error) {
        m_status->setText(error.description());
        return;
    }
    showSong(song);
}

void ControlWindow::showSong(const SongPtr& song)
{
    m_song = song;
    if (!song) {
        setWindowTitle(QStringLiteral("Vesperon"));
        m_status->clear();
        return;
    }
    setWindowTitle(song->title() + QStringLiteral(" — Vesperon"));
    m_status->setText(QStringLiteral("%1: 슬라이드 %2장").arg(song->title()).arg(song->slides().size()));
}

} // namespace vesperon

#include "moc_ControlWindow.cpp"
