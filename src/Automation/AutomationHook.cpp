#include "AutomationHook.h"

#include "AutomationLog.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <OutputHost/OutputHostLauncher.h>
#include <OutputKit/Outputs/OutputWindow.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <Platform/Core/Error.h>
#include <RenderKit/Clock/ClockOverlay.h>
#include <RenderKit/Stage/StageLayout.h>
#include <Vesperon/Application.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/SlideGrid/SlideGridView.h>
#include <Vesperon/Control/OutputMenu.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <chrono>
#include <exception>
#include <thread>

namespace vesperon {

namespace {

constexpr QLatin1String kOption("--automation=");

QJsonObject failure(const QString& text)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
}

QJsonObject success(QJsonObject fields = {})
{
    fields.insert(QStringLiteral("ok"), true);
    return fields;
}

QJsonObject rectObject(const QRectF& rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

// Whether the control window is where the operator can use it: shown, not
// minimised, the active window (keyboard focus); its native id lets a test
// ask the X server the same from outside. With the failure line as the
// operator reads it (empty while hidden).
QJsonObject controlWindowState(const QWidget& window)
{
    const auto* failure = window.findChild<QLabel*>(QStringLiteral("failureLine"));
    return success({{QStringLiteral("visible"), window.isVisible()},
                    {QStringLiteral("minimized"), window.isMinimized()},
                    {QStringLiteral("active"), window.isActiveWindow()},
                    {QStringLiteral("nativeId"), qint64(window.winId())},
                    {QStringLiteral("failureLine"), failure && !failure->isHidden() ? failure->text() : QString()}});
}

} // namespace

void AutomationHook::install(Application& app)
{
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument.startsWith(kOption)) {
            new AutomationHook(app, argument.mid(kOption.size()));
            return;
        }
    }
}

AutomationHook::AutomationHook(Application& app, QString serverName)
    : QObject(&app), m_app(app), m_serverName(std::move(serverName)), m_operator(app)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, &AutomationHook::readCommands);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        qCWarning(lcAutomation) << "automation connection to" << m_serverName << "failed:" << error
                                << m_socket.errorString();
    });
    // Commands act on the control window's stores, which it has only once it is set up.
    connect(&app, &Application::mainWindowConfigured, this, &AutomationHook::connectToServer, Qt::SingleShotConnection);
}

void AutomationHook::connectToServer()
{
    qCInfo(lcAutomation) << "automation: connecting to" << m_serverName;
    m_socket.connectToServer(m_serverName);
}

void AutomationHook::readCommands()
{
    m_pending += m_socket.readAll();
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        QJsonObject reply;
        if (!document.isObject()) {
            reply = failure(QStringLiteral("not a JSON object: ") + parseError.errorString());
        } else {
            try {
                reply = perform(document.object());
            } catch (const Error& error) {
                reply = failure(error.description());
            } catch (const std::exception& error) {
                reply = failure(QString::fromUtf8(error.what()));
            }
        }
        m_socket.write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
    }
}

OutputWindowController* AutomationHook::outputWindows() const
{
    return m_app.outputWindows();
}

OutputWindow* AutomationHook::outputWindow(const QJsonObject& command) const
{
    OutputWindowController* windows = outputWindows();
    return windows ? windows->window(quint32(command.value(QStringLiteral("display")).toInteger())) : nullptr;
}

namespace {

constexpr qint64 kOpenWaitMs = 10000;
// Longer than any stall worth measuring, short enough that a mistyped number
// cannot hang a test run past its own time-out.
constexpr int kLongestStallMs = 60000;

} // namespace

