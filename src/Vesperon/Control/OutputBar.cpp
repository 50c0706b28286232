/*
 * Lays out the operator's output controls in one row and keeps them in step with the live
 * controller, the audio engine, the logo setting and the key bindings. Clicks go to the controller
 * or the engine, and the buttons are not updated by hand: change signals lead to refresh(), which
 * rereads everything. The constructor must create all widgets, then fix their widths in
 * holdPlaces(), and only then refresh. The settings, audio and shortcut sources are attached later
 * and may each be null, in which case their controls fall back to a disabled state or default
 * keys.
 */
#include "OutputBar.h"

#include "MonitorLabels.h"
#include "NDIAlert.h"
#include "OutputMenu.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <ServiceKit/Control/OutputBarRules.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <ServiceKit/Keys/ShortcutAction.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <Vesperon/Widgets/AppPalette.h>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace vesperon {
namespace {

using MonitorLabels::Size;

QPushButton* textButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // The keys belong to the control window's key handling, never to a button.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(24);
    return line;
}

// Through the palette, not a style sheet: a style sheet swaps the button's
// style and with it its size, so the tint would move its neighbours.
void tint(QPushButton* button, const std::optional<QColor>& color)
{
    QPalette palette = button->palette();
    // No colour means the application's normal button text, which is how a tint is taken off
    // again.
    const QColor shown = color.value_or(QApplication::palette().color(QPalette::ButtonText));
    // Refresh runs often, so an unchanged colour skips the palette update.
    if (palette.color(QPalette::ButtonText) == shown)
        return;
    palette.setColor(QPalette::ButtonText, shown);
    button->setPalette(palette);
}

// A button whose label changes with the state keeps the width of its longest
// label, so that the buttons after it stay where the hand expects them.
template <typename Button> void holdWidestLabel(Button* button, const QStringList& labels)
{
    // Measures by really setting each label, since the size hint includes the style's padding:
    // hints of 60 and 74 fix the width at 74. The button is left showing the last label, so the
    // right text has to be set afterwards.
    int widest = 0;
    for (const QString& label : labels) {
        button->setText(label);
        widest = std::max(widest, button->sizeHint().width());
    }
    button->setFixedWidth(widest);
}

} // namespace

