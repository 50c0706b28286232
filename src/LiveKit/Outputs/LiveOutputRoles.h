#pragma once

#include "OutputDisplays.h"
#include "OutputConfiguration.h"

#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// Which display carries which output role, as the live controller decides it:
// the audience output (the projector), the stage output (the monitor facing
// the platform) and the broadcast output. A role request becomes a
// configuration handed to the outputs, which own the windows; the roles
// record the display by its stable identifier, which the session snapshot
// keeps.
//
// Guarantees: each role names at most one display and a display carries at
// most one role in this record: starting a role on a display takes it away
// from the other roles there, so a stop request or a later stage layout change
// never acts on a display that shows another role. A role started on another
// display closes its window on the earlier one. Windows that outlived an
// earlier run of the program are taken over as they are (their configuration
// is handed back unchanged, so nothing changes on screen); one that no free
// role can take stays as it is until the operator's next output change
// closes it, so nothing is left on a display that no role names.
// Main thread only; the outputs' callbacks arrive on it.
class LiveOutputRoles : public QObject {
    Q_OBJECT

public:
    // What the roles need of the live controller that owns them.
    struct Hooks {
        // The central output update (animated or not).
        std::function<void(bool animated)> pushOutput;
        // Runs the changes as the program's own putting back of what it had
        // (a display change, windows taken over), not the operator's choice.
        std::function<void(const std::function<void()>& changes)> putBack;
        // Whether the changes under way are such a putting back.
        std::function<bool()> puttingBack;
        // Releases the output lock, leaving the time of the last refusal.
        std::function<void()> releaseOutputLock;
        // Tells the session that the live position or the outputs changed.
        std::function<void()> livePositionChanged;
        // The audience theme: the standard theme with the current text template.
        std::function<SlideTheme()> audienceTheme;
        // The broadcast look a broadcast display starts with.
        std::function<BroadcastStyle()> broadcastStyle;
    };

    // The displays a session snapshot records.
    struct SessionDisplays {
        std::optional<quint32> audienceDisplayID;
        std::optional<quint32> stageDisplayID;
        bool operator==(const SessionDisplays&) const = default;
    };

    // Installs its callbacks on the displays, and takes them back when it goes.
    LiveOutputRoles(OutputDisplays& displays, Hooks hooks, QObject* parent = nullptr);
    ~LiveOutputRoles() override;

    std::optional<quint32> activeScreenID() const { return m_activeScreenID; }
    std::optional<quint32> stageScreenID() const { return m_stageScreenID; }
    std::optional<quint32> broadcastScreenID() const { return m_broadcastScreenID; }
    // At least one display window is open (share window, broadcast window and NDI do not count).
    bool hasLiveOutput() const { return m_hasLiveOutput; }
    // Whether the displays have a window open now, and the connected displays, primary first.
    bool hasOpenOutputs() const { return m_displays.hasOpenOutputs(); }
    QList<AvailableScreen> availableScreens() const { return m_displays.availableScreens(); }

    void startAudienceOutput(quint32 displayID);
    void stopAudienceOutput();
    void startStageOutput(quint32 displayID);
    void stopStageOutput();
    void startBroadcastOutput(quint32 displayID);
    void stopBroadcastOutput();
    // The emergency stop: every display output closes and the output lock is released.
    void stopAllOutputs();
    OutputConfiguration stageConfiguration(quint32 displayID) const;
    void refreshLiveOutput();

    // The layout of the stage display, and the one it uses while a picture is
    // on air. Each is kept whether or not a stage display is chosen; while one
    // is, its configuration is handed to the outputs again so that the open
    // stage window follows at once. stageLayoutsChanged is raised only when
    // a value differs. A stage window taken over from an earlier run keeps
    // that run's layouts through what the program puts back (the layouts
    // handed over at start), and follows the operator's first change, even
    // to the layout recorded here.
    const StageLayout& stageLayout() const { return m_stageLayout; }
    void setStageLayout(const StageLayout& layout);
    const std::optional<StageLayout>& stagePictureLayout() const { return m_stagePictureLayout; }
    void setStagePictureLayout(const std::optional<StageLayout>& layout);

    SessionDisplays sessionDisplays() const { return {m_activeScreenID, m_stageScreenID}; }
    // The outputs have yet to say which windows an earlier run left open; earlierWindowsKnown() ends it.
    bool awaitsEarlierWindows() const { return m_displays.awaitsEarlierWindows(); }
    // Reopens the recorded outputs on the displays still attached, only when
    // VESPERON_RESUME_OUTPUT is exactly "1".
    void resumeOutputs(const SessionDisplays& displays);

    // Callbacks of the outputs.
    void handleOutputStopRequest(quint32 displayID);
    // The window manager closed the display's window: the role on that
    // display ends as if the operator had stopped it; the others go on.
    void handleOutputWindowClosed(quint32 displayID);
    void handleScreensChanged();
    void noteMainThreadRecovered();
    // Windows an earlier run of the program left open: each takes the role it
    // shows when that role is free and its display is attached; the others
    // are closed on the operator's next output change. A display that
    // carries a role of this run already keeps it.
    void adoptOutputs(const QList<OutputConfiguration>& windows);
    // Windows left open by an earlier run that no role took, by display.
    QList<quint32> strayDisplays() const;

    // Called when live output ends (hasLiveOutput from true to false).
    std::function<void()> onLiveOutputEnded;

    // The notice after the watchdog gave the pointer back.
    static QString recoveryNotice();

signals:
    // A role's display or hasLiveOutput changed.
    void rolesChanged();
    void stageLayoutsChanged();
    // A notice for the operator, shown where save failures show.
    void noticeRaised(const QString& text);
    // The outputs have said which windows an earlier run left open (awaitsEarlierWindows()).
    void earlierWindowsKnown();

private:
    void setRole(std::optional<quint32>& field, std::optional<quint32> value);
    void clearIf(std::optional<quint32>& field, quint32 displayID);
    void leaveEarlierDisplay(std::optional<quint32> earlier, quint32 displayID);
    OutputConfiguration configurationFor(quint32 displayID, OutputRole role) const;
    void reconfigureStage();
    bool isPuttingBack() const { return m_hooks.puttingBack && m_hooks.puttingBack(); }
    // The stage window shows the layouts an earlier run configured.
    bool showsAdoptedStage() const { return m_stageScreenID && m_adoptedStage == m_stageScreenID; }
    std::optional<quint32>& fieldFor(OutputRole role);
    // The operator changes the outputs: windows no role took go now, but a
    // display the change itself opens.
    void closeStrays(std::optional<quint32> except = std::nullopt);

    OutputDisplays& m_displays;
    Hooks m_hooks;
    std::optional<quint32> m_activeScreenID;
    std::optional<quint32> m_stageScreenID;
    std::optional<quint32> m_broadcastScreenID;
    bool m_hasLiveOutput = false;
    StageLayout m_stageLayout = StageLayout::leader();
    std::optional<StageLayout> m_stagePictureLayout;
    QSet<quint32> m_strays;
    // The display of the stage window taken over, until the roles configure it themselves.
    std::optional<quint32> m_adoptedStage;
};

} // namespace vesperon