QJsonObject AutomationHook::perform(const QJsonObject& command)
{
    const QString name = command.value(QStringLiteral("do")).toString();
    LiveController& live = m_app.live();
    qCInfo(lcAutomation) << "automation:" << name;

    if (name == QLatin1String("hello"))
        return success({{QStringLiteral("pid"), QCoreApplication::applicationPid()}});
    if (name == QLatin1String("state"))
        return describeState();
    if (name == QLatin1String("controlWindow"))
        return controlWindowState(m_app.controlWindow());
    if (name == QLatin1String("minimizeControlWindow")) {
        // The title bar's minimise button.
        m_app.controlWindow().showMinimized();
        return controlWindowState(m_app.controlWindow());
    }
    if (name == QLatin1String("open")) {
        // The path of the menu's 곡 열기…, after its file dialog.
        const QString path = command.value(QStringLiteral("path")).toString();
        m_app.controlWindow().openSong(path);
        // The song is read off the GUI thread: the answer waits until it is open
        // (or could not be read), as the operator waits for the list to fill.
        const auto opened = [&live, &path] {
            const LibraryItemPtr item = live.openItem();
            return item && live.openDocument() && QFileInfo(item->info.url.toLocalFile()) == QFileInfo(path);
        };
        QElapsedTimer waited;
        waited.start();
        while (!opened() && waited.elapsed() < kOpenWaitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!opened())
            return failure(QStringLiteral("no song open"));
        return describeState();
    }
    if (name == QLatin1String("screens")) {
        QJsonArray screens;
        for (const AvailableScreen& screen : live.availableScreens())
            screens.append(QJsonObject{{QStringLiteral("id"), qint64(screen.id)},
                                       {QStringLiteral("name"), screen.name},
                                       {QStringLiteral("width"), screen.size.width()},
                                       {QStringLiteral("height"), screen.size.height()}});
        return success({{QStringLiteral("screens"), screens}});
    }
    if (name == QLatin1String("startAudience")) {
        live.startAudienceOutput(quint32(command.value(QStringLiteral("display")).toInteger()));
        return describeState();
    }
    if (name == QLatin1String("paths"))
        return success({{QStringLiteral("songs"), VesperonStore::songs().toLocalFile()}});
    if (name == QLatin1String("startStage")) {
        live.startStageOutput(quint32(command.value(QStringLiteral("display")).toInteger()));
        return describeState();
    }
    if (name == QLatin1String("stageLayout")) {
        // One of the built-in layouts, by name, as the stage settings would choose it.
        const QString wanted = command.value(QStringLiteral("name")).toString();
        for (const StageLayout& layout : StageLayout::presets()) {
            if (layout.name == wanted) {
                live.setStageLayout(layout);
                return describeState();
            }
        }
        return failure(QStringLiteral("no stage layout named ") + wanted);
    }
    if (name == QLatin1String("closeOutputWindow")) {
        // The window manager's close (Alt+F4, the task bar): the platform's
        // close request, delivered as the window system delivers it.
        OutputWindow* window = outputWindow(command);
        if (!window && hostedOutputSize(command))
            return failure(QStringLiteral("the output window belongs to the output host; close it there"));
        if (!window)
            return failure(QStringLiteral("no output window on that display"));
        window->close();
        return describeState();
    }
    if (name == QLatin1String("key")) {
        // A key pressed in the control window, through the application's key filter.
        const QKeySequence sequence = QKeySequence::fromString(command.value(QStringLiteral("key")).toString());
        if (sequence.isEmpty())
            return failure(QStringLiteral("not a key"));
        const QKeyCombination combination = sequence[0];
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app.controlWindow();
        QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
        return describeState();
    }
    if (name == QLatin1String("outputMenu"))
        return outputMenu();
    if (name == QLatin1String("liveOutputs"))
        return liveOutputs();
    if (name == QLatin1String("goLive")) {
        live.goLive(command.value(QStringLiteral("index")).toInt());
        return describeState();
    }
    if (name == QLatin1String("advance")) {
        live.advance();
        return describeState();
    }
    if (name == QLatin1String("background")) {
        const std::optional<MediaItem> item =
            MediaItem::make(QUrl::fromLocalFile(command.value(QStringLiteral("path")).toString()));
        if (!item)
            return failure(QStringLiteral("not a media file"));
        live.setBackground(*item);
        return describeState();
    }
    if (name == QLatin1String("notice")) {
        MessageState message = live.message();
        message.text = command.value(QStringLiteral("text")).toString();
        live.setMessage(message);
        live.showMessage();
        return describeState();
    }
    if (name == QLatin1String("hideNotice")) {
        live.hideMessage();
        return describeState();
    }
    if (name == QLatin1String("countdown")) {
        live.startCountdown(command.value(QStringLiteral("minutes")).toInt());
        return describeState();
    }
    if (name == QLatin1String("stopCountdown")) {
        live.stopCountdown();
        return describeState();
    }
    if (name == QLatin1String("black")) {
        live.toggleBlack();
        return describeState();
    }
    if (name == QLatin1String("stopAll")) {
        live.stopAllOutputs();
        return describeState();
    }
    if (name == QLatin1String("notes")) {
        // The notes field's path: an edit that waits for its autosave.
        const int index = command.value(QStringLiteral("index")).toInt();
        if (index < 0 || index >= live.openSlides().size())
            return failure(QStringLiteral("no such slide"));
        live.setSlideNotes(command.value(QStringLiteral("text")).toString(), live.openSlides().at(index).slide);
        return success({{QStringLiteral("autosavePending"), live.autosavePending()}});
    }
    if (name == QLatin1String("grab"))
        return grab(command);
    if (name == QLatin1String("clockRects")) {
        // What a grab answers, for a test that grabs the screen itself.
        if (const OutputWindow* window = outputWindow(command))
            return clockRects(QSizeF(window->size()));
        if (const std::optional<QSize> size = hostedOutputSize(command))
            return clockRects(QSizeF(*size));
        return failure(QStringLiteral("no output window on that display"));
    }
    if (name == QLatin1String("crossfade")) {
        // The monitor column's transition slider, in its tenths of a second.
        live.setCrossfadeTenths(command.value(QStringLiteral("tenths")).toInt());
        return success({{QStringLiteral("tenths"), live.crossfadeTenths()}});
    }
    if (name == QLatin1String("stall")) {
        // The control window busy on its own thread (a large file read, a slow
        // widget), as when the operator's side hangs in the middle of a
        // service: whatever the outputs show must not depend on this thread.
        const qint64 stallMs = command.value(QStringLiteral("ms")).toInteger();
        if (stallMs <= 0 || stallMs > kLongestStallMs)
            return failure(QStringLiteral("stall needs ms from 1 to %1").arg(kLongestStallMs));
        // After the answer has gone out, so that the test watches the outputs
        // from the moment the thread stops.
        QTimer::singleShot(0, this, [stallMs] { std::this_thread::sleep_for(std::chrono::milliseconds(stallMs)); });
        return success({{QStringLiteral("stallMs"), stallMs}});
    }
    if (name == QLatin1String("quit")) {
        auto* action = m_app.controlWindow().findChild<QAction*>(QStringLiteral("quitCommand"));
        if (!action)
            return failure(QStringLiteral("the quit command is missing"));
        // After the answer has gone out: an allowed quit ends the event loop.
        QTimer::singleShot(0, action, &QAction::trigger);
        return success();
    }
    if (std::optional<QJsonObject> reply = m_operator.perform(name, command))
        return *reply;
    return failure(QStringLiteral("unknown command ") + name);
}