OutputBar::OutputBar(LiveController& live, PhoneRemote* phoneRemote, QWidget* parent) : QWidget(parent), m_live(live)
{
    setObjectName(QStringLiteral("outputBarControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);

    QPushButton* check = textButton(QStringLiteral("예배 전 점검"), QStringLiteral("serviceCheckButton"), this);
    connect(check, &QPushButton::clicked, this, &OutputBar::serviceCheckRequested);
    row->addWidget(check);

    m_dot = new QLabel(this);
    m_dot->setObjectName(QStringLiteral("liveDot"));
    m_dot->setFixedSize(9, 9);
    row->addWidget(m_dot);
    m_summary = MonitorLabels::label({}, Size::caption, this, QStringLiteral("liveSummary"));
    MonitorLabels::setBold(m_summary, QFont::Medium);
    row->addWidget(m_summary);

    m_menu = new OutputMenu(m_live, phoneRemote, this);
    connect(m_menu, &OutputMenu::phoneRemoteRequested, this, &OutputBar::phoneRemoteRequested);
    // The menu's closures capture the controller rather than this bar, so the controller has to
    // outlive the menu.
    LiveController* controller = &m_live;
    OutputMenu::Auxiliary auxiliary;
    auxiliary.showsBroadcastWindow = [controller] { return controller->showsBroadcastWindow(); };
    auxiliary.setShowsBroadcastWindow = [controller](bool shows) { controller->setShowsBroadcastWindow(shows); };
    auxiliary.sendsNDI = [controller] { return controller->sendsNDI(); };
    auxiliary.toggleNDI = [controller] { controller->toggleNDI(); };
    auxiliary.broadcastStyle = [controller] { return controller->broadcastStyle(); };
    auxiliary.setBroadcastStyle = [controller](const BroadcastStyle& style) { controller->setBroadcastStyle(style); };
    auxiliary.showsShareWindow = [controller] { return controller->showsShareWindow(); };
    auxiliary.setShowsShareWindow = [controller](bool shows) { controller->setShowsShareWindow(shows); };
    m_menu->setAuxiliary(std::move(auxiliary));
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("outputMenuButton"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFocusPolicy(Qt::NoFocus);
    // A press opens the menu at once; the button has no click action of its own.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton);
    // The menu button is passed as the alert's window, so the message box is modal to the window
    // that contains this bar. The bar owns the alert object.
    m_ndiAlert = new NDIAlert(m_live, m_menuButton, this);
    row->addWidget(divider(this));

    m_lock = textButton({}, QStringLiteral("lockButton"), this);
    m_lock->setToolTip(OutputBarRules::lockTooltip());
    connect(m_lock, &QPushButton::clicked, this, [this] { m_live.toggleOutputLock(); });
    m_black = textButton({}, QStringLiteral("blackButton"), this);
    connect(m_black, &QPushButton::clicked, this, [this] { m_live.toggleBlack(); });
    m_clearText = textButton(QStringLiteral("자막 지우기"), QStringLiteral("clearTextButton"), this);
    connect(m_clearText, &QPushButton::clicked, this, [this] { m_live.clearText(); });
    m_clearBackground = textButton(QStringLiteral("배경 지우기"), QStringLiteral("clearBackgroundButton"), this);
    // Names the background layer explicitly, so a foreground video is not part of this request.
    connect(m_clearBackground, &QPushButton::clicked, this,
            [this] { m_live.clearMediaUnlessLocked(LiveController::MediaLayer::background); });
    m_logo = textButton(QStringLiteral("로고"), QStringLiteral("logoButton"), this);
    m_logo->setCheckable(true);
    // A checkable button has already flipped when clicked arrives. If the outputs are locked,
    // refresh() puts the check mark back to what the controller really shows; simply returning
    // would leave the button showing a logo state that is not on air.
    connect(m_logo, &QPushButton::clicked, this, [this](bool on) {
        if (m_live.isOutputLocked()) {
            refresh();
            return;
        }
        m_live.setShowsLogo(on);
    });
    m_clearAll = textButton(QStringLiteral("전체 지우기"), QStringLiteral("clearAllButton"), this);
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        // Checked at the moment of the click as well, not only through the enabled state that
        // refresh() sets.
        if (!m_live.isOutputLocked())
            m_live.clearAll();
    });
    for (QWidget* control :
         {static_cast<QWidget*>(m_lock), static_cast<QWidget*>(m_black), static_cast<QWidget*>(m_clearText),
          static_cast<QWidget*>(m_clearBackground), static_cast<QWidget*>(m_logo), static_cast<QWidget*>(m_clearAll)})
        row->addWidget(control);
    row->addWidget(divider(this));

    m_music = new QToolButton(this);
    m_music->setObjectName(QStringLiteral("musicButton"));
    m_music->setFocusPolicy(Qt::NoFocus);
    m_music->setMinimumWidth(14);
    connect(m_music, &QToolButton::clicked, this, [this] {
        // No engine is attached until setAudioEngine() is called with one.
        if (m_audio)
            m_audio->togglePlayPause();
    });
    row->addWidget(m_music);

    m_hints = MonitorLabels::label({}, Size::caption, this, QStringLiteral("keyHints"));
    MonitorLabels::setColor(m_hints, MonitorLabels::tertiary());
    m_hints->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The hints take what room is left: on a narrow window they are cut, never the buttons pushed.
    m_hints->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_hints, 1);

    // Has to come before the first refresh(), because measuring leaves sample labels on the
    // buttons.
    holdPlaces();

    for (auto signal : {&LiveController::lockChanged, &LiveController::onAirChanged, &LiveController::stateChanged,
                        &LiveController::outputModeChanged})
        connect(&m_live, signal, this, &OutputBar::refresh);
    connect(&m_live, &LiveController::rolesChanged, this, &OutputBar::refresh);
    refresh();
}

void OutputBar::holdPlaces()
{
    // The summary keeps the room of its longest wording, also while hidden,
    // so that no status moves the controls after it.
    int summary = 0;
    // Stands for a screen that is present; 1 is only a sample ID. The three loops go through all
    // eight combinations of present and absent audience, stage and broadcast screens and keep the
    // widest text.
    const std::optional<quint32> on = 1;
    for (const std::optional<quint32>& audience : {on, std::optional<quint32>()})
        for (const std::optional<quint32>& stage : {on, std::optional<quint32>()})
            for (const std::optional<quint32>& broadcast : {on, std::optional<quint32>()})
                summary = std::max(summary, m_summary->fontMetrics().horizontalAdvance(
                                                OutputBarRules::liveSummary(audience, stage, broadcast)));
    // The label's margin counts on both sides, plus one spare pixel: with no margin, a widest text
    // of 180 gives a width of 181.
    m_summary->setFixedWidth(summary + 2 * m_summary->margin() + 1);
    QSizePolicy kept = m_summary->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_summary->setSizePolicy(kept);
    holdWidestLabel(m_menuButton, {OutputBarRules::menuButtonTitle(false), OutputBarRules::menuButtonTitle(true)});
    holdWidestLabel(m_lock, {OutputBarRules::lockLabel(false), OutputBarRules::lockLabel(true)});
    holdWidestLabel(m_black, {OutputBarRules::blackLabel(false), OutputBarRules::blackLabel(true)});
    // The same two symbols refresh() switches between; another symbol there must be added here
    // too, or it may not fit the fixed width.
    holdWidestLabel(m_music, {QStringLiteral("⏸"), QStringLiteral("▶")});
}

