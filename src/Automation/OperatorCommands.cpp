/*
 * Plays the operator for a test: a JSON command becomes a press, some typing, a click, a drag or a
 * file drop on the running program's widgets and stores. perform() picks the handler by the
 * command's name, and the handlers mostly look their widget up with find() and then send Qt
 * events, emit a view's signal or call a store through m_app. A handler answers with an ok or a
 * failure object, while an empty optional tells AutomationHook that the name is not one of these.
 * Events are delivered synchronously, so their direct effects have happened before the reply is
 * written; menu commands are the exception and run after it. describe() adds the resulting program
 * state to the reply that AutomationHook builds.
 */
#include "OperatorCommands.h"

#include <CaptionKit/SermonCaptionController.h>
#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <RemoteKit/PhoneRemote.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/MediaBin/MediaBinState.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Library/SongImporter.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Vesperon/Application.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Control/OutputMenu.h>
#include <Vesperon/MediaBin/MediaBinItemModel.h>
#include <Vesperon/MediaBin/MediaBinView.h>
#include <Vesperon/Playlists/PlaylistRowView.h>
#include <Vesperon/Playlists/PlaylistSidebarView.h>
#include <Vesperon/SlideGrid/SlideGridView.h>
#include <Vesperon/Widgets/ClickCatcher.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace vesperon {

namespace {

// A refusal is an ordinary return value, which AutomationHook writes back as the reply line.
QJsonObject failure(const QString& text)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
}

// Carries no state, unlike most replies of AutomationHook: a test that wants to see the effect
// sends "state" afterwards.
QJsonObject done()
{
    return {{QStringLiteral("ok"), true}};
}

// A missing "paths", or one that is not an array, gives an empty list rather than a failure, and
// the callers pass that list on as it is.
QList<QUrl> fileURLs(const QJsonObject& command)
{
    QList<QUrl> urls;
    for (const QJsonValue& path : command.value(QStringLiteral("paths")).toArray())
        urls.append(QUrl::fromLocalFile(path.toString()));
    return urls;
}

// A left click as the window system delivers it: a press, then a release at
// the same point, through the application's event filters.
void click(QWidget* widget, const QPointF& at)
{
    // Worked out once, before the press, so that both events name the same screen point even if
    // handling the press moves the widget.
    const QPointF global = widget->mapToGlobal(at);
    // The last button argument is the state after the event: left is held after the press, and
    // nothing is held after the release.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Handlers of the press have finished when this returns. The widget must outlive them, since
    // the release goes to the same pointer.
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace

// Looks through all top-level windows for a T of the given object name and returns the first
// visible match, or else the first hidden one, or null. A hidden copy of a dialog therefore does
// not stand in the way of the one on screen. `within` narrows the search to a window or widget of
// that name; when it is empty the whole of each window is searched.
template <class T> T* OperatorCommands::find(const QString& name, const QString& within) const
{
    T* hidden = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QList<QWidget*> roots{window};
        // `within` may name the window itself or something inside it. A window holding no widget
        // of that name yields no roots and is passed over.
        if (!within.isEmpty())
            roots = window->objectName() == within ? roots : window->findChildren<QWidget*>(within);
        for (QWidget* root : roots) {
            QList<T*> found = root->findChildren<T*>(name);
            // findChildren() leaves out the object it is called on, so the root is tested
            // separately and goes first, ahead of its descendants.
            if (auto* itself = qobject_cast<T*>(root); itself && root->objectName() == name)
                found.prepend(itself);
            for (T* widget : found) {
                if (widget->isVisible())
                    return widget;
                // Keeps the first hidden match while the search goes on, as a later window may
                // still hold a visible one.
                hidden = hidden ? hidden : widget;
            }
        }
    }
    // Handing back a hidden widget lets "read" and "grabWidget" report it with "visible" false
    // instead of claiming that it does not exist.
    return hidden;
}