QJsonObject AutomationHook::clockRects(const QSizeF& size) const
{
    // Where the clock and countdown texts go at this size, for the viewer's checks.
    const LiveController& live = m_app.live();
    QJsonArray clocks;
    for (const ClockOverlay::Placement& placement : ClockOverlay::placements(live.state().clock, size, live.now()))
        clocks.append(rectObject(placement.rect));
    return success({{QStringLiteral("clockRects"), clocks}});
}

QJsonObject AutomationHook::grab(const QJsonObject& command)
{
    OutputWindow* window = outputWindow(command);
    if (!window && hostedOutputSize(command))
        return grabHosted(command);
    if (!window)
        return failure(QStringLiteral("no output window on that display"));
    const QImage picture = window->grabWindow();
    if (picture.isNull())
        return failure(QStringLiteral("the window gave no picture"));
    const QString path = command.value(QStringLiteral("path")).toString();
    if (!picture.save(path, "PNG"))
        return failure(QStringLiteral("cannot write ") + path);
    QJsonObject reply = clockRects(QSizeF(window->size()));
    reply.insert(QStringLiteral("width"), picture.width());
    reply.insert(QStringLiteral("height"), picture.height());
    reply.insert(QStringLiteral("windowWidth"), window->width());
    reply.insert(QStringLiteral("windowHeight"), window->height());
    return reply;
}