void OutputBar::setSettingsStore(SettingsStore* settings)
{
    // Lets go of the former store, so its changes no longer redraw the bar and attaching the same
    // store twice does not double the connection.
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (m_settings)
        connect(m_settings, &SettingsStore::logoChanged, this, &OutputBar::refresh);
    // Needed for null as well: without a store there is no logo, and the logo button becomes
    // disabled.
    refresh();
}

void OutputBar::setAudioEngine(AudioEngine* audio)
{
    // Drops all three connections to the former engine at once, leaving its connections to other
    // objects alone.
    if (m_audio)
        disconnect(m_audio, nullptr, this, nullptr);
    m_audio = audio;
    if (m_audio) {
        connect(m_audio, &AudioEngine::isPlayingChanged, this, &OutputBar::refresh);
        connect(m_audio, &AudioEngine::currentIndexChanged, this, &OutputBar::refresh);
        // A changed queue can change the current item, which decides whether the music button is
        // enabled and what its tooltip says.
        connect(m_audio, &AudioEngine::queueChanged, this, &OutputBar::refresh);
    }
    refresh();
}

void OutputBar::setShortcutStore(const ShortcutStore* shortcuts)
{
    // Uses the stored connection, so the former store is not touched through its pointer. Before
    // the first store the connection is empty and this does nothing.
    disconnect(m_shortcutsConnection);
    m_shortcuts = shortcuts;
    if (m_shortcuts)
        m_shortcutsConnection = connect(m_shortcuts, &ShortcutStore::changed, this, &OutputBar::refresh);
    refresh();
}

void OutputBar::refresh()
{
    // One answer drives the dot, the summary's visibility and the menu button's title, so these
    // three cannot disagree within a refresh.
    const bool live = m_live.hasLiveOutput();
    QColor dot = live ? MonitorLabels::green() : AppPalette::secondaryText();
    if (!live)
        dot.setAlphaF(0.5);
    // The colour is written with its alpha channel, because the short form would lose the half
    // transparency of the idle dot: an alpha of 0.5 becomes the leading 80 in the hex value.
    m_dot->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 4px; }").arg(dot.name(QColor::HexArgb)));
    m_summary->setVisible(live);
    m_summary->setText(
        OutputBarRules::liveSummary(m_live.activeScreenID(), m_live.stageScreenID(), m_live.broadcastScreenID()));
    m_menuButton->setText(OutputBarRules::menuButtonTitle(live));

    const bool locked = m_live.isOutputLocked();
    m_lock->setText(OutputBarRules::lockLabel(locked));
    // Tinted only while locked; passing no colour on unlocking restores the normal text.
    tint(m_lock, locked ? std::optional<QColor>(MonitorLabels::orange()) : std::nullopt);
    m_black->setText(OutputBarRules::blackLabel(m_live.isBlack()));
    tint(m_black, m_live.isBlack() ? std::optional<QColor>(MonitorLabels::red()) : std::nullopt);
    // Depends only on whether there is a background to clear; the lock plays no part in this
    // enabled state.
    m_clearBackground->setEnabled(m_live.backgroundMedia().has_value());

    const bool hasLogo = m_settings && m_settings->logoImage().has_value();
    // Setting the check mark from code emits toggled but not clicked, so this does not call
    // setShowsLogo() again.
    m_logo->setChecked(m_live.showsLogo());
    // Without a logo picture the button is disabled whatever the lock says. With one it is enabled
    // while unlocked, and while locked the rules decide.
    m_logo->setEnabled(hasLogo && (!locked || OutputBarRules::enabledWhileLocked(OutputBarRules::Control::logo)));
    m_logo->setToolTip(OutputBarRules::logoTooltip(hasLogo));
    m_clearAll->setEnabled(!locked || OutputBarRules::enabledWhileLocked(OutputBarRules::Control::clearAll));

    // Empty both without an engine and with an engine that has no current item; either way the
    // button is disabled and the tooltip gets no name.
    std::optional<MediaItem> item = m_audio ? m_audio->currentItem() : std::nullopt;
    m_music->setText(m_audio && m_audio->isPlaying() ? QStringLiteral("⏸") : QStringLiteral("▶"));
    m_music->setEnabled(item.has_value());
    m_music->setToolTip(OutputBarRules::musicTooltip(item ? std::optional<QString>(item->name) : std::nullopt));

    OutputBarRules::HintKeys keys;
    auto keyText = [this](ShortcutAction action) {
        // Without a shortcut store the hints show the default bindings.
        return (m_shortcuts ? m_shortcuts->binding(action) : ShortcutActions::defaultBinding(action)).displayText();
    };
    keys.retreat = keyText(ShortcutAction::retreat);
    keys.advance = keyText(ShortcutAction::advance);
    keys.clearText = keyText(ShortcutAction::clearText);
    // The wording depends on the output mode too, which is one reason outputModeChanged leads to
    // this refresh.
    m_hints->setText(OutputBarRules::keyHints(m_live.outputMode(), keys));
}

} // namespace vesperon

#include "moc_OutputBar.cpp"
