/*
 * Builds the output menu's entries from three sources: the live controller's screens and role
 * assignments, the auxiliary hooks, and the phone remote's state. Each rebuild clears the menu and
 * runs top to bottom, role sections first and the stop entry last, so the order of the calls is
 * the order on screen. A triggered entry passes the choice on to the controller, a hook or the
 * remote and stores nothing here. Its tick is therefore a snapshot that the next rebuild corrects.
 */
#include "OutputMenu.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Control/OutputMenuRows.h>
#include <RemoteKit/PhoneRemote.h>

#include <QActionGroup>

namespace vesperon {
namespace {

// One picker of the broadcast look: choosing an option assigns a new style
// with that one field changed.
template <typename T>
void addPicker(QMenu* look, const QString& title, T BroadcastStyle::*field, const QList<std::pair<T, QString>>& options,
               const BroadcastStyle& style, const OutputMenu::Auxiliary& auxiliary)
{
    look->addSection(title);
    auto* group = new QActionGroup(look);
    for (const auto& [value, text] : options) {
        QAction* action = look->addAction(text);
        action->setCheckable(true);
        action->setChecked(style.*field == value);
        // The group is exclusive by default, so ticking one option unticks the others of the same
        // picker without a rebuild.
        group->addAction(action);
        // The style is read again at the click, not taken from the one the ticks were drawn with,
        // so fields changed since the build survive. For example, choosing large while the current
        // style is black and centred applies black, centred, large.
        QObject::connect(
            action, &QAction::triggered, look,
            [current = auxiliary.broadcastStyle, apply = auxiliary.setBroadcastStyle, field, chosen = value] {
                if (!current || !apply)
                    return;
                BroadcastStyle changed = current();
                changed.*field = chosen;
                apply(changed);
            });
    }
}

} // namespace

OutputMenu::OutputMenu(LiveController& live, PhoneRemote* phoneRemote, QWidget* parent)
    : QMenu(parent), m_live(live), m_phoneRemote(phoneRemote)
{
    setObjectName(QStringLiteral("outputMenu"));
    setToolTipsVisible(true);
    connect(this, &QMenu::aboutToShow, this, &OutputMenu::rebuild);
    // Later, never inside the signal of an entry that the rebuild would delete.
    auto rebuildIfOpen = [this] {
        // A closed menu needs no update here, because aboutToShow rebuilds it before it is next
        // seen.
        if (isVisible())
            QMetaObject::invokeMethod(this, &OutputMenu::rebuild, Qt::QueuedConnection);
    };
    connect(&m_live, &LiveController::rolesChanged, this, rebuildIfOpen);
    if (m_phoneRemote)
        connect(m_phoneRemote, &PhoneRemote::changed, this, rebuildIfOpen);
    // The hooks are still empty at this point, so the toggles and the look submenu start out
    // disabled until setAuxiliary builds them again.
    rebuild();
}

void OutputMenu::setAuxiliary(Auxiliary auxiliary)
{
    // The toggles look the hooks up through this object when clicked, but the look pickers hold
    // copies of them. Without the rebuild, those pickers would go on calling the old hooks.
    m_auxiliary = std::move(auxiliary);
    rebuild();
}

void OutputMenu::rebuild()
{
    clear();
    addRoleSections();

    addSection(QStringLiteral("화상회의"));
    // Only the setter is checked in the handler: addToggle disables the entry when the reading
    // hook is empty, so the handler does not run without it.
    addToggle(QStringLiteral("공유용 창"), m_auxiliary.showsShareWindow, [this] {
        if (m_auxiliary.setShowsShareWindow)
            m_auxiliary.setShowsShareWindow(!m_auxiliary.showsShareWindow());
    });

    addSection(QStringLiteral("리모컨"));
    const bool remoteOn = m_phoneRemote && m_phoneRemote->isOn();
    QAction* remote = addAction(QStringLiteral("휴대폰 리모컨"));
    remote->setObjectName(QStringLiteral("phoneRemoteEntry"));
    remote->setCheckable(true);
    // A click flips the tick by itself, even if the remote then stays as it was; the next rebuild
    // sets it from the remote's real state again.
    remote->setChecked(remoteOn);
    // The remote's sheet starts it and reports what it could not do.
    connect(remote, &QAction::triggered, this, &OutputMenu::phoneRemoteRequested);
    if (remoteOn) {
        QAction* off = addAction(QStringLiteral("휴대폰 리모컨 끄기"));
        connect(off, &QAction::triggered, this, [this] {
            // The remote may have been destroyed since the entry was built, so the guarded pointer
            // is tested again at the click.
            if (m_phoneRemote)
                m_phoneRemote->stop();
        });
    }

    if (m_live.hasLiveOutput()) {
        addSeparator();
        QAction* stopAll = addAction(QStringLiteral("전부 중지"));
        stopAll->setObjectName(QStringLiteral("stopAllOutputs"));
        connect(stopAll, &QAction::triggered, this, [this] { m_live.stopAllOutputs(); });
    }
}

void OutputMenu::addRoleSections()
{
    const QList<AvailableScreen> screens = m_live.availableScreens();
    if (OutputMenuRows::showsNoExternalDisplay(screens)) {
        QAction* note = addAction(OutputMenuRows::noExternalDisplayText());
        note->setEnabled(false);
    }
    // Screens and assignments are read once, so the three sections below describe the same moment
    // and cannot disagree about which display is taken.
    const OutputMenuRows::Assignments assignments{m_live.activeScreenID(), m_live.stageScreenID(),
                                                  m_live.broadcastScreenID()};
    for (OutputRole role : {OutputRole::audience, OutputRole::stage, OutputRole::broadcast}) {
        addSection(OutputMenuRows::sectionTitle(role));
        for (const OutputMenuRows::RoleRow& row : OutputMenuRows::roleRows(role, screens, assignments)) {
            QAction* action = addAction(row.title);
            action->setCheckable(true);
            action->setChecked(row.isChecked);
            action->setEnabled(row.isEnabled);
            action->setData(QVariant::fromValue(row.displayID));
            // The row is captured by value because the list it comes from is gone once the loop
            // ends. A click performs the row as it was when built.
            connect(action, &QAction::triggered, this, [this, row] { OutputMenuRows::perform(row, m_live); });
        }
    }
    // Follows the loop directly because broadcast is its last role: these entries land under that
    // section's heading.
    addBroadcastEntries();
}

void OutputMenu::addToggle(const QString& title, const std::function<bool()>& isOn, const std::function<void()>& flip)
{
    QAction* action = addAction(title);
    action->setCheckable(true);
    // Calling an empty std::function throws, so the hook is tested first; without one the entry is
    // unticked and, below, disabled.
    action->setChecked(isOn && isOn());
    action->setEnabled(bool(isOn));
    connect(action, &QAction::triggered, this, flip);
}

void OutputMenu::addBroadcastEntries()
{
    addToggle(QStringLiteral("OBS용 창"), m_auxiliary.showsBroadcastWindow, [this] {
        if (m_auxiliary.setShowsBroadcastWindow)
            m_auxiliary.setShowsBroadcastWindow(!m_auxiliary.showsBroadcastWindow());
    });
    addToggle(QStringLiteral("NDI로 보내기"), m_auxiliary.sendsNDI, [this] {
        if (m_auxiliary.toggleNDI)
            m_auxiliary.toggleNDI();
    });

    QMenu* look = addMenu(QStringLiteral("방송 자막 모양"));
    const bool canStyle = m_auxiliary.broadcastStyle && m_auxiliary.setBroadcastStyle;
    look->setEnabled(canStyle);
    // Without both hooks a default style stands in, so the pickers can still be built and ticked
    // inside the disabled submenu.
    const BroadcastStyle style = canStyle ? m_auxiliary.broadcastStyle() : BroadcastStyle{};
    addPicker(look, QStringLiteral("배경"), &BroadcastStyle::key,
              {{BroadcastStyle::Key::green, QStringLiteral("초록 (크로마키)")},
               {BroadcastStyle::Key::black, QStringLiteral("검정 (루마키)")}},
              style, m_auxiliary);
    addPicker(look, QStringLiteral("위치"), &BroadcastStyle::position,
              {{BroadcastStyle::Position::bottom, QStringLiteral("하단")},
               {BroadcastStyle::Position::center, QStringLiteral("가운데")}},
              style, m_auxiliary);
    addPicker(look, QStringLiteral("크기"), &BroadcastStyle::size,
              {{BroadcastStyle::Size::small, QStringLiteral("작게")},
               {BroadcastStyle::Size::medium, QStringLiteral("보통")},
               {BroadcastStyle::Size::large, QStringLiteral("크게")}},
              style, m_auxiliary);
}

} // namespace vesperon

#include "moc_OutputMenu.cpp"