std::optional<QSize> AutomationHook::hostedOutputSize(const QJsonObject& command) const
{
    if (!m_app.outputHost())
        return std::nullopt;
    // The host opens a window on every display that has an output role,
    // covering it whole.
    const LiveController& live = m_app.live();
    const quint32 display = quint32(command.value(QStringLiteral("display")).toInteger());
    if (live.activeScreenID() != display && live.stageScreenID() != display && live.broadcastScreenID() != display)
        return std::nullopt;
    for (const AvailableScreen& screen : live.availableScreens()) {
        if (screen.id == display)
            return screen.size.toSize();
    }
    return std::nullopt;
}

QJsonObject AutomationHook::grabHosted(const QJsonObject& command)
{
    // The window is another process's: on an X server its display is read
    // back as a viewer sees it; other platforms have no shared screen to read.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return failure(QStringLiteral("the output host's windows can be read only from an X server"));
    const quint32 display = quint32(command.value(QStringLiteral("display")).toInteger());
    QString screenName;
    for (const AvailableScreen& screen : m_app.live().availableScreens()) {
        if (screen.id == display)
            screenName = screen.name;
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() != screenName)
            continue;
        const QImage picture = screen->grabWindow(0).toImage();
        if (picture.isNull())
            return failure(QStringLiteral("the display gave no picture"));
        const QString path = command.value(QStringLiteral("path")).toString();
        if (!picture.save(path, "PNG"))
            return failure(QStringLiteral("cannot write ") + path);
        QJsonObject reply = clockRects(QSizeF(screen->size()));
        reply.insert(QStringLiteral("width"), picture.width());
        reply.insert(QStringLiteral("height"), picture.height());
        reply.insert(QStringLiteral("windowWidth"), screen->size().width());
        reply.insert(QStringLiteral("windowHeight"), screen->size().height());
        return reply;
    }
    return failure(QStringLiteral("no screen for that display"));
}

QJsonObject AutomationHook::outputMenu()
{
    // The menu as the operator would open it now.
    auto* menu = m_app.controlWindow().findChild<OutputMenu*>(QStringLiteral("outputMenu"));
    if (!menu)
        return failure(QStringLiteral("the output menu is missing"));
    menu->rebuild();
    QJsonArray rows;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && action->text().isEmpty())
            continue;
        rows.append(QJsonObject{{QStringLiteral("text"), action->text()},
                                {QStringLiteral("section"), action->isSeparator()},
                                {QStringLiteral("checked"), action->isChecked()},
                                {QStringLiteral("enabled"), action->isEnabled()}});
    }
    return success({{QStringLiteral("rows"), rows}});
}