// AutomationHook::perform asks here last, so a name it handles itself never arrives. An empty
// optional means an unknown name; a known command that cannot be carried out returns a failure
// object instead, and the two must stay apart for the caller's "unknown command" reply to be
// right.
std::optional<QJsonObject> OperatorCommands::perform(const QString& name, const QJsonObject& command)
{
    if (name == QLatin1String("press"))
        return press(command);
    if (name == QLatin1String("type"))
        return type(command);
    if (name == QLatin1String("read")) {
        // What a label shows the operator (a PIN, a count, a warning).
        const QString label = command.value(QStringLiteral("label")).toString();
        auto* shown = find<QLabel>(label, command.value(QStringLiteral("in")).toString());
        if (!shown)
            return failure(QStringLiteral("no label named ") + label);
        // The label may be a hidden one, so its text counts as seen by the operator only together
        // with "visible".
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("text"), shown->text()},
                           {QStringLiteral("visible"), shown->isVisible()}};
    }
    if (name == QLatin1String("copyText")) {
        // Lyrics copied from somewhere else, waiting on the desktop's clipboard.
        QGuiApplication::clipboard()->setText(command.value(QStringLiteral("text")).toString());
        return done();
    }
    if (name == QLatin1String("dropSongFiles")) {
        // Files dragged from the file manager onto the song list.
        m_app.songImporter().acceptDroppedFiles(fileURLs(command));
        return done();
    }
    if (name == QLatin1String("clickSlide"))
        return clickSlide(command);
    if (name == QLatin1String("clickPlaylistEntry"))
        return clickPlaylistEntry(command);
    if (name == QLatin1String("dropOnPlaylist") || name == QLatin1String("dragPlaylistEntry"))
        return playlistCommand(name, command);
    if (name == QLatin1String("dropOnMediaBin") || name == QLatin1String("clickMedia"))
        return mediaCommand(name, command);
    if (name == QLatin1String("menu"))
        return menuCommand(command);
    if (name == QLatin1String("chooseRow"))
        return chooseRow(command);
    if (name == QLatin1String("clickWidget") || name == QLatin1String("grabWidget"))
        return widgetCommand(name, command);
    if (name == QLatin1String("startBroadcast")) {
        m_app.live().startBroadcastOutput(quint32(command.value(QStringLiteral("display")).toInteger()));
        return done();
    }
    return std::nullopt;
}

// Finds the button by object name, or by its words when "text" is given, and clicks it through
// Qt's own click().
QJsonObject OperatorCommands::press(const QJsonObject& command)
{
    const QString name = command.value(QStringLiteral("button")).toString();
    const QString within = command.value(QStringLiteral("in")).toString();
    auto* button = find<QAbstractButton>(name, within);
    // A button without a name of its own is found by the words on it.
    if (const QString text = command.value(QStringLiteral("text")).toString(); !text.isEmpty()) {
        // "text" replaces the search by name completely: a button already found by name is
        // dropped, even if no button bears the words.
        button = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (QAbstractButton* candidate : window->findChildren<QAbstractButton*>()) {
                // The first match is kept unless it is hidden and a later one is visible, the same
                // preference as in find(). Here "in" must be the name of the button's window; a
                // panel inside the window, which find() would accept, does not match.
                if (candidate->text() == text && (within.isEmpty() || candidate->window()->objectName() == within) &&
                    (!button || (!button->isVisible() && candidate->isVisible())))
                    button = candidate;
            }
        }
    }
    if (!button)
        return failure(QStringLiteral("no button named ") + name);
    // click() does nothing on a disabled button, so without this test the reply would be ok
    // although nothing happened.
    if (!button->isEnabled())
        return failure(QStringLiteral("the button is disabled: ") + name);
    // Slots connected directly run inside this call. One that opens a dialog with its own event
    // loop holds back the reply until that dialog closes.
    button->click();
    return done();
}

QJsonObject OperatorCommands::type(const QJsonObject& command)
{
    // Typed, not set: the field tells its view as it does for the operator's keys.
    const QString name = command.value(QStringLiteral("field")).toString();
    const QString within = command.value(QStringLiteral("in")).toString();
    const QString text = command.value(QStringLiteral("text")).toString();
    // Single-line fields are tried first, so a name shared with a multi-line field reaches the
    // line edit.
    if (auto* field = find<QLineEdit>(name, within)) {
        field->setFocus(Qt::OtherFocusReason);
        // With everything selected, insert() replaces the old text instead of adding to it; an
        // empty "text" clears the field. A validator or maximum length set on the field still
        // applies.
        field->selectAll();
        field->insert(text);
        // Return as the keyboard sends it: the field's own answer, or its dialog's default button.
        if (command.value(QStringLiteral("enter")).toBool()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(field, &release);
        }
        return done();
    }
    // "enter" has no effect on a multi-line field; line breaks go into "text" itself.
    if (auto* field = find<QPlainTextEdit>(name, within)) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        field->insertPlainText(text);
        return done();
    }
    return failure(QStringLiteral("no text field named ") + name);
}

