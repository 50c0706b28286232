#pragma once

#include <RenderKit/Broadcast/BroadcastStyle.h>

#include <QMenu>
#include <QPointer>

#include <functional>

namespace vesperon {

class LiveController;
class PhoneRemote;

// The pull-down menu behind the output bar's "송출 시작" / "송출" button: the
// three role sections with one row per display, the window for streaming
// software, NDI and the broadcast look, the share window, the phone remote
// and "전부 중지". It keeps nothing: its entries are rebuilt from the live
// controller each time it opens and whenever the roles change while it is
// open, and the display list is read anew each time. Main thread only.
class OutputMenu : public QMenu {
    Q_OBJECT

public:
    // The broadcast window, NDI and the share window, as the live controller
    // offers them; an entry whose hooks are empty is shown disabled.
    struct Auxiliary {
        std::function<bool()> showsBroadcastWindow;
        std::function<void(bool)> setShowsBroadcastWindow;
        std::function<bool()> sendsNDI;
        std::function<void()> toggleNDI;
        std::function<BroadcastStyle()> broadcastStyle;
        std::function<void(const BroadcastStyle&)> setBroadcastStyle;
        std::function<bool()> showsShareWindow;
        std::function<void(bool)> setShowsShareWindow;
    };

    OutputMenu(LiveController& live, PhoneRemote* phoneRemote, QWidget* parent = nullptr);

    void setAuxiliary(Auxiliary auxiliary);
    // Builds the entries from the current state.
    void rebuild();

signals:
    // The phone-remote entry: the sheet opens, whether or not the remote was on.
    void phoneRemoteRequested();

private:
    void addRoleSections();
    void addBroadcastEntries();
    void addToggle(const QString& title, const std::function<bool()>& isOn, const std::function<void()>& flip);

    LiveController& m_live;
    QPointer<PhoneRemote> m_phoneRemote;
    Auxiliary m_auxiliary;
};

} // namespace vesperon