QJsonObject AutomationHook::liveOutputs()
{
    // Which displays are live in which role, as the output bar shows it: its
    // dot, its summary and its button, and the roles behind them by display.
    const LiveController& live = m_app.live();
    const ControlWindow& window = m_app.controlWindow();
    QJsonObject bar;
    bar.insert(QStringLiteral("live"), live.hasLiveOutput());
    if (const auto* button = window.findChild<QToolButton*>(QStringLiteral("outputMenuButton")))
        bar.insert(QStringLiteral("button"), button->text());
    if (const auto* summary = window.findChild<QLabel*>(QStringLiteral("liveSummary")))
        bar.insert(QStringLiteral("summary"), summary->isHidden() ? QString() : summary->text());
    QString dot;
    if (const auto* label = window.findChild<QLabel*>(QStringLiteral("liveDot")))
        dot = label->styleSheet();
    bar.insert(QStringLiteral("dot"), dot);
    const QList<AvailableScreen> screens = live.availableScreens();
    QJsonArray outputs;
    const auto add = [&](OutputRole role, std::optional<quint32> display) {
        if (!display)
            return;
        QString screenName;
        for (const AvailableScreen& screen : screens)
            if (screen.id == *display)
                screenName = screen.name;
        outputs.append(QJsonObject{{QStringLiteral("role"), OutputRoles::table.word(role)},
                                   {QStringLiteral("display"), qint64(*display)},
                                   {QStringLiteral("name"), screenName}});
    };
    add(OutputRole::audience, live.activeScreenID());
    add(OutputRole::stage, live.stageScreenID());
    add(OutputRole::broadcast, live.broadcastScreenID());
    bar.insert(QStringLiteral("outputs"), outputs);
    return success(bar);
}

QJsonObject AutomationHook::describeState()
{
    const LiveController& live = m_app.live();
    QJsonObject state;
    state.insert(QStringLiteral("slideCount"), int(live.openSlides().size()));
    state.insert(QStringLiteral("title"), live.openDocument() ? live.openDocument()->title() : QString());
    state.insert(QStringLiteral("liveIndex"), live.liveIndex() ? QJsonValue(*live.liveIndex()) : QJsonValue());
    state.insert(QStringLiteral("black"), live.isBlack());
    state.insert(QStringLiteral("cleared"), live.isCleared());
    state.insert(QStringLiteral("hasLiveOutput"), live.hasLiveOutput());
    const std::optional<quint32> audience = live.activeScreenID();
    state.insert(QStringLiteral("audienceDisplay"), audience ? QJsonValue(qint64(*audience)) : QJsonValue());
    state.insert(QStringLiteral("background"),
                 live.backgroundMedia() ? live.backgroundMedia()->url.toLocalFile() : QString());
    state.insert(QStringLiteral("noticeShowing"), live.message().isShowing());
    state.insert(QStringLiteral("countdownShowing"), live.clock().showsCountdown);
    const std::optional<quint32> stage = live.stageScreenID();
    state.insert(QStringLiteral("stageDisplay"), stage ? QJsonValue(qint64(*stage)) : QJsonValue());
    state.insert(QStringLiteral("previewIndex"), live.previewIndex() ? QJsonValue(*live.previewIndex()) : QJsonValue());
    state.insert(QStringLiteral("failure"), live.saveFailure().value_or(QString()));
    // What the control window shows: its slide list and the output bar.
    const ControlWindow& window = m_app.controlWindow();
    int listed = 0;
    if (const auto* grid = window.findChild<SlideGridView*>(QStringLiteral("slideGrid")))
        listed = int(grid->cells().size());
    state.insert(QStringLiteral("listedSlides"), listed);
    if (const auto* button = window.findChild<QToolButton*>(QStringLiteral("outputMenuButton")))
        state.insert(QStringLiteral("outputButton"), button->text());
    if (const auto* summary = window.findChild<QLabel*>(QStringLiteral("liveSummary")))
        state.insert(QStringLiteral("liveSummary"), summary->isHidden() ? QString() : summary->text());
    // Which output process draws the outputs: a test that kills one or the
    // other checks that the same host, or a new one, carries on.
    if (const OutputHostLauncher* launcher = m_app.outputHost()) {
        state.insert(QStringLiteral("outputHostPid"), launcher->isConnected() ? launcher->hostPid() : 0);
        state.insert(QStringLiteral("outputHostStarts"), launcher->startCount());
    }
    m_operator.describe(state);
    return success(state);
}

} // namespace vesperon

#include "moc_AutomationHook.cpp"