// Clicks the middle of the cell for a slide index within one song. If song A has slides 0 to 3 and
// song B slides 0 and 1, index 1 with "song" B passes over A's cell 1 and clicks B's, while index
// 3 with B finds no cell and fails.
QJsonObject OperatorCommands::clickSlide(const QJsonObject& command)
{
    auto* grid = find<SlideGridView>(QStringLiteral("slideGrid"));
    if (!grid)
        return failure(QStringLiteral("the slide grid is missing"));
    const int index = command.value(QStringLiteral("index")).toInt();
    // With the running order shown every song of the playlist has its cells:
    // the one clicked is in the song named, the open song unless told.
    QString song = command.value(QStringLiteral("song")).toString();
    // Without an open document the song stays empty, and then only cells in sections without a
    // song title can match.
    if (song.isEmpty() && m_app.live().openDocument())
        song = m_app.live().openDocument()->title();
    for (const SlideGridView::Cell& cell : grid->cells()) {
        // A section without a song title accepts the index alone, whichever song was asked for.
        const std::optional<QString>& title = grid->sections().at(cell.section).songTitle;
        if (cell.key.slide != index || (title && *title != song))
            continue;
        // A matching cell that has no rectangle ends the search, and the command fails rather than
        // clicking somewhere else.
        const std::optional<QRectF> shown = grid->cellRect(cell.key);
        if (!shown)
            break;
        // Mouse events of a scrolling view go to its viewport, not to the view itself, so the
        // click is sent there.
        click(grid->viewport(), shown->center());
        return done();
    }
    return failure(QStringLiteral("no slide cell %1").arg(index));
}

QJsonObject OperatorCommands::clickPlaylistEntry(const QJsonObject& command)
{
    // A null name makes findChildren() match by type alone, so the column is found without an
    // object name.
    auto* sidebar = find<PlaylistSidebarView>(QString());
    if (!sidebar)
        return failure(QStringLiteral("the playlist column is missing"));
    const QList<PlaylistRowView*> rows = sidebar->rows();
    const int index = command.value(QStringLiteral("index")).toInt();
    // QList::at() requires a valid index, so a negative or too large one is refused before the row
    // is touched.
    if (index < 0 || index >= rows.size())
        return failure(QStringLiteral("no playlist entry %1").arg(index));
    // The click goes to the row's catcher rather than to the row, as the drag in playlistCommand()
    // does.
    ClickCatcher* catcher = rows.at(index)->catcher();
    click(catcher, QRectF(catcher->rect()).center());
    return done();
}

// Handles two commands: files dropped on the selected playlist, and, for the other name, a row
// dragged from index "from" to index "to". Both need a playlist column and a selected playlist.
QJsonObject OperatorCommands::playlistCommand(const QString& name, const QJsonObject& command)
{
    auto* sidebar = find<PlaylistSidebarView>(QString());
    if (!sidebar)
        return failure(QStringLiteral("the playlist column is missing"));
    PlaylistStore& store = m_app.playlists();
    const std::optional<PlaylistStore::Playlist> playlist = store.selectedPlaylist();
    if (!playlist)
        return failure(QStringLiteral("no playlist is selected"));
    if (name == QLatin1String("dropOnPlaylist")) {
        if (!sidebar->addDroppedFiles(fileURLs(command), playlist->id))
            return failure(QStringLiteral("the playlist refused the drop"));
        return done();
    }
    // A row dragged by the mouse onto another row's place: pressed, moved
    // there in steps with the pointer, released. The reorder follows the
    // pointer itself, so the pointer really moves.
    const QList<PlaylistRowView*> rows = sidebar->rows();
    const int from = command.value(QStringLiteral("from")).toInt();
    const int to = command.value(QStringLiteral("to")).toInt();
    if (from < 0 || from >= rows.size() || to < 0 || to >= rows.size())
        return failure(QStringLiteral("no playlist entries %1 and %2").arg(from).arg(to));
    // This one catcher receives the press, all the moves and the release, even when the pointer is
    // over other rows, because in Qt the pressed widget keeps the mouse until the button is up.
    ClickCatcher* catcher = rows.at(from)->catcher();
    const QPointF start = QRectF(catcher->rect()).center();
    const QPointF startGlobal = catcher->mapToGlobal(start);
    // For a target row 40 pixels high, a drag upwards ends 4 pixels below its top edge and a drag
    // downwards ends 36 pixels below it.
    const QWidget* target = rows.at(to)->catcher();
    // Past the middle of the target row, on the side the row comes from.
    const QPointF endGlobal = target->mapToGlobal(
        QPointF(target->width() / 2.0, to < from ? target->height() * 0.1 : target->height() * 0.9));
    // Moved before the press, so that code which asks for the cursor position while handling the
    // press finds the starting point.
    QCursor::setPos(startGlobal.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, start, startGlobal, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(catcher, &press);
    // A first short move starts the drag where the row was pressed; the rest go the whole way.
    const QPointF direction = (endGlobal - startGlobal) / QLineF(startGlobal, endGlobal).length();
    constexpr int steps = 8;
    // Nine moves in all. For a drag of 160 pixels, step 0 goes 10 pixels along the way, step 1
    // stands at 20, step 2 at 40, and step 8 exactly at the end point, where the release follows.
    for (int step = 0; step <= steps; ++step) {
        const QPointF global =
            step == 0 ? startGlobal + direction * 10 : startGlobal + (endGlobal - startGlobal) * step / steps;
        QCursor::setPos(global.toPoint());
        // The local position is mapped afresh at each step, since the catcher may itself have
        // moved during the drag. A move has no button of its own; the left one is passed as still
        // held.
        QMouseEvent move(QEvent::MouseMove, catcher->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(catcher, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, catcher->mapFromGlobal(endGlobal), endGlobal, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(catcher, &release);
    return done();
}

QJsonObject OperatorCommands::mediaCommand(const QString& name, const QJsonObject& command)
{
    auto* bin = find<MediaBinView>(QStringLiteral("mediaBinView"));
    if (!bin)
        return failure(QStringLiteral("the media bin is missing"));
    if (name == QLatin1String("dropOnMediaBin")) {
        bin->state().importDropped(fileURLs(command));
        return done();
    }
    // A click on the cell of the file with that name, in the tab the operator chose.
    QAbstractItemView* grid = bin->grid();
    // A missing grid and a grid with a different kind of model end in the same failure, because
    // the search below needs the model's item().
    auto* model = grid ? qobject_cast<MediaBinItemModel*>(grid->model()) : nullptr;
    if (!model)
        return failure(QStringLiteral("the media grid is missing"));
    const QString file = command.value(QStringLiteral("name")).toString();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const std::optional<MediaItem> item = model->item(index);
        // Compares the file name without its folder, case included. Of two files with the same
        // name in different folders, the earlier row is the one clicked.
        if (!item || QFileInfo(item->url.toLocalFile()).fileName() != file)
            continue;
        // Emitted directly instead of sending a mouse event, so the cell need not be scrolled into
        // view. The slots connected to clicked run, but the view's own selection is not changed by
        // this.
        emit grid->clicked(index);
        return done();
    }
    return failure(QStringLiteral("no media cell for ") + file);
}

QJsonObject OperatorCommands::chooseRow(const QJsonObject& command)
{
    // A double click (or Return) on the first row that begins with the text,
    // as in the window picker, whose rows name a window and its program.
    const QString name = command.value(QStringLiteral("list")).toString();
    auto* list = find<QListWidget>(name, command.value(QStringLiteral("in")).toString());
    if (!list)
        return failure(QStringLiteral("no list named ") + name);
    const QString text = command.value(QStringLiteral("text")).toString();
    QStringList rows;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        // Collected so that a failure can list the rows that were there; when it is reached, the
        // list is complete.
        rows.append(item->text());
        // An empty "text" matches the first row, since every string begins with the empty one.
        if (!item->text().startsWith(text))
            continue;
        // Set before the signal, so that a slot which reads the list's current row finds the
        // chosen one.
        list->setCurrentItem(item);
        // A slot may close and delete the window that holds the list, so neither the list nor the
        // item is used after this line.
        emit list->itemActivated(item);
        return done();
    }
    return failure(QStringLiteral("no row begins with %1 among: %2").arg(text, rows.join(QStringLiteral(" | "))));
}

QJsonObject OperatorCommands::widgetCommand(const QString& name, const QJsonObject& command)
{
    const QString widgetName = command.value(QStringLiteral("widget")).toString();
    auto* widget = find<QWidget>(widgetName, command.value(QStringLiteral("in")).toString());
    if (!widget)
        return failure(QStringLiteral("no widget named ") + widgetName);
    if (name == QLatin1String("clickWidget")) {
        click(widget, QRectF(widget->rect()).center());
        return done();
    }
    // What the widget shows the operator now (a card's picture), as it paints it.
    const QImage picture = widget->grab().toImage();
    const QString path = command.value(QStringLiteral("path")).toString();
    if (picture.isNull() || !picture.save(path, "PNG"))
        return failure(QStringLiteral("cannot write ") + path);
    // The size is in the picture's own pixels: a widget of 100 by 50 on a display with scale
    // factor 2 gives 200 by 100.
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("visible"), widget->isVisible()},
                       {QStringLiteral("width"), picture.width()},
                       {QStringLiteral("height"), picture.height()}};
}

QJsonObject OperatorCommands::menuCommand(const QJsonObject& command)
{
    const QString name = command.value(QStringLiteral("action")).toString();
    ControlWindow& window = m_app.controlWindow();
    // The output menu builds its entries as it opens.
    if (auto* menu = window.findChild<OutputMenu*>(QStringLiteral("outputMenu")))
        menu->rebuild();
    // Looked up only after the rebuild, because an action found earlier could be one that the
    // rebuild replaces.
    auto* action = window.findChild<QAction*>(name);
    if (!action)
        return failure(QStringLiteral("no menu command named ") + name);
    if (!action->isEnabled())
        return failure(QStringLiteral("the menu command is disabled: ") + name);
    // After the answer has gone out: the quit command ends the event loop.
    QTimer::singleShot(0, action, &QAction::trigger);
    // The reply means that the command was found and enabled, not that it has run. The text is
    // read here, before the command can change it.
    return {{QStringLiteral("ok"), true}, {QStringLiteral("text"), action->text()}};
}

// Adds to the object that AutomationHook::describeState has already begun. insert() replaces an
// existing key, so a new name here must not repeat one used there.
void OperatorCommands::describe(QJsonObject& state) const
{
    LiveController& live = m_app.live();
    QJsonArray titles;
    for (const LibraryItemPtr& item : m_app.library().items())
        titles.append(item->info.title);
    state.insert(QStringLiteral("library"), titles);
    state.insert(QStringLiteral("importsRunning"), m_app.songImporter().runningConversions());
    state.insert(QStringLiteral("importFailure"), m_app.songImporter().importFailure().value_or(QString()));
    const LibraryItemPtr open = live.openItem();
    state.insert(QStringLiteral("openPath"), open ? open->info.url.toLocalFile() : QString());

    QJsonArray entries;
    if (const std::optional<PlaylistStore::Playlist> playlist = m_app.playlists().selectedPlaylist()) {
        // With no playlist selected the "playlist" key is absent, while "playlistEntries" is still
        // present as an empty array. That tells no selection from a selected playlist without
        // entries.
        state.insert(QStringLiteral("playlist"), playlist->name);
        for (const PlaylistStore::Item& item : playlist->items)
            entries.append(item.title);
    }
    state.insert(QStringLiteral("playlistEntries"), entries);

    QJsonArray media;
    for (const MediaItem& item : m_app.media().items())
        media.append(QFileInfo(item.url.toLocalFile()).fileName());
    state.insert(QStringLiteral("media"), media);

    state.insert(QStringLiteral("volunteer"), m_app.volunteer().isOn());
    state.insert(QStringLiteral("askingPIN"), m_app.volunteer().isAskingPIN());
    const PhoneRemote& remote = m_app.phoneRemote();
    state.insert(QStringLiteral("remoteOn"), remote.isOn());
    // JSON null stands for no port, so a test need not treat some number as "none".
    state.insert(QStringLiteral("remotePort"), remote.port() ? QJsonValue(int(*remote.port())) : QJsonValue());
    state.insert(QStringLiteral("remotePIN"), remote.pin());
    state.insert(QStringLiteral("remoteStartFailed"), remote.startFailed());
    state.insert(QStringLiteral("captionsActive"), live.captionPhase().isActive());
    state.insert(QStringLiteral("captureLive"), live.captureLive());
    state.insert(QStringLiteral("webPageLive"), live.webPageLive());
    state.insert(QStringLiteral("webPageFailure"), live.webPageFailure().value_or(QString()));
    const std::optional<quint32> broadcast = live.broadcastScreenID();
    // Null again means no broadcast display, which keeps it distinct from a display whose id is 0.
    state.insert(QStringLiteral("broadcastDisplay"), broadcast ? QJsonValue(qint64(*broadcast)) : QJsonValue());

    // Every window of the control side that is up, and the display it is on:
    // none may stand on a display that shows an output.
    QJsonArray windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // The window's centre decides: one that lies across two displays is counted on the display
        // holding its middle. If the centre is on no display, screenAt() returns null and the name
        // is left empty.
        const QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
        // The class name identifies a window that was given no object name.
        windows.append(QJsonObject{{QStringLiteral("name"), window->objectName()},
                                   {QStringLiteral("class"), QString::fromLatin1(window->metaObject()->className())},
                                   {QStringLiteral("screen"), screen ? screen->name() : QString()}});
    }
    state.insert(QStringLiteral("windows"), windows);
}

} // namespace vesperon
